#pragma once

#include "app/billing/token_checkout_launch.h"

#include <QString>

namespace orvane {

// The order texts of the checkout dialog. Amounts and token counts arrive
// formatted by the caller.
class CheckoutOrderSummaryHelper {
public:
    static bool isTokenPurchase(const TokenCheckoutLaunch &launch);
    static QString dialogTitle(const TokenCheckoutLaunch &launch);
    static QString bodySummary(const TokenCheckoutLaunch &launch, const QString &tokenCountText,
                               const QString &amountText);
    static QString orderPrimaryLine(const TokenCheckoutLaunch &launch, const QString &tokenCountText);
    static QString orderSecondaryLine(const TokenCheckoutLaunch &launch);
    static QString checkoutInfoBeforeOpen(const TokenCheckoutLaunch &launch);
    static QString checkoutInfoAfterOpen(const TokenCheckoutLaunch &launch);
};

} // namespace orvane
