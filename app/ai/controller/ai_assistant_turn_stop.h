#pragma once

#include "app/core/clock.h"
#include "app/remote/chat_pending_attachment_model.h"

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>

namespace orvane {

class AiAssistantEnvironment;
class AiAssistantTranscript;
class AiAssistantChat;
class AiAssistantPromptQueue;
class TurnSession;
class AiAssistantCore;
struct TurnScope;
class ControllerAiAssistant;

// How one chat's turn ends.
struct AiAbortOptions {
    bool asUserInterrupt = true;
    std::optional<QString> failureMessage;
    std::optional<QString> leavingProjectId;
    bool sealPartialStreamOnAbort = false;
};

// Stopping and aborting turns, and the turns' hand-over when the window
// leaves the front or the app quits.
class AiAssistantTurnStop {
public:
    AiAssistantTurnStop(ControllerAiAssistant &controller, AiAssistantCore &core, AiAssistantChat &chat,
                        AiAssistantTranscript &transcript, const AiAssistantEnvironment &environment);

    // From now on running cloud turns are neither cancelled nor marked failed
    // when their local stream drops.
    void keepCloudTurnOnLocalStreamDrop();
    // From a quit request on, and while the window is not in front.
    bool quitKeepsCloudTurn() const { return _keepCloudTurnOnQuit || _appNotInFront; }

    // ---- Window and app lifecycle -------------------------------------------------------
    static constexpr qint64 kForegroundCatchUpDelayMs = 900;
    static constexpr qint64 kCloudRunCatchUpSpacingMs = 2000;
    static constexpr qint64 kInFlightPromptWaitMs = 25000;
    static constexpr qint64 kInFlightPromptPollMs = 200;
    // Paused or hidden: the live reply is pinned into the transcript once
    // per stay in the background.
    void onAppLifecyclePaused();
    void noteAppNotInFront();
    void onAppLifecycleResumed();
    // Catches up without marking the window as in front.
    void onWindowFocusGained();
    // The user cancelled the close; a window still in the background keeps
    // cloud turns all the same.
    void releaseQuitKeepsCloudTurn();
    // Before a close: gives the prompt being sent up to 25 s to reach the
    // project machine. Never throws.
    QCoro::Task<void> letInFlightTextPromptReachTheProjectComputer();
    // One catch-up 900 ms after the last call.
    void _scheduleForegroundCatchUp();
    void _catchUpCloudRunAfterForeground();
    // The deferred version save after agent turns, once no turn work of the
    // visible project is pending; a running share's error is passed on.
    QCoro::Task<void> _maybeFlushDeferredAssistantCloudSave();
    // At a turn's end: the files its stream applied are written into the
    // local project (all at once), and with cloud auto-save on the version
    // save is queued for the next flush.
    QCoro::Task<void> _finalizeAssistantTurnCloudSave(TurnScope scope);

    // Ends one chat's turn at once.
    void _abortActiveTurn(const QString &chatId, bool billWork, const AiAbortOptions &options = {});
    // The panel's stop button: stops the running turns, keeping what streamed.
    void stopStreaming();
    // The session shows work the provider already did for its run.
    static bool startedProviderRun(const TurnSession &session);
    // A user interrupt of one chat, the cloud run included.
    QCoro::Task<void> _abortChatTurnForUserInterrupt(QString chatId);
    void _abortChatTurnAfterFailure(const QString &chatId, const QString &failureMessage, bool billWork,
                                    bool sealPartialStream);
    // Ends the turns of the project being left (every chat without an id) and
    // waits for their settlements.
    QCoro::Task<void> abortActiveTurnForWorkspaceLeave(std::optional<QString> leavingProjectId);
    QCoro::Task<void> stopTurnsForMachineChange(QString projectId);
    // Stores the open billing intents of the project being left.
    QCoro::Task<void> prepareForProjectSwitch(QString projectId);
    // Stops all stream work when the controller goes away.
    void cancelStream();

    // Tidies a chat whose send the user aborted before the agent started.
    void _finalizeAbortedOutgoingPipeline(const QString &chatId);
    // Puts an aborted send back into the composer.
    void _restoreOutgoingDraftOnAbort(const QString &chatId, const QList<ChatPendingAttachmentModel> &attachments,
                                      const QString &text);

    // Times are milliseconds since the epoch, read from the Clock.
    std::optional<qint64> _appPausedAt;
    bool _appNotInFront = false;
    bool _visibleChatNeedsResync = false;
    std::optional<qint64> _lastVisibleChatResyncAt;
    std::optional<qint64> _lastCloudRunCatchUpAt;
    TimerHandle _foregroundCatchUpTimer;
    bool _keepCloudTurnOnQuit = false;

    // The prompt queues are made after this unit; the controller hands them
    // over once they exist.
    void usePromptQueue(AiAssistantPromptQueue &promptQueue) { m_promptQueue = &promptQueue; }

    // ---- Reads of the window's catch-up ------------------------------------------------
    // A catch-up of the visible chat is waiting for its 900 ms.
    bool isForegroundCatchUpPending() const { return _foregroundCatchUpTimer.isActive(); }
    // When the visible chat was last caught up, ms since the epoch.
    std::optional<qint64> lastVisibleChatResyncAt() const { return _lastVisibleChatResyncAt; }

private:
    void _runForegroundCatchUp();
    // The delivery status the aborted turn leaves on its user message;
    // `sealedReply` says the abort sealed the turn's reply in that chat.
    void _settleUserMessageOfAbortedTurn(const TurnScope &scope, const QString &userMessageId,
                                         const AiAbortOptions &options, bool sealedReply);
    // Stops the selected chat's turn and every busy one. No streamed file
    // write is ever unsafe to keep, so nothing is reverted.
    QCoro::Task<void> _stopStreamingRevertingUnsafeWrites();
    // The chats whose turns belong to the project.
    QStringList _turnChatIdsOfProject(const QString &projectId) const;

    ControllerAiAssistant &m_controller;
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
    AiAssistantTranscript &m_transcript;
    const AiAssistantEnvironment &m_environment;
    AiAssistantPromptQueue *m_promptQueue = nullptr;
};

} // namespace orvane
