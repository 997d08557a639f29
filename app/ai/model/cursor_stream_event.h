/*
 * One flat record serves all five event kinds. Apart from the kind and the tool list, each field
 * is an optional, so a reader can tell a value that did not come from one that came empty or zero.
 */
#pragma once

#include "app/ai/model/ai_cursor_usage.h"
#include "app/core/ordered_json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

enum class CursorStreamEventKind { agent, run, message, done, error };

// One entry of an agent run's event log, as the gateway's parser hands it
// to the turn rules that fold it into the reply.
struct CursorStreamEvent {
    // An event built without make counts as a message until its kind is set.
    CursorStreamEventKind kind = CursorStreamEventKind::message;
    std::optional<QString> agentId;
    std::optional<QString> runId;
    std::optional<QString> requestId;
    std::optional<QString> messageType;
    std::optional<QString> text;
    std::optional<QString> toolName;
    std::optional<QString> toolStatus;
    std::optional<QString> toolCallId;
    std::optional<QString> toolArgsSummary;
    std::optional<Json> toolArgs;
    std::optional<Json> toolResult;
    std::optional<QString> status;
    std::optional<QString> taskText;
    std::optional<qint64> thinkingDurationMs;
    // Not an optional, so no list and an empty list look the same here.
    QStringList tools;
    std::optional<AiCursorUsage> usage;
    std::optional<qint64> balanceAfter;
    std::optional<QString> runStatus;
    std::optional<QString> result;
    std::optional<qint64> durationMs;
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    std::optional<QString> outputStream;
    std::optional<qint64> tokenDelta;
    std::optional<qint64> seq;

    // Sets the kind alone; the caller fills in whatever else the event brings.
    static CursorStreamEvent make(CursorStreamEventKind kind)
    {
        CursorStreamEvent event;
        event.kind = kind;
        return event;
    }
};

} // namespace orvane
