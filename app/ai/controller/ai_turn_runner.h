#pragma once

#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/model/ai_cursor_usage.h"
#include "app/ai/model/ai_turn_records.h"
#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/workspace/cursor_send_image.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

class AiActiveTurnSession;
class ControllerAiAssistant;

// What the controller asks of the agent turn runner: running one agent turn
// of a chat on the workspace gateway, and the pieces of a turn's life that
// the send, stop, retry and billing operations call. The runner sees the
// whole controller; the controller reaches the runner only through this.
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
    virtual QCoro::Task<void> _startAgentStream(QString chatId, QList<AiChatContent> contents,
                                                QList<CursorSendImage> images, QString projectId) = 0;
    // Empty chat id: every chat with a turn session.
    virtual QCoro::Task<void> cancelActiveCursorRun(QString chatId) = 0;

    // Keeps the raw error and shows its user sentence on the scope's chat.
    virtual void _setCursorComposerError(const TurnScope &scope, const QString &errorOrCode) = 0;

    // ---- Before the run --------------------------------------------------------------
    // The live display's process log, re-derived from the scope's streamed text.
    virtual void _patchLiveProcessLogDisplay(const TurnScope &scope) = 0;
    // Fails the turn when the agent has not attached to it in time.
    virtual void _armStartAttachTimeout(const TurnScope &scope) = 0;
    // The workspace went away: the chat's turn ends and its user message fails.
    virtual void _stopTurnBecauseWorkspaceDropped(const QString &chatId,
                                                  const std::optional<QString> &userMessageId = std::nullopt) = 0;

    // ---- Agent branches ---------------------------------------------------------------
    // Throws the chat's agent branch away on the project machine (a deleted
    // chat's work is not merged). Failures are logged, never raised.
    virtual QCoro::Task<void> _discardAgentBranch(QString chatId, QString projectId) = 0;
    // The gateway reports that the chat's run opened an agent branch.
    virtual void noteAgentBranchOpened(const QString &chatId, const QString &projectId) = 0;
    // Lists the project's open agent branches from the gateway and selects
    // the chat's; reloads the editor when that changed what it follows.
    // Failures are logged, never raised.
    virtual QCoro::Task<void> _refreshAgentBranches(QString chatId, QString projectId) = 0;
    // The branch the editor follows changed: the editor's open files are
    // read again from the checked-out branch. Dropped when a newer checkout
    // or another chat comes first.
    virtual QCoro::Task<void> _reloadEditorForAgentBranch(QString projectId) = 0;

    // ---- The open project --------------------------------------------------------------
    // The editor booted a workspace: the project gets what the agent needs
    // in it before the first turn (sign-in boot, brand identity, stack
    // facts). Failures are logged, never raised.
    virtual QCoro::Task<void> ensureOrvaneStackInfrastructureForOpenProject() = 0;

    // ---- Files the turn edits ------------------------------------------------------------
    // Pulls changed cloud files into the cloud file cache and the
    // assistant's overlay. While the scope's turn streams and without
    // `flush` they wait in the deferred set (the file open in the editor
    // excepted, at most once a second); `flush` pulls them with every
    // deferred path and empties the set.
    virtual QCoro::Task<void> _pullCloudEditIntoWorkspace(TurnScope scope, QStringList paths, bool flush) = 0;

    // While the chat's turn streams, the file the agent edited gets a live
    // diff card in the chat's live reply, computed off the UI thread.
    // Returns at once.
    virtual void _ensureLiveFileDiffCardForPath(const QString &chatId, const QString &path) = 0;

    // ---- Interrupted turns ------------------------------------------------------------
    // Follows the chat's cloud run again from its durable checkpoint, inside
    // the chat's binding, until the run ends. False when there was nothing
    // to follow (no checkpoint for that run, or the follow could not start).
    virtual QCoro::Task<bool> _followLiveCloudRun(QString chatId, QString projectId, QString runId,
                                                  std::optional<QString> userMessageId) = 0;
    // Keeps what a stopped turn streamed as the chat's finished reply, on
    // this machine and, once, in the chat's documents. False when there is
    // nothing to keep: no text or project, a delivery error, or a reply the
    // turn already sealed.
    virtual bool _sealInFlightStreamForUserInterrupt(const QString &chatId,
                                                     const std::optional<ParsedAiChatDisplay> &display,
                                                     const QString &projectId, const QString &streamText) = 0;

    // ---- The app leaving the front ------------------------------------------------------
    // Writes the live reply of the selected chat's busy turn (else of the
    // streaming chat's) into its transcript and local copy, so that what
    // streamed so far survives the process being ended in the background.
    // The turn goes on; a later pin or the seal replaces the same message.
    virtual void _pinLiveStreamIntoTranscript() = 0;

    // ---- Checkpoints of a streaming reply ---------------------------------------------------
    // The live display of the scope's chat (else the streaming one, else the
    // selected one) changed: its reply goes into the chat's transcript within
    // 4 s, and never more often.
    virtual void _scheduleInFlightTranscriptCheckpoint(const TurnScope &scope) = 0;
    // On quit: the live reply of every chat with a turn written at once. A
    // failing chat is logged and the others go on; the caller gives up after
    // 800 ms.
    virtual QCoro::Task<void> flushInFlightTranscriptsForExit() = 0;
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
