#include "app/ai/sessions/turn_session.h"

#include "app/ai/activity/ai_cursor_usage_billing_helper.h"
#include "app/ai/markup/ai_ask_bridge_helper.h"
#include "app/ai/markup/ai_cursor_explore_helper.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/markup/ai_cursor_shell_helper.h"
#include "app/ai/markup/ai_cursor_task_helper.h"
#include "app/ai/markup/ai_cursor_todo_status_helper.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/core/clock.h"

#include <QStringList>
#include <QtCore/QFuture>

#include <utility>

namespace orvane {
namespace {

// Live output of a running command is drawn at most this often, and only
// its last characters and lines.
constexpr qint64 kLiveShellFlushMs = 300;
constexpr qsizetype kLiveShellChars = 6000;
constexpr qsizetype kLiveShellLines = 30;

} // namespace

TurnSession::TurnSession(QString chatId) : AiActiveTurnSession(std::move(chatId))
{
    // The refresh's stamps stay at the epoch, so a new turn's first event is
    // drawn at once and fully parsed; the patches wait out their interval.
    const qint64 now = Clock::instance().nowMs();
    m_lastThinkingTipPatchAt = now;
    m_lastProcessLogPatchAt = now;
}

// ---- Busy state and the composer's error ----------------------------------------------

void TurnSession::startStreaming()
{
    isStreaming = true;
    isActiveTurn = true;
}

void TurnSession::stopStreaming()
{
    isStreaming = false;
    isActiveTurn = false;
}

std::shared_ptr<QPromise<void>> TurnSession::endTurnWork()
{
    stopStreaming();
    return std::exchange(agentTurnCompleter, nullptr);
}

void TurnSession::clearComposerError()
{
    composerError.reset();
    composerErrorRaw.reset();
}

// ---- The outgoing prompt and its launch ----------------------------------------------

void TurnSession::beginOutgoingPrompt(const QString &userMessageId)
{
    pendingTurnUserMessageId = userMessageId;
    pendingBaselineFlushUserMessageId.reset();
    currentStreamText.clear();
}

void TurnSession::endAbortedLaunch()
{
    dropStreamSubscription();
    streamStartedAt.reset();
    if (const std::shared_ptr<QPromise<void>> completer = endTurnWork(); completer && !completer->future().isFinished())
        completer->finish();
    cancelTimers();
}

void TurnSession::resetRetryCounts()
{
    designPolishRetryCount = 0;
    autoPokeRetryCount = 0;
    completionGateRetryCount = 0;
    deliveryRetryCount = 0;
}

void TurnSession::dropRunUnlessResumed()
{
    if (resumeExistingRun)
        return;
    runId.reset();
    inProgressItemIds.clear();
}

void TurnSession::beginLiveReply()
{
    currentStreamText.clear();
    cursorOrchestrationDisplayActive = true;
}

void TurnSession::pinProject(const QString &projectId, const QString &root)
{
    this->projectId = projectId;
    projectRoot = root;
}

void TurnSession::adoptProjectWhereNone(const QString &projectId, const QString &root)
{
    if (this->projectId.value_or(QString()).trimmed().isEmpty())
        this->projectId = projectId;
    if (projectRoot.value_or(QString()).trimmed().isEmpty())
        projectRoot = root;
}

bool TurnSession::noteVideoReadStep(const AiChatVideoReadStep &step)
{
    videoReadLines = AiChatVideoReadHelper::upsertLine(videoReadLines, AiChatVideoReadHelper::activityLine(step));
    const std::optional<QString> fence = AiChatVideoReadHelper::activityFenceFromLines(videoReadLines);
    if (!fence)
        return false;
    // The block is placed in the whole leg's text, whatever its size.
    if (streamingLegTextDirty || streamingLegText.isEmpty()) {
        streamingLegText = streamingLegBuffer;
        streamingLegTextDirty = false;
    }
    streamingLegBuffer = AiChatVideoReadHelper::upsertSynthesizedFence(streamingLegText, *fence);
    streamingLegTextDirty = true;
    materializeWholeStreamingLegText();
    setPhaseLabel(AiChatVideoReadHelper::userLabel(step));
    return true;
}

// ---- Sends, legs and the run --------------------------------------------------------

void TurnSession::resetForNewSend(const QString &projectId, const QString &projectRoot)
{
    _resetStreamingLegBuffer();
    pendingLegVertexUsage.reset();
    AiCursorUsageBillingHelper::resetTurn(
        billedUsageRunIds, mergedUsageRunIds, [this](bool v) { billedUsageWithoutRunId = v; },
        [this](bool v) { mergedUsageWithoutRunId = v; });
    billingChain = QtFuture::makeReadyFuture();
    estimateBillableFloor = 0;
    estimateContextTokens = 0;
    usageBilledTokens = 0;
    estimateFloorSettled = false;
    usesPersonalAgentKey = false;
    if (!this->projectId || this->projectId->isEmpty())
        this->projectId = projectId;
    if (!this->projectRoot || this->projectRoot->isEmpty())
        this->projectRoot = projectRoot;
    if (!resumeExistingRun) {
        runId.reset();
        endRunningToolCalls();
    }
}

void TurnSession::beginBoundTurn(const QString &projectId, qint64 nowMs)
{
    this->projectId = projectId;
    composerError.reset();
    composerErrorRaw.reset();
    replySealed = false;
    if (!resumeExistingRun) {
        inFlightAssistantMessageId.reset();
        lastCheckpointTextLength = 0;
    }
    isActiveTurn = true;
    streamStartedAt = nowMs;
}

void TurnSession::beginFollowingRun(const QString &runId, qint64 afterSeq,
                                    const std::optional<QString> &userMessageId, const QString &projectId,
                                    const std::optional<QString> &agentId, qint64 nowMs)
{
    cloudReattachPlaceholder = false;
    followingCloudRun = true;
    resumeExistingRun = true;
    this->runId = runId;
    isActiveTurn = true;
    if (userMessageId && !userMessageId->isEmpty())
        pendingTurnUserMessageId = userMessageId;
    if (!this->projectId || this->projectId->isEmpty())
        this->projectId = projectId;
    if (agentId && !this->agentId)
        this->agentId = agentId;
    composerError.reset();
    composerErrorRaw.reset();
    streamStartedAt = nowMs;
    lastAppliedEventSeq = afterSeq;
    if (afterSeq == 0) {
        _resetStreamingLegBuffer();
        currentStreamText.clear();
    }
}

void TurnSession::adoptStoredReply(const QString &content)
{
    streamingLegBuffer = content;
    streamingLegTextDirty = true;
    materializeWholeStreamingLegText();
}

void TurnSession::ensureTurnCompleter()
{
    if (agentTurnCompleter)
        return;
    auto completer = std::make_shared<QPromise<void>>();
    completer->start();
    agentTurnCompleter = completer;
}

void TurnSession::endTurnEdits()
{
    resetToolState();
    streamAppliedFilePaths.clear();
    forgetStreamBaselines();
    streamStartedAt.reset();
}

void TurnSession::noteThinkingTipPatched(qint64 nowMs)
{
    m_thinkingTipPatchTimer.cancel();
    m_thinkingTipPatchTimer = TimerHandle();
    m_lastThinkingTipPatchAt = nowMs;
}

void TurnSession::noteProcessLogPatched(qint64 nowMs)
{
    m_processLogPatchTimer.cancel();
    m_processLogPatchTimer = TimerHandle();
    m_lastProcessLogPatchAt = nowMs;
}

void TurnSession::_resetStreamingLegBuffer()
{
    streamingLegBuffer.clear();
    streamingLegText.clear();
    streamingLegTextDirty = false;
}

void TurnSession::chooseRunResume(bool resume)
{
    resumeExistingRun = resume;
    dropRunUnlessResumed();
}

void TurnSession::reopenTurnFinish()
{
    replySealed = false;
    turnBillingFinalized = false;
    billingSettled = false;
}

void TurnSession::beginLeg()
{
    AiCursorUsageBillingHelper::resetLeg([this](bool v) { billedUsageWithoutRunId = v; },
                                         [this](bool v) { mergedUsageWithoutRunId = v; });
}

void TurnSession::startListening(bool newRun)
{
    if (newRun)
        lastAppliedEventSeq = 0;
    agentStreamListening = true;
}

void TurnSession::armStartAttachTimer(TimerHandle timer)
{
    startAttachTimer.cancel();
    startAttachTimer = std::move(timer);
}

void TurnSession::cancelStartAttachTimer()
{
    startAttachTimer.cancel();
    startAttachTimer = TimerHandle();
}

void TurnSession::noteLegEnded(qint64 nowMs)
{
    materializeWholeStreamingLegText();
    noteStreamUiRefreshed(nowMs);
}

void TurnSession::completeTurn()
{
    cancelStreamNotifyTimer();
    billingSettlementPending = false;
    forgetLiveUsage();
}

// ---- The live display --------------------------------------------------------------

std::optional<ParsedAiChatDisplay> TurnSession::replaceStreamDisplay(std::optional<ParsedAiChatDisplay> display)
{
    return std::exchange(m_streamDisplay, std::move(display));
}

void TurnSession::resetStreamBaselines(QMap<QString, QString> baselines)
{
    m_streamBaselines = std::move(baselines);
    invalidateStreamBaselinesCache();
}

void TurnSession::storeStreamBaselines(const QMap<QString, QString> &entries)
{
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        m_streamBaselines.insert(it.key(), it.value());
}

std::optional<QMap<QString, QString>> TurnSession::streamBaselinesForDisplay(qint64 appliedSignature) const
{
    if (m_streamBaselinesForDisplay && m_streamBaselinesAppliedSignature == appliedSignature)
        return m_streamBaselinesForDisplay;
    return std::nullopt;
}

const QMap<QString, QString> &TurnSession::keepStreamBaselinesForDisplay(QMap<QString, QString> map,
                                                                        qint64 appliedSignature)
{
    m_streamBaselinesForDisplay = std::move(map);
    m_streamBaselinesAppliedSignature = appliedSignature;
    return *m_streamBaselinesForDisplay;
}

void TurnSession::invalidateStreamBaselinesCache()
{
    m_streamBaselinesForDisplay.reset();
    m_streamBaselinesAppliedSignature = 0;
}

const QMap<QString, QString> &TurnSession::streamBaselinesForParse() const
{
    return m_streamBaselinesForDisplay ? *m_streamBaselinesForDisplay : m_streamBaselines;
}

void TurnSession::noteToolCallStatus(const QString &callId, const std::optional<QString> &status)
{
    const QString id = callId.trimmed();
    if (id.isEmpty())
        return;
    const QString state = status.value_or(QString()).trimmed().toLower();
    if (state == QLatin1String("running") || state == QLatin1String("in_progress"))
        m_runningToolCallIds.insert(id);
    else
        m_runningToolCallIds.remove(id);
}

void TurnSession::noteInvokedTool(const QString &name, const QString &callId)
{
    if (callId.isEmpty()) {
        if (!name.isEmpty())
            m_invokedToolNames.insert(name);
        return;
    }
    const bool fresh = !m_invokedToolCallIds.contains(callId);
    m_invokedToolCallIds.insert(callId);
    if (fresh && !name.isEmpty())
        m_invokedToolNames.insert(name);
}

qsizetype TurnSession::toolsUsedCount() const
{
    return !m_invokedToolCallIds.isEmpty() ? m_invokedToolCallIds.size() : m_invokedToolNames.size();
}

void TurnSession::noteVerifyVerdict(std::optional<bool> verdict)
{
    if (verdict)
        m_verifySucceeded = verdict;
}

void TurnSession::noteLastTouch(const AiContextLastTouch &touch)
{
    m_lastTouches.removeIf([&touch](const AiContextLastTouch &earlier) { return earlier.path == touch.path; });
    m_lastTouches.append(touch);
}

bool TurnSession::countShellCall(const QString &callId, const QString &shellClass)
{
    if (m_thrashCountedCallIds.contains(callId))
        return false;
    m_thrashCountedCallIds.insert(callId);
    if (shellClass != QLatin1String("npm_install") && shellClass != QLatin1String("explore"))
        ++m_shellCommandCount;
    m_shellClassCounts[shellClass] += 1;
    return true;
}

qint64 TurnSession::noteShellCompletion(const QString &commandLine)
{
    return m_shellCompletionCounts[commandLine.toLower()] += 1;
}

void TurnSession::appendMidTurnVerifyNote(const QString &note)
{
    const QString pending = m_midTurnVerifyNote.value_or(QString());
    m_midTurnVerifyNote = pending.trimmed().isEmpty() ? note : pending + QLatin1Char('\n') + note;
}

QString TurnSession::takeMidTurnVerifyNote()
{
    const QString note = m_midTurnVerifyNote.value_or(QString()).trimmed();
    m_midTurnVerifyNote.reset();
    return note;
}

void TurnSession::resetToolState()
{
    m_runningToolCallIds.clear();
    m_shellClassCounts.clear();
    m_thrashCountedCallIds.clear();
    m_shellCompletionCounts.clear();
    m_shellCommandCount = 0;
    m_midTurnVerifyNote.reset();
    resetAttachmentStaging();
}

// ---- The turn's model, plan and phase ------------------------------------------------

void TurnSession::chooseModel(const QString &modelId, const QString &label)
{
    this->modelId = modelId;
    modelLabel = label;
    cursorTurnModelParams.reset();
    cursorOrchestrationDisplayActive = true;
}

void TurnSession::forgetPlanAndReferences()
{
    activeTurnPlan.reset();
    activeReferenceLookup.reset();
}

void TurnSession::adoptReferenceLookup(const AiReferenceLookupResult &lookup)
{
    if (lookup.isEmpty())
        activeReferenceLookup.reset();
    else
        activeReferenceLookup = lookup;
}

QString TurnSession::takeAttachmentOverlay()
{
    return std::exchange(pendingAttachmentOverlay, std::nullopt).value_or(QString());
}

// ---- Retries and the run's end ------------------------------------------------------------

void TurnSession::forgetRun()
{
    runId.reset();
    endRunningToolCalls();
}

bool TurnSession::mergeRunUsage(const std::optional<QString> &runId)
{
    // Reports before the run's id was known and the ones naming it are the
    // same run's, merged once.
    const QString runKey = runId.value_or(QString()).trimmed();
    if (!runKey.isEmpty() && mergedUsageWithoutRunId)
        mergedUsageRunIds.insert(runKey);
    return AiCursorUsageBillingHelper::shouldMergeRunUsage(
        [this] { return mergedUsageWithoutRunId; }, runId, mergedUsageRunIds,
        [this](bool v) { mergedUsageWithoutRunId = v; });
}

// ---- Throttled patches and checkpoints of the live reply ---------------------------------

void TurnSession::armCheckpointTimer(TimerHandle timer)
{
    transcriptCheckpointTimer.cancel();
    transcriptCheckpointTimer = std::move(timer);
}

void TurnSession::dropCheckpointTimer()
{
    transcriptCheckpointTimer.cancel();
    transcriptCheckpointTimer = TimerHandle();
}

// ---- Billing -------------------------------------------------------------------------------

void TurnSession::bindBillingRates(const AiTurnBillingRates &rates)
{
    pendingTurnTokenPerCent = rates.tokenPerCent;
    pendingTurnInputTokenPerCent = rates.inputTokenPerCent;
    pendingTurnOutputTokenPerCent = rates.outputTokenPerCent;
    pendingTurnCacheReadTokenPerCent = rates.cacheReadTokenPerCent;
    pendingTurnCacheWriteTokenPerCent = rates.cacheWriteTokenPerCent;
}

void TurnSession::keepBillingModelTier(const QString &tier)
{
    if (!pendingTurnModelTier)
        pendingTurnModelTier = tier;
}

void TurnSession::payWithPersonalKey()
{
    usesPersonalAgentKey = true;
    estimateBillableFloor = 0;
    estimateFloorSettled = true;
}

void TurnSession::holdEstimateFloor(qint64 floor, qint64 contextTokens)
{
    estimateBillableFloor = floor;
    estimateContextTokens = contextTokens;
}

void TurnSession::openBillingTurn(const std::optional<QString> &turnId, const std::optional<QString> &runToken,
                                  qint64 reservedTokens)
{
    billingTurnId = turnId;
    this->runToken = runToken;
    this->reservedTokens = reservedTokens;
    if (reservedTokens > 0)
        estimateFloorSettled = true;
}

void TurnSession::forgetBillingCredentials()
{
    runToken.reset();
    billingTurnId.reset();
}

void TurnSession::markRunUsageBilled(const std::optional<QString> &runId)
{
    AiCursorUsageBillingHelper::markRunUsageBilled(billedUsageRunIds, runId,
                                                   [this](bool billed) { billedUsageWithoutRunId = billed; });
}

void TurnSession::clearPendingBilling()
{
    pendingTurnTokenPerCent.reset();
    pendingTurnInputTokenPerCent.reset();
    pendingTurnOutputTokenPerCent.reset();
    pendingTurnModelTier.reset();
    streamingLegText.clear();
    streamBillingHalted = false;
    estimateFloorSettled = false;
    usageBilledTokens = 0;
    turnBillingAccumulator.clear();
    AiCursorUsageBillingHelper::resetTurn(
        billedUsageRunIds, mergedUsageRunIds, [this](bool v) { billedUsageWithoutRunId = v; },
        [this](bool v) { mergedUsageWithoutRunId = v; });
    if (!isStreaming && !isActiveTurn && !agentTurnCompleter)
        pendingTurnUserMessageId.reset();
}

void TurnSession::markBillingSettled()
{
    billingSettled = true;
    turnBillingFinalized = true;
}

void TurnSession::endSettlementPause(const std::shared_ptr<QPromise<void>> &pause)
{
    if (settlementPause == pause)
        settlementPause.reset();
}

void TurnSession::noteStoppedRunEnded()
{
    stoppedRunEnded = true;
    // Held here: the settlement may resume, and drop its pause, as it finishes.
    if (const std::shared_ptr<QPromise<void>> pause = settlementPause; pause && !pause->future().isFinished())
        pause->finish();
}

void TurnSession::endBillingSettlement()
{
    billingSettlementPending = false;
    stoppedRunEnded = false;
    billingWorkSnapshot.reset();
    billingIntentId.reset();
}

void TurnSession::captureWorkForSettlement(AiTurnBillingWorkSnapshot snapshot)
{
    billingSettlementPending = true;
    billingWorkSnapshot = std::move(snapshot);
}

void TurnSession::dropPendingSettlement()
{
    billingSettlementPending = false;
    billingWorkSnapshot.reset();
}

// ---- Turn events ------------------------------------------------------------------
// The one place that writes the reply's text, its work-log blocks and the
// run's ids while a run streams.

void TurnSession::apply(const TurnEvent &event)
{
    std::visit([this](const auto &applied) { _applyEvent(applied); }, event);
}

void TurnSession::_applyEvent(const TurnTextAppended &event)
{
    switch (event.kind) {
    case TurnTextKind::reply:
        appendStreamingChunk(event.text);
        materializeStreamingLegText();
        return;
    case TurnTextKind::thinkingOpened:
        sawThinking = true;
        appendStreamingChunk(event.text);
        thinkingFenceOpen = true;
        thinkingStartedAt = Clock::instance().nowMs();
        clearLiveThinking();
        return;
    case TurnTextKind::thinking:
        if (event.thinkingDurationMs)
            thinkingDurationMs = event.thinkingDurationMs;
        if (event.text.isEmpty())
            return;
        sawThinking = true;
        appendStreamingChunk(event.text);
        pushLiveThinking(event.text);
        materializeStreamingLegText();
        return;
    case TurnTextKind::thinkingClosed:
        appendStreamingChunk(event.text);
        thinkingFenceOpen = false;
        thinkingStartedAt.reset();
        thinkingDurationMs.reset();
        materializeStreamingLegText();
        return;
    }
}

void TurnSession::_applyEvent(const TurnActivityChanged &event)
{
    switch (event.kind) {
    case TurnActivityKind::todos:
        _rewriteLeg([&](const QString &text) { return AiCursorTodoStatusHelper::upsertSynthesizedFence(text, event.text); });
        return;
    case TurnActivityKind::task:
        _noteTaskLine(event.key, event.text);
        return;
    case TurnActivityKind::explore:
        _listExploreCall(event.key, event.text, event.at);
        return;
    case TurnActivityKind::command:
        _noteCommand(event.key, event.command, event.at);
        return;
    case TurnActivityKind::commandOutput:
        _noteCommandOutput(event.key, event.text, event.at);
        return;
    }
}

void TurnSession::_noteTaskLine(const QString &key, const QString &line)
{
    // The lines keep the order in which their tasks first appeared; the map
    // only finds a task's current line.
    const auto existing = taskLinesById.constFind(key);
    const qsizetype at = existing == taskLinesById.constEnd() ? -1 : taskLines.indexOf(*existing);
    if (at >= 0)
        taskLines[at] = line;
    else
        taskLines.append(line);
    taskLinesById.insert(key, line);
    const QString block = AiCursorTaskHelper::activityFenceFromLines(taskLines);
    _rewriteLeg([&](const QString &text) { return AiCursorTaskHelper::upsertSynthesizedFence(text, block); });
}

void TurnSession::_listExploreCall(const QString &key, const QString &line, qint64 at)
{
    if (exploreCallIds.contains(key))
        return;
    exploreCallIds.insert(key);
    exploreLines.append(line);
    if (!exploreStartedAt)
        exploreStartedAt = at;
    QStringList lines = exploreLines;
    const qint64 elapsed = at - *exploreStartedAt;
    if (elapsed > 0)
        lines.append(QStringLiteral("duration_ms: ") + QString::number(elapsed));
    const auto block = AiCursorExploreHelper::activityFenceFromLines(lines);
    if (!block)
        return;
    _rewriteLeg([&](const QString &text) { return AiCursorExploreHelper::upsertSynthesizedFence(text, *block); });
}

void TurnSession::_noteCommand(const QString &callId, const std::optional<AiCommandActivity> &command,
                               qint64 startedAt)
{
    if (!commandStartedAt.contains(callId))
        commandStartedAt.insert(callId, startedAt);
    if (!command)
        return;
    if (command->isRunning) {
        liveShellCommandId = callId;
        runningCommands.insert(callId, *command);
    } else {
        if (liveShellCommandId == callId)
            liveShellCommandId.reset();
        runningCommands.remove(callId);
        liveShellOutput.remove(callId);
    }
    const auto block = AiCursorShellHelper::commandFenceFromActivity(*command);
    if (!block)
        return;
    _rewriteLeg([&](const QString &text) { return AiCursorShellHelper::upsertSynthesizedFence(command->id, text, *block); });
}

void TurnSession::_noteCommandOutput(const QString &callId, const QString &chunk, qint64 at)
{
    if (chunk.isEmpty() || !runningCommands.contains(callId))
        return;
    QString &buffer = liveShellOutput[callId];
    buffer = safeRight(buffer + chunk, kLiveShellChars);
    // Rewriting the block on every delta would redraw the reply for each
    // line; output waits in the buffer until the next rewrite.
    if (at - lastShellOutputPatchAt < kLiveShellFlushMs)
        return;
    lastShellOutputPatchAt = at;
    QStringList lines;
    for (const QString &line : buffer.split(QLatin1Char('\n'))) {
        const QString kept = withoutTrailingSpace(line);
        if (!kept.isEmpty())
            lines.append(kept);
    }
    if (lines.size() > kLiveShellLines)
        lines = lines.mid(lines.size() - kLiveShellLines);
    AiCommandActivity live = runningCommands.value(callId);
    live.outputLines = lines;
    live.isRunning = true;
    live.succeeded = false;
    live.failed = false;
    live.durationMs.reset();
    const auto block = AiCursorShellHelper::commandFenceFromActivity(live);
    if (!block)
        return;
    _rewriteLeg([&](const QString &text) { return AiCursorShellHelper::upsertSynthesizedFence(live.id, text, *block); });
}

void TurnSession::_applyEvent(const TurnFileChanged &event)
{
    _rewriteLeg([&](QString text) {
        if (event.block)
            text = AiCursorFileDiffHelper::upsertSynthesizedFence(text, *event.block, event.path);
        return text;
    });
    // The first text seen before a file's edit is its baseline for the whole
    // turn; later edits start from the agent's own writes.
    if (event.oldContent && !m_streamBaselines.contains(event.path))
        m_streamBaselines.insert(event.path, *event.oldContent);
    if (event.applied)
        streamAppliedFilePaths.insert(event.path);
}

void TurnSession::_applyEvent(const TurnQuestionAsked &event)
{
    materializeWholeStreamingLegText();
    if (AiAskBridgeHelper::streamAlreadyHasQuestion(event.id, currentStreamText))
        return;
    appendStreamingChunk(QStringLiteral("\n\n") + event.block + QLatin1Char('\n'));
    materializeWholeStreamingLegText();
}

void TurnSession::_applyEvent(const TurnToolCalled &event)
{
    sawToolCall = true;
    if (event.planBody)
        capturedPlanBody = event.planBody;
    if (event.modeSwitch)
        pendingModeSwitch = event.modeSwitch;
}

void TurnSession::_applyEvent(const TurnUsageReported &event)
{
    if (event.usage
        && (event.usage->inputTokens >= 1 || event.usage->outputTokens >= 1 || event.usage->cacheReadTokens >= 1
            || event.usage->cacheWriteTokens >= 1))
        pendingLegVertexUsage = event.usage->toVertexUsage();
    if (event.tokenDelta > 0)
        tokenDeltaTotal += event.tokenDelta;
}

void TurnSession::_applyEvent(const TurnPhaseChanged &event) { setPhaseLabel(event.label); }

void TurnSession::_applyEvent(const TurnSummaryNoted &event) { runSummaryText = event.text; }

void TurnSession::_applyEvent(const TurnRunAdvanced &event)
{
    if (event.agentId)
        agentId = event.agentId;
    if (event.runId)
        runId = event.runId;
    if (event.seq && *event.seq > lastAppliedEventSeq)
        lastAppliedEventSeq = *event.seq;
}

void TurnSession::_applyEvent(const TurnFinished &event)
{
    if (event.durationMs && *event.durationMs > 0)
        setPhaseLabel(QStringLiteral("Finished in ")
                      + QString::number(double(*event.durationMs) / 1000.0, 'f', 1) + QLatin1Char('s'));
    runId.reset();
}

void TurnSession::_applyEvent(const TurnFailed &)
{
    runId.reset();
    // A failed run has no call running any more, however it left them.
    endRunningToolCalls();
}

} // namespace orvane
