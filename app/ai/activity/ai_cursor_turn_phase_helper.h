#pragma once

#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_status_step.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

struct AiTurnPlan;
struct ParsedAiChatDisplay;

// What of a running turn's phase label the user may see and in which words,
// the to-do steps of the live reply and the label of the progress strip.
class AiCursorTurnPhaseHelper {
public:
    // The phase label of an agent status event; none leaves the label as is.
    static std::optional<QString> labelForCursorRunStatus(const std::optional<QString> &message,
                                                          const std::optional<QString> &status);
    static bool isLifecycleHeartbeatStatus(const std::optional<QString> &status);
    static bool isRawCursorRunLifecycleLabel(const QString &label);
    static bool isHiddenFromTurnPhaseUi(const QString &label);
    static bool isInternalPhaseLabel(const std::optional<QString> &label);
    static bool isOutgoingPrepLabel(const std::optional<QString> &label);
    static bool isTransportLiveLabel(const std::optional<QString> &label);
    // "Working…" when nothing may be shown.
    static QString displayPhaseLabel(const QString &label);
    // None when nothing may be shown.
    static std::optional<QString> headerPhaseLabel(const std::optional<QString> &label);

    static AiActivityItemList prepActivitiesFor(const QString &label);
    static AiActivityItemList mergePrepActivities(const AiActivityItemList &activities, const QString &label);
    static QList<AiStatusStep> buildStatusSteps(const QString &label, const AiTurnPlan *plan);
    static QList<AiStatusStep> mergeOrchestrationStatusSteps(const AiActivityItemList &activities, bool streaming,
                                                             const QList<AiStatusStep> &liveSteps,
                                                             const QString &label, const AiTurnPlan *plan);
    static bool hasExplicitTodoProgress(const QList<AiStatusStep> &steps);
    static bool shouldPaintStreamingStrip(const ParsedAiChatDisplay &display, bool streaming, const QString &label,
                                          bool activityLogShown);
    static QString resolveStreamingStripLabel(const ParsedAiChatDisplay &display, bool streaming,
                                              const std::optional<QString> &phaseLabel);

    static QString _publicPhaseLabel(const QString &label);

private:
    static AiStatusStep _todoStep(int index, const QString &text, const QString &label);
    static bool _isPlanningPhase(const QString &label);
    static bool _isBeforeExecute(const QString &label);
    static bool _isAfterExecute(const QString &label);
    static bool _bootLabelCoveringWork(const QString &label, const ParsedAiChatDisplay &display);
};

} // namespace orvane
