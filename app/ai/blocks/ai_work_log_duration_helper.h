#pragma once

#include "app/ai/model/ai_chat_timeline_item.h"

#include <QString>

#include <optional>

namespace orvane {

// The duration texts of the work log's headers. Durations are in
// milliseconds; every unit is truncated except the long form's minutes,
// which round.
class AiWorkLogDurationHelper {
public:
    // "59s", "1m 5s", "1h 1m"; none under one second.
    static std::optional<QString> format(std::optional<qint64> durationMs);
    // The label + " · " + the short duration; the label alone without one.
    static QString withDuration(std::optional<qint64> durationMs, const QString &label);
    // The duration of a whole work log: the running time while streaming,
    // else the stored duration, else the sum of its thinking.
    static std::optional<qint64> resolve(std::optional<qint64> durationMs, bool streaming,
                                         std::optional<qint64> streamStartedAtMs, const AiChatTimeline &timeline);
    static std::optional<qint64> thinkingDuration(const AiChatTimeline &timeline);
    static QString thoughtHeader(std::optional<qint64> durationMs);
    static QString thinkingHeader(std::optional<qint64> durationMs);
    // "1 second", "2 minutes", "1 hour 30 minutes".
    static QString _longDuration(qint64 wholeSeconds);
};

} // namespace orvane
