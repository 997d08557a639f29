#pragma once

#include "app/ai/model/ai_turn_records.h"
#include "app/workspace/cursor_send_image.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

class AiAgentBranches;
class AiLiveReplyCheckpoints;
class AiOpenProjectInfrastructure;
class AiTurnFiles;
class AiTurnStartDisplay;
class ControllerAiAssistant;

// The units of a turn's life that the controller's own units call, one per
// job. They belong to the runner that hands them out and live as long as it.
struct AiTurnRunnerUnits {
    AiAgentBranches &agentBranches;
    AiOpenProjectInfrastructure &openProject;
    AiTurnFiles &files;
    AiLiveReplyCheckpoints &checkpoints;
    AiTurnStartDisplay &startDisplay;
};

// What the controller asks of the agent turn runner: running one agent turn
// of a chat on the workspace gateway, stopping it, following it again, and
// keeping the live replies on quit. The runner sees the whole controller;
// the controller reaches the runner only through this.
//
// None of the operations throws: a failure of a turn ends on its chat as a
// composer error.
class AiTurnRunner {
public:
    // How long a quit waits for the exit flush of the streaming replies.
    static constexpr qint64 kExitTranscriptFlushLimitMs = 800;

    virtual ~AiTurnRunner() = default;

    // Runs the chat's agent turn: billing start, the run on the gateway, its
    // events, and the finish (the sealed reply, the billing flush, the user
    // turn marked complete). Completes when the run has ended or failed.
    // `contents` are the messages the agent gets, the prompt last.
    virtual QCoro::Task<void> startAgentStream(QString chatId, QList<AiChatContent> contents,
                                               QList<CursorSendImage> images, QString projectId) = 0;
    // Empty chat id: every chat with a turn session.
    virtual QCoro::Task<void> cancelActiveCursorRun(QString chatId) = 0;
    // Follows the chat's cloud run again from its durable checkpoint, inside
    // the chat's binding, until the run ends. False when there was nothing
    // to follow (no checkpoint for that run, or the follow could not start).
    virtual QCoro::Task<bool> followLiveCloudRun(QString chatId, QString projectId, QString runId,
                                                 std::optional<QString> userMessageId) = 0;
    // On quit: the live reply of every chat with a turn written at once. A
    // failing chat is logged and the others go on; the caller gives up after
    // 800 ms.
    virtual QCoro::Task<void> flushInFlightTranscriptsForExit() = 0;
    // The branches, files, checkpoints and start display of its turns.
    virtual AiTurnRunnerUnits units() = 0;
};

// Makes the program's turn runner for its controller. The runner lives in
// the area above the controller, which registers this port at start-up.
class AiTurnRunnerFactory {
public:
    static constexpr const char *portName = "AiTurnRunnerFactory";

    virtual ~AiTurnRunnerFactory() = default;
    virtual std::unique_ptr<AiTurnRunner> create(ControllerAiAssistant &controller) = 0;
};

} // namespace orvane
