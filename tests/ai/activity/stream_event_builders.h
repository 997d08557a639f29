/*
 * Builds message-kind stream events for tests: one base builder sets the type and the sequence
 * number, and the text and tool-call builders start from it and fill in their own fields, so
 * neither of those carries a sequence number.
 */
#pragma once

#include "app/ai/model/cursor_stream_event.h"

#include <optional>

namespace orvane::test {

// Run events as the gateway's parser hands them over.
inline CursorStreamEvent streamMessage(const char *type, std::optional<qint64> seq = std::nullopt)
{
    auto event = CursorStreamEvent::make(CursorStreamEventKind::message);
    event.messageType = QString::fromUtf8(type);
    event.seq = seq;
    return event;
}

inline CursorStreamEvent streamText(const char *type, const QString &text)
{
    auto event = streamMessage(type);
    event.text = text;
    return event;
}

inline CursorStreamEvent streamToolCall(const QString &name, const QString &status, const QString &callId,
                                        std::optional<Json> args = std::nullopt,
                                        std::optional<Json> result = std::nullopt)
{
    // Arguments or a result that the caller leaves out stay nullopt, which differs from an empty
    // Json value.
    auto event = streamMessage("tool_call");
    event.toolName = name;
    event.toolStatus = status;
    event.toolCallId = callId;
    event.toolArgs = std::move(args);
    event.toolResult = std::move(result);
    return event;
}

} // namespace orvane::test
