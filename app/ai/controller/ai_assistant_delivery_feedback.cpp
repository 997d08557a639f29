/*
 * Decides when a reply may be rated, sends the rating, and keeps the plan text that belongs to a
 * chat. Ratings pass through sets of message ids: a locked id already has a stored rating, a
 * suppressed one belongs to a turn that is not to be rated, and a prefetched one has a look-up
 * under way. Plans are held per chat in two maps, the body and the id of the message that owns it,
 * and edits go through when that owner matches.
 */
#include "app/ai/controller/ai_assistant_delivery.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/markup/ai_plan_canvas_helper.h"
#include "app/core/errors.h"
#include "app/workspace/ai_assistant_delivery_helper.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace orvane {
namespace {

// Used both for a lock known here and for a rating found at submission, so the user reads the same
// words either way.
const QString kFeedbackAlreadySubmitted = QStringLiteral("Feedback was already submitted for this response.");

// An id alone is not enough: anonymous and guest accounts are turned away, and so is a user whose
// provider data is absent.
bool feedbackUserIsSignedIn(const AiAssistantEnvironment &environment)
{
    const std::optional<UserModel> user = environment.signedInUser();
    return !environment.signedInUserId().isEmpty() && user && user->userProvider && !user->userProvider->isAnonymous
           && user->provider != QLatin1String("guest");
}

std::optional<QString> feedbackNonBlank(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// A full parse, on a worker with its own copies.
QCoro::Task<bool> feedbackReplyHadFileChanges(QString content, std::optional<QString> projectTypeId)
{
    // The arguments are moved into the worker's lambda, so the parse shares no variable with the
    // coroutine, which may wait while the user goes on working.
    QFuture<bool> parse = QtConcurrent::run([content = std::move(content), projectTypeId = std::move(projectTypeId)] {
        AiChatDisplayHelper::ParseOptions options;
        options.isStreaming = false;
        options.projectTypeId = projectTypeId;
        return AiChatDisplayHelper::parse(content, options).hasFileDiffActivity;
    });
    co_return co_await parse;
}

} // namespace

// ---- Response feedback ------------------------------------------------------------------

bool AiAssistantDelivery::shouldShowResponseFeedback(const QString &messageId) const
{
    // The quick look-ups come first and the possible parse of the whole reply comes last, since
    // the interface may ask this often. submitResponseFeedback repeats just some of these checks.
    if (!feedbackUserIsSignedIn(m_environment))
        return false;
    if (!m_core.canMutateProjectWorkspace())
        return false;
    if (_feedbackLockedMessageIds.contains(messageId) || _feedbackSuppressedMessageIds.contains(messageId))
        return false;
    // Only the newest reply can be rated, so the offer moves on as soon as another assistant
    // message arrives.
    if (m_transcript.latestAssistantMessageId() != messageId
        || isHiddenDeliveryErrorAssistantMessage(messageId))
        return false;
    if (m_core.isSelectedChatTurnBusy())
        return false;
    const std::optional<MessageModel> message = m_transcript._messageById(messageId);
    if (!message)
        return false;
    // A rating now would rate a half-finished exchange.
    if (m_controller.questions()._assistantMessageHasUnansweredQuestions(messageId))
        return false;
    // A prompt marked with a delivery error has not been answered properly, even if some text was
    // stored after it.
    if (const std::optional<QString> userMessageId = _userMessageIdBeforeAssistant(messageId);
        userMessageId && _deliveryErrorsByUserMessageId.contains(*userMessageId))
        return false;
    return !message->content.trimmed().isEmpty() && !_assistantTurnLooksIncompleteForFeedback(*message);
}

bool AiAssistantDelivery::_assistantTurnLooksIncompleteForFeedback(const MessageModel &message) const
{
    if (message.content.trimmed().isEmpty())
        return true;
    // The cached display is used when there is one for this id and content. Otherwise the text is
    // parsed right here on the calling thread, unlike the worker parse used for submission.
    std::optional<ParsedAiChatDisplay> display = AiMessageDisplayCache::instance().peek(message.uid, message.content);
    if (!display) {
        AiChatDisplayHelper::ParseOptions options;
        options.isStreaming = false;
        options.includeDeliveryFallback = false;
        options.projectTypeId = m_core._selectedProjectTypeId();
        display = AiChatDisplayHelper::parse(message.content, options);
    }
    // A reply that asks something is complete without a summary. Whether its questions have been
    // answered is checked separately by shouldShowResponseFeedback.
    if (!display->questions.isEmpty())
        return false;
    if (AiAssistantDeliveryHelper::lacksUserFacingSummaryFromDisplay(*display))
        return true;
    // A summary that merely narrates the work in progress is taken as a sign that the reply broke
    // off before its conclusion.
    return display->hasVisibleSummary()
           && AiAssistantDeliveryHelper::isNarrationOnlySummary(AiAssistantDeliveryHelper::visibleSummary(*display));
}

// Walks back from the reply to the nearest user message, passing over other replies. With u1, a1,
// a2 in the list, a2 at index 2 leads past a1 to u1. An unknown id, or a reply at index 0, gives
// nothing.
std::optional<QString> AiAssistantDelivery::_userMessageIdBeforeAssistant(const QString &messageId) const
{
    const QList<MessageModel> &messages = m_transcript._messages;
    const qsizetype index = _indexOfMessageUid(messageId);
    for (qsizetype i = index - 1; index > 0 && i >= 0; --i) {
        if (messages.at(i).role == MessageRole::user)
            return messages.at(i).uid;
    }
    return std::nullopt;
}

// The id stays in the prefetched set just while the look-up runs, which prevents two at once. It
// is removed afterwards, so a later call asks again unless the message has been locked, and a
// failed look-up can be repeated.
QCoro::Task<void> AiAssistantDelivery::prefetchResponseFeedbackStatus(QString messageId)
{
    if (messageId.isEmpty() || _feedbackLockedMessageIds.contains(messageId)
        || _feedbackPrefetchedMessageIds.contains(messageId))
        co_return;
    _feedbackPrefetchedMessageIds.insert(messageId);
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    bool exists = false;
    try {
        QCoro::Task<bool> lookup = AiResponseFeedbackHelper::existsForMessage(messageId);
        exists = co_await std::move(lookup);
    } catch (...) {
        // A failed look-up counts as no rating yet.
        AiAssistantCore::logFailure(QStringLiteral("prefetchResponseFeedbackStatus"),
                                    errorText(std::current_exception()));
    }
    if (!*alive)
        co_return;
    _feedbackPrefetchedMessageIds.remove(messageId);
    if (exists)
        _lockResponseFeedback(messageId);
}

QCoro::Task<std::optional<QString>> AiAssistantDelivery::submitResponseFeedback(QString messageId,
                                                                               std::optional<QString> comment,
                                                                               AiResponseFeedbackRating rating)
{
    // Returns the text to show on refusal or failure, and an empty optional once the rating is
    // stored.
    if (_feedbackLockedMessageIds.contains(messageId))
        co_return kFeedbackAlreadySubmitted;
    const AiAssistantEnvironment &environment = m_environment;
    if (!feedbackUserIsSignedIn(environment))
        co_return QStringLiteral("Sign in to send feedback.");
    if (!m_core.canMutateProjectWorkspace())
        co_return QStringLiteral("Only the active editor can send feedback.");
    const std::optional<MessageModel> message = m_transcript._messageById(messageId);
    if (!message || message->role != MessageRole::assistant)
        co_return QStringLiteral("Could not find this response.");

    // Everything that comes from the transcript, the session or the user is copied before the
    // first wait, because the selected chat and its messages may change during it. Only the
    // file-change mark is added later.
    AiResponseFeedbackHelper::SubmitRequest request;
    request.agentMode = AiAgentModeX::id(m_controller.toolsCore()._turnAgentMode);
    request.chatId = message->chatId;
    request.payload.rating = rating;
    request.payload.comment = comment;
    request.messageId = messageId;
    request.modelTier = m_core._uiTurn().record().pendingTurnModelTier.value_or(m_chat._resolvedFirebaseModelId());
    request.projectId = message->projectId;
    request.responseText = message->content;
    request.userMessageId = _userMessageIdBeforeAssistant(messageId).value_or(QString());
    request.userUid = environment.signedInUserId();

    // Starting from failed means that an exception in the parse or the submission ends in the same
    // message as a refused save.
    AiResponseFeedbackSubmitResult result = AiResponseFeedbackSubmitResult::failed;
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    try {
        QCoro::Task<bool> parse = feedbackReplyHadFileChanges(message->content, m_core._selectedProjectTypeId());
        request.hadFileChanges = co_await std::move(parse);
        QCoro::Task<AiResponseFeedbackSubmitResult> submit = AiResponseFeedbackHelper::submit(std::move(request));
        result = co_await std::move(submit);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("submitResponseFeedback"), errorText(std::current_exception()));
    }
    if (result == AiResponseFeedbackSubmitResult::failed)
        co_return QStringLiteral("Could not save feedback. Please try again.");
    // Stored even when the controller went meanwhile; only its lock is gone.
    if (*alive)
        _lockResponseFeedback(messageId);
    // The lock above is set in this case too, since a rating exists, but the user learns that this
    // one was not added.
    if (result == AiResponseFeedbackSubmitResult::alreadyExists)
        co_return kFeedbackAlreadySubmitted;
    co_return std::nullopt;
}

void AiAssistantDelivery::_lockResponseFeedback(const QString &messageId)
{
    // The early return keeps a second lock of the same message from notifying the interface again.
    if (_feedbackLockedMessageIds.contains(messageId))
        return;
    _feedbackLockedMessageIds.insert(messageId);
    m_core._notifyUi();
}

void AiAssistantDelivery::_suppressResponseFeedbackAfterUserMessage(const QString &userMessageId)
{
    const QList<MessageModel> &messages = m_transcript._messages;
    const qsizetype index = _indexOfMessageUid(userMessageId);
    if (index < 0)
        return;
    // Covers the replies of one turn, stopping at the next user message, so ratings of later turns
    // are unaffected.
    for (qsizetype i = index + 1; i < messages.size(); ++i) {
        const MessageModel &message = messages.at(i);
        if (message.role == MessageRole::user)
            break;
        if (message.role != MessageRole::assistant)
            continue;
        // Empty replies and ordinary text are suppressed, while text that reads as an error is not
        // added. "Error: timed out" stays out of the set, for instance, but a half-written answer
        // goes in.
        const QString text = message.content.trimmed();
        if (text.isEmpty()
            || (!text.startsWith(QLatin1String("Error:")) && !AiDeliveryErrorHelper::looksLikeGatewayErrorPayload(text)
                && !AiDeliveryErrorHelper::looksLikeBareHttpErrorPhrase(text)))
            _feedbackSuppressedMessageIds.insert(message.uid);
    }
}

// ---- Plan bodies ----------------------------------------------------------------------------

bool AiAssistantDelivery::canBuildPlanForMessage(const QString &messageId) const
{
    const std::optional<QString> chatId = m_chat.selectedChatId();
    if (!chatId || chatId->isEmpty())
        return false;
    // A chat has one plan owner at a time, so an older plan message stops being buildable when
    // another takes over. A chat without an entry yields an empty owner, which is refused
    // explicitly so that an empty message id cannot match it.
    const QString owner = _planMessageIdsByChatId.value(*chatId);
    return !owner.isEmpty() && owner == messageId && !_planBodiesByChatId.value(*chatId).trimmed().isEmpty();
}

std::optional<QString> AiAssistantDelivery::lastPlanBodyForSelectedChat() const
{
    const std::optional<QString> chatId = m_chat.selectedChatId();
    if (!chatId || chatId->isEmpty())
        return std::nullopt;
    // The map gives an empty string for a chat without a plan, and this turns it into an empty
    // optional.
    return feedbackNonBlank(_planBodiesByChatId.value(*chatId));
}

std::optional<QString> AiAssistantDelivery::planBodyForMessage(const QString &messageId) const
{
    if (!canBuildPlanForMessage(messageId))
        return std::nullopt;
    return lastPlanBodyForSelectedChat();
}

void AiAssistantDelivery::updatePlanBodyForMessage(const QString &newBody, const QString &messageId)
{
    const std::optional<QString> chatId = m_chat.selectedChatId();
    // The empty id is refused because a chat without a plan has an empty owner, and the two would
    // otherwise compare equal.
    if (!chatId || chatId->isEmpty() || _planMessageIdsByChatId.value(*chatId) != messageId || messageId.isEmpty())
        return;
    const QString trimmed = newBody.trimmed();
    // A blank edit is ignored, so the plan cannot be emptied this way and the previous body stays.
    if (trimmed.isEmpty())
        return;
    _planBodiesByChatId.insert(*chatId, trimmed);
    m_core._notifyUi();
}

void AiAssistantDelivery::togglePlanChecklistItem(qsizetype lineIndex, const QString &messageId)
{
    // The line index applies to the trimmed body returned here. A blank line at the start of a
    // stored plan is already gone, so the caller has to count lines on the same text. The
    // ownership check happens on this read and again on the write.
    const std::optional<QString> body = planBodyForMessage(messageId);
    if (!body)
        return;
    updatePlanBodyForMessage(AiPlanCanvasHelper::toggleChecklistAt(*body, lineIndex), messageId);
}

} // namespace orvane
