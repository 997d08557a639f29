#pragma once

#include "app/ai/composer/ai_chat_video_keyframe_helper.h"
#include "app/ai/composer/ai_composer_draft_store.h"
#include "app/ai/model/ai_composer_chip.h"
#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/markup/ai_chat_video_read_helper.h"
#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_question_prompt.h"
#include "app/ai/model/ai_turn_records.h"
#include "app/project/files/project_explorer_target.h"
#include "app/remote/chat_picked_file.h"
#include "app/core/clock.h"
#include "app/platform/file_model.h"
#include "app/remote/chat_pending_attachment_model.h"
#include "app/remote/message_model.h"
#include "app/workspace/ai_cursor_send_images_helper.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class AiAssistantEnvironment;
class AiAssistantTranscript;
class AiAssistantChat;
class AiAssistantPromptQueue;
class AiAssistantComposer;
class AiAssistantCore;
class AiAssistantLaunch;
class AiAssistantProjectFiles;
class ControllerAiAssistant;
struct AiUnfinishedOutgoing;

// What the upload of a send's attachments gave: the attachments stored so
// far, and the sentence for the user when one could not be read or stored.
struct AiAttachmentUploadResult {
    QList<MessageAttachmentModel> attachments;
    std::optional<QString> error;
};

// Sending prompts, retrying, resending and deleting failed turns, and
// the replies answered without the agent.
class AiAssistantSend {
public:
    AiAssistantSend(ControllerAiAssistant &controller, AiAssistantCore &core, AiAssistantChat &chat,
                    AiAssistantTranscript &transcript, const AiAssistantEnvironment &environment,
                    AiAssistantComposer &composer, AiAssistantProjectFiles &projectFiles, AiAssistantLaunch &launch);

    // ---- Send ------------------------------------------------------------------
    QCoro::Task<std::optional<QString>> sendPrompt(QString prompt, bool fromPromptQueue = false);
    QCoro::Task<std::optional<QString>> _commitUserMessageEditAndSend(QString prompt);
    QCoro::Task<AiAttachmentUploadResult> _uploadPendingAttachments(QString chatId, QString userMessageId,
                                                                   QList<ChatPendingAttachmentModel> pending,
                                                                   QString projectId);
    QString _finalizeOutgoingUserMessage(const QList<MessageAttachmentModel> &uploaded, const QString &composed) const;
    static QString _defaultContentForAttachments(const QList<MessageAttachmentModel> &uploaded);
    void _noteOutgoingNotOnServer(const QList<ChatPendingAttachmentModel> &pending, const QString &chatId,
                                  const QString &projectId, const QString &prompt, bool uploading,
                                  const QString &userMessageId);
    void _clearOutgoingNotOnServer();
    // The same prompt still waits for its reply in the chat.
    bool _samePromptAlreadyWaiting(const QString &chatId, const QString &text) const;
    // Deletes a failed user turn: its replies, then the message. None on
    // success, else the sentence to show; a resend removes the old turn so.
    QCoro::Task<std::optional<QString>> deleteFailedUserMessage(QString messageId);

    // ---- Retry, resend and delete of failed turns -------------------------------------
    // None on success, else the sentence to show. `restartSamePrompt` sends
    // the prompt again without the retry gate; `keepAssistantWork` keeps the
    // replies the message already has.
    QCoro::Task<std::optional<QString>> retryAssistantResponse(QString userMessageId, bool keepAssistantWork = false,
                                                               bool restartSamePrompt = false);
    // A prompt the app stopped while sending: retried when its message was
    // stored, else put back into the composer. The record is cleared only
    // once one of them happened.
    QCoro::Task<void> retryUnfinishedOutgoing(AiUnfinishedOutgoing record);
    QCoro::Task<std::optional<QString>> resendEditedUserMessage(QString text, QString userMessageId);
    QCoro::Task<void> _removePriorAssistantMessagesForRetry(QString userMessageId);
    // Stored attachments as composer attachments, in order; those whose bytes
    // cannot be had are left out. A download failure is thrown.
    QCoro::Task<QList<ChatPendingAttachmentModel>> _pendingAttachmentsFromMessageAttachments(
        QList<MessageAttachmentModel> attachments);
    QCoro::Task<std::optional<ChatPendingAttachmentModel>> _pendingAttachmentFromMessageAttachment(
        MessageAttachmentModel attachment);

    // ---- Instant replies ------------------------------------------------------------
    // The newest real assistant reply the scope's turn sees, trimmed.
    std::optional<QString> _recentAssistantPlainText(const TurnScope &scope) const;
    QString _composerShortCircuitReply(const TurnScope &scope, const QString &prompt) const;
    // Stores the reply as the turn's assistant message and ends the turn.
    QCoro::Task<void> _deliverInstantComposerReply(TurnScope scope, QString chatId, QString projectId,
                                                   QString replyText);
    // The scope's turn has ended, answered at once or by its run, and its
    // queue is about to go on: the tool state, the applied files and their
    // baselines, the streaming mark, the reply text, the start time, the
    // pending billing and the phase label go. Both ends call this, so a
    // chat is left the same whichever way its turn ended.
    void _resetEndedTurn(const TurnScope &scope);

    // ---- Retry --------------------------------------------------------------------
    bool _restartSamePrompt = false;
    // The next launch restarts the failed prompt instead of sending a new one.
    bool restartsSamePrompt() const { return _restartSamePrompt; }

    // The prompt queues are made after this unit; the controller hands them
    // over once they exist.
    void usePromptQueue(AiAssistantPromptQueue &promptQueue) { m_promptQueue = &promptQueue; }

private:
    QCoro::Task<void> _retryBody(TurnScope scope, QString userMessageId, bool keepAssistantWork,
                                 bool restartSamePrompt, bool interruptedTurn);
    // Waits (bounded) until the selected chat's transcript is loaded.
    QCoro::Task<void> _waitForSelectedTranscriptLoad();
    QCoro::Task<std::optional<QString>> _sendPromptBody(TurnScope scope, QString prompt, QString composed);
    std::optional<QString> _signedInAndModelCheck() const;
    // The scope's chat streams the turn of the user message from a clean
    // display: tool state, baselines, critic result and start time reset.
    void _beginOutgoingTurn(const TurnScope &scope, const QString &userMessageId);
    // The streaming and active marks of the scope's send go, with its display.
    void _clearOutgoingTurnMarks(const TurnScope &scope);
    bool _gatewayUnreachable() const;

    ControllerAiAssistant &m_controller;
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
    AiAssistantTranscript &m_transcript;
    const AiAssistantEnvironment &m_environment;
    AiAssistantComposer &m_composer;
    AiAssistantProjectFiles &m_projectFiles;
    AiAssistantLaunch &m_launch;
    AiAssistantPromptQueue *m_promptQueue = nullptr;
};

} // namespace orvane
