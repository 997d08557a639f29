#pragma once

#include "app/billing/checkout_composition.h"
#include "app/billing/checkout_purpose.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

// One started checkout session, read from the reply of the back-end
// function that created it.
struct TokenCheckoutLaunch {
    QString sessionId;
    QString checkoutUrl;
    double usd = 0;
    // Tokens bought; 0 for purchases of anything else without a count.
    qint64 totalTokens = 0;
    CheckoutPurpose purpose = CheckoutPurpose::token;
    std::optional<QString> summaryLine;
    std::optional<QString> successMessage;
    CheckoutComposition composition;

    // None when the reply is no usable checkout: no session id or public
    // token, no amount, or a token purchase without a count.
    static std::optional<TokenCheckoutLaunch> fromMap(const QVariantMap &reply);
};

} // namespace orvane
