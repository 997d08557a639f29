/*
 * Works out when a chat was last active, orders the history list by it and formats such a time for
 * display. Times are held in microseconds, and a value at or before the epoch counts as no time at
 * all.
 */
#include "app/ai/sessions/ai_chat_timestamp_helper.h"

#include "app/core/locale_date_format.h"
#include "app/remote/message_model.h"

#include <QDateTime>

#include <algorithm>

namespace orvane {

std::optional<PreciseDateTime> AiChatTimestampHelper::latestMessageAt(const QList<MessageModel> &messages)
{
    std::optional<PreciseDateTime> latest;
    for (const MessageModel &message : messages) {
        // A message without a usable creation time must not become the latest one.
        if (message.createdAt.microsecondsSinceEpoch() <= 0)
            continue;
        if (!latest || message.createdAt > *latest)
            latest = message.createdAt;
    }
    return latest;
}

bool AiChatTimestampHelper::shouldReplaceLastMessageAt(bool fromTranscript, const PreciseDateTime &next,
                                                       const std::optional<PreciseDateTime> &current)
{
    // The time is judged in whole milliseconds: 999 microseconds divide to 0 and are refused, 1000
    // give 1 and pass.
    if (next.microsecondsSinceEpoch() / 1000 < 1)
        return false;
    if (!current)
        return true;
    // An equal time reports no change, which spares the caller a pointless update.
    if (fromTranscript)
        return next != *current;
    return next > *current;
}

QList<ChatSessionModel> AiChatTimestampHelper::sortedHistorySessions(const QSet<QString> &draftIds,
                                                                     const KnownLastMessageAt &knownLastMessageAt,
                                                                     const QList<ChatSessionModel> &chats)
{
    QList<ChatSessionModel> history;
    history.reserve(chats.size());
    for (const ChatSessionModel &chat : chats) {
        if (draftIds.contains(chat.uid))
            continue;
        // The lookup is optional; without one the stored times decide the order.
        const std::optional<PreciseDateTime> known =
            knownLastMessageAt ? knownLastMessageAt(chat.uid) : std::nullopt;
        // The chat is copied only when the known time really differs, and the change is made
        // before sorting so that the order follows it.
        if (known && known->microsecondsSinceEpoch() > 0 && known != chat.lastMessageAt) {
            ChatSessionModelChanges changes;
            changes.lastMessageAt = *known;
            history.append(chat.copyWith(changes));
        } else {
            history.append(chat);
        }
    }
    // Chats equal in all three criteria keep their incoming order, so the list does not jump
    // between calls.
    std::stable_sort(history.begin(), history.end(), [](const ChatSessionModel &a, const ChatSessionModel &b) {
        if (a.isPinned != b.isPinned)
            return a.isPinned;
        if (a.lastChatAt() != b.lastChatAt())
            return a.lastChatAt() > b.lastChatAt();
        return a.createdAt > b.createdAt;
    });
    return history;
}

QString AiChatTimestampHelper::formatLocalDateTime(const PreciseDateTime &time, const PreciseDateTime &now)
{
    const qint64 epochMs = time.microsecondsSinceEpoch() / 1000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epochMs, Qt::LocalTime);
    const QDateTime localNow = QDateTime::fromMSecsSinceEpoch(now.microsecondsSinceEpoch() / 1000, Qt::LocalTime);
    // The offset is the one in force at that moment, not now, so a January time keeps winter time
    // when shown in July.
    const int offset = local.offsetFromUtc();
    const char *dateSkeleton = local.date().year() == localNow.date().year() ? "MMMd" : "yMMMd";
    return LocaleDateFormat::formatAtOffset(dateSkeleton, epochMs, offset) + QStringLiteral(", ") +
           LocaleDateFormat::formatAtOffset("jm", epochMs, offset);
}

} // namespace orvane
