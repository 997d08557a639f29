/*
 * Translates between the wire names of a checkout and its enums. Each reader has a fallback, so an
 * unknown name still yields a usable value: token for a purpose, one-time for a billing mode or a
 * line kind. Only purposes are also written back, and toWire uses the same names that fromWire
 * matches, so a new purpose has to be added to both.
 */
#include "app/billing/checkout_purpose.h"

namespace orvane {

CheckoutPurpose CheckoutPurposes::fromWire(const std::optional<QString> &text)
{
    if (!text)
        return CheckoutPurpose::token;
    const QString wire = text->toLower();
    if (wire == QLatin1String("deploy_store"))
        return CheckoutPurpose::deployStore;
    if (wire == QLatin1String("support_subscription"))
        return CheckoutPurpose::supportSubscription;
    if (wire == QLatin1String("hosting"))
        return CheckoutPurpose::hosting;
    if (wire == QLatin1String("domain"))
        return CheckoutPurpose::domain;
    if (wire == QLatin1String("storage"))
        return CheckoutPurpose::storage;
    return CheckoutPurpose::token;
}

QString CheckoutPurposes::toWire(CheckoutPurpose purpose)
{
    switch (purpose) {
    case CheckoutPurpose::deployStore:
        return QStringLiteral("deploy_store");
    case CheckoutPurpose::supportSubscription:
        return QStringLiteral("support_subscription");
    case CheckoutPurpose::hosting:
        return QStringLiteral("hosting");
    case CheckoutPurpose::domain:
        return QStringLiteral("domain");
    case CheckoutPurpose::storage:
        return QStringLiteral("storage");
    case CheckoutPurpose::token:
        break;
    }
    // Token leaves the switch by its break; with no default label, a compiler can warn when a new
    // purpose is not handled.
    return QStringLiteral("token");
}

CheckoutBillingMode CheckoutBillingModes::fromWire(const std::optional<QString> &text)
{
    const QString wire = text ? text->trimmed().toLower() : QString();
    if (wire == QLatin1String("subscription"))
        return CheckoutBillingMode::subscription;
    // Two wire names mean the same mode, so " Combined " and "one_time_and_subscription" both give
    // combined.
    if (wire == QLatin1String("combined") || wire == QLatin1String("one_time_and_subscription"))
        return CheckoutBillingMode::combined;
    return CheckoutBillingMode::oneTime;
}

CheckoutOrderLineKind CheckoutOrderLineKinds::fromWire(const std::optional<QString> &text)
{
    const QString wire = text ? text->trimmed().toLower() : QString();
    // An absent text became an empty string above and fails the comparison, so it ends as
    // one-time, just as "recurring" would.
    return wire == QLatin1String("subscription") ? CheckoutOrderLineKind::subscription : CheckoutOrderLineKind::oneTime;
}

} // namespace orvane
