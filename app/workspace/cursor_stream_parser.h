#pragma once

#include "app/workspace/cursor_stream_event.h"

#include <QList>

#include <optional>

namespace orvane {

// Logged run entries to typed events. Pure: batches are parsed on a
// background worker.
class CursorStreamParser {
public:
    static std::optional<CursorStreamEvent> parseLoggedEvent(const QString &name, const Json &payload, qint64 seq);
    static std::optional<CursorStreamEvent> parseSdkMessage(const Json &payload);
    static CursorStreamEvent parseDonePayload(const Json &payload);
    static Json withoutOrvaneSeq(const Json &payload);
    // The one-line display of a tool call's arguments.
    static std::optional<QString> summarizeToolArgs(const Json &args);
};

// The entries after `afterSeq`; a non-list gives nothing.
QList<CursorStreamEvent> eventsFromPollPayload(qint64 afterSeq, const Json &events);
// {afterSeq, events} in, events out: a free function for the worker.
QList<CursorStreamEvent> parseWorkspacePollEvents(const Json &input);

} // namespace orvane
