/*
 * Answers yes-or-no questions about how an agent turn should go on, using flags from the caller
 * and the text of the reply. The results of hasDesignBrief and hasUserFacingSummary have the form
 * that shouldSoftEarlyExit takes as input. No state is kept between calls, and the last three
 * questions are answered with no for any input.
 */
#include "app/ai/activity/ai_cursor_harness_policy.h"

#include "app/ai/markup/ai_chat_recap_sanitize_helper.h"

namespace orvane {

bool AiCursorHarnessPolicy::shouldFailCursorSendAfterError(bool hadError, bool chatHasEditedFiles,
                                                           bool turnRecordedFileTouches, bool sawToolCall,
                                                           const QString &replyText)
{
    if (!hadError)
        return false;
    // An empty reply after an error fails even when tools ran or files changed, as there is
    // nothing to show the user.
    if (replyText.trimmed().isEmpty())
        return true;
    if (sawToolCall || chatHasEditedFiles)
        return false;
    return !turnRecordedFileTouches;
}

// Clamped at both ends: more sent than allowed gives 0, and a negative count gives no more than
// the maximum.
int AiCursorHarnessPolicy::remainingContinuations(int continuationsSent)
{
    return qBound(0, maxDeliveryContinuations - continuationsSent, maxDeliveryContinuations);
}

QString AiCursorHarnessPolicy::deliveryContinuationMessage(const QString &request)
{
    QString message = QStringLiteral("You stopped before the project changed. Edit it now and finish the request. Do "
                                     "not plan or ask what they want next.");
    // A blank request adds no "Request:" section, so the message does not end in an empty heading.
    if (const QString trimmed = request.trimmed(); !trimmed.isEmpty())
        message += QStringLiteral("\n\nRequest: ") + trimmed;
    return message.trimmed();
}

// Each condition can only veto. A design brief matters only when one is required, and
// earlyExitAllowed cannot override a failed check.
bool AiCursorHarnessPolicy::shouldSoftEarlyExit(bool designBriefRequired, bool criticPassed, bool replyHasDesignBrief,
                                                bool turnDidWork, bool openTodosRemain, bool replyHasUserFacingSummary,
                                                bool summaryIsFallbackOrTruncated, bool earlyExitAllowed)
{
    if (openTodosRemain || summaryIsFallbackOrTruncated)
        return false;
    if (designBriefRequired && !replyHasDesignBrief)
        return false;
    if (!criticPassed || !turnDidWork || !replyHasUserFacingSummary)
        return false;
    return earlyExitAllowed;
}

bool AiCursorHarnessPolicy::hasDesignBrief(const QString &replyText)
{
    const QString lower = replyText.trimmed().toLower();
    if (lower.isEmpty())
        return false;
    // The text was lowered above, so both markers are found in any letter case.
    return lower.contains(QLatin1String("```orvane-design-brief")) || lower.contains(QLatin1String("## design brief"));
}

// Three cases give false: no summary section, a section with nothing left after sanitizing, and
// text that reads like a developer dump. The dump check sees the sanitized text, not the raw
// reply.
bool AiCursorHarnessPolicy::hasUserFacingSummary(const QString &replyText)
{
    const std::optional<QString> body = AiChatRecapSanitizeHelper::bodyAfterUserFacingSummary(replyText);
    if (!body)
        return false;
    const QString cleaned = AiChatRecapSanitizeHelper::sanitize(*body);
    if (cleaned.isEmpty())
        return false;
    return !AiChatRecapSanitizeHelper::looksLikeDeveloperDump(cleaned);
}

// Labels keep the order of the steps. Blank ones are dropped, and repeats are removed after
// trimming, so "Build" and " Build " give one entry, while "build" stays separate.
QStringList AiCursorHarnessPolicy::openTodosFromStatusSteps(const QList<AiStatusStep> &steps)
{
    QStringList open;
    for (const AiStatusStep &step : steps) {
        if (step.isDone || step.isSkipped)
            continue;
        const QString label = step.label.trimmed();
        if (!label.isEmpty() && !open.contains(label))
            open.append(label);
    }
    return open;
}

bool AiCursorHarnessPolicy::shouldResumeCheckpoint(bool) { return false; }

bool AiCursorHarnessPolicy::shouldRunPreVerify(bool, bool, bool) { return false; }

bool AiCursorHarnessPolicy::shouldRunCriticFixLeg(bool, AiAgentMode, bool) { return false; }

} // namespace orvane
