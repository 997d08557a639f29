/*
 * Keeps one prompt row in step with the assistant: each change notification takes a snapshot of
 * the delivery and composer state for this message, and the content widget is replaced only if the
 * snapshot differs from the last one. The snapshot is turned into display inputs, and recovery and
 * edit callbacks are attached according to them. A changed message forces a rebuild, while a
 * change of the snapshot alone waits for an edit in the bubble to end.
 */
#include "app/ai/panel/ai_user_chat_message.h"

#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/panel/ai_interrupted_turn_recovery_actions.h"
#include "app/ai/panel/ai_user_message_content.h"
#include "app/core/spawn.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

// The forced first refresh builds the content without a snapshot to compare with. Later
// notifications are unforced, so most unrelated changes cost one snapshot and one comparison.
AiUserChatMessage::AiUserChatMessage(ControllerAiAssistant &assistant, const MessageModel &message, QWidget *parent)
    : QWidget(parent), m_assistant(assistant), m_message(message)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_assistant, &ChangeNotifier::changed, this, [this] { refresh(false); });
    refresh(true);
}

// An equal message is ignored, which leaves an open edit alone. A different one forces the rebuild
// and replaces the bubble even while it is being edited.
void AiUserChatMessage::setMessage(const MessageModel &message)
{
    if (m_message == message)
        return;
    m_message = message;
    refresh(true);
}

QString AiUserChatMessage::shownText() const
{
    if (!m_content || !m_content->bubble())
        return QString();
    return m_content->bubble()->textLabel()->text();
}

// Continue takes precedence over failure: when it is offered, failed is reported as false whatever
// the delivery says. A field added to the snapshot also becomes a reason to rebuild the row,
// through the comparison in refresh.
AiUserMessageContentInputs::Watched AiUserChatMessage::watch(ControllerAiAssistant &assistant,
                                                            const QString &userMessageId)
{
    AiAssistantDelivery &delivery = assistant.delivery();
    AiUserMessageContentInputs::Watched watched;
    watched.continueOffered = delivery.offersContinueForUserMessage(userMessageId);
    watched.failed = !watched.continueOffered && delivery.isAssistantResponseFailed(userMessageId);
    watched.errorText = delivery.assistantDeliveryErrorForUserMessage(userMessageId);
    watched.canRetry = delivery.canRetryAssistantResponse(userMessageId);
    watched.canResume = delivery.canResumeAssistantResponse(userMessageId);
    watched.canDelete = delivery.canDeleteUserMessage(userMessageId);
    watched.editedInComposer = assistant.composer().editingUserMessageId() == userMessageId;
    watched.hasReply = delivery.hasAssistantReplyAfterUserMessage(userMessageId);
    watched.laterTurn = delivery.hasLaterUserTurn(userMessageId);
    return watched;
}

void AiUserChatMessage::refresh(bool force)
{
    const AiUserMessageContentInputs::Watched watched = watch(m_assistant, m_message.uid);
    if (!force && m_watched == watched)
        return;
    m_watched = watched;
    ++m_rebuilds;

    AiUserMessageContent::Options options;
    options.content = m_message.content;
    options.attachments = m_message.attachments;
    options.inputs = AiUserMessageContentInputs::derive(watched);
    // The callbacks can run after this row is destroyed, so they check a guarded pointer and carry
    // their own copy of the message id.
    const QPointer<AiUserChatMessage> self(this);
    const QString uid = m_message.uid;
    // This refers into options, so it must not be read once options has been moved into the new
    // content.
    const AiUserMessageContentInputs &inputs = options.inputs;
    AiInterruptedTurnRecovery recovery;
    recovery.label = inputs.recoveryLabel;
    // Only a placeholder for the hover row; when a failure is shown, the content widget takes the
    // value from the inputs instead.
    recovery.recoverable = false;
    if (inputs.primary == AiUserMessageContentInputs::Primary::continueTurn) {
        recovery.onPrimary = [self, uid] {
            if (self)
                spawn(AiInterruptedTurnRecoveryActions::continueTurn(self, self->m_assistant, uid),
                      QStringLiteral("AiUserChatMessage.continue"));
        };
    } else if (inputs.primary == AiUserMessageContentInputs::Primary::retry) {
        recovery.onPrimary = [self, uid] {
            if (self)
                spawn(AiInterruptedTurnRecoveryActions::retry(self, self->m_assistant, uid),
                      QStringLiteral("AiUserChatMessage.retry"));
        };
    }
    if (inputs.deleteOffered) {
        recovery.onDelete = [self, uid] {
            if (self)
                spawn(AiInterruptedTurnRecoveryActions::deletePrompt(self, self->m_assistant, uid, false),
                      QStringLiteral("AiUserChatMessage.delete"));
        };
    }
    if (inputs.changeMachineOffered) {
        recovery.onChangeMachine = [self] {
            if (self)
                spawn(AiInterruptedTurnRecoveryActions::openOutOfMemoryMachineDialog(self),
                      QStringLiteral("AiUserChatMessage.changeMachine"));
        };
    }
    if (inputs.hasRecovery())
        options.recovery = std::move(recovery);
    if (inputs.editable) {
        // The text comes by value so that it lives in the coroutine frame while the resend is
        // awaited. If the row has gone, the result is nullopt and nothing is sent.
        options.onSubmitEdit = [self, uid](QString text) -> QCoro::Task<std::optional<QString>> {
            if (!self)
                co_return std::nullopt;
            QCoro::Task<std::optional<QString>> resending = self->m_assistant.resendEditedUserMessage(text, uid);
            co_return co_await std::move(resending);
        };
    }

    // An edit in progress outlives a change of what is watched; the row
    // catches up on the first change after it.
    if (!force && m_content && m_content->bubble()
        && (m_content->bubble()->isEditing() || m_content->bubble()->isSubmitting())) {
        // Forgetting the snapshot makes the next notification count as a change even if the state
        // is the same by then. The counter is put back because nothing was rebuilt.
        m_watched.reset();
        --m_rebuilds;
        return;
    }
    // A callback from the old content may have led here, so it is hidden now and deleted later
    // from the event loop.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new AiUserMessageContent(std::move(options), this);
    layout()->addWidget(m_content);
    updateGeometry();
}

} // namespace orvane
