/*
 * Carries a prompt from the composer to an agent turn. sendPrompt checks access and state, then
 * refuses, queues, commits an edit or binds the prompt to its chat; _sendPromptBody uploads files,
 * shows and saves the user message, and either replies at once or prepares context and launches
 * the agent. A returned sentence is meant for the user, while nullopt also covers queued, stopped
 * and duplicate prompts. Composer fields, transcript, snapshot cache, turn marks and the record of
 * an unfinished send change together, so a path that gives up must undo what earlier steps set.
 */
#include "app/ai/controller/ai_assistant_send.h"

#include "app/ai/composer/ai_composer_input_guard.h"
#include "app/ai/composer/ai_unfinished_outgoing_store.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_launch.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_turn_context_preparation.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_outgoing_user_message.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_turn_start_display.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/chat_attachment_helper.h"
#include "app/remote/crud_firebase_storage.h"
#include "app/remote/message_firestore_persistence_helper.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "app/workspace/workspace_gateway_client.h"

#include <QUuid>

#include <algorithm>
#include <functional>

namespace orvane {
namespace {

const QString kSendStartConversation = QStringLiteral("Start a new conversation to send a message.");
const QString kSendWorkspaceNotReady =
    QStringLiteral("Workspace not ready — wait for the project to load, then try again.");
const QString kSendCouldNotSave = QStringLiteral("Could not save your message. Check your connection and try again.");
constexpr qsizetype kSendRecentReplyLimit = 320;

PreciseDateTime sendNow() { return PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000); }

// Builds a new list and leaves the given one untouched, so the caller decides which copy to
// replace. An id that is not found yields an equal list.
QList<MessageModel> sendWithoutMessage(const QList<MessageModel> &messages, const QString &messageId)
{
    QList<MessageModel> kept;
    for (const MessageModel &message : messages) {
        if (message.uid != messageId)
            kept.append(message);
    }
    return kept;
}

} // namespace

// The prompt queue is not among the arguments, yet sendPrompt reaches it through the pointer
// m_promptQueue, so that pointer must be set before the first prompt is sent.
AiAssistantSend::AiAssistantSend(ControllerAiAssistant &controller, AiAssistantCore &core, AiAssistantChat &chat,
                                 AiAssistantTranscript &transcript, const AiAssistantEnvironment &environment,
                                 AiAssistantComposer &composer, AiAssistantProjectFiles &projectFiles,
                                 AiAssistantLaunch &launch)
    : m_controller(controller),
      m_core(core),
      m_chat(chat),
      m_transcript(transcript),
      m_environment(environment),
      m_composer(composer),
      m_projectFiles(projectFiles),
      m_launch(launch)
{
}

// ---- Checks ----------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AiAssistantSend::sendPrompt(QString prompt, bool fromPromptQueue)
{
    // The checks run from cheap and local to those that wait, and the turn is bound last. A
    // refusal up to the queue step leaves the composer's text in place, so the user can correct
    // the cause and send again.
    AiAssistantChat &chat = m_chat;
    if (chat.openChatTabs().isEmpty())
        co_return kSendStartConversation;

    const QString trimmed = prompt.trimmed();
    // The composed text is what the turn receives, while the queue and both edit paths are given
    // the raw prompt. An edited message comes back through sendPrompt and is composed there, so
    // passing the composed text on would compose it twice.
    const QString composed = m_composer.composeOutgoingUserMessage(trimmed, !fromPromptQueue);
    // Files or context chips alone are enough to send. For files without text,
    // _finalizeOutgoingUserMessage writes the sentence later.
    if (composed.isEmpty() && m_composer._pendingAttachments.isEmpty() && m_composer._composerContextChips.isEmpty())
        co_return QStringLiteral("Enter a message to send.");

    const AiIdePort &ide = m_environment.ide();
    const std::optional<QString> lockMember = ide.editorLockMemberId();
    const ProjectRole role = ide.editorLockRole();
    // A support session is excused from the role check but still needs a lock member id. Outside
    // such a session the role has to be edit or owner.
    if (!lockMember || lockMember->isEmpty()
        || (!ide.editorLockIsSupportSession() && role != ProjectRole::edit && role != ProjectRole::owner))
        co_return QStringLiteral("You are in view-only mode. Request edit access from the banner above.");

    const QString chatId = chat._selectedChatId.value_or(QString());
    if (chatId.isEmpty())
        co_return kSendStartConversation;

    // Besides refusing the prompt, this stops the display of a turn that was running in the chat,
    // since the workspace it depended on cannot be reached.
    if (_gatewayUnreachable()) {
        m_controller.turnRunner().units().startDisplay.stopTurnBecauseWorkspaceDropped(chatId);
        co_return AiCursorDeliveryHelper::userMessageFor(QStringLiteral("workspace_gateway_unreachable"));
    }

    // A new prompt never resumes an earlier cloud run.
    if (const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId))
        session->clearRunResume();

    // An edit of a queued prompt is committed before the queue and busy checks, and whether or not
    // this call came from the queue. The queue then decides what happens to the prompt.
    if (m_promptQueue->_isEditingQueuedPromptForChat(chatId)) {
        QCoro::Task<std::optional<QString>> commit = m_promptQueue->_commitQueuedPromptEditAndSend(prompt);
        co_return co_await std::move(commit);
    }

    // Prompts from the queue skip this block. If two are waiting and the first is being sent, the
    // second still counts as queued, and the check below would refuse the first on its account.
    if (!fromPromptQueue) {
        if (m_composer._isEditingUserMessageForChat(chatId)) {
            QCoro::Task<std::optional<QString>> commit = _commitUserMessageEditAndSend(prompt);
            co_return co_await std::move(commit);
        }
        const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
        const bool busy = session && session->record().isBusy();
        // With no turn running but prompts still waiting, a new one is refused so that it cannot
        // overtake them. While a turn is busy, the prompt joins the queue instead.
        if (!busy && m_promptQueue->queuedPromptCountForChat(chatId) > 0)
            co_return QStringLiteral("Wait for queued messages to send first.");
        if (busy) {
            if (!m_promptQueue->enqueuePrompt(prompt, chatId))
                co_return QStringLiteral("Could not queue a follow-up for this conversation.");
            // Text and draft are cleared only after the queue took the prompt; a refused enqueue
            // returns above with both intact. Nullopt here means queued, not sent.
            m_composer._promptText.clear();
            m_composer._composerDrafts.clear(chatId);
            m_core._notifyUi();
            co_return std::nullopt;
        }
    }

    // The flag is held by this coroutine as its own shared pointer, so it can still be read after
    // the controller is gone. It has to be tested after a wait and before any member is used.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    // A draft chat must be stored before the messages path is examined, as the message needs a
    // stored chat to be saved under.
    if (chat.isDraftChat(chatId)) {
        QCoro::Task<bool> persist = chat._persistDraftChat(chatId);
        const bool persisted = co_await std::move(persist);
        if (!*alive)
            co_return std::nullopt;
        if (!persisted)
            co_return QStringLiteral("Could not start conversation. Check your connection and try again.");
    }

    // No path for messages means there is no chat to write to, so one is created. The path is read
    // a second time because a returned chat id alone does not show that messages can be saved.
    if (m_core._messagesPath().isEmpty()) {
        QCoro::Task<std::optional<QString>> create = chat.createChat();
        const std::optional<QString> created = co_await std::move(create);
        if (!*alive)
            co_return std::nullopt;
        if (!created || m_core._messagesPath().isEmpty())
            co_return kSendWorkspaceNotReady;
    }

    // The selection is read again because createChat, or the user, may have changed it during the
    // waits. The id read at the top could name a different chat by now.
    const QString target = chat._selectedChatId.value_or(QString());
    if (target.isEmpty())
        co_return kSendStartConversation;
    // The lambda is no coroutine itself; it calls _sendPromptBody, whose by-value parameters are
    // copied into that coroutine's own frame. The strings therefore stay valid across its waits
    // even after the lambda is gone.
    std::function<QCoro::Task<std::optional<QString>>(TurnScope)> body = [this, prompt, composed](TurnScope scope) {
        return _sendPromptBody(scope, prompt, composed);
    };
    QCoro::Task<std::optional<QString>> bound = m_core._runWithTurn<std::optional<QString>>(target, body);
    co_return co_await std::move(bound);
}

bool AiAssistantSend::_gatewayUnreachable() const
{
    return m_core.gateway().isUnreachable();
}

std::optional<QString> AiAssistantSend::_signedInAndModelCheck() const
{
    // Returns the first obstacle in the order sign-in, model, project, or nullopt when there is
    // none. _sendPromptBody relies on the last check when it reads the project id right
    // afterwards.
    const AiAssistantEnvironment &environment = m_environment;
    const std::optional<UserModel> user = environment.signedInUser();
    if (environment.signedInUserId().isEmpty() || !user || !user->userProvider || user->userProvider->isAnonymous
        || user->provider == QLatin1String("guest"))
        return QStringLiteral("Sign in to use Orvane AI.");

    const AiAssistantChat &chat = m_chat;
    if (!AiModelCatalog::isChatCapableSelection(chat._autoModel, chat._maxMode, chat._selectedModelId)) {
        const std::optional<AiModelOption> model = AiModelCatalog::findById(chat._selectedModelId);
        const QString family = model ? AiModelFamilyX::displayLabel(model->family) : QStringLiteral("This");
        return family
               + QStringLiteral(" models are not supported for Orvane AI chat. Choose a text model, or enable Auto / MAX.");
    }
    const std::optional<QString> projectId = environment.openProjectId();
    if (!projectId || projectId->isEmpty())
        return QStringLiteral("No project selected — wait a moment and try again.");
    return std::nullopt;
}

void AiAssistantSend::_beginOutgoingTurn(const TurnScope &scope, const QString &userMessageId)
{
    // Runs once the message is in the transcript and before it is saved, so the chat looks busy
    // during the save. The scope must be bound, because its chatId becomes both the streaming and
    // the active chat. State of the previous turn (tools, file baselines, display cache, critic
    // result) is dropped before the new line is shown.
    m_core._setStreamingChatId(scope, scope.chatId);
    m_core._setActiveTurnChatId(scope, scope.chatId);
    m_core._setIsStreaming(scope, true);
    m_core._turn(scope).beginOutgoingPrompt(userMessageId);
    m_core._turn(scope).resetToolState();
    m_core._turn(scope).markStreamStarted(Clock::instance().nowMs());
    m_projectFiles._resetStreamBaselinesForTurn(scope);
    m_controller.streamDisplay()._clearStreamDisplayCache(scope);
    m_core._turn(scope).forgetCriticResult();
    // A new live reply on screen: answers of the last one must not answer
    // its questions.
    if (m_chat.selectedChatId() == scope.chatId)
        m_controller.questions()._clearStreamingQuestionAnswers();
    m_controller.streamDisplay()._patchOutgoingPrepDisplay(scope, QStringLiteral("Sending…"));
}

void AiAssistantSend::_resetEndedTurn(const TurnScope &scope)
{
    // Resets the turn's own content: edits, stream text, pending billing and phase label. The chat
    // ids that mark it as streaming and active stay set, so _deliverInstantComposerReply calls
    // _clearOutgoingTurnMarks right after this.
    TurnSession &turn = m_core._turn(scope);
    turn.endTurnEdits();
    m_core._setIsStreaming(scope, false);
    turn.clearCurrentStreamText();
    turn.clearPendingBilling();
    turn.setPhaseLabel(std::nullopt);
}

void AiAssistantSend::_clearOutgoingTurnMarks(const TurnScope &scope)
{
    // Takes back the three marks set by the upload step or by _beginOutgoingTurn, together with
    // the cached display. Paths that give up after either of them need it, or the chat would go on
    // looking busy.
    m_core._setIsStreaming(scope, false);
    m_core._setStreamingChatId(scope, std::nullopt);
    m_core._setActiveTurnChatId(scope, std::nullopt);
    m_controller.streamDisplay()._clearStreamDisplayCache(scope);
}

// ---- Body, bound to the chat ------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AiAssistantSend::_sendPromptBody(TurnScope scope, QString prompt,
                                                                          QString composed)
{
    // Runs with the turn already bound to the chat. Three things can end it at the waits: a closed
    // window returns silently, a stop by the user goes to the stop handling, and a failure gives
    // the composer its content back.
    AiAssistantChat &chat = m_chat;
    AiAssistantTranscript &transcript = m_transcript;
    const QString chatId = scope.chatId;
    const QString trimmed = prompt.trimmed();
    // Every wait below may end after the chat's window closed: nothing of
    // the controller is touched then.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();

    // An abort mark left by an earlier turn has to go before the first wait. From here on, a true
    // _isUserAbortedTurn means that this send was stopped.
    m_core._clearUserAbortedTurn(chatId);
    m_controller.delivery()._resetTurnFinishGuards(chatId);
    {
        TurnSession &turn = m_core._turn(scope);
        // Takes the conversation as it stands before the new message. The message is appended to
        // this copy separately once it is built, so that the agent's context contains it too.
        turn.captureContextMessages(transcript._messages);
        turn.resetRetryCounts();
    }
    const std::optional<ChatSessionModel> chatSession = chat._findChatSession(chatId);
    // Worked out before the new message joins the context; afterwards a user message would always
    // be found and no chat would get its title from the first prompt.
    bool firstPrompt = true;
    for (const MessageModel &message : transcript._agentContextMessages(scope)) {
        if (message.role == MessageRole::user) {
            firstPrompt = false;
            break;
        }
    }

    if (std::optional<QString> refused = _signedInAndModelCheck())
        co_return refused;
    const QString projectId = m_environment.openProjectId().value_or(QString());

    QCoro::Task<void> firstYield = AiAssistantCore::_yieldUiFrame();
    co_await std::move(firstYield);
    if (!*alive)
        co_return std::nullopt;
    // The last refusal before anything is changed in the composer or marked on the turn, so it can
    // return without undoing either.
    if (std::optional<QString> refused = m_controller.billing().insufficientTokensMessage(composed))
        co_return refused;

    // ---- Attachments -------------------------------------------------------------------------
    const QString messageId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The list is copied because the composer's own is emptied just below. The copy feeds the
    // upload and is put back if the upload or the save fails.
    const QList<ChatPendingAttachmentModel> pending = m_composer._pendingAttachments;
    // The record is written before the composer is emptied and before the upload starts, so the
    // prompt and its files stay on record during the waits. It holds the trimmed input, not the
    // composed text, along with the id the message will have.
    _noteOutgoingNotOnServer(pending, chatId, projectId, trimmed, !pending.isEmpty(), messageId);
    m_composer._pendingAttachments.clear();
    m_composer._invalidatePendingAttachmentsView();

    QList<MessageAttachmentModel> uploaded;
    if (!pending.isEmpty()) {
        // An upload can take long and _beginOutgoingTurn has not run yet, so the busy marks are
        // set here early. Without files this whole step is skipped and no marks exist until the
        // message is placed.
        m_core._setStreamingChatId(scope, chatId);
        m_core._setIsStreaming(scope, true);
        m_core._setActiveTurnChatId(scope, chatId);
        m_controller.streamDisplay()._patchOutgoingPrepDisplay(scope, QStringLiteral("Uploading files…"));
        m_core._notifyUi();
        QCoro::Task<AiAttachmentUploadResult> uploading =
            _uploadPendingAttachments(chatId, messageId, pending, projectId);
        AiAttachmentUploadResult upload = co_await std::move(uploading);
        if (!*alive)
            co_return std::nullopt;
        // The abort must be tested before the error: a stopped upload returns an empty result
        // without an error, and would otherwise pass for a successful upload with no files.
        if (m_core._isUserAbortedTurn(chatId)) {
            _clearOutgoingNotOnServer();
            m_controller.turnStop()._restoreOutgoingDraftOnAbort(chatId, pending, trimmed);
            co_return std::nullopt;
        }
        if (upload.error) {
            _clearOutgoingNotOnServer();
            // Gives back both files and text, so the user can retry without choosing the files
            // again. No message has been placed yet, so the transcript needs no repair.
            m_composer._pendingAttachments = pending;
            m_composer._invalidatePendingAttachmentsView();
            _clearOutgoingTurnMarks(scope);
            m_composer._promptText = trimmed;
            m_core._notifyUi();
            co_return upload.error;
        }
        uploaded = upload.attachments;
    }

    m_core._turn(scope).noteHasAttachments(!uploaded.isEmpty());
    const QString finalText = _finalizeOutgoingUserMessage(uploaded, composed);

    // Compared before the new message is placed; afterwards the newest user message would be this
    // one and would match itself.
    if (_samePromptAlreadyWaiting(chatId, finalText)) {
        // Nothing was sent: no record of an unsent prompt may outlive this,
        // and an upload's marks would leave the chat looking busy for good.
        _clearOutgoingNotOnServer();
        if (!pending.isEmpty())
            _clearOutgoingTurnMarks(scope);
        m_core._notifyUi();
        co_return std::nullopt;
    }

    // ---- The user message --------------------------------------------------------------------
    MessageModel message;
    message.uid = messageId;
    message.projectId = projectId;
    message.chatId = chatId;
    message.role = MessageRole::user;
    message.content = finalText;
    message.createdAt = sendNow();
    message.attachments = uploaded;
    // Stays pending until delivery marks the turn complete or failed; saving the message does not
    // settle it.
    message.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
    message.isOverflowPart = false;
    // The message is shown before it is saved, so the user sees it at once. In return, a failed
    // save has to remove it from each place it was put.
    AiOutgoingUserMessage::place(transcript, chat.selectedChatId(), chatId, message);
    m_core._turn(scope).appendContextMessage(message);

    // Cleared only now that the message is placed. The trimmed prompt stays in this coroutine for
    // the failure path to put back.
    m_composer._promptText.clear();
    m_composer._composerDrafts.clear(chatId);

    _beginOutgoingTurn(scope, messageId);
    m_core._notifyUi();
    QCoro::Task<void> sendingYield = AiAssistantCore::_yieldUiFrame();
    co_await std::move(sendingYield);
    if (!*alive)
        co_return std::nullopt;

    // The error is kept as text and handled after the try block, so that the alive check comes
    // before logging or any use of members.
    std::optional<QString> saveFailure;
    try {
        QCoro::Task<void> save = transcript._persistMessageModelToFirestore(message);
        co_await std::move(save);
    } catch (...) {
        saveFailure = errorText(std::current_exception());
    }
    if (!*alive)
        co_return std::nullopt;
    if (saveFailure) {
        AiAssistantCore::logFailure(QStringLiteral("sendPrompt (persist user)"), *saveFailure);
        _clearOutgoingNotOnServer();
        // The transcript is changed only if this chat is still the one shown, as the user may have
        // switched during the save. Left in the list, the message would also make
        // _samePromptAlreadyWaiting drop a retry with the same text.
        if (chat.selectedChatId() == chatId)
            transcript._messages = sendWithoutMessage(transcript._messages, messageId);
        // The local copies got the message too; it must not come back from them.
        AiChatMessageSnapshotCache::instance().removeMessage(chatId, messageId);
        TurnSession &turn = m_core._turn(scope);
        // The turn's context is captured again without the message, or the agent would later see a
        // prompt that was never saved.
        turn.captureContextMessages(sendWithoutMessage(transcript._agentContextMessages(scope), messageId));
        _clearOutgoingTurnMarks(scope);
        m_core._turn(scope).forgetPendingPrompt();
        // Text and files return to the composer after the message is gone from the lists, leaving
        // the user where they were before sending.
        m_composer._promptText = trimmed;
        m_composer._pendingAttachments = pending;
        m_composer._invalidatePendingAttachmentsView();
        m_core._notifyUi();
        co_return kSendCouldNotSave;
    }
    // The message is stored by now, so a stop is finished through the pipeline's own ending and
    // not by giving the draft back, as a stop during the upload does.
    if (m_core._isUserAbortedTurn(chatId)) {
        m_controller.turnStop()._finalizeAbortedOutgoingPipeline(chatId);
        co_return std::nullopt;
    }

    std::optional<QString> title;
    // A title is taken from the text just for the first user message of a chat that still has a
    // default title. In other cases title stays nullopt and the chat is touched without a new one.
    if (firstPrompt && chatSession && AiChatDisplayHelper::isDefaultChatTitle(chatSession->title))
        title = AiChatDisplayHelper::chatTitleFromMessage(finalText);
    const std::optional<QString> touchedChatId = chatId;
    QCoro::Task<void> touch = chat._touchSelectedChat(title, touchedChatId);
    co_await std::move(touch);
    if (!*alive)
        co_return std::nullopt;
    if (m_core._isUserAbortedTurn(chatId)) {
        m_controller.turnStop()._finalizeAbortedOutgoingPipeline(chatId);
        co_return std::nullopt;
    }

    // The raw trimmed prompt is judged here, not the final text with its file tokens. Files and
    // chips are passed as separate facts, so the chips must not have been cleared yet. A prompt
    // caught here gets a local reply and no agent is launched.
    if (AiComposerInputGuard::shouldShortCircuitBeforeAgent(!uploaded.isEmpty(), !m_composer._composerContextChips.isEmpty(),
                                                            _recentAssistantPlainText(scope), trimmed)) {
        const QString reply = _composerShortCircuitReply(scope, trimmed);
        QCoro::Task<void> deliver = _deliverInstantComposerReply(scope, chatId, projectId, reply);
        co_await std::move(deliver);
        co_return std::nullopt;
    }

    // ---- Context and launch --------------------------------------------------------------------
    // The preparation gives up waiting after its limit, also for a closed window.
    QCoro::Task<AiContextPlan> prepare = m_controller.turnContextPreparation()._prepareContextForOutgoingTurn(scope, chatId, finalText);
    const AiContextPlan plan = co_await std::move(prepare);
    if (!*alive)
        co_return std::nullopt;
    // Preparation is another wait during which the user may stop the turn; without this check the
    // agent would be launched for a turn already stopped.
    if (m_core._isUserAbortedTurn(chatId)) {
        m_controller.turnStop()._finalizeAbortedOutgoingPipeline(chatId);
        co_return std::nullopt;
    }
    QCoro::Task<bool> blocking = m_launch._failOutgoingTurnIfComposerBlocked(scope, chatId);
    const bool blocked = co_await std::move(blocking);
    // A blocked turn returns here with its chips still in the composer, as they are cleared
    // further down.
    if (blocked || !*alive)
        co_return std::nullopt;
    // Chips last until this point because the instant-reply check reads them and a blocked turn
    // keeps them. The draft is cleared again, since one may have been stored during the waits
    // above.
    m_composer._composerContextChips.clear();
    m_composer._composerContextChipsView.reset();
    m_composer._composerDrafts.clear(chatId);
    // The composer's settings are bound to the turn before the launch, so that the launch finds
    // them in place.
    m_launch._bindLiveComposerConfigForTurn(scope);
    QCoro::Task<void> launch = m_launch._launchAgentTurn(chatId, plan, projectId, finalText, uploaded);
    co_await std::move(launch);
    // The alive flag is tested first, and the && keeps m_core untouched when it is false.
    if (*alive && m_core._isUserAbortedTurn(chatId))
        m_controller.turnStop()._finalizeAbortedOutgoingPipeline(chatId);
    co_return std::nullopt;
}

// ---- Edits --------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AiAssistantSend::_commitUserMessageEditAndSend(QString prompt)
{
    // Both ids are taken out of the composer before sendPrompt runs again. Left set, sendPrompt
    // would find the message still being edited and come straight back here.
    const std::optional<QString> messageId = std::exchange(m_composer._editingUserMessageId, std::nullopt);
    const std::optional<QString> chatId = std::exchange(m_composer._editingUserMessageChatId, std::nullopt);
    if (messageId && chatId && !chatId->isEmpty()) {
        // The old message is deleted before the new one is sent, so the conversation does not hold
        // both. If the deletion fails, the ids are put back and the edit stays open; if either id
        // was missing, the prompt is sent as a new message.
        QCoro::Task<std::optional<QString>> remove = deleteFailedUserMessage(*messageId);
        const std::optional<QString> failure = co_await std::move(remove);
        if (failure) {
            m_composer._editingUserMessageId = messageId;
            m_composer._editingUserMessageChatId = chatId;
            co_return failure;
        }
    }
    QCoro::Task<std::optional<QString>> resend = sendPrompt(prompt);
    co_return co_await std::move(resend);
}

// ---- Attachments ------------------------------------------------------------------------------

QCoro::Task<AiAttachmentUploadResult> AiAssistantSend::_uploadPendingAttachments(
    QString chatId, QString userMessageId, QList<ChatPendingAttachmentModel> pending, QString projectId)
{
    // Files go up one after the other, and the first failure ends the upload. A result with an
    // error may still list the files stored before it, so the caller has to look at the error
    // first. A stop returns an empty result.
    AiAttachmentUploadResult result;
    const auto aborted = [this, &chatId] { return !chatId.isEmpty() && m_core._isUserAbortedTurn(chatId); };
    for (const ChatPendingAttachmentModel &attachment : pending) {
        if (aborted())
            co_return AiAttachmentUploadResult{};
        // The message id is part of the path, so the same file name in two messages does not
        // collide. Project "p1", chat "c1", message "m1" and a sanitized name "a.png" give
        // "Projects/p1/Chats/c1/attachments/m1/a.png".
        const QString storagePath = QStringLiteral("Projects/") + projectId + QStringLiteral("/Chats/") + chatId
                                    + QStringLiteral("/attachments/") + userMessageId + QLatin1Char('/')
                                    + ChatAttachmentHelper::sanitizeFileName(attachment.fileName);
        const std::optional<QByteArray> bytes = ChatAttachmentHelper::readLocalBytes(attachment.localPath);
        if (aborted())
            co_return AiAttachmentUploadResult{};
        if (!bytes) {
            result.error = QStringLiteral("Could not read ") + attachment.fileName + QLatin1Char('.');
            co_return result;
        }
        // An attachment without a type gets the default of MessageAttachmentModel, and the same
        // value is used for the upload and the stored entry.
        const QString mimeType =
            attachment.mimeType.isEmpty() ? MessageAttachmentModel().mimeType : attachment.mimeType;
        m_launch._cacheAttachmentBytes(storagePath, *bytes);
        QCoro::Task<std::optional<QString>> upload =
            CRUDFirebaseStorage::instance().uploadBytes(*bytes, mimeType, storagePath);
        const std::optional<QString> address = co_await std::move(upload);
        // Tested before the address, so an upload that fails after a stop is reported as stopped
        // and shows the user no connection error.
        if (aborted())
            co_return AiAttachmentUploadResult{};
        if (!address) {
            result.error =
                QStringLiteral("Could not upload ") + attachment.fileName + QStringLiteral(". Check your connection.");
            co_return result;
        }
        MessageAttachmentModel stored;
        stored.id = attachment.id;
        stored.fileName = attachment.fileName;
        stored.mimeType = mimeType;
        stored.sizeBytes = attachment.sizeBytes;
        stored.storageUrl = *address;
        stored.storagePath = storagePath;
        result.attachments.append(stored);
    }
    co_return result;
}

QString AiAssistantSend::_finalizeOutgoingUserMessage(const QList<MessageAttachmentModel> &uploaded,
                                                           const QString &composed) const
{
    // Adds one token per uploaded file to the composed text. With no files the result is just the
    // trimmed text, which may be empty when a prompt has chips alone.
    QString text = composed.trimmed();
    QStringList added;
    for (const MessageAttachmentModel &attachment : uploaded) {
        const QString token = AiComposerMentionFormatter::atTokenFor(attachment.fileName);
        QString next = AiComposerMentionFormatter::appendAttachmentToken(attachment.fileName, text).trimmed();
        // The formatter replaces a trailing "@word" as a mention still being
        // typed; the token of the file before it is no such word and stays.
        const bool dropsEarlier =
            std::any_of(added.cbegin(), added.cend(), [&next](const QString &earlier) { return !next.contains(earlier); });
        // Suppose "see @a.png" becomes "see @b.png" when the second file is appended. The first
        // token is then missing from the result, so it is discarded and the token is joined by
        // hand: "see @a.png @b.png". A token already in the text is not added twice.
        if (dropsEarlier)
            next = text.contains(token) ? text : (text + QLatin1Char(' ') + token).trimmed();
        text = next;
        added << token;
    }
    if (!text.isEmpty() || uploaded.isEmpty())
        return text;
    return _defaultContentForAttachments(uploaded);
}

QString AiAssistantSend::_defaultContentForAttachments(const QList<MessageAttachmentModel> &uploaded)
{
    if (uploaded.isEmpty())
        return QString();
    // One file gives "Please review the attached file: a.png"; two give "Please review the
    // attached files: a.png, b.png".
    if (uploaded.size() == 1)
        return QStringLiteral("Please review the attached file: ") + uploaded.first().fileName;
    QStringList names;
    for (const MessageAttachmentModel &attachment : uploaded)
        names << attachment.fileName;
    return QStringLiteral("Please review the attached files: ") + names.join(QStringLiteral(", "));
}

void AiAssistantSend::_noteOutgoingNotOnServer(const QList<ChatPendingAttachmentModel> &pending,
                                                    const QString &chatId, const QString &projectId,
                                                    const QString &prompt, bool uploading,
                                                    const QString &userMessageId)
{
    AiUnfinishedOutgoing record;
    record.projectId = projectId;
    record.chatId = chatId;
    record.userMessageId = userMessageId;
    record.prompt = prompt;
    record.uploading = uploading;
    record.attachments = pending;
    AiUnfinishedOutgoingStore(m_chat.storage()).save(record);
}

void AiAssistantSend::_clearOutgoingNotOnServer()
{
    // Clears without comparing message ids, so callers must be sure that the record is their own.
    // _deliverInstantComposerReply compares the id before it clears.
    AiUnfinishedOutgoingStore(m_chat.storage()).clear();
}

// ---- Queue --------------------------------------------------------------------------------------

bool AiAssistantSend::_samePromptAlreadyWaiting(const QString &chatId, const QString &text) const
{
    // Searches backwards for the newest message that decides. A last user message "fix it" makes a
    // second "fix it" a duplicate; once a non-empty assistant reply follows it, the same text may
    // be sent again. An empty assistant message is passed over and does not count as a reply.
    // Blank text or a blank chat id is no duplicate.
    const QString wanted = text.trimmed();
    if (chatId.isEmpty() || wanted.isEmpty())
        return false;
    QList<MessageModel> messages;
    // The shown chat is read from the live transcript, another one from the snapshot cache. With
    // neither, the list stays empty and the prompt counts as new.
    if (m_chat.selectedChatId() == chatId)
        messages = m_transcript._messages;
    else if (const QList<MessageModel> *cached = AiChatMessageSnapshotCache::instance().view(chatId))
        messages = *cached;
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const MessageModel &message = messages.at(i);
        if (!message.chatId.isEmpty() && message.chatId != chatId)
            continue;
        if (message.role == MessageRole::assistant && !message.content.trimmed().isEmpty())
            return false;
        if (message.role == MessageRole::user)
            return message.content.trimmed() == wanted;
    }
    return false;
}

// ---- Instant replies ----------------------------------------------------------------------------

std::optional<QString> AiAssistantSend::_recentAssistantPlainText(const TurnScope &scope) const
{
    static const QString cutOff =
        QStringLiteral("Looks like that message got cut off — what did you want to do next?");
    // Walks from the newest message back and skips empty replies, error texts and earlier instant
    // replies, so an older real reply can still be found behind them. Nullopt means that none was
    // left.
    const QList<MessageModel> messages = m_transcript._agentContextMessages(scope);
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const MessageModel &message = messages.at(i);
        if (message.role != MessageRole::assistant)
            continue;
        const QString text = message.content.trimmed();
        if (text.isEmpty() || text.startsWith(QStringLiteral("Error:"))
            || AiDeliveryErrorHelper::looksLikeGatewayErrorPayload(text)
            || AiDeliveryErrorHelper::looksLikeBareHttpErrorPhrase(text))
            continue;
        // An earlier instant reply is no reply to remind the user of.
        if (text == cutOff || text.contains(QStringLiteral("doesn't read as a real request")))
            continue;
        return text;
    }
    return std::nullopt;
}

QString AiAssistantSend::_composerShortCircuitReply(const TurnScope &scope, const QString &prompt) const
{
    std::optional<QString> recent = _recentAssistantPlainText(scope);
    if (recent) {
        // The reminder repeats what the user read of that reply, its prose.
        // The stored text also holds the agent's work log: repeated, this
        // reply showed that log again, and cut short it left a block open.
        AiChatDisplayParseOptions options;
        options.includeDeliveryFallback = false;
        const ParsedAiChatDisplay shown = AiChatDisplayHelper::parse(*recent, options);
        // A reply without a visible summary gives no reminder at all, so the raw text is not used
        // in its place.
        recent = shown.hasVisibleSummary() ? std::optional<QString>(shown.summaryText.trimmed()) : std::nullopt;
    }
    if (recent && recent->trimmed().isEmpty())
        recent.reset();
    // Shortens a long reminder: 400 characters become the first 317 plus the one-character
    // ellipsis, 318 in total. A text of exactly 320 passes unchanged.
    if (recent && recent->size() > kSendRecentReplyLimit)
        recent = recent->left(kSendRecentReplyLimit - 3) + QStringLiteral("…");
    return AiComposerInputGuard::replyFor(recent, prompt);
}

QCoro::Task<void> AiAssistantSend::_deliverInstantComposerReply(TurnScope scope, QString chatId,
                                                                     QString projectId, QString replyText)
{
    // Shows the reply first and saves it afterwards. Whether or not the save succeeds, the turn is
    // then ended and the queue continued, unless the window has closed. A turn already stopped
    // gets no reply.
    if (m_core._isUserAbortedTurn(chatId))
        co_return;
    AiAssistantTranscript &transcript = m_transcript;
    MessageModel reply;
    reply.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    reply.projectId = projectId;
    reply.chatId = chatId;
    reply.role = MessageRole::assistant;
    // The content must be final before the display cache is seeded, because the cache takes the
    // content along with the id and later lookups pass both.
    reply.content =
        AiChatHistorySlimHelper::slimForHistory(AiChatDisplayHelper::collapseRepeatedHarnessProse(replyText));
    reply.createdAt = sendNow();
    reply.assistantDeliveryStatus = MessageAssistantDeliveryStatus::none;
    // The duration is read while the turn still holds its state; the reset at the end comes after
    // this.
    reply.durationMs = m_core._sealedTurnDurationMs(scope);
    reply.isOverflowPart = false;
    {
        // Parsed once here, so the reply renders without another parse.
        AiChatDisplayHelper::ParseOptions options;
        options.isStreaming = false;
        options.includeDeliveryFallback = false;
        AiMessageDisplayCache::instance().seed(AiChatDisplayHelper::parse(reply.content, options), reply.uid,
                                               reply.content);
    }
    AiChatMessageSnapshotCache::instance().appendMessage(chatId, reply);
    // The snapshot cache gets the reply in any case, but the transcript only if this chat is shown
    // and does not have the message yet. The context caches are invalidated because the message
    // list they were built from has changed.
    if (m_chat.selectedChatId() == chatId && !transcript._messageById(reply.uid)) {
        QList<MessageModel> next = transcript._messages;
        next.append(reply);
        transcript._messages = next;
        transcript._storeMessageSnapshotForSelectedChat();
        m_controller.toolsCore()._invalidateContextCaches();
    }
    m_core._turn(scope).appendContextMessage(reply);

    // The save and the marks wait on the store: the controller may be gone
    // when they come back (its window closed), and then nothing of it is
    // touched again, the queue's continuation included.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    std::optional<QString> failure;
    try {
        const std::optional<QString> path = m_core._messagesPathForChat(chatId);
        bool saved = false;
        // Without a path nothing is written and saved stays false, so a missing path ends in the
        // same failure handling as a refused write.
        if (path) {
            QCoro::Task<MessageFirestoreSaveResult> save = MessageFirestorePersistenceHelper::saveMessage(*path, reply);
            saved = (co_await std::move(save)).ok;
            if (!*alive)
                co_return;
        }
        // Thrown to the catch block below, so that a write reported as failed and one that throws
        // are handled alike. The last-message time and the completed mark are therefore set only
        // for a saved reply.
        if (!saved)
            throw OrvaneError(QStringLiteral("the reply document was not written"));
        m_chat._rememberLastMessageAt(reply.createdAt, chatId);
        QCoro::Task<void> mark = m_controller.delivery()._markPendingUserTurnComplete(scope);
        co_await std::move(mark);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!*alive)
        co_return;
    // The turn ends whatever the save gave; a failing failure path is passed
    // on once it has.
    std::exception_ptr failedMarking;
    // The failure mark is awaited here and not in the catch block above, as C++ does not allow
    // co_await inside a handler. An exception from this second step is kept so that the turn can
    // still be ended first.
    if (failure) {
        AiAssistantCore::logFailure(QStringLiteral("_deliverInstantComposerReply"), errorWithStack(*failure));
        try {
            const QString sentence = QStringLiteral("Could not save the assistant reply. Check your connection.");
            QCoro::Task<void> mark = m_controller.delivery()._markPendingUserTurnFailed(scope, sentence);
            co_await std::move(mark);
        } catch (...) {
            failedMarking = std::current_exception();
        }
        if (!*alive)
            co_return;
    }

    m_core._runWithTurnSync(chatId, [this](const TurnScope &bound) {
        // Content is reset first and the marks after it, both on the scope handed in by the call,
        // so they apply to this chat whichever one is now selected.
        _resetEndedTurn(bound);
        _clearOutgoingTurnMarks(bound);
        TurnSession &turn = m_core._turn(bound);
        // The prompt was answered here and no run will take it: left on
        // record, it would keep the window's close waiting for that run.
        AiUnfinishedOutgoingStore records(m_chat.storage());
        // The record is removed only if it belongs to the prompt just answered; one written for
        // another message stays. The comparison needs the pending message id, so it has to come
        // before forgetPendingPrompt.
        if (const std::optional<AiUnfinishedOutgoing> record = records.peek(); record
            && turn.record().pendingTurnUserMessageId
            && record->userMessageId == *turn.record().pendingTurnUserMessageId)
            records.clear();
        turn.forgetPendingPrompt();
        turn.setOutgoingPrepLine(std::nullopt);
    });
    m_controller.delivery()._completeAgentTurn(chatId);
    // The revision is raised before the listeners are notified, so that they see the new value
    // when they react.
    transcript._transcriptRevision += 1;
    m_core.streamSurface.notifyListeners();
    m_core._notifyUiForVisibleTurn(chatId);

    // The queue goes on only after the marks are gone, since a chat that still looked busy could
    // not take its next prompt. The kept exception is rethrown after that, so a failed mark does
    // not leave queued prompts waiting.
    QCoro::Task<void> next = m_promptQueue->_continuePromptQueueAfterFinishedTurn(chatId);
    co_await std::move(next);
    if (failedMarking)
        std::rethrow_exception(failedMarking);
}

} // namespace orvane
