/*
 * Queries the ticket collection, turns raw documents into ticket models and puts those in order
 * for display. The methods are static and keep no state, so the page cursor is the caller's to
 * hold. fetchPage() hands back raw documents, while the search for a project's active ticket runs
 * its page through the lenient parser itself.
 */
#include "app/support/support_ticket_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/remote/crud_firestore.h"

#include <algorithm>

namespace orvane {

QCoro::Task<std::optional<FirestorePageResult>> SupportTicketHelper::fetchPage(
    std::optional<QString> ownerUid, std::optional<DocumentSnapshot> cursor,
    std::optional<SupportTicketStatus> status)
{
    QList<QueryCondition> conditions;
    if (ownerUid)
        conditions.append({QStringLiteral("ownerUid"), *ownerUid, QueryType::isEqualTo});
    if (status)
        conditions.append({QStringLiteral("status"), SupportTicketStatuses::toWire(*status), QueryType::isEqualTo});
    // With no filter the plain page call is used, and it gets neither an order nor a page size
    // from here. With one, Firestore has to combine equality conditions with an order on another
    // field, which takes a composite index, so a new condition may need a new index.
    if (conditions.isEmpty())
        co_return co_await CRUDFirestore::instance().getDocumentsPage(kTicketsPath, cursor);
    ConditionsPageOptions options;
    options.orderByField = QStringLiteral("updatedAt");
    options.startAfter = cursor;
    co_return co_await CRUDFirestore::instance().getDocumentsConditionsPage(kTicketsPath, conditions, kPageSize,
                                                                           options);
}

QList<SupportTicketModel> SupportTicketHelper::parseTickets(const QList<QVariantMap> &documents)
{
    QList<SupportTicketModel> tickets;
    for (const QVariantMap &document : documents) {
        // The try sits inside the loop so that one unreadable document costs only itself. The
        // result can be shorter than the input, so its length does not tell whether a page was
        // full.
        try {
            tickets.append(SupportTicketModel::fromMap(document));
        } catch (...) {
            log(QStringLiteral("SupportTicketHelper.parseTickets: skipped ") +
                document.value(QStringLiteral("uid")).toString() + QStringLiteral(" — ") +
                errorText(std::current_exception()));
        }
    }
    return tickets;
}

QCoro::Task<std::optional<SupportTicketModel>> SupportTicketHelper::findActiveTicketForProject(QString ownerUid,
                                                                                              QString projectId)
{
    ConditionsPageOptions options;
    options.orderByField = QStringLiteral("updatedAt");
    const QList<QueryCondition> conditions{{QStringLiteral("ownerUid"), ownerUid, QueryType::isEqualTo},
                                           {QStringLiteral("projectId"), projectId, QueryType::isEqualTo}};
    const auto page =
        co_await CRUDFirestore::instance().getDocumentsConditionsPage(kTicketsPath, conditions, kPageSize, options);
    if (!page)
        co_return std::nullopt;
    // Whatever is not closed counts as active, so a resolved ticket is returned too. The first
    // match in the page's order wins, and the search covers this one page.
    for (const SupportTicketModel &ticket : parseTickets(page->docs)) {
        if (ticket.status != SupportTicketStatus::closed)
            co_return ticket;
    }
    co_return std::nullopt;
}

// From inProgress the menu is Mark open, Mark resolved, Close ticket; from closed it is Reopen,
// Mark in progress, Mark resolved.
QList<QPair<QString, SupportTicketStatus>> SupportTicketHelper::statusActionsFor(SupportTicketStatus current)
{
    const QList<QPair<QString, SupportTicketStatus>> all{
        {current == SupportTicketStatus::inProgress ? QStringLiteral("Mark open") : QStringLiteral("Reopen"),
         SupportTicketStatus::open},
        {QStringLiteral("Mark in progress"), SupportTicketStatus::inProgress},
        {QStringLiteral("Mark resolved"), SupportTicketStatus::resolved},
        {QStringLiteral("Close ticket"), SupportTicketStatus::closed},
    };
    QList<QPair<QString, SupportTicketStatus>> actions;
    for (const auto &action : all) {
        if (action.second != current)
            actions.append(action);
    }
    return actions;
}

// A premium ticket last active at 10:00 comes before a free one from 12:00. Tickets equal in tier
// and time compare false both ways, as std::stable_sort requires, and keep the order they came in.
void SupportTicketHelper::sortForDesk(QList<SupportTicketModel> &tickets)
{
    std::stable_sort(tickets.begin(), tickets.end(), [](const SupportTicketModel &a, const SupportTicketModel &b) {
        if (a.tier != b.tier)
            return a.tier == SupportTier::premium;
        return a.lastActivity() > b.lastActivity();
    });
}

void SupportTicketHelper::sortByActivity(QList<SupportTicketModel> &tickets)
{
    std::stable_sort(tickets.begin(), tickets.end(), [](const SupportTicketModel &a, const SupportTicketModel &b) {
        return a.lastActivity() > b.lastActivity();
    });
}

} // namespace orvane
