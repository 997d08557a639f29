#pragma once

#include "app/remote/document_query.h"
#include "app/support/support_ticket_model.h"

#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The query and parsing rules of the ticket lists.
class SupportTicketHelper {
public:
    static inline const QString kTicketsPath = QStringLiteral("Support/tickets/SupportTickets");
    static constexpr int kPageSize = 20;

    // One page by "updatedAt" newest first: the owner's tickets when an owner
    // is given, with the status when one is given. None when empty or failed.
    static QCoro::Task<std::optional<FirestorePageResult>> fetchPage(std::optional<QString> ownerUid,
                                                                     std::optional<DocumentSnapshot> cursor,
                                                                     std::optional<SupportTicketStatus> status);
    // Documents that cannot be read as tickets are skipped and logged.
    static QList<SupportTicketModel> parseTickets(const QList<QVariantMap> &documents);
    static QCoro::Task<std::optional<SupportTicketModel>> findActiveTicketForProject(QString ownerUid,
                                                                                   QString projectId);
    // The staff status menu: (label, target) for each target other than the
    // current status.
    static QList<QPair<QString, SupportTicketStatus>> statusActionsFor(SupportTicketStatus current);
    // Premium before free; within a tier, by last activity newest first.
    static void sortForDesk(QList<SupportTicketModel> &tickets);
    static void sortByActivity(QList<SupportTicketModel> &tickets);
};

} // namespace orvane
