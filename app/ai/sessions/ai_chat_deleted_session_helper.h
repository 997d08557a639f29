#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace orvane {

// Chats the user deleted here stay hidden while the chat list still names
// them, until a list arrives that no longer does.
class AiChatDeletedSessionHelper {
public:
    // True when the trimmed id is not empty and is being deleted.
    static bool isPendingDeleted(const QString &chatId, const QSet<QString> &pendingDeletes);
    // A delete is confirmed once the listed ids no longer hold its chat.
    static void dropConfirmedDeletes(const QStringList &listedIds, QSet<QString> &pendingDeletes);
    // The non-empty listed ids that are not being deleted, in order.
    static QStringList excludePendingDeletedIds(const QStringList &ids, const QSet<QString> &pendingDeletes);
};

} // namespace orvane
