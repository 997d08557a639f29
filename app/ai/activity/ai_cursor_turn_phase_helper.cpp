#include "app/ai/activity/ai_cursor_turn_phase_helper.h"

#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_cursor_tool_label_helper.h"
#include "app/ai/model/ai_turn_plan.h"
#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QStringList>

namespace orvane {
namespace {

// Both texts are shown to the user, and the first is also matched against incoming labels, so
// sharing the constant keeps output and comparison in step.
const QString kPhaseGettingReady = QStringLiteral("Getting ready\u2026");
const QString kPhaseWorking = QStringLiteral("Working\u2026");

const QStringList &outgoingPrepLabels()
{
    static const QStringList labels{
        QStringLiteral("Routing mode\u2026"),   QStringLiteral("Preparing turn\u2026"),
        QStringLiteral("Starting AI assistant\u2026"), QStringLiteral("Syncing context\u2026"),
        QStringLiteral("Scanning workspace\u2026"),   QStringLiteral("Preparing\u2026")};
    return labels;
}

// Built on top of the prep labels, so a label added there counts as internal as well.
const QStringList &internalPhaseLabels()
{
    static const QStringList labels = outgoingPrepLabels()
        + QStringList{kPhaseGettingReady,
                      QStringLiteral("Starting the turn\u2026"),
                      QStringLiteral("Tasks ready\u2026"),
                      QStringLiteral("Pre-verify\u2026"),
                      QStringLiteral("Executing\u2026"),
                      QStringLiteral("Running agent\u2026"),
                      QStringLiteral("Post-verify\u2026"),
                      QStringLiteral("LLM critic review\u2026"),
                      QStringLiteral("Reviewing turn\u2026"),
                      QStringLiteral("Finishing\u2026"),
                      QStringLiteral("Sending\u2026"),
                      QStringLiteral("Uploading files\u2026")};
    return labels;
}

bool phaseStartsWithAny(const QString &label, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes) {
        if (label.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

// The empty test must come first because last() needs a non-empty list; the entry itself may also
// be null.
bool lastActivityIs(const AiActivityItemList &activities, AiActivityKind kind)
{
    return !activities.isEmpty() && activities.last() && activities.last()->kind() == kind;
}

} // namespace

// Compares the whole status after trimming and lowercasing: " RUNNING " matches, "running tests"
// does not. A missing or blank status is no heartbeat, which labelForCursorRunStatus relies on.
bool AiCursorTurnPhaseHelper::isLifecycleHeartbeatStatus(const std::optional<QString> &status)
{
    static const QStringList heartbeats{QStringLiteral("running"),     QStringLiteral("started"),
                                        QStringLiteral("in_progress"), QStringLiteral("in progress"),
                                        QStringLiteral("queued"),      QStringLiteral("pending"),
                                        QStringLiteral("created"),     QStringLiteral("initializing"),
                                        QStringLiteral("starting")};
    return heartbeats.contains(status.value_or(QString()).trimmed().toLower());
}

// Expects trimmed text, since the table lookup is exact. Labels that need no masking come back
// unchanged, and isInternalPhaseLabel uses that to detect the masked ones.
QString AiCursorTurnPhaseHelper::_publicPhaseLabel(const QString &label)
{
    static const QStringList skillLabels{
        QStringLiteral("Loading Orvane skills\u2026"), QStringLiteral("Orvane skills ready"),
        QStringLiteral("Loading Orvane standards\u2026"), QStringLiteral("Choosing skills\u2026"),
        QStringLiteral("Resolving context & skills\u2026")};
    if (skillLabels.contains(label) || AiCursorToolLabelHelper::leaksConfidentialSkillCopy(label))
        return kPhaseGettingReady;
    return label;
}

// A heartbeat status says nothing new, so only its message can yield a label. Status "failed" with
// message "timeout" gives "Status: failed — timeout", while "running" with "Indexing" gives just
// "Indexing".
std::optional<QString> AiCursorTurnPhaseHelper::labelForCursorRunStatus(const std::optional<QString> &message,
                                                                        const std::optional<QString> &status)
{
    const QString m = message.value_or(QString()).trimmed();
    const QString s = status.value_or(QString()).trimmed();
    // A blank status takes this branch too, and then the message stands alone without the
    // "Status:" prefix.
    if (!isLifecycleHeartbeatStatus(s)) {
        if (!m.isEmpty())
            return _publicPhaseLabel(s.isEmpty() ? m : QStringLiteral("Status: ") + s + QStringLiteral(" \u2014 ") + m);
        if (!s.isEmpty())
            return _publicPhaseLabel(QStringLiteral("Status: ") + s);
        return std::nullopt;
    }
    // The message may merely repeat the heartbeat, as "running" or "Status: running", and is then
    // dropped.
    if (!m.isEmpty() && !isLifecycleHeartbeatStatus(m) && !isRawCursorRunLifecycleLabel(m))
        return _publicPhaseLabel(m);
    return std::nullopt;
}

// Recognises a bare heartbeat word or a "Status:" label whose part before the first dash is one.
// "Status: RUNNING — step 2" is cut down to "running" and matches; "Status: failed — step 2" does
// not.
bool AiCursorTurnPhaseHelper::isRawCursorRunLifecycleLabel(const QString &label)
{
    static const AiTextPattern dash(QStringLiteral("\\s*[\u2014\u2013-]\\s*"));
    if (label.isEmpty())
        return false;
    const QString lower = label.toLower();
    if (!lower.startsWith(QLatin1String("status:")))
        return isLifecycleHeartbeatStatus(lower);
    // Seven is the length of "status:".
    const QString rest = lower.mid(7).trimmed();
    const auto m = dash.match(rest);
    const QString first = m.hasMatch() ? rest.left(m.capturedStart()) : rest;
    return isLifecycleHeartbeatStatus(first.trimmed());
}

bool AiCursorTurnPhaseHelper::isHiddenFromTurnPhaseUi(const QString &label)
{
    const QString trimmed = label.trimmed();
    if (trimmed == QStringLiteral("Syncing context\u2026") || trimmed == QStringLiteral("Executing\u2026"))
        return true;
    if (isRawCursorRunLifecycleLabel(trimmed) || AiCursorToolLabelHelper::isJunkProgressLabel(trimmed))
        return true;
    // Catches other letter cases and the three-dot spelling, which the exact comparison above lets
    // through.
    const QString lower = trimmed.toLower();
    return lower == QLatin1String("executing...") || lower == QStringLiteral("executing\u2026");
}

// Blank text is not internal. The prefix tests are case-sensitive and cover labels with a variable
// tail, such as "Running: " followed by a name.
bool AiCursorTurnPhaseHelper::isInternalPhaseLabel(const std::optional<QString> &label)
{
    const QString trimmed = label.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return false;
    // The comparison with _publicPhaseLabel finds skill labels without a second list. "Getting
    // ready…" maps to itself, so it has to be in the internal table to be found.
    return internalPhaseLabels().contains(trimmed) || _publicPhaseLabel(trimmed) != trimmed
        || phaseStartsWithAny(trimmed, {"Pre-verify", "Post-verify", "Running:", "Done:", "Failed:", "Status:",
                                        "Task:"});
}

bool AiCursorTurnPhaseHelper::isOutgoingPrepLabel(const std::optional<QString> &label)
{
    return outgoingPrepLabels().contains(label.value_or(QString()).trimmed());
}

bool AiCursorTurnPhaseHelper::isTransportLiveLabel(const std::optional<QString> &label)
{
    static const QStringList labels{QStringLiteral("Reconnecting\u2026"), QStringLiteral("Catching up\u2026"),
                                    QStringLiteral("Still working\u2026"), QStringLiteral("Resuming\u2026"),
                                    QStringLiteral("Waiting for agent\u2026")};
    return labels.contains(label.value_or(QString()).trimmed());
}

// For places that must show something: where headerPhaseLabel gives nothing, as for "Executing…",
// the result is "Working…".
QString AiCursorTurnPhaseHelper::displayPhaseLabel(const QString &label)
{
    return headerPhaseLabel(label).value_or(kPhaseWorking);
}

// Gives no value for blank or hidden labels, so the caller can tell "show nothing" from a real
// label. Hiding is tested on the original text, before any masking.
std::optional<QString> AiCursorTurnPhaseHelper::headerPhaseLabel(const std::optional<QString> &label)
{
    const QString trimmed = label.value_or(QString()).trimmed();
    if (trimmed.isEmpty() || isHiddenFromTurnPhaseUi(trimmed))
        return std::nullopt;
    return _publicPhaseLabel(trimmed);
}

// Only the workspace scan has an activity to show; other labels give an empty list, which
// mergePrepActivities takes as "nothing to merge".
AiActivityItemList AiCursorTurnPhaseHelper::prepActivitiesFor(const QString &label)
{
    if (label.trimmed() != QStringLiteral("Scanning workspace\u2026"))
        return {};
    AiExploreActivity scan;
    scan.label = QStringLiteral("Scanning workspace for relevant files");
    scan.kind = AiExploreKind::glob;
    return {AiActivityItem::ofExplore(scan)};
}

AiActivityItemList AiCursorTurnPhaseHelper::mergePrepActivities(const AiActivityItemList &activities,
                                                               const QString &label)
{
    const AiActivityItemList prep = prepActivitiesFor(label);
    if (prep.isEmpty())
        return activities;
    AiActivityItemList merged;
    // Earlier explore entries are left out so that the scan entry replaces them instead of piling
    // up. Null entries are dropped here as well, and the order of the rest is kept.
    for (const auto &item : activities) {
        if (item && item->kind() != AiActivityKind::explore)
            merged.append(item);
    }
    return merged + prep;
}

bool AiCursorTurnPhaseHelper::_isPlanningPhase(const QString &label)
{
    const QString trimmed = label.trimmed();
    return trimmed.isEmpty() || trimmed == QStringLiteral("Starting the turn\u2026");
}

// Accepts skill labels both in raw form and as the masked "Getting ready…", so the answer is the
// same whether or not the label has been through _publicPhaseLabel.
bool AiCursorTurnPhaseHelper::_isBeforeExecute(const QString &label)
{
    static const QStringList labels{QStringLiteral("Tasks ready\u2026"), kPhaseGettingReady,
                                    QStringLiteral("Loading Orvane standards\u2026"),
                                    QStringLiteral("Choosing skills\u2026"),
                                    QStringLiteral("Resolving context & skills\u2026")};
    const QString trimmed = label.trimmed();
    return labels.contains(trimmed) || AiCursorToolLabelHelper::leaksConfidentialSkillCopy(trimmed)
        || trimmed.startsWith(QLatin1String("Pre-verify"));
}

bool AiCursorTurnPhaseHelper::_isAfterExecute(const QString &label)
{
    static const QStringList labels{QStringLiteral("LLM critic review\u2026"), QStringLiteral("Reviewing turn\u2026"),
                                    QStringLiteral("Finishing\u2026")};
    const QString trimmed = label.trimmed();
    return trimmed.startsWith(QLatin1String("Post-verify")) || labels.contains(trimmed);
}

AiStatusStep AiCursorTurnPhaseHelper::_todoStep(int index, const QString &text, const QString &label)
{
    AiStatusStep step;
    step.label = text;
    if (_isPlanningPhase(label) || _isBeforeExecute(label))
        return step;
    if (_isAfterExecute(label)) {
        step.isDone = true;
        return step;
    }
    // Reached only for labels outside the planning, before and after groups, which are all treated
    // as executing.
    step.isActive = index == 0;
    return step;
}

// A null plan is allowed and gives no steps.
QList<AiStatusStep> AiCursorTurnPhaseHelper::buildStatusSteps(const QString &label, const AiTurnPlan *plan)
{
    QList<AiStatusStep> steps;
    if (!plan)
        return steps;
    for (int i = 0; i < plan->todo.size(); ++i)
        steps.append(_todoStep(i, plan->todo.at(i), label));
    return steps;
}

// A skipped step counts as progress too, since it shows that the list has been worked on.
bool AiCursorTurnPhaseHelper::hasExplicitTodoProgress(const QList<AiStatusStep> &steps)
{
    for (const auto &step : steps) {
        if (step.isActive || step.isDone || step.isSkipped)
            return true;
    }
    return false;
}

// Combines steps reported live with those derived from the plan. Live steps are the base whenever
// there are any, and the planned ones fill in when there are none. The phase then decides whether
// the steps are closed, reconciled with the activities or shown as planned.
QList<AiStatusStep> AiCursorTurnPhaseHelper::mergeOrchestrationStatusSteps(const AiActivityItemList &activities,
                                                                          bool streaming,
                                                                          const QList<AiStatusStep> &liveSteps,
                                                                          const QString &label,
                                                                          const AiTurnPlan *plan)
{
    const QList<AiStatusStep> planned = buildStatusSteps(label, plan);
    const bool explicitProgress = !liveSteps.isEmpty() && hasExplicitTodoProgress(liveSteps);
    QList<AiStatusStep> steps = liveSteps;
    if (!explicitProgress && liveSteps.isEmpty() && !planned.isEmpty())
        steps = planned;
    if (steps.isEmpty())
        return {};
    // Must come before the executing test below, which would also be true for these labels.
    // Clearing isActive keeps a finished step from still showing as running.
    if (_isAfterExecute(label)) {
        for (auto &step : steps) {
            step.isDone = true;
            step.isActive = false;
        }
        return steps;
    }
    const bool executing = !_isPlanningPhase(label) && !_isBeforeExecute(label);
    if (explicitProgress || executing)
        return AiChatDisplayHelper::reconcileStatusWithActivities(steps, activities, streaming);
    return planned.isEmpty() ? steps : planned;
}

// Without a visible activity log the strip is the only sign of work, so any non-blank label is
// painted while streaming. With the log shown, "Exploring…" is left out if the last entry is
// already an explore activity.
bool AiCursorTurnPhaseHelper::shouldPaintStreamingStrip(const ParsedAiChatDisplay &display, bool streaming,
                                                        const QString &label, bool activityLogShown)
{
    if (!streaming || label.trimmed().isEmpty())
        return false;
    if (!activityLogShown)
        return true;
    return !(label == QStringLiteral("Exploring\u2026") && lastActivityIs(display.activities, AiActivityKind::explore));
}

// Once there is a summary, activity, thinking or timeline to show, the workspace start label is
// out of date and must not cover it.
bool AiCursorTurnPhaseHelper::_bootLabelCoveringWork(const QString &label, const ParsedAiChatDisplay &display)
{
    return label == QStringLiteral("Starting workspace\u2026")
        && (display.hasVisibleSummary() || display.hasActivities() || display.hasThinking() || display.hasTimeline());
}

// The order of the checks is the priority: connection state, open thinking, exploring, a running
// command, the given phase, the display's own label, then a fallback. "Reconnecting…" therefore
// wins even while a command is running.
QString AiCursorTurnPhaseHelper::resolveStreamingStripLabel(const ParsedAiChatDisplay &display, bool streaming,
                                                            const std::optional<QString> &phaseLabel)
{
    const QString phase = phaseLabel.value_or(QString()).trimmed();
    if (isTransportLiveLabel(phase))
        return phase;
    if (display.isStreaming && display.isThinkingOpen)
        return QStringLiteral("Thinking");
    if (streaming && lastActivityIs(display.activities, AiActivityKind::explore))
        return QStringLiteral("Exploring\u2026");
    // Looks through the whole list, as a command can still be running after later activities were
    // added.
    for (const auto &item : display.activities) {
        if (item && item->kind() == AiActivityKind::command && item->command() && item->command()->isRunning)
            return QStringLiteral("Running command\u2026");
    }
    // A hidden phase such as "Executing…" is passed over here, so the display's own label gets its
    // chance.
    if (!phase.isEmpty() && !isHiddenFromTurnPhaseUi(phase) && !_bootLabelCoveringWork(phase, display))
        return _publicPhaseLabel(phase);
    const QString own = display.streamingStatusLabel.trimmed();
    if (!own.isEmpty() && !isHiddenFromTurnPhaseUi(own))
        return _publicPhaseLabel(own);
    // The condition groups as (has activities or streaming), so "Starting the turn…" appears only
    // when neither holds.
    return display.hasActivities() || streaming ? kPhaseWorking : QStringLiteral("Starting the turn\u2026");
}

} // namespace orvane
