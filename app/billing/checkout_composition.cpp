/*
 * Turns a checkout reply into a billing mode, two amounts and the order lines to show.
 * fromCheckoutMap() uses the reply's own lines when it has some; otherwise
 * inferredCheckoutComposition() makes lines from the amounts, the purpose and the caller's
 * fallbacks. isPaygTokenPurchase() then classifies the result by its shape.
 */
#include "app/billing/checkout_composition.h"

#include "app/billing/checkout_wire_reader.h"

namespace orvane {

namespace {

double checkoutLinesSum(const QList<CheckoutOrderLine> &lines, CheckoutOrderLineKind kind)
{
    double sum = 0;
    for (const CheckoutOrderLine &line : lines) {
        if (line.kind == kind)
            sum += line.usd;
    }
    return sum;
}

QString checkoutDefaultLabel(CheckoutPurpose purpose)
{
    switch (purpose) {
    case CheckoutPurpose::deployStore:
        return QStringLiteral("Store submission");
    case CheckoutPurpose::supportSubscription:
        return QStringLiteral("Premium support");
    case CheckoutPurpose::hosting:
        return QStringLiteral("Site hosting");
    case CheckoutPurpose::domain:
        return QStringLiteral("Domain registration");
    case CheckoutPurpose::storage:
        return QStringLiteral("Project storage");
    // Has no label of its own and takes the general one, which is needed when a token order comes
    // without a usable token count.
    case CheckoutPurpose::token:
        break;
    }
    return QStringLiteral("Orvane order");
}

// Older replies name only amounts: the lines follow from them.
CheckoutComposition inferredCheckoutComposition(CheckoutBillingMode mode, double oneTime, double subscription, double total,
                             CheckoutPurpose purpose, const std::optional<QString> &summaryLine, qint64 tokenCount)
{
    // A one-time mode that comes with a subscription amount is corrected from the amounts: 10
    // one-time and 5 subscription become combined, 0 and 5 become subscription.
    if (mode == CheckoutBillingMode::oneTime && subscription > 0)
        mode = oneTime > 0 ? CheckoutBillingMode::combined : CheckoutBillingMode::subscription;

    CheckoutComposition composition;
    // A counted token order ignores the mode and the separate amounts: 5000 tokens with a total of
    // 20 give one line, "5000 tokens", at 20.
    if (purpose == CheckoutPurpose::token && tokenCount >= 1) {
        composition.billingMode = CheckoutBillingMode::oneTime;
        composition.oneTimeUsd = total;
        composition.subscriptionDueUsd = 0;
        composition.orderLines = {
            {QString::number(tokenCount) + QStringLiteral(" tokens"), total, CheckoutOrderLineKind::oneTime}};
        return composition;
    }

    QString label = summaryLine ? summaryLine->trimmed() : QString();
    if (label.isEmpty())
        label = checkoutDefaultLabel(purpose);
    composition.billingMode = mode;
    switch (mode) {
    // Each part gets a line only when it is above zero, and neither the total nor the label is
    // used.
    case CheckoutBillingMode::combined:
        if (oneTime > 0)
            composition.orderLines.append({QStringLiteral("One-time fees"), oneTime, CheckoutOrderLineKind::oneTime});
        if (subscription > 0)
            composition.orderLines.append(
                {QStringLiteral("Subscription (first period)"), subscription, CheckoutOrderLineKind::subscription});
        composition.oneTimeUsd = oneTime;
        composition.subscriptionDueUsd = subscription;
        break;
    case CheckoutBillingMode::subscription: {
        // The total stands in when no subscription amount is known: 0 with a total of 12 gives one
        // line of 12. The one-time case below works the same way.
        const double due = subscription > 0 ? subscription : total;
        composition.orderLines = {{label, due, CheckoutOrderLineKind::subscription}};
        composition.oneTimeUsd = 0;
        composition.subscriptionDueUsd = due;
        break;
    }
    case CheckoutBillingMode::oneTime: {
        const double due = oneTime > 0 ? oneTime : total;
        composition.orderLines = {{label, due, CheckoutOrderLineKind::oneTime}};
        composition.oneTimeUsd = due;
        composition.subscriptionDueUsd = 0;
        break;
    }
    }
    return composition;
}

} // namespace

// The size test must stay ahead of front(), which is undefined on an empty list.
bool CheckoutComposition::isPaygTokenPurchase() const
{
    // A NaN amount fails both comparisons and so is no token purchase.
    return billingMode == CheckoutBillingMode::oneTime && oneTimeUsd > 0 && subscriptionDueUsd <= 0 &&
           orderLines.size() == 1 && orderLines.front().kind == CheckoutOrderLineKind::oneTime;
}

CheckoutComposition CheckoutComposition::fromCheckoutMap(const QVariantMap &reply, CheckoutPurpose purpose,
                                                         const std::optional<QString> &summaryLine,
                                                         qint64 tokenCount, double usd)
{
    const QList<CheckoutOrderLine> lines = CheckoutOrderLine::listFromWire(reply.value(QStringLiteral("orderLines")));
    const CheckoutBillingMode mode =
        CheckoutBillingModes::fromWire(CheckoutWireReader::text(reply.value(QStringLiteral("billingMode"))));
    // An amount named in the reply wins over the sum of its lines. With lines of 10 one-time and 5
    // subscription and no named amounts, the results are 10 and 5; without lines the sums are 0.
    const double oneTime = CheckoutWireReader::usd(reply.value(QStringLiteral("oneTimeUsd")))
                               .value_or(checkoutLinesSum(lines, CheckoutOrderLineKind::oneTime));
    const double subscription = CheckoutWireReader::usd(reply.value(QStringLiteral("subscriptionDueUsd")))
                                    .value_or(checkoutLinesSum(lines, CheckoutOrderLineKind::subscription));
    // Lines from the reply are kept as they are, with the mode as read; the corrections for
    // inferred orders do not apply to them.
    if (!lines.isEmpty())
        return {mode, oneTime, subscription, lines};
    // Tries totalDueUsd, then usd, then the caller's amount, so a reply without any price still
    // gets the total the caller expected.
    const double total = CheckoutWireReader::usd(reply.value(QStringLiteral("totalDueUsd")))
                             .value_or(CheckoutWireReader::usd(reply.value(QStringLiteral("usd"))).value_or(usd));
    return inferredCheckoutComposition(mode, oneTime, subscription, total, purpose, summaryLine, tokenCount);
}

} // namespace orvane
