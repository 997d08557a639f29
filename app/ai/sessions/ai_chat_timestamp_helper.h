#pragma once

#include "app/platform/precise_date_time.h"
#include "app/remote/chat_session_model.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace orvane {

class MessageModel;

// The last-activity times of chats, which order the history list.
class AiChatTimestampHelper {
public:
    using KnownLastMessageAt = std::function<std::optional<PreciseDateTime>(const QString &chatId)>;

    // The latest creation time after the epoch; none when there is none.
    static std::optional<PreciseDateTime> latestMessageAt(const QList<MessageModel> &messages);
    // Whether a chat's last-message time should become `next`. A time read
    // from the transcript is the truth and may move it back; a time from
    // elsewhere only moves it forward.
    static bool shouldReplaceLastMessageAt(bool fromTranscript, const PreciseDateTime &next,
                                           const std::optional<PreciseDateTime> &current);
    // The chats that are not drafts, each with the locally known
    // last-message time when it differs from the stored one, pinned first, then by last activity
    // and creation time, newest first.
    static QList<ChatSessionModel> sortedHistorySessions(const QSet<QString> &draftIds,
                                                         const KnownLastMessageAt &knownLastMessageAt,
                                                         const QList<ChatSessionModel> &chats);
    // "Jan 5, 3:04 PM" in local time, the year added ("Jan 5, 2025, ...")
    // when `time` falls outside the local year of `now`.
    static QString formatLocalDateTime(const PreciseDateTime &time, const PreciseDateTime &now);
};

} // namespace orvane
