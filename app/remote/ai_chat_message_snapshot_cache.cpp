/*
 * Holds recent transcripts in memory, with m_chats for the lists and m_recency for the order of
 * use. Writes go through store(), which saves the list, marks the chat as newest and then evicts
 * from the oldest end; view() and peek() also renew a chat. The two members must change together,
 * or eviction would miss a chat.
 */
#include "app/remote/ai_chat_message_snapshot_cache.h"

namespace orvane {

AiChatMessageSnapshotCache &AiChatMessageSnapshotCache::instance()
{
    static AiChatMessageSnapshotCache cache;
    return cache;
}

void AiChatMessageSnapshotCache::put(const QString &chatId, const QList<MessageModel> &messages)
{
    if (chatId.isEmpty())
        return;
    store(chatId, messages);
}

// The pointer refers into m_chats, so use it before the next call that changes the cache; take
// peek() to keep the list longer.
const QList<MessageModel> *AiChatMessageSnapshotCache::view(const QString &chatId)
{
    if (chatId.isEmpty())
        return nullptr;
    auto it = m_chats.find(chatId);
    if (it == m_chats.end() || it->isEmpty())
        return nullptr;
    touch(chatId);
    return &it.value();
}

std::optional<QList<MessageModel>> AiChatMessageSnapshotCache::peek(const QString &chatId)
{
    const QList<MessageModel> *stored = view(chatId);
    if (!stored)
        return std::nullopt;
    return *stored;
}

bool AiChatMessageSnapshotCache::contains(const QString &chatId) const
{
    if (chatId.isEmpty())
        return false;
    auto it = m_chats.constFind(chatId);
    return it != m_chats.constEnd() && !it->isEmpty();
}

void AiChatMessageSnapshotCache::appendMessage(const QString &chatId, const MessageModel &message)
{
    if (chatId.isEmpty())
        return;
    auto it = m_chats.find(chatId);
    if (it == m_chats.end())
        return;
    QList<MessageModel> messages = it.value();
    const auto known = std::find_if(messages.begin(), messages.end(),
                                    [&](const MessageModel &m) { return m.uid == message.uid; });
    if (known == messages.end()) {
        messages.append(message);
    } else {
        // A refused copy returns before store(), so it does not renew the chat either.
        if (!known->yieldsTo(message, false))
            return;
        *known = message;
    }
    store(chatId, std::move(messages));
}

void AiChatMessageSnapshotCache::removeMessage(const QString &chatId, const QString &messageId)
{
    if (chatId.isEmpty() || messageId.isEmpty())
        return;
    auto it = m_chats.find(chatId);
    if (it == m_chats.end())
        return;
    QList<MessageModel> messages = it.value();
    messages.removeIf([&](const MessageModel &m) { return m.uid == messageId; });
    // Removing the last message leaves an empty list: contains() then says false, yet
    // appendMessage can still fill the entry.
    store(chatId, std::move(messages));
}

void AiChatMessageSnapshotCache::remove(const QString &chatId)
{
    m_chats.remove(chatId);
    m_recency.removeAll(chatId);
}

void AiChatMessageSnapshotCache::clear()
{
    m_chats.clear();
    m_recency.clear();
}

void AiChatMessageSnapshotCache::store(const QString &chatId, QList<MessageModel> messages)
{
    // A list of its own: a caller's later changes to theirs do not leak in.
    messages.detach();
    m_chats.insert(chatId, std::move(messages));
    touch(chatId);
    // Must follow touch(), which puts this chat last and so out of eviction's reach.
    evict();
}

void AiChatMessageSnapshotCache::touch(const QString &chatId)
{
    m_recency.removeOne(chatId);
    m_recency.append(chatId);
}

void AiChatMessageSnapshotCache::evict()
{
    // With 24 chats held, storing a 25th drops the one unused for longest.
    while (m_recency.size() > kCapacity)
        m_chats.remove(m_recency.takeFirst());
}

} // namespace orvane
