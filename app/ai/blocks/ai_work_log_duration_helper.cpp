/*
 * Turns millisecond durations into header texts, in a short form ("1m 5s") and a long one ("2
 * minutes"). An absent value means there is no duration worth showing, and callers then fall back
 * to a bare label or a fixed phrase. The duration of a whole log is picked first and formatted in
 * a separate step. Nothing is stored between calls; only the running time of a streaming log reads
 * the clock.
 */
#include "app/ai/blocks/ai_work_log_duration_helper.h"

#include "app/core/clock.h"

#include <algorithm>

namespace orvane {
namespace {

// The singular is passed as a whole phrase with its number, the plural as a bare noun; 0 takes the
// plural, as in "0 seconds".
QString workLogCounted(qint64 count, const char *one, const char *many)
{
    return count == 1 ? QString::fromLatin1(one) : QString::number(count) + QLatin1Char(' ') + QLatin1String(many);
}

} // namespace

std::optional<QString> AiWorkLogDurationHelper::format(std::optional<qint64> durationMs)
{
    if (!durationMs || *durationMs < 1000)
        return std::nullopt;
    // Each unit is truncated from the one below: 3725000 ms gives s = 3725, m = 62, h = 1, so the
    // text is "1h 2m" and the last 5 seconds are dropped.
    const qint64 s = *durationMs / 1000;
    const qint64 m = s / 60;
    const qint64 h = m / 60;
    if (s < 60)
        return QString::number(s) + QLatin1Char('s');
    if (h == 0) {
        if (s % 60 == 0)
            return QString::number(m) + QLatin1Char('m');
        return QString::number(m) + QStringLiteral("m ") + QString::number(s % 60) + QLatin1Char('s');
    }
    if (m % 60 == 0)
        return QString::number(h) + QLatin1Char('h');
    return QString::number(h) + QStringLiteral("h ") + QString::number(m % 60) + QLatin1Char('m');
}

QString AiWorkLogDurationHelper::withDuration(std::optional<qint64> durationMs, const QString &label)
{
    const std::optional<QString> shortText = format(durationMs);
    if (!shortText)
        return label;
    // A blank label yields the duration alone, without a leading separator.
    const QString trimmed = label.trimmed();
    return trimmed.isEmpty() ? *shortText : trimmed + QStringLiteral(" · ") + *shortText;
}

std::optional<qint64> AiWorkLogDurationHelper::resolve(std::optional<qint64> durationMs, bool streaming,
                                                       std::optional<qint64> streamStartedAtMs,
                                                       const AiChatTimeline &timeline)
{
    if (streaming) {
        // While streaming, the stored duration is ignored, and without a start time there is no
        // fallback to the thinking sum.
        if (!streamStartedAtMs)
            return std::nullopt;
        // The clamp keeps a clock that was set back from giving a negative running time.
        return std::max<qint64>(0, Clock::instance().nowMs() - *streamStartedAtMs);
    }
    if (durationMs && *durationMs > 0)
        return durationMs;
    return thinkingDuration(timeline);
}

std::optional<qint64> AiWorkLogDurationHelper::thinkingDuration(const AiChatTimeline &timeline)
{
    qint64 sum = 0;
    for (const AiChatTimelineItemPtr &item : timeline) {
        // Null items and other kinds are skipped.
        if (const auto *thinking = item ? item->as<AiChatTimelineThinking>() : nullptr) {
            if (thinking->durationMs && *thinking->durationMs > 0)
                sum += *thinking->durationMs;
        }
    }
    if (sum < 1)
        return std::nullopt;
    return sum;
}

QString AiWorkLogDurationHelper::_longDuration(qint64 wholeSeconds)
{
    const qint64 s = std::max<qint64>(0, wholeSeconds);
    if (s < 60)
        return workLogCounted(s, "1 second", "seconds");
    // Halves round away from zero; s is never negative here.
    const qint64 m = std::max<qint64>(1, (s + 30) / 60);
    // Rounding comes before the choice of unit: 89 s is "1 minute", 90 s is "2 minutes", and 3570
    // s rounds to 60 minutes and so reads "1 hour".
    if (m < 60)
        return workLogCounted(m, "1 minute", "minutes");
    QString text = workLogCounted(m / 60, "1 hour", "hours");
    if (m % 60 != 0)
        text += QLatin1Char(' ') + workLogCounted(m % 60, "1 minute", "minutes");
    return text;
}

QString AiWorkLogDurationHelper::thoughtHeader(std::optional<qint64> durationMs)
{
    // Whole seconds decide the wording: 999 ms, like no duration, gives "Thought briefly", while
    // 1999 ms gives "Thought for 1 second".
    const qint64 seconds = durationMs.value_or(0) / 1000;
    return seconds > 0 ? QStringLiteral("Thought for ") + _longDuration(seconds) : QStringLiteral("Thought briefly");
}

QString AiWorkLogDurationHelper::thinkingHeader(std::optional<qint64> durationMs)
{
    const qint64 seconds = durationMs.value_or(0) / 1000;
    return seconds > 0 ? QStringLiteral("Thinking for ") + _longDuration(seconds) : QStringLiteral("Thinking");
}

} // namespace orvane
