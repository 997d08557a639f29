/*
 * Hides chats whose deletion is still pending until a listing no longer names them; pending ids
 * are expected without surrounding spaces, as only the ids compared with them are trimmed.
 */
#include "app/ai/sessions/ai_chat_deleted_session_helper.h"

namespace orvane {

bool AiChatDeletedSessionHelper::isPendingDeleted(const QString &chatId, const QSet<QString> &pendingDeletes)
{
    const QString id = chatId.trimmed();
    return !id.isEmpty() && pendingDeletes.contains(id);
}

void AiChatDeletedSessionHelper::dropConfirmedDeletes(const QStringList &listedIds, QSet<QString> &pendingDeletes)
{
    QSet<QString> listed;
    for (const QString &id : listedIds)
        listed.insert(id.trimmed());
    for (auto it = pendingDeletes.begin(); it != pendingDeletes.end();) {
        // An id still listed stays pending: {a, b} against a listing of b leaves {b}.
        if (listed.contains(*it))
            ++it;
        else
            it = pendingDeletes.erase(it);
    }
}

QStringList AiChatDeletedSessionHelper::excludePendingDeletedIds(const QStringList &ids,
                                                                 const QSet<QString> &pendingDeletes)
{
    QStringList kept;
    for (const QString &id : ids) {
        if (!id.trimmed().isEmpty() && !isPendingDeleted(id, pendingDeletes))
            kept.append(id);
    }
    return kept;
}

} // namespace orvane
