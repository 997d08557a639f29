#pragma once

#include "app/ai/model/parsed_ai_chat_display.h"

#include <QString>

#include <optional>

namespace orvane {

// What a streaming refresh tick has to do.
enum class AiStreamDisplayRefreshKind { noop, liveTip, processLogPatch, deferFullParse, fullParse };

// Chooses, per tick, between the cheap updates on the UI loop and a full
// parse on a worker. Pure.
class AiStreamDisplayRefreshDecision {
public:
    // `fullParseIntervalMs` is the least time between full parses (0: none);
    // `lastParsedText` the text of the last live tip or full parse.
    static AiStreamDisplayRefreshKind decide(const QString &text, qint64 fullParseIntervalMs, bool hasDisplay,
                                             const std::optional<QString> &lastParsedText,
                                             qint64 msSinceLastFullParse);

    // Whether the controller keeps its placeholder display instead of
    // refreshing from a still blank stream text.
    static bool shouldPreserveCachedDisplay(const ParsedAiChatDisplay *display,
                                            const std::optional<QString> &phaseLabel, const QString &streamText,
                                            bool orchestrationDisplayActive);

    // The part of `text` after `lastParsedText` when that is a non-empty
    // prefix of it; otherwise the whole text.
    static QString _deltaAfterPrefix(const QString &text, const std::optional<QString> &lastParsedText);

    // The labels the send pipeline shows while it prepares a turn.
    static bool isOutgoingPrepLabel(const std::optional<QString> &label);
};

} // namespace orvane
