/*
 * Picks one kind of update for each streaming tick by testing the cases in order: unchanged text,
 * text the fast path can handle, a full parse that is due, a small process log change, and
 * otherwise waiting. A second check tells whether a placeholder display outlives a still blank
 * stream. The functions keep no state, so the caller supplies the last parsed text and the elapsed
 * time.
 */
#include "app/ai/markup/ai_stream_display_refresh_decision.h"

#include "app/ai/markup/ai_stream_display_fast_path.h"

namespace orvane {
namespace {
constexpr qsizetype kProcessLogPatchTextLimit = 20000;
} // namespace

AiStreamDisplayRefreshKind AiStreamDisplayRefreshDecision::decide(const QString &text, qint64 fullParseIntervalMs,
                                                                  bool hasDisplay,
                                                                  const std::optional<QString> &lastParsedText,
                                                                  qint64 msSinceLastFullParse)
{
    if (hasDisplay && lastParsedText && text == *lastParsedText)
        return AiStreamDisplayRefreshKind::noop;
    if (hasDisplay && !AiStreamDisplayFastPath::requiresFullParse(text, lastParsedText))
        return AiStreamDisplayRefreshKind::liveTip;
    // With an interval of 400 ms and 250 ms elapsed, an existing display falls through to the
    // patch or the deferral; at 400 ms the full parse runs. Without a display there is nothing to
    // patch, so the interval is ignored.
    if (!hasDisplay || fullParseIntervalMs < 1 || msSinceLastFullParse >= fullParseIntervalMs)
        return AiStreamDisplayRefreshKind::fullParse;
    // The limit is on the whole reply, not on the delta: a log line added to a reply of 25000
    // units is deferred.
    if (text.size() <= kProcessLogPatchTextLimit
        && AiStreamDisplayFastPath::isLiveProcessLogDelta(_deltaAfterPrefix(text, lastParsedText)))
        return AiStreamDisplayRefreshKind::processLogPatch;
    return AiStreamDisplayRefreshKind::deferFullParse;
}

QString AiStreamDisplayRefreshDecision::_deltaAfterPrefix(const QString &text,
                                                          const std::optional<QString> &lastParsedText)
{
    // "abc" followed by "abcde" gives "de"; a rewritten reply such as "abX" comes back whole.
    if (lastParsedText && !lastParsedText->isEmpty() && text.startsWith(*lastParsedText))
        return text.mid(lastParsedText->size());
    return text;
}

bool AiStreamDisplayRefreshDecision::isOutgoingPrepLabel(const std::optional<QString> &label)
{
    if (!label)
        return false;
    static const QStringList labels{
        QStringLiteral("Routing mode…"),        QStringLiteral("Preparing turn…"),
        QStringLiteral("Starting AI assistant…"), QStringLiteral("Syncing context…"),
        QStringLiteral("Scanning workspace…"),  QStringLiteral("Preparing…"),
    };
    // Surrounding white space is ignored, but letter case and the single ellipsis character must
    // match exactly.
    return labels.contains(label->trimmed());
}

bool AiStreamDisplayRefreshDecision::shouldPreserveCachedDisplay(const ParsedAiChatDisplay *display,
                                                                 const std::optional<QString> &phaseLabel,
                                                                 const QString &streamText,
                                                                 bool orchestrationDisplayActive)
{
    // The null test has to come before the reads of the display below.
    if (!streamText.trimmed().isEmpty() || !display)
        return false;
    return display->isThinkingOpen || display->hasThinking() || orchestrationDisplayActive || display->hasStatus()
        || !display->activities.isEmpty() || !display->timeline.isEmpty() || isOutgoingPrepLabel(phaseLabel);
}

} // namespace orvane
