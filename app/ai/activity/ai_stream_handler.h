#pragma once

#include "app/core/slot_table.h"

#include "app/ai/model/ai_active_turn_session.h"

#include <QString>

#include <functional>

#include <optional>

namespace orvane {

struct CursorStreamEvent;

// Folds the events of one running agent turn into the chat's turn state:
// ids, the sequence reached, the phase label, counters, and above all the
// reply text of the current leg with one synthesized block per kind of
// agent activity. Holds no state of its own; one instance serves all chats.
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
    std::optional<QString> applyEvent(const CursorStreamEvent &event, AiActiveTurnSession &turn) const;

private:
    static void _applyOrvaneSeq(const CursorStreamEvent &event, AiActiveTurnSession &turn);
    static void _applyMessage(const CursorStreamEvent &event, AiActiveTurnSession &turn);
    static void _applyThinking(const CursorStreamEvent &event, AiActiveTurnSession &turn);
    static void _applyToolCall(const CursorStreamEvent &event, AiActiveTurnSession &turn);
    static void _closeThinkingFence(AiActiveTurnSession &turn);
    static std::optional<qint64> _durationForThisThought(const AiActiveTurnSession &turn);
    static bool _runFailed(const CursorStreamEvent &event);
    static QString _failureMessage(const CursorStreamEvent &event);
    static void _noteAgentStopped(AiActiveTurnSession &turn, const QString &failure);
    static std::optional<QString> _taskLabel(const std::optional<QString> &status,
                                             const std::optional<QString> &taskText);
    static void _captureCreatePlan(const CursorStreamEvent &event, AiActiveTurnSession &turn);
    static void _captureSdkModeSwitch(const CursorStreamEvent &event, AiActiveTurnSession &turn);
    static void _upsertFileDiffFence(const CursorStreamEvent &event, AiActiveTurnSession &turn);

    // Block steps: each decides by itself whether the call concerns it.
    static void _upsertTodoFence(const CursorStreamEvent &event, AiActiveTurnSession &turn);
    static void _upsertTaskFence(const CursorStreamEvent &event, AiActiveTurnSession &turn);
    static void _upsertTaskMessageFence(const CursorStreamEvent &event, AiActiveTurnSession &turn);
    static void _upsertExploreFence(const CursorStreamEvent &event, AiActiveTurnSession &turn);
    static void _upsertShellFence(const CursorStreamEvent &event, AiActiveTurnSession &turn);
    static void _appendLiveShellOutput(const CursorStreamEvent &event, AiActiveTurnSession &turn);

    static void _storeTaskLine(AiActiveTurnSession &turn, const QString &key, const QString &line);
    // Rewrites the whole leg buffer (not through appendStreamingChunk, so
    // the marker counts and the trailing-space flag stay as they were).
    template <typename Upsert>
    static void _rewriteLeg(AiActiveTurnSession &turn, Upsert upsert)
    {
        turn.materializeStreamingLegText();
        const QString text = upsert(turn.streamingLegBuffer);
        turn.streamingLegBuffer = text;
        turn.streamingLegTextDirty = true;
        turn.materializeStreamingLegText();
    }
    static void _appendAndMaterialize(AiActiveTurnSession &turn, const QString &chunk);
};

} // namespace orvane
