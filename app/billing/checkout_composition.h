#pragma once

#include "app/billing/checkout_order_line.h"
#include "app/billing/checkout_purpose.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// What an order contains and how the amount due now splits into one-time
// and subscription parts.
struct CheckoutComposition {
    CheckoutBillingMode billingMode = CheckoutBillingMode::oneTime;
    double oneTimeUsd = 0;
    double subscriptionDueUsd = 0;
    QList<CheckoutOrderLine> orderLines;

    // A single one-time line and nothing recurring.
    bool isPaygTokenPurchase() const;
    bool hasMultipleLines() const { return orderLines.size() >= 2; }

    // `tokenCount` is the launch's count for token purchases, else 0;
    // replies without lines get lines inferred from their amounts.
    static CheckoutComposition fromCheckoutMap(const QVariantMap &reply, CheckoutPurpose purpose,
                                               const std::optional<QString> &summaryLine, qint64 tokenCount,
                                               double usd);
};

} // namespace orvane
