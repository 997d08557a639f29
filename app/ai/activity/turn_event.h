#pragma once

#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_cursor_usage.h"

#include <QString>

#include <optional>
#include <variant>

namespace orvane {

// What one agent event did to a chat's turn, as plain values: the stream
// handler and the run loop produce them, the turn session applies them, and
// nothing else writes what they carry.

// A stretch of the reply. Thinking goes inside its own block, which the
// opening and closing stretches begin and end; a thinking stretch may carry
// no text, only the agent's own figure for the time the thought took.
enum class TurnTextKind { reply, thinkingOpened, thinking, thinkingClosed };
struct TurnTextAppended {
    QString text;
    TurnTextKind kind = TurnTextKind::reply;
    std::optional<qint64> thinkingDurationMs;
};

// One entry of the agent's work log, kept as one block per kind in the reply:
// the to-do list (the whole block), a sub-agent task's line (by its key, in
// the order tasks first appeared), an exploring call's line (listed once, at
// `at`), a shell command's state (first seen at `at`; without a command only
// the time is noted) and the running command's output.
enum class TurnActivityKind { todos, task, explore, command, commandOutput };
struct TurnActivityChanged {
    TurnActivityKind kind = TurnActivityKind::todos;
    QString key;
    QString text;
    std::optional<AiCommandActivity> command;
    qint64 at = 0;
};

// A file an edit of the agent touched: its diff block (by path), the text
// the file had before the edit, and whether the edit was applied.
struct TurnFileChanged {
    QString path;
    std::optional<QString> block;
    std::optional<QString> oldContent;
    bool applied = false;
};

// A question the agent asks the user, drawn as its block after the reply so
// far; a question already in the reply is not asked again.
struct TurnQuestionAsked {
    QString id;
    QString block;
};

// A tool call of the agent, with the plan it wrote or the mode it asks for.
struct TurnToolCalled {
    std::optional<QString> planBody;
    std::optional<QString> modeSwitch;
};

// The run's usage report and the tokens it streamed since the last one.
struct TurnUsageReported {
    std::optional<AiCursorUsage> usage;
    qint64 tokenDelta = 0;
};

// The line under the live reply saying what the turn does; none clears it.
struct TurnPhaseChanged {
    std::optional<QString> label;
};

// The agent's summary of its run.
struct TurnSummaryNoted {
    QString text;
};

// The ids the run names and the number of the last event applied.
struct TurnRunAdvanced {
    std::optional<QString> agentId;
    std::optional<QString> runId;
    std::optional<qint64> seq;
};

// The run ended well, in `durationMs` when it says.
struct TurnFinished {
    std::optional<qint64> durationMs;
};

// The run ended on a failure, told as `failure`.
struct TurnFailed {
    QString failure;
};

using TurnEvent = std::variant<TurnTextAppended, TurnActivityChanged, TurnFileChanged, TurnQuestionAsked,
                               TurnToolCalled, TurnUsageReported, TurnPhaseChanged, TurnSummaryNoted, TurnRunAdvanced,
                               TurnFinished, TurnFailed>;

} // namespace orvane
