/*
 * Draws one stored reply by reducing the controller's state to a comparable snapshot and
 * rebuilding the content widget's inputs when that snapshot changes. Each change signal takes a
 * new snapshot and compares it; construction and a new message skip the comparison. A rebuild
 * either hides the content of a superseded reply or assembles text, flags, recovery offer and
 * button callbacks and hands them over together. The callbacks can outlive the row, so they hold a
 * guarded pointer to it and their own copies of the ids.
 */
#include "app/ai/panel/ai_completed_assistant_message.h"

#include "app/ai/composer/ai_composer_input_guard.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_questions.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/panel/ai_assistant_message_body.h"
#include "app/ai/panel/ai_cached_message_content_widget.h"
#include "app/ai/panel/ai_interrupted_turn_recovery_actions.h"
#include "app/core/spawn.h"
#include "app/workspace/ai_assistant_delivery_helper.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

AiCompletedAssistantMessage::AiCompletedAssistantMessage(ControllerAiAssistant &assistant,
                                                         const MessageModel &message, QWidget *parent)
    : QWidget(parent), m_assistant(assistant), m_message(message)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The prompt id must be known before the first refresh: the snapshot's delivery fields and the
    // recovery offer are both looked up by it.
    m_userMessageId = m_assistant.delivery().userMessageIdPrecedingAssistant(m_message.uid);
    connect(&m_assistant, &ChangeNotifier::changed, this, [this] { _refresh(false); });
    _refresh(true);
}

AiCompletedAssistantMessage::~AiCompletedAssistantMessage() = default;

bool AiCompletedAssistantMessage::awaitsFullBody() const
{
    // A superseded row shows nothing, and a row without content has nothing on its way, so neither
    // counts as waiting.
    if (isSuperseded() || !m_content)
        return false;
    const AiAssistantMessageBody *body = m_content->body();
    return m_content->isSettling() || (body && !body->heavyChromeReady());
}

void AiCompletedAssistantMessage::setMessage(const MessageModel &message)
{
    m_message = message;
    // The prompt is looked up again before the refresh, which reads it. The refresh is forced
    // because the snapshot holds none of the message's own text: with new content and unchanged
    // controller state it would compare equal and the row would keep the old text.
    m_userMessageId = m_assistant.delivery().userMessageIdPrecedingAssistant(m_message.uid);
    _refresh(true);
}

AiCompletedAssistantMessage::Watched AiCompletedAssistantMessage::_watch() const
{
    AiAssistantDelivery &delivery = m_assistant.delivery();
    Watched watched;
    watched.excluded = m_assistant.isMessageExcludedFromContext(m_message.uid);
    watched.showCompletedActions = delivery.shouldShowCompletedAssistantActions(m_message.uid);
    watched.superseded = delivery.isSupersededAssistantDuringActiveTurn(m_message.uid);
    watched.unansweredQuestions = m_assistant.questions()._assistantMessageHasUnansweredQuestions(m_message.uid);
    // The left side guards the dereference. It also means that a true canDeleteTurn implies a
    // prompt id, which the refresh relies on when it binds the delete button.
    watched.canDeleteTurn = m_userMessageId && delivery.canDeleteUserMessage(*m_userMessageId);
    watched.foldedThinkingSuffix = delivery.foldedThinkingSuffix(m_message.uid);
    // For a reply without a prompt the delivery fields keep their defaults, so they compare equal
    // from one snapshot to the next.
    if (m_userMessageId) {
        const QString &prompt = *m_userMessageId;
        // A reply folded into another row never offers to continue. Otherwise the offer belongs to
        // the latest reply after the prompt or to a row that carries a folded suffix: if reply B
        // is folded into reply A, A may offer it through its suffix although B is later.
        watched.continueOffered = delivery.offersContinueForUserMessage(prompt)
                                  && !delivery.isFoldedThinkingContinuation(m_message.uid)
                                  && (delivery.isLatestAssistantAfterUser(m_message.uid)
                                      || !watched.foldedThinkingSuffix.isEmpty());
        watched.laterTurn = delivery.hasLaterUserTurn(prompt);
        watched.delivery = delivery.userMessageDeliveryUi(prompt);
        // A stop keeps its prompt answered and its reason on hand: a reply it
        // cut off tells that reason, not a failure that never happened.
        if (!watched.delivery.failed)
            watched.delivery.errorText = delivery.deliveryErrorForUserMessage(prompt).value_or(QString());
    }
    // This follows the selected chat's turn, not this reply alone, so a row of an older turn also
    // refreshes when a turn starts or ends.
    watched.busy = m_assistant.isSelectedChatTurnBusy();
    return watched;
}

std::optional<AiInterruptedTurnRecovery> AiCompletedAssistantMessage::_recovery(const Watched &watched,
                                                                               const QString &displayContent)
{
    if (!m_userMessageId)
        return std::nullopt;
    AiInterruptedTurnRecovery::StoredReplyState state;
    state.hasPrompt = true;
    state.continueOffered = watched.continueOffered;
    state.laterTurn = watched.laterTurn;
    state.busy = watched.busy;
    state.failureShown = watched.delivery.failed;
    state.errorText = watched.delivery.errorText;
    state.retryOffered = watched.delivery.canRetry;
    state.resumeOffered = watched.delivery.canResume;
    // Read, not watched: the reply's own text does not change under the row.
    // The cached record alone would miss a thinking block cut off before it
    // closed, which only the text shows, and the offer would then depend on
    // whether the row was drawn before; the text's answer is remembered.
    // An instant reply had no run that could stop: a block its repeated hint
    // leaves open is no cut-off.
    if (!AiComposerInputGuard::isInstantReply(m_message.content)) {
        // A cached record that already says the reply was cut off settles the matter; otherwise
        // the text is checked as well. The lookup gets the display text with its folded suffix,
        // while the text check reads the message's own content.
        const std::optional<ParsedAiChatDisplay> cached =
            AiCachedMessageContentWidget::peekShared(m_assistant, m_message, displayContent);
        state.didNotFinish = (cached && AiAssistantDeliveryHelper::displayDidNotFinish(*cached))
                             || AiAssistantDeliveryHelper::assistantContentDidNotFinish(m_message.content);
    }
    const std::optional<AiInterruptedTurnRecovery::Offer> offer = AiInterruptedTurnRecovery::offerForStoredReply(state);
    if (!offer)
        return std::nullopt;
    AiInterruptedTurnRecovery recovery;
    recovery.label = offer->label;
    recovery.detail = offer->detail;
    recovery.recoverable = offer->recoverable;
    const QPointer<AiCompletedAssistantMessage> self(this);
    // Copied so that the buttons stay bound to the prompt this offer was made for, even if
    // setMessage later gives the row another one.
    const QString prompt = *m_userMessageId;
    // For any other primary action onPrimary stays an empty function, so whoever calls it has to
    // test it first.
    if (offer->primary == AiInterruptedTurnRecovery::Primary::continueTurn) {
        recovery.onPrimary = [self, prompt] {
            if (self)
                spawn(AiInterruptedTurnRecoveryActions::continueTurn(self, self->m_assistant, prompt),
                      QStringLiteral("AiCompletedAssistantMessage.continue"));
        };
    } else if (offer->primary == AiInterruptedTurnRecovery::Primary::retry) {
        recovery.onPrimary = [self, prompt] {
            if (self)
                spawn(AiInterruptedTurnRecoveryActions::retry(self, self->m_assistant, prompt),
                      QStringLiteral("AiCompletedAssistantMessage.retry"));
        };
    }
    if (offer->changeMachine) {
        recovery.onChangeMachine = [self] {
            if (self)
                spawn(AiInterruptedTurnRecoveryActions::openOutOfMemoryMachineDialog(self),
                      QStringLiteral("AiCompletedAssistantMessage.changeMachine"));
        };
    }
    return recovery;
}

void AiCompletedAssistantMessage::_refresh(bool force)
{
    const Watched watched = _watch();
    // Before the first refresh m_watched is empty, and an empty optional equals no snapshot.
    if (!force && m_watched == watched)
        return;
    // Stored before anything is built, so isSuperseded and awaitsFullBody already answer for the
    // new state while the content is being updated.
    m_watched = watched;
    ++m_rebuilds;
    // The content is hidden rather than deleted and keeps its old inputs. Once the reply is no
    // longer superseded the snapshot differs again, and the path below hands over new inputs and
    // shows it.
    if (watched.superseded) {
        if (m_content)
            m_content->hide();
        updateGeometry();
        return;
    }
    AiCachedMessageContentInputs inputs;
    inputs.message = m_message;
    // Content "A" with the suffix "B" is shown as "A", a blank line and "B". The stored message
    // stays as it is, so the suffix is not appended twice on the next refresh.
    inputs.displayContent = watched.foldedThinkingSuffix.isEmpty()
                                ? m_message.content
                                : m_message.content + QStringLiteral("\n\n") + watched.foldedThinkingSuffix;
    inputs.excludedFromContext = watched.excluded;
    inputs.showCompletedActions = watched.showCompletedActions;
    inputs.waitingForQuestionAnswer = watched.unansweredQuestions;
    inputs.recovery = _recovery(watched, inputs.displayContent);
    const QPointer<AiCompletedAssistantMessage> self(this);
    const QString messageId = m_message.uid;
    inputs.onToggleContext = [self, messageId] {
        if (self)
            spawn(self->m_assistant.toggleMessageInContext(messageId),
                  QStringLiteral("AiCompletedAssistantMessage.toggleContext"));
    };
    if (watched.canDeleteTurn) {
        const QString userMessageId = *m_userMessageId;
        // The prompt and the reply go together: the user confirms first.
        inputs.onDeleteTurn = [self, userMessageId] {
            if (self)
                spawn(AiInterruptedTurnRecoveryActions::deletePrompt(self, self->m_assistant, userMessageId, true),
                      QStringLiteral("AiCompletedAssistantMessage.deleteTurn"));
        };
    }
    // Created on the first refresh that has something to show: a row superseded from the start has
    // no content widget until then, which is why content() can return null.
    if (!m_content) {
        m_content = new AiCachedMessageContentWidget(m_assistant, std::move(inputs), this);
        layout()->addWidget(m_content);
    } else {
        m_content->setInputs(std::move(inputs));
        m_content->show();
    }
    updateGeometry();
}

} // namespace orvane
