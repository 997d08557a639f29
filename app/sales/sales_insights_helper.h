#pragma once

#include "app/account/user_model.h"
#include "app/sales/sales_insight_model.h"
#include "app/sales/sales_period.h"

#include <QString>

namespace orvane {

// What the Earnings page suggests next, from the referral code, the shown
// period and the user's portfolio.
class SalesInsightsHelper {
public:
    static SalesInsightsSnapshot snapshotFor(const QString &code, const SalesPeriodSelection &period,
                                             const UserModel &user);
};

} // namespace orvane
