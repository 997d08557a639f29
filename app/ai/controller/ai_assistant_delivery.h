#pragma once

#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/model/ai_turn_records.h"
#include "app/remote/ai_response_feedback_helper.h"
#include "app/remote/message_model.h"
#include "app/workspace/ai_cursor_durable_checkpoint.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class AiAssistantEnvironment;
class AiAssistantTranscript;
class AiAssistantChat;
class AiAssistantPromptQueue;
class AiAssistantCore;
class ControllerAiAssistant;

// What the project machine said of a chat's active run: `found` (its
// checkpoint is saved), `none` (no run), `unknown` (it could not be asked).
enum class AiMachineRunLookup { found, none, unknown };

enum class AiContinueTurnKind { blocked, followRun, restartSamePrompt };

struct AiContinueTurnDecision {
    AiContinueTurnKind kind = AiContinueTurnKind::blocked;
    // The sentence shown for a blocked Continue.
    QString message;
};

// Whether each user turn reached a reply, the resume and adoption of cloud
// runs, and the feedback and plan bodies of replies.
class AiAssistantDelivery {
public:
    AiAssistantDelivery(ControllerAiAssistant &controller, AiAssistantCore &core, AiAssistantChat &chat,
                        AiAssistantTranscript &transcript, const AiAssistantEnvironment &environment);

    // The next send or retry of the chat starts with no sealed or detached
    // reply and an unfinalised bill.
    void _resetTurnFinishGuards(const QString &chatId);

    // ---- User-turn delivery ----------------------------------------------------------
    // Sets the status of the user message in the transcripts and the store,
    // with the reason of a user's stop that left it answered when one is
    // given; a new status without one drops a stored reason.
    QCoro::Task<void> _setUserMessageAssistantDeliveryStatus(MessageAssistantDeliveryStatus status,
                                                             QString userMessageId, bool notify = true,
                                                             std::optional<QString> stopReason = std::nullopt);
    // The scope's turn's user message (or the one named) failed with the text.
    QCoro::Task<void> _markPendingUserTurnFailed(TurnScope scope, QString errorText,
                                                 std::optional<QString> userMessageId = std::nullopt);
    QCoro::Task<void> _markPendingUserTurnComplete(TurnScope scope, bool clearDeliveryError = true);
    // The user message the scope's turn marks as waiting for it gets its file
    // baselines stored with the transcript, on this machine and in the store.
    // The mark stays when the store did not take them, for a later flush.
    QCoro::Task<void> _flushPendingUserMessageFileBaselines(TurnScope scope);
    void _rememberDeliveryErrorForUserMessage(const std::optional<QString> &errorText, const QString &userMessageId);
    void _clearDeliveryErrorForUserMessage(const QString &userMessageId);
    // The error a delivery-error reply right after the message shows, cleaned.
    std::optional<QString> _deliveryErrorTextFromChat(const QString &userMessageId) const;
    // Without a leading "Error:", whitespace collapsed, at most 160
    // characters and never empty.
    static QString _composerErrorMessage(const QString &error);
    // Brings the statuses of the visible transcript in line with its replies.
    void _reconcileAssistantDeliveryStatuses();

    // ---- Readers the panel asks for every message of every frame ----------------------
    bool isAssistantResponseFailed(const QString &userMessageId) const;
    bool canRetryAssistantResponse(const QString &userMessageId) const;
    bool canResumeAssistantResponse(const QString &userMessageId) const;
    // Gates both delete and edit.
    bool canDeleteUserMessage(const QString &userMessageId) const;
    bool offersContinueForUserMessage(const QString &userMessageId) const;
    bool hasLaterUserTurn(const QString &userMessageId) const;
    bool hasAssistantReplyAfterUserMessage(const QString &userMessageId) const;
    std::optional<QString> assistantDeliveryErrorForUserMessage(const QString &userMessageId) const;
    AiUserMessageDeliveryUi userMessageDeliveryUi(const QString &userMessageId) const;
    bool isLatestAssistantAfterUser(const QString &assistantMessageId) const;
    bool isFoldedThinkingContinuation(const QString &assistantMessageId) const;
    bool isHiddenDeliveryErrorAssistantMessage(const QString &assistantMessageId) const;
    bool isSupersededAssistantDuringActiveTurn(const QString &assistantMessageId) const;
    bool shouldShowCompletedAssistantActions(const QString &assistantMessageId) const;
    std::optional<QString> userMessageIdPrecedingAssistant(const QString &assistantMessageId) const;
    QString foldedThinkingSuffix(const QString &assistantMessageId) const;

    bool _hasValidAssistantResponseAfter(qsizetype index) const;
    // The same for a message of any chat, read in that chat's own
    // transcript: the one on screen, else its cached one.
    bool _hasValidAssistantResponseAfterInChat(const QString &chatId, const QString &userMessageId) const;
    bool _assistantTurnFinished(qsizetype index) const;
    bool _isOrphanUserTurn(qsizetype index) const;
    // The first assistant message after the index reads as a delivery error.
    bool _hasDeliveryErrorAssistantAfter(qsizetype index) const;
    std::optional<QString> _latestAssistantMessageIdAfterUser(const QString &userMessageId) const;
    bool _openCloudRunHidesDeliveryFailure(const QString &userMessageId) const;
    std::optional<QString> _latestCloudReattachUserMessageId(const QString &chatId) const;
    bool _hideDeliveryFailureForOpenCloudRun(const QString &chatId) const;
    bool _cloudRunStartedForChat(const QString &chatId) const;
    std::optional<QString> _activeTurnUserMessageId() const;
    bool _appliesProjectArtifacts() const;

    // ---- Turn end ----------------------------------------------------------------------
    // Completes the chat's turn waiter, clears its busy flags and, once idle,
    // drops its session.
    void _completeAgentTurn(const QString &chatId);

    QHash<QString, QString> _deliveryErrorsByUserMessageId;

    // ---- Resume and cloud runs ---------------------------------------------------------
    QCoro::Task<void> _tryAutoResumeDurableCheckpoint(QString chatId);
    void _reconcileStaleDurableCheckpoint(const QString &chatId);
    // The panel's "Continue"; none, else the sentence to show.
    QCoro::Task<std::optional<QString>> continueInterruptedCloudRun(QString userMessageId);
    QCoro::Task<AiMachineRunLookup> _adoptMachineActiveRun(QString chatId);
    QCoro::Task<bool> _adoptFinishedCloudAssistantReply(QString chatId, bool runAlreadyFinished = false);
    QCoro::Task<void> _acceptCloudRunAlreadyDelivered(QString chatId, QString userMessageId);
    QCoro::Task<void> _keepUnfinishedAssistantWorkAndError(QString chatId, std::optional<QString> error,
                                                           QString userMessageId);
    void _markCloudRunConfirmedDead(const QString &chatId);
    void _releaseCloudReattachPlaceholder(const QString &chatId);
    void _setDurableResumeEligible(const QString &chatId, bool eligible);
    bool _isDurableResumeEligible(const QString &chatId) const;
    QCoro::Task<void> _refreshDurableResumeEligibility(QString chatId);
    void _dropQueuedCopyOfUserMessage(const QString &chatId, const QString &text);
    QHash<QString, QString> _stickyAgentIdsByChatId;
    QSet<QString> _autoResumeRunningChatIds;
    QSet<QString> _autoResumeRequeuedChatIds;
    bool _continueInterruptedRunActive = false;
    QHash<QString, bool> _durableResumeEligibleByChatId;
    QSet<QString> _cloudRunDeadChatIds;
    QSet<QString> _detachedCloudRunChatIds;

    // ---- Plans and feedback --------------------------------------------------------------
    // The rating row under a reply: offered only under the chat's latest
    // finished reply, to the active editor, once per reply.
    bool shouldShowResponseFeedback(const QString &messageId) const;
    // Looks up whether the reply was rated before (on any client).
    QCoro::Task<void> prefetchResponseFeedbackStatus(QString messageId);
    // None when stored, else the sentence to show.
    QCoro::Task<std::optional<QString>> submitResponseFeedback(QString messageId, std::optional<QString> comment,
                                                               AiResponseFeedbackRating rating);
    void _lockResponseFeedback(const QString &messageId);
    std::optional<QString> _userMessageIdBeforeAssistant(const QString &messageId) const;
    bool _assistantTurnLooksIncompleteForFeedback(const MessageModel &message) const;
    // The user message's delivery failed: the replies after it are not rated.
    void _suppressResponseFeedbackAfterUserMessage(const QString &userMessageId);

    bool canBuildPlanForMessage(const QString &messageId) const;
    std::optional<QString> planBodyForMessage(const QString &messageId) const;
    std::optional<QString> lastPlanBodyForSelectedChat() const;
    void updatePlanBodyForMessage(const QString &newBody, const QString &messageId);
    void togglePlanChecklistItem(qsizetype lineIndex, const QString &messageId);

    QHash<QString, QString> _planBodiesByChatId;
    QHash<QString, QString> _planMessageIdsByChatId;
    QSet<QString> _feedbackLockedMessageIds;
    QSet<QString> _feedbackSuppressedMessageIds;
    QSet<QString> _feedbackPrefetchedMessageIds;

    // The prompt queues are made after this unit; the controller hands them
    // over once they exist.
    void usePromptQueue(AiAssistantPromptQueue &promptQueue) { m_promptQueue = &promptQueue; }

    // ---- Reads of the resumes ---------------------------------------------------------
    // The chats whose automatic resume is under way.
    const QSet<QString> &autoResumeRunningChatIds() const { return _autoResumeRunningChatIds; }
    // The agent each chat's turns go back to, by chat id.
    const QHash<QString, QString> &stickyAgentIdsByChatId() const { return _stickyAgentIdsByChatId; }
    // The chats whose resume was asked for again while one ran.
    const QSet<QString> &autoResumeRequeuedChatIds() const { return _autoResumeRequeuedChatIds; }
    // The panel's "Continue" is following or restarting a run.
    bool isContinuingInterruptedRun() const { return _continueInterruptedRunActive; }
    // The machine confirmed the chat's cloud run is gone.
    bool isCloudRunConfirmedDead(const QString &chatId) const { return _cloudRunDeadChatIds.contains(chatId); }
    // The chat's cloud run goes on without its local stream.
    bool isCloudRunDetached(const QString &chatId) const { return _detachedCloudRunChatIds.contains(chatId); }
    // The failure sentence remembered for the user message's failed reply,
    // else the reason of a stop the message keeps, if any.
    std::optional<QString> deliveryErrorForUserMessage(const QString &userMessageId) const;
    // The reply's feedback row stays hidden (the user stopped it).
    bool isFeedbackSuppressed(const QString &messageId) const { return _feedbackSuppressedMessageIds.contains(messageId); }

private:
    // What the readers derive from one transcript, rebuilt when the
    // transcript list or its revision changes.
    struct ReaderIndex {
        const MessageModel *data = nullptr;
        qsizetype size = -1;
        qint64 revision = -1;
        // Per index: a valid reply anywhere later; the first assistant
        // message later (-1 none); the last valid reply in the own range
        // (-1 none); the next user message later (-1 none).
        QList<bool> validAfter;
        QList<qsizetype> firstAssistantAfter;
        QList<qsizetype> lastValidInRange;
        QList<qsizetype> nextUserAfter;
        // Per index: the message's text reads as a delivery error.
        QList<bool> deliveryError;
    };
    const ReaderIndex &_readerIndex() const;
    // What a message's text was found to be, by message id, with the text it
    // was read from: a rebuild of the index reads only texts that changed.
    struct TextFlags {
        QString content;
        bool deliveryError = false;
    };
    mutable QHash<QString, TextFlags> m_textFlags;
    // What "Continue" on the user message of the chat does; the first
    // blocking rule that holds gives its sentence.
    AiContinueTurnDecision _decideContinueTurn(const QString &chatId, const QString &userMessageId) const;
    // Steps of the automatic resume once the chat has a checkpoint: the
    // probe, then the follow, replay or settlement it calls for.
    QCoro::Task<void> _resumeFromCheckpoint(QString chatId, AiCursorDurableCheckpoint checkpoint);
    // The chat's turn no longer streams or shows "Resuming…".
    void _clearResumeTurnFlags(const QString &chatId);
    // The visible transcript's user message has a reply that finished.
    bool _isUserTurnDelivered(const std::optional<QString> &userMessageId) const;
    qsizetype _indexOfMessageUid(const QString &messageId) const;
    bool _isActivePendingTurn(qsizetype index, const std::optional<QString> &runningUserMessageId) const;
    bool _firstAssistantAfterIsDeliveryError(qsizetype index) const;
    mutable ReaderIndex m_readerIndex;

    ControllerAiAssistant &m_controller;
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
    AiAssistantTranscript &m_transcript;
    const AiAssistantEnvironment &m_environment;
    AiAssistantPromptQueue *m_promptQueue = nullptr;
};

} // namespace orvane
