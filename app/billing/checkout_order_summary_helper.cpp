/*
 * Chooses the wording of the checkout dialog from a launch's purpose, billing mode and order
 * lines. isTokenPurchase is the shared test that most of these texts branch on, and the billing
 * mode separates the rest. The functions hold no state and only assemble text, so they can be
 * called in any order and as often as the dialog redraws.
 */
#include "app/billing/checkout_order_summary_helper.h"

namespace orvane {

bool CheckoutOrderSummaryHelper::isTokenPurchase(const TokenCheckoutLaunch &launch)
{
    // Both halves are needed: the purpose reader falls back to token for names it does not know,
    // so the purpose alone would give token wording to an order with several lines or a recurring
    // part.
    return launch.purpose == CheckoutPurpose::token && launch.composition.isPaygTokenPurchase();
}

QString CheckoutOrderSummaryHelper::dialogTitle(const TokenCheckoutLaunch &launch)
{
    switch (launch.composition.billingMode) {
    case CheckoutBillingMode::combined:
        return QStringLiteral("Complete payment");
    case CheckoutBillingMode::subscription:
        return QStringLiteral("Start subscription");
    case CheckoutBillingMode::oneTime:
        break;
    }
    // Reached for one-time billing only. A one-time order that is not a token purchase shares its
    // title with combined billing.
    return isTokenPurchase(launch) ? QStringLiteral("Buy tokens") : QStringLiteral("Complete payment");
}

QString CheckoutOrderSummaryHelper::bodySummary(const TokenCheckoutLaunch &launch, const QString &tokenCountText,
                                                const QString &amountText)
{
    // Tested ahead of the billing mode because this is the one sentence that states the token
    // count.
    if (isTokenPurchase(launch))
        return QStringLiteral("You are purchasing ") + tokenCountText + QStringLiteral(" tokens for ") + amountText +
               QStringLiteral(".");
    switch (launch.composition.billingMode) {
    case CheckoutBillingMode::combined:
        return QStringLiteral("You are paying ") + amountText +
               QStringLiteral(" today — one-time fees plus your first subscription period.");
    case CheckoutBillingMode::subscription:
        return QStringLiteral("You are paying ") + amountText + QStringLiteral(" to start your subscription today.");
    case CheckoutBillingMode::oneTime:
        break;
    }
    // One-time orders name what is bought: with "$20.00" and a single line labelled "Setup" this
    // reads "You are paying $20.00 for Setup.", and with three lines it ends in "for 3 items."
    return QStringLiteral("You are paying ") + amountText + QStringLiteral(" for ") +
           orderPrimaryLine(launch, tokenCountText) + QStringLiteral(".");
}

QString CheckoutOrderSummaryHelper::orderPrimaryLine(const TokenCheckoutLaunch &launch, const QString &tokenCountText)
{
    Q_UNUSED(tokenCountText)
    const auto &lines = launch.composition.orderLines;
    // The launch's own summary stands in only when there are no lines; as soon as one line exists,
    // its label wins over the summary.
    if (lines.isEmpty())
        return launch.summaryLine ? launch.summaryLine->trimmed() : QStringLiteral("Orvane order");
    if (lines.size() == 1)
        return lines.front().label;
    return QString::number(lines.size()) + QStringLiteral(" items");
}

QString CheckoutOrderSummaryHelper::orderSecondaryLine(const TokenCheckoutLaunch &launch)
{
    switch (launch.composition.billingMode) {
    case CheckoutBillingMode::combined:
        return QStringLiteral("One-time work starts after payment; subscription renews on schedule");
    case CheckoutBillingMode::subscription:
        // Storage is the one subscription tied to a project, so its renewal text says so.
        return launch.purpose == CheckoutPurpose::storage
                   ? QStringLiteral("Renews monthly on this project — manage under Billing")
                   : QStringLiteral("Renews automatically — manage under Billing");
    case CheckoutBillingMode::oneTime:
        break;
    }
    if (isTokenPurchase(launch))
        return QStringLiteral("Added to your balance after payment");
    // Only one-time storage gets here, since recurring storage was answered in the switch above.
    if (launch.purpose == CheckoutPurpose::storage)
        return QStringLiteral("Added to this project after payment");
    return QStringLiteral("Our team follows up after payment");
}

QString CheckoutOrderSummaryHelper::checkoutInfoBeforeOpen(const TokenCheckoutLaunch &launch)
{
    Q_UNUSED(launch)
    return QStringLiteral(
        "Card entry runs in your default browser (CyberSource). It is not embedded inside the Orvane app window.");
}

QString CheckoutOrderSummaryHelper::checkoutInfoAfterOpen(const TokenCheckoutLaunch &launch)
{
    if (isTokenPurchase(launch))
        return QStringLiteral(
            "Checkout is open in your browser. Complete payment there — your balance updates when it finishes.");
    return QStringLiteral(
        "Checkout is open in your browser. Complete payment there — we will confirm your order when it finishes.");
}

} // namespace orvane
