#pragma once

#include "app/core/slot_table.h"

#include "app/ai/activity/turn_event_sink.h"
#include "app/ai/model/ai_active_turn_session.h"

#include <QString>

#include <functional>

#include <optional>

namespace orvane {

struct CursorStreamEvent;

// Reads the events of one running agent turn as what they do to the chat's
// turn: ids, the sequence reached, the phase label, counters, and above all
// the reply text of the current leg with one synthesized block per kind of
// agent activity, each handed to the turn as a turn event. Holds no state of
// its own and writes none; one instance serves all chats.
class AiStreamHandler {
public:
    // How a failure text that says the agent process died is told to the
    // user; the transport that knows these texts installs them at start-up.
    struct AgentStopRules {
        std::function<bool(const QString &failure)> isAgentProcessDeath;
        std::function<QString(const QString &failure)> userMessageFor;

        ORVANE_SLOTS("AiStreamHandler.AgentStopRules", isAgentProcessDeath, userMessageFor)
    };
    static void installAgentStopRules(AgentStopRules rules);
    static const AgentStopRules &installedAgentStopRules();

    // The failure text of a failed run, else none. Never throws on a
    // malformed event: absent fields count as empty.
    std::optional<QString> applyEvent(const CursorStreamEvent &event, TurnEventSink &turn) const;

private:
    static void _applyOrvaneSeq(const CursorStreamEvent &event, TurnEventSink &turn);
    static void _applyMessage(const CursorStreamEvent &event, TurnEventSink &turn);
    static void _applyThinking(const CursorStreamEvent &event, TurnEventSink &turn);
    static void _applyToolCall(const CursorStreamEvent &event, TurnEventSink &turn);
    static void _closeThinkingFence(TurnEventSink &turn);
    static std::optional<qint64> _durationForThisThought(const AiActiveTurnSession &turn);
    static bool _runFailed(const CursorStreamEvent &event);
    static QString _failureMessage(const CursorStreamEvent &event);
    static void _noteAgentStopped(TurnEventSink &turn, const QString &failure);
    static std::optional<QString> _taskLabel(const std::optional<QString> &status,
                                             const std::optional<QString> &taskText);
    static void _upsertFileDiffFence(const CursorStreamEvent &event, TurnEventSink &turn);

    // Block steps: each decides by itself whether the call concerns it.
    static void _upsertTodoFence(const CursorStreamEvent &event, TurnEventSink &turn);
    static void _upsertTaskFence(const CursorStreamEvent &event, TurnEventSink &turn);
    static void _upsertTaskMessageFence(const CursorStreamEvent &event, TurnEventSink &turn);
    static void _upsertExploreFence(const CursorStreamEvent &event, TurnEventSink &turn);
    static void _upsertShellFence(const CursorStreamEvent &event, TurnEventSink &turn);
    static void _appendLiveShellOutput(const CursorStreamEvent &event, TurnEventSink &turn);

    static void _appendReply(TurnEventSink &turn, const QString &text);
    static void _setPhase(TurnEventSink &turn, std::optional<QString> label);
};

} // namespace orvane
