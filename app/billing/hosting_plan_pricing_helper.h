#pragma once

#include "app/billing/hosting_plan_spec.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// The fixed catalogue of hosting plans.
class HostingPlanPricingHelper {
public:
    // In lookup order.
    static QList<HostingPlanSpec> catalogue();
    // The id trimmed and then matched exactly (case counts).
    static std::optional<HostingPlanSpec> byId(const QString &id);
    static bool isSellable(const QString &id);
    // The plan, else the starter plan.
    static HostingPlanSpec requireById(const QString &id);
};

} // namespace orvane
