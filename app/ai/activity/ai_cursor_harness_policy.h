/*
 * Declares the decisions for a multi-leg turn as static functions over facts that the caller has
 * already gathered. The class has no data members, so flags, counts and reply text must be passed
 * in on each call. Some functions derive facts from a reply or from status steps, while others
 * weigh such facts as plain flags.
 */
#pragma once

#include "app/ai/model/ai_agent_mode.h"
#include "app/ai/model/ai_status_step.h"

#include <QList>
#include <QStringList>

namespace orvane {

// What the turn runner asks at the fixed points of a multi-leg turn.
class AiCursorHarnessPolicy {
public:
    static constexpr int maxDeliveryContinuations = 6;

    static bool shouldFailCursorSendAfterError(bool hadError, bool chatHasEditedFiles, bool turnRecordedFileTouches,
                                               bool sawToolCall, const QString &replyText);
    // The caller keeps the count of continuations sent, as no field here remembers it between
    // calls.
    static int remainingContinuations(int continuationsSent);
    static QString deliveryContinuationMessage(const QString &request);
    // Gets no reply text, only flags about it.
    static bool shouldSoftEarlyExit(bool designBriefRequired, bool criticPassed, bool replyHasDesignBrief,
                                    bool turnDidWork, bool openTodosRemain, bool replyHasUserFacingSummary,
                                    bool summaryIsFallbackOrTruncated, bool earlyExitAllowed);
    static bool hasDesignBrief(const QString &replyText);
    static bool hasUserFacingSummary(const QString &replyText);
    static QStringList openTodosFromStatusSteps(const QList<AiStatusStep> &steps);

    // The checkpoint-resume, pre-verify and critic-fix legs are switched off.
    static bool shouldResumeCheckpoint(bool checkpointHasPendingItems);
    static bool shouldRunPreVerify(bool projectAppliesReplyArtifacts, bool projectIsOpen, bool userSkippedVerify);
    static bool shouldRunCriticFixLeg(bool projectAppliesReplyArtifacts, AiAgentMode effectiveMode,
                                      bool userSkippedVerify);
};

} // namespace orvane
