/*
 * Maps ticket statuses to the text that is stored and the text that is shown. toWire and
 * fromString form a round trip, while label is for display alone: "In progress", with its space,
 * would be read back as open.
 */
#include "app/support/support_ticket_status.h"

namespace orvane {

SupportTicketStatus SupportTicketStatuses::fromString(const QString &text)
{
    const QString key = text.toLower();
    // Two spellings are accepted but toWire writes the first, so a ticket read with "inProgress"
    // is saved as "in_progress".
    if (key == QLatin1String("in_progress") || key == QLatin1String("inprogress"))
        return SupportTicketStatus::inProgress;
    if (key == QLatin1String("resolved"))
        return SupportTicketStatus::resolved;
    if (key == QLatin1String("closed"))
        return SupportTicketStatus::closed;
    return SupportTicketStatus::open;
}

QString SupportTicketStatuses::toWire(SupportTicketStatus status)
{
    switch (status) {
    case SupportTicketStatus::open:
        return QStringLiteral("open");
    case SupportTicketStatus::inProgress:
        return QStringLiteral("in_progress");
    case SupportTicketStatus::resolved:
        return QStringLiteral("resolved");
    case SupportTicketStatus::closed:
        return QStringLiteral("closed");
    }
    // Reached just for a value outside the enum. The switch has no default, so compilers can warn
    // when a new status lacks a case.
    return QStringLiteral("open");
}

QString SupportTicketStatuses::label(SupportTicketStatus status)
{
    switch (status) {
    case SupportTicketStatus::open:
        return QStringLiteral("Open");
    case SupportTicketStatus::inProgress:
        return QStringLiteral("In progress");
    case SupportTicketStatus::resolved:
        return QStringLiteral("Resolved");
    case SupportTicketStatus::closed:
        return QStringLiteral("Closed");
    }
    return QStringLiteral("Open");
}

} // namespace orvane
