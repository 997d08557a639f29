#pragma once

#include "app/billing/billing_period.h"
#include "app/platform/support_tier.h"

#include <QMetaType>
#include <QString>

namespace orvane {

enum class SupportTicketStatus { open, inProgress, resolved, closed };

namespace SupportTicketStatuses {
// Letter case ignored; "in_progress" and "inprogress" are in progress;
// anything unknown, none included, is open.
SupportTicketStatus fromString(const QString &text);
QString toWire(SupportTicketStatus status);
QString label(SupportTicketStatus status);
} // namespace SupportTicketStatuses

// What the premium support offer answers.
struct SupportOfferSelection {
    SupportTier tier = SupportTier::premium;
    BillingPeriod period = BillingPeriod::monthly;

    friend bool operator==(const SupportOfferSelection &, const SupportOfferSelection &) = default;
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::SupportOfferSelection)
