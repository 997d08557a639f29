#pragma once

#include "app/remote/message_model.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// The last known transcripts of the most recently used chats, so that
// opening a chat paints at once. An empty chat id is ignored everywhere.
class AiChatMessageSnapshotCache {
public:
    static constexpr int kCapacity = 24;

    static AiChatMessageSnapshotCache &instance();

    void put(const QString &chatId, const QList<MessageModel> &messages);
    // The stored list itself (read-only by contract), or none when the chat
    // is missing or its list is empty. Counts as a use.
    const QList<MessageModel> *view(const QString &chatId);
    // A copy of what view() gives. Counts as a use.
    std::optional<QList<MessageModel>> peek(const QString &chatId);
    // Does not count as a use.
    bool contains(const QString &chatId) const;
    // Upsert by uid; never creates a chat's entry. A known message is
    // replaced only by a copy it yields to, never on a tie.
    void appendMessage(const QString &chatId, const MessageModel &message);
    void removeMessage(const QString &chatId, const QString &messageId);
    void remove(const QString &chatId);
    void clear();

private:
    void store(const QString &chatId, QList<MessageModel> messages);
    void touch(const QString &chatId);
    void evict();

    QHash<QString, QList<MessageModel>> m_chats;
    // Least recently used first.
    QStringList m_recency;
};

} // namespace orvane
