/*
 * Turns a snapshot of a prompt's delivery state into what its row displays and offers, then
 * answers from those results whether the bubble has a border and in which role. It holds no state
 * beyond the inputs, so equal snapshots lead to equal decisions.
 */
#include "app/ai/panel/ai_user_message_content_inputs.h"

#include "app/workspace/ai_cursor_delivery_helper.h"

namespace orvane {

AiUserMessageContentInputs AiUserMessageContentInputs::derive(const Watched &watched)
{
    AiUserMessageContentInputs inputs;
    // A failed flag means nothing once Continue is on offer.
    const bool failed = !watched.continueOffered && watched.failed;
    // A failure shows only on the latest turn and only without a reply: failed with neither gives
    // true, but a later turn or a reply makes it false.
    inputs.failureShown = !watched.laterTurn && (failed || watched.continueOffered) && !watched.hasReply;
    if (!watched.continueOffered)
        inputs.errorText = watched.errorText;
    // Empty while Continue is offered, so the checks below then see no error text.
    const QString error = inputs.errorText.value_or(QString());
    inputs.recoverable = watched.continueOffered || watched.canResume || AiCursorDeliveryHelper::isRecoverableInChat(error);
    // Label and action are chosen separately: "Resume" can appear with Primary::retry, as there is
    // no resume action here.
    inputs.recoveryLabel = watched.continueOffered ? QStringLiteral("Continue")
                           : watched.canResume     ? QStringLiteral("Resume")
                                                   : QStringLiteral("Retry");
    if (watched.continueOffered)
        inputs.primary = Primary::continueTurn;
    else if (inputs.failureShown && watched.canRetry)
        inputs.primary = Primary::retry;
    inputs.deleteOffered = !watched.hasReply && watched.canDelete;
    inputs.changeMachineOffered = AiCursorDeliveryHelper::isOutOfSpecs(error);
    inputs.editable = watched.canDelete;
    inputs.editingInComposer = watched.editedInComposer;
    return inputs;
}

bool AiUserMessageContentInputs::showBubbleBorder() const
{
    if (editingInComposer)
        return true;
    // A failure with blank error text gets no border.
    if (!failureShown)
        return false;
    return !errorText.value_or(QString()).trimmed().isEmpty();
}

AiUserMessageContentInputs::BorderRole AiUserMessageContentInputs::bubbleBorderRole() const
{
    if (!showBubbleBorder())
        return BorderRole::none;
    if (editingInComposer)
        return BorderRole::editing;
    // For example, a failure with error text that is not recoverable gives failedRed.
    if (failureShown)
        return recoverable ? BorderRole::neutral : BorderRole::failedRed;
    return BorderRole::neutral;
}

} // namespace orvane
