#pragma once

#include "app/core/clock.h"
#include "app/remote/chat_pending_attachment_model.h"

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>
#include <QString>

#include <optional>

namespace orvane {

class AiActiveTurnSession;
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
    AiAssistantTurnStop(ControllerAiAssistant &controller, AiAssistantCore &core);

    // From now on running cloud turns are neither cancelled nor marked failed
    // when their local stream drops.
    void keepCloudTurnOnLocalStreamDrop();
    bool quitKeepsCloudTurn() const { return _keepCloudTurnOnQuit; }

    // Ends one chat's turn at once.
    void _abortActiveTurn(const QString &chatId, bool billWork, const AiAbortOptions &options = {});
    // The panel's stop button: stops the running turns, keeping what streamed.
    void stopStreaming();
    // The session shows work the provider already did for its run.
    static bool startedProviderRun(const AiActiveTurnSession &session);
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

private:
    // The delivery status the aborted turn leaves on its user message.
    void _settleUserMessageOfAbortedTurn(const TurnScope &scope, const QString &userMessageId,
                                         const AiAbortOptions &options);
    // Stops the selected chat's turn and every busy one. No streamed file
    // write is ever unsafe to keep, so nothing is reverted.
    QCoro::Task<void> _stopStreamingRevertingUnsafeWrites();
    // The chats whose turns belong to the project.
    QStringList _turnChatIdsOfProject(const QString &projectId) const;
    // Memory only: the stored queues and the machine's mirror stay as they are.
    void _dropQueuedPrompts(const QString &chatId);
    void _clearAllPromptQueues();

    ControllerAiAssistant &m_controller;
    AiAssistantCore &m_core;
};

} // namespace orvane
