#pragma once

#include <QString>

#include <optional>

namespace orvane {

// What a checkout session sells.
enum class CheckoutPurpose { deployStore, supportSubscription, hosting, domain, storage, token };

// How the amount due now is billed.
enum class CheckoutBillingMode { oneTime, subscription, combined };

enum class CheckoutOrderLineKind { oneTime, subscription };

namespace CheckoutPurposes {
// Lower-cased but not trimmed: " hosting" is a token purchase, as the back
// end would not have sent it for anything else.
CheckoutPurpose fromWire(const std::optional<QString> &text);
QString toWire(CheckoutPurpose purpose);
} // namespace CheckoutPurposes

namespace CheckoutBillingModes {
// Trimmed and lower-cased; unknown or missing is one-time.
CheckoutBillingMode fromWire(const std::optional<QString> &text);
} // namespace CheckoutBillingModes

namespace CheckoutOrderLineKinds {
CheckoutOrderLineKind fromWire(const std::optional<QString> &text);
} // namespace CheckoutOrderLineKinds

} // namespace orvane
