/*
 * Carries the state of one chat's turn from the outgoing prompt through the streamed reply to
 * billing, mostly by changing the shared record. While a run streams, its events enter through
 * apply, which picks the overload for the event's type; text is appended to the leg, and work-log
 * blocks are placed by rewriting the leg's text. Whether an existing run is resumed must be
 * settled before a send is reset or a turn is bound, because those steps keep or drop run state by
 * that flag. Beside the record, the session holds the file baselines, the tool counters and the
 * throttle times of the live display.
 */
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
// The character limit is applied first and the line limit to what is left, so long lines can leave
// fewer than 30.
constexpr qsizetype kLiveShellChars = 6000;
constexpr qsizetype kLiveShellLines = 30;

} // namespace

TurnSession::TurnSession(QString chatId) : m_record(std::move(chatId))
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
    m_record.isStreaming = true;
    m_record.isActiveTurn = true;
}

void TurnSession::stopStreaming()
{
    m_record.isStreaming = false;
    m_record.isActiveTurn = false;
}

// Hands the completer over and leaves the record without one. The caller then has to finish it,
// and a second call returns null.
std::shared_ptr<QPromise<void>> TurnSession::endTurnWork()
{
    stopStreaming();
    return std::exchange(m_record.agentTurnCompleter, nullptr);
}

void TurnSession::clearComposerError()
{
    m_record.composerError.reset();
    m_record.composerErrorRaw.reset();
}

// ---- The outgoing prompt and its launch ----------------------------------------------

void TurnSession::beginOutgoingPrompt(const QString &userMessageId)
{
    m_record.pendingTurnUserMessageId = userMessageId;
    m_record.pendingBaselineFlushUserMessageId.reset();
    m_record.currentStreamText.clear();
}

// Takes back a launch that did not become a running turn. The completer is finished only after the
// busy flags are down, because code waiting on its future may run inside finish() and should find
// the session idle. A completer that is absent or already finished is left alone.
void TurnSession::endAbortedLaunch()
{
    dropStreamSubscription();
    m_record.streamStartedAt.reset();
    if (const std::shared_ptr<QPromise<void>> completer = endTurnWork(); completer && !completer->future().isFinished())
        completer->finish();
    cancelTimers();
}

void TurnSession::resetRetryCounts()
{
    m_record.designPolishRetryCount = 0;
    m_record.autoPokeRetryCount = 0;
    m_record.completionGateRetryCount = 0;
    m_record.deliveryRetryCount = 0;
}

// A resumed run keeps its id and its items in progress, since its events go on from there; any
// other send starts without them.
void TurnSession::dropRunUnlessResumed()
{
    if (m_record.resumeExistingRun)
        return;
    m_record.runId.reset();
    m_record.inProgressItemIds.clear();
}

void TurnSession::beginLiveReply()
{
    m_record.currentStreamText.clear();
    m_record.cursorOrchestrationDisplayActive = true;
}

void TurnSession::pinProject(const QString &projectId, const QString &root)
{
    m_record.projectId = projectId;
    m_record.projectRoot = root;
}

// Fills the project id and the root separately, and a blank value counts as none. A chat with an
// id but an empty root keeps its id and gains only the root. pinProject, by contrast, overwrites
// both.
void TurnSession::adoptProjectWhereNone(const QString &projectId, const QString &root)
{
    if (m_record.projectId.value_or(QString()).trimmed().isEmpty())
        m_record.projectId = projectId;
    if (m_record.projectRoot.value_or(QString()).trimmed().isEmpty())
        m_record.projectRoot = root;
}

bool TurnSession::noteVideoReadStep(const AiChatVideoReadStep &step)
{
    // The step's line is merged into the lines kept so far, and the block is then built anew from
    // all of them.
    m_record.videoReadLines = AiChatVideoReadHelper::upsertLine(m_record.videoReadLines, AiChatVideoReadHelper::activityLine(step));
    const std::optional<QString> fence = AiChatVideoReadHelper::activityFenceFromLines(m_record.videoReadLines);
    if (!fence)
        return false;
    // The block is placed in the whole leg's text, whatever its size.
    if (m_record.streamingLegTextDirty || m_record.streamingLegText.isEmpty()) {
        // The buffer is ahead of the text when the dirty flag is set. Without this copy the block
        // would go into an older text, and writing that back to the buffer would lose the newest
        // chunks.
        m_record.streamingLegText = m_record.streamingLegBuffer;
        m_record.streamingLegTextDirty = false;
    }
    m_record.streamingLegBuffer = AiChatVideoReadHelper::upsertSynthesizedFence(m_record.streamingLegText, *fence);
    // The buffer has just been changed, so the text must be marked stale before it is
    // materialized.
    m_record.streamingLegTextDirty = true;
    m_record.materializeWholeStreamingLegText();
    setPhaseLabel(AiChatVideoReadHelper::userLabel(step));
    return true;
}

// ---- Sends, legs and the run --------------------------------------------------------

void TurnSession::resetForNewSend(const QString &projectId, const QString &projectRoot)
{
    // Clears what the previous send left in the leg and in the usage and billing counters. The
    // project is only filled in where the record has none, so a chat already tied to a project
    // stays with it.
    _resetStreamingLegBuffer();
    m_record.pendingLegVertexUsage.reset();
    AiCursorUsageBillingHelper::resetTurn(
        m_record.billedUsageRunIds, m_record.mergedUsageRunIds, [this](bool v) { m_record.billedUsageWithoutRunId = v; },
        [this](bool v) { m_record.mergedUsageWithoutRunId = v; });
    // An already finished future gives the first billing step of the new turn something to chain
    // on without waiting for the former turn.
    m_record.billingChain = QtFuture::makeReadyFuture();
    m_record.estimateBillableFloor = 0;
    m_record.estimateContextTokens = 0;
    m_record.usageBilledTokens = 0;
    m_record.estimateFloorSettled = false;
    m_record.usesPersonalAgentKey = false;
    if (!m_record.projectId || m_record.projectId->isEmpty())
        m_record.projectId = projectId;
    if (!m_record.projectRoot || m_record.projectRoot->isEmpty())
        m_record.projectRoot = projectRoot;
    // The run id and the running calls go only when a new run starts; a resumed run still needs
    // both.
    if (!m_record.resumeExistingRun) {
        m_record.runId.reset();
        endRunningToolCalls();
    }
}

// Unlike resetForNewSend this overwrites the project id. The reply's message id and checkpoint
// length survive only for a resumed run, which goes on writing the same message.
void TurnSession::beginBoundTurn(const QString &projectId, qint64 nowMs)
{
    m_record.projectId = projectId;
    m_record.composerError.reset();
    m_record.composerErrorRaw.reset();
    m_record.replySealed = false;
    if (!m_record.resumeExistingRun) {
        m_record.inFlightAssistantMessageId.reset();
        m_record.lastCheckpointTextLength = 0;
    }
    m_record.isActiveTurn = true;
    m_record.streamStartedAt = nowMs;
}

// Attaches the session to a cloud run that already exists, with its events expected after the
// given sequence number. The resume flag is set here, so later steps that test it keep the run.
void TurnSession::beginFollowingRun(const QString &runId, qint64 afterSeq,
                                    const std::optional<QString> &userMessageId, const QString &projectId,
                                    const std::optional<QString> &agentId, qint64 nowMs)
{
    m_record.cloudReattachPlaceholder = false;
    m_record.followingCloudRun = true;
    m_record.resumeExistingRun = true;
    m_record.runId = runId;
    m_record.isActiveTurn = true;
    if (userMessageId && !userMessageId->isEmpty())
        m_record.pendingTurnUserMessageId = userMessageId;
    if (!m_record.projectId || m_record.projectId->isEmpty())
        m_record.projectId = projectId;
    // An agent id that is already known wins over the one passed in.
    if (agentId && !m_record.agentId)
        m_record.agentId = agentId;
    m_record.composerError.reset();
    m_record.composerErrorRaw.reset();
    m_record.streamStartedAt = nowMs;
    m_record.lastAppliedEventSeq = afterSeq;
    // Following from 0 replays the run from its start, so text already held would appear twice.
    // With a position such as 40 the text up to that event is kept and the reply continues from
    // it.
    if (afterSeq == 0) {
        _resetStreamingLegBuffer();
        m_record.currentStreamText.clear();
    }
}

void TurnSession::adoptStoredReply(const QString &content)
{
    // Stored text replaces the leg's buffer instead of being appended, and the dirty flag makes
    // the next step take it over.
    m_record.streamingLegBuffer = content;
    m_record.streamingLegTextDirty = true;
    m_record.materializeWholeStreamingLegText();
}

// Sets capacity only. The three strings grow together during a long reply, and reserving early
// avoids repeated copying.
void TurnSession::reserveStreamText(qsizetype length)
{
    m_record.streamingLegBuffer.reserve(length);
    m_record.streamingLegText.reserve(length);
    m_record.currentStreamText.reserve(length);
}

void TurnSession::ensureTurnCompleter()
{
    // An existing completer is kept, because somebody may already be waiting on its future.
    if (m_record.agentTurnCompleter)
        return;
    auto completer = std::make_shared<QPromise<void>>();
    // Started at once, so that waiters see a running future until the turn finishes it.
    completer->start();
    m_record.agentTurnCompleter = completer;
}

void TurnSession::endTurnEdits()
{
    resetToolState();
    m_record.streamAppliedFilePaths.clear();
    forgetStreamBaselines();
    m_record.streamStartedAt.reset();
}

// A patch has just been made, so one still waiting on the timer is cancelled and the next interval
// counts from this moment. noteProcessLogPatched does the same with its own timer and time.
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
    m_record.streamingLegBuffer.clear();
    m_record.streamingLegText.clear();
    m_record.streamingLegTextDirty = false;
}

void TurnSession::chooseRunResume(bool resume)
{
    // The flag has to be set first, since the next call reads it to decide whether the run id
    // goes.
    m_record.resumeExistingRun = resume;
    dropRunUnlessResumed();
}

// Lifts the three marks that say a turn's reply and billing are done, so that the finishing steps
// can run once more.
void TurnSession::reopenTurnFinish()
{
    m_record.replySealed = false;
    m_record.turnBillingFinalized = false;
    m_record.billingSettled = false;
}

void TurnSession::beginLeg()
{
    // Only the two marks for usage without a run id are reset between legs. The sets of run ids
    // are not handed over, so a run counted in an earlier leg stays known until the turn is reset.
    AiCursorUsageBillingHelper::resetLeg([this](bool v) { m_record.billedUsageWithoutRunId = v; },
                                         [this](bool v) { m_record.mergedUsageWithoutRunId = v; });
}

void TurnSession::startListening(bool newRun)
{
    // The applied sequence number only ever moves up while events arrive. A new run may count from
    // the start again, and the old high mark would hide its progress.
    if (newRun)
        m_record.lastAppliedEventSeq = 0;
    m_record.agentStreamListening = true;
}

void TurnSession::armStartAttachTimer(TimerHandle timer)
{
    // The former timer is cancelled before it is replaced, so that two attach attempts cannot both
    // be pending.
    m_record.startAttachTimer.cancel();
    m_record.startAttachTimer = std::move(timer);
}

void TurnSession::cancelStartAttachTimer()
{
    m_record.startAttachTimer.cancel();
    m_record.startAttachTimer = TimerHandle();
}

void TurnSession::noteLegEnded(qint64 nowMs)
{
    // The whole leg is brought into the text before the refresh is noted, so the last chunks are
    // not left waiting for another refresh.
    m_record.materializeWholeStreamingLegText();
    noteStreamUiRefreshed(nowMs);
}

void TurnSession::completeTurn()
{
    cancelStreamNotifyTimer();
    m_record.billingSettlementPending = false;
    forgetLiveUsage();
}

// ---- The live display --------------------------------------------------------------

std::optional<ParsedAiChatDisplay> TurnSession::replaceStreamDisplay(std::optional<ParsedAiChatDisplay> display)
{
    return std::exchange(m_streamDisplay, std::move(display));
}

// Replaces the whole set, so the map prepared for display no longer fits and is dropped with it.
void TurnSession::resetStreamBaselines(QMap<QString, QString> baselines)
{
    m_streamBaselines = std::move(baselines);
    invalidateStreamBaselinesCache();
}

void TurnSession::storeStreamBaselines(const QMap<QString, QString> &entries)
{
    // An entry for a path already present is overwritten here, whereas a file event keeps the
    // first baseline it saw.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        m_streamBaselines.insert(it.key(), it.value());
}

// The prepared map is reused only for the same signature of applied edits. The map itself must
// also be present, so a signature of 0 after an invalidation does not count as a hit.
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
    // The reference points into the session and holds only until the next map is kept or the cache
    // is invalidated.
    return *m_streamBaselinesForDisplay;
}

void TurnSession::invalidateStreamBaselinesCache()
{
    m_streamBaselinesForDisplay.reset();
    m_streamBaselinesAppliedSignature = 0;
}

// Takes the prepared map whatever signature it was made for, and the raw baselines when there is
// none. The reference follows the same lifetime as the map it names.
const QMap<QString, QString> &TurnSession::streamBaselinesForParse() const
{
    return m_streamBaselinesForDisplay ? *m_streamBaselinesForDisplay : m_streamBaselines;
}

void TurnSession::noteToolCallStatus(const QString &callId, const std::optional<QString> &status)
{
    const QString id = callId.trimmed();
    if (id.isEmpty())
        return;
    // Case and outer blanks do not matter: " Running " counts as running. Every other state, a
    // missing one included, takes the call off the running set, so an unknown status cannot leave
    // a call running for ever.
    const QString state = status.value_or(QString()).trimmed().toLower();
    if (state == QLatin1String("running") || state == QLatin1String("in_progress"))
        m_runningToolCallIds.insert(id);
    else
        m_runningToolCallIds.remove(id);
}

// Records a tool call for the count of tools used. An event that repeats a known call id adds
// nothing, and a call without an id can only be told apart by its tool name.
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
    // Ids give the exact number of calls, and names are the fallback. Three calls of one tool with
    // different ids count 3; without ids the same calls count 1.
    return !m_invokedToolCallIds.isEmpty() ? m_invokedToolCallIds.size() : m_invokedToolNames.size();
}

void TurnSession::noteVerifyVerdict(std::optional<bool> verdict)
{
    // A check that gave no verdict leaves the last known one standing.
    if (verdict)
        m_verifySucceeded = verdict;
}

void TurnSession::noteLastTouch(const AiContextLastTouch &touch)
{
    // An earlier touch of the same path is taken out first, so each path appears once and the list
    // runs from the oldest touch to the newest.
    m_lastTouches.removeIf([&touch](const AiContextLastTouch &earlier) { return earlier.path == touch.path; });
    m_lastTouches.append(touch);
}

// Counts a shell call once by its id and returns false for a repeat, so the caller can tell
// whether the count moved.
bool TurnSession::countShellCall(const QString &callId, const QString &shellClass)
{
    if (m_thrashCountedCallIds.contains(callId))
        return false;
    m_thrashCountedCallIds.insert(callId);
    // Installs and exploration are counted in their class but not in the total. One call each of
    // "explore", "npm_install" and another class gives three class counts of 1 and a total of 1.
    if (shellClass != QLatin1String("npm_install") && shellClass != QLatin1String("explore"))
        ++m_shellCommandCount;
    m_shellClassCounts[shellClass] += 1;
    return true;
}

qint64 TurnSession::noteShellCompletion(const QString &commandLine)
{
    // Lower-cased, so "NPM test" and "npm test" share a count. The value returned includes this
    // completion, so the first one gives 1.
    return m_shellCompletionCounts[commandLine.toLower()] += 1;
}

void TurnSession::appendMidTurnVerifyNote(const QString &note)
{
    const QString pending = m_midTurnVerifyNote.value_or(QString());
    // Notes queue up one per line until they are taken; a blank pending note is replaced instead
    // of leaving an empty line.
    m_midTurnVerifyNote = pending.trimmed().isEmpty() ? note : pending + QLatin1Char('\n') + note;
}

// Reading the note also clears it, so one note is delivered once. An empty result means nothing
// was pending.
QString TurnSession::takeMidTurnVerifyNote()
{
    const QString note = m_midTurnVerifyNote.value_or(QString()).trimmed();
    m_midTurnVerifyNote.reset();
    return note;
}

// Clears the running calls, the shell counts and the pending note. The tools used, the last
// touches and the verify verdict are not touched here.
void TurnSession::resetToolState()
{
    m_runningToolCallIds.clear();
    m_shellClassCounts.clear();
    m_thrashCountedCallIds.clear();
    m_shellCompletionCounts.clear();
    m_shellCommandCount = 0;
    m_midTurnVerifyNote.reset();
    m_record.resetAttachmentStaging();
}

// ---- The turn's model, plan and phase ------------------------------------------------

void TurnSession::chooseModel(const QString &modelId, const QString &label)
{
    m_record.modelId = modelId;
    m_record.modelLabel = label;
    // Parameters chosen for the former model must not reach the new one, so any for this model
    // have to be set after this call.
    m_record.cursorTurnModelParams.reset();
    m_record.cursorOrchestrationDisplayActive = true;
}

void TurnSession::forgetPlanAndReferences()
{
    m_record.activeTurnPlan.reset();
    m_record.activeReferenceLookup.reset();
}

void TurnSession::adoptReferenceLookup(const AiReferenceLookupResult &lookup)
{
    // An empty lookup is stored as none, so readers need to test only for presence.
    if (lookup.isEmpty())
        m_record.activeReferenceLookup.reset();
    else
        m_record.activeReferenceLookup = lookup;
}

QString TurnSession::takeAttachmentOverlay()
{
    // The overlay leaves the record as it is read, so it goes out with one prompt only; none reads
    // as an empty string.
    return std::exchange(m_record.pendingAttachmentOverlay, std::nullopt).value_or(QString());
}

// ---- Retries and the run's end ------------------------------------------------------------

void TurnSession::forgetRun()
{
    m_record.runId.reset();
    endRunningToolCalls();
}

bool TurnSession::mergeRunUsage(const std::optional<QString> &runId)
{
    // Reports before the run's id was known and the ones naming it are the
    // same run's, merged once.
    const QString runKey = runId.value_or(QString()).trimmed();
    // If usage was merged before the id was known and a report now names "r1", "r1" is entered as
    // merged before the question is asked. Otherwise the same usage could be added a second time
    // under its id.
    if (!runKey.isEmpty() && m_record.mergedUsageWithoutRunId)
        m_record.mergedUsageRunIds.insert(runKey);
    return AiCursorUsageBillingHelper::shouldMergeRunUsage(
        [this] { return m_record.mergedUsageWithoutRunId; }, runId, m_record.mergedUsageRunIds,
        [this](bool v) { m_record.mergedUsageWithoutRunId = v; });
}

// ---- Throttled patches and checkpoints of the live reply ---------------------------------

void TurnSession::armCheckpointTimer(TimerHandle timer)
{
    m_record.transcriptCheckpointTimer.cancel();
    m_record.transcriptCheckpointTimer = std::move(timer);
}

void TurnSession::dropCheckpointTimer()
{
    m_record.transcriptCheckpointTimer.cancel();
    m_record.transcriptCheckpointTimer = TimerHandle();
}

// ---- Billing -------------------------------------------------------------------------------

void TurnSession::bindBillingRates(const AiTurnBillingRates &rates)
{
    m_record.pendingTurnTokenPerCent = rates.tokenPerCent;
    m_record.pendingTurnInputTokenPerCent = rates.inputTokenPerCent;
    m_record.pendingTurnOutputTokenPerCent = rates.outputTokenPerCent;
    m_record.pendingTurnCacheReadTokenPerCent = rates.cacheReadTokenPerCent;
    m_record.pendingTurnCacheWriteTokenPerCent = rates.cacheWriteTokenPerCent;
}

void TurnSession::keepBillingModelTier(const QString &tier)
{
    // The first tier set for the turn stays until the pending billing is cleared; later calls
    // change nothing.
    if (!m_record.pendingTurnModelTier)
        m_record.pendingTurnModelTier = tier;
}

void TurnSession::payWithPersonalKey()
{
    // With a personal key there is no estimate to hold against the turn, so the floor is 0 and is
    // marked settled at once.
    m_record.usesPersonalAgentKey = true;
    m_record.estimateBillableFloor = 0;
    m_record.estimateFloorSettled = true;
}

void TurnSession::holdEstimateFloor(qint64 floor, qint64 contextTokens)
{
    m_record.estimateBillableFloor = floor;
    m_record.estimateContextTokens = contextTokens;
}

void TurnSession::openBillingTurn(const std::optional<QString> &turnId, const std::optional<QString> &runToken,
                                  qint64 reservedTokens)
{
    m_record.billingTurnId = turnId;
    m_record.runToken = runToken;
    m_record.reservedTokens = reservedTokens;
    // A reservation takes the place of the estimate's floor. With 0 reserved the flag keeps its
    // value, which may already be set for a personal key.
    if (reservedTokens > 0)
        m_record.estimateFloorSettled = true;
}

void TurnSession::forgetBillingCredentials()
{
    m_record.runToken.reset();
    m_record.billingTurnId.reset();
}

void TurnSession::markRunUsageBilled(const std::optional<QString> &runId)
{
    AiCursorUsageBillingHelper::markRunUsageBilled(m_record.billedUsageRunIds, runId,
                                                   [this](bool billed) { m_record.billedUsageWithoutRunId = billed; });
}

void TurnSession::clearPendingBilling()
{
    m_record.pendingTurnTokenPerCent.reset();
    m_record.pendingTurnInputTokenPerCent.reset();
    m_record.pendingTurnOutputTokenPerCent.reset();
    m_record.pendingTurnModelTier.reset();
    m_record.streamingLegText.clear();
    m_record.streamBillingHalted = false;
    m_record.estimateFloorSettled = false;
    m_record.usageBilledTokens = 0;
    m_record.turnBillingAccumulator.clear();
    AiCursorUsageBillingHelper::resetTurn(
        m_record.billedUsageRunIds, m_record.mergedUsageRunIds, [this](bool v) { m_record.billedUsageWithoutRunId = v; },
        [this](bool v) { m_record.mergedUsageWithoutRunId = v; });
    // The user message's id is kept while the chat is streaming, active or still has a completer,
    // because that turn may need it. It goes only when all three are absent.
    if (!m_record.isStreaming && !m_record.isActiveTurn && !m_record.agentTurnCompleter)
        m_record.pendingTurnUserMessageId.reset();
}

void TurnSession::markBillingSettled()
{
    m_record.billingSettled = true;
    m_record.turnBillingFinalized = true;
}

void TurnSession::endSettlementPause(const std::shared_ptr<QPromise<void>> &pause)
{
    // The pause is cleared only if it is still the one the caller waited on, so a newer pause is
    // not dropped by an older settlement.
    if (m_record.settlementPause == pause)
        m_record.settlementPause.reset();
}

void TurnSession::noteStoppedRunEnded()
{
    // Set before the pause is finished, because the settlement may resume inside finish() and has
    // to see that the run ended.
    m_record.stoppedRunEnded = true;
    // Held here: the settlement may resume, and drop its pause, as it finishes.
    if (const std::shared_ptr<QPromise<void>> pause = m_record.settlementPause; pause && !pause->future().isFinished())
        pause->finish();
}

// Ends a settlement completely, with the stopped-run mark and the intent id. dropPendingSettlement
// leaves those two in place and gives up only the pending mark and the captured work.
void TurnSession::endBillingSettlement()
{
    m_record.billingSettlementPending = false;
    m_record.stoppedRunEnded = false;
    m_record.billingWorkSnapshot.reset();
    m_record.billingIntentId.reset();
}

void TurnSession::captureWorkForSettlement(AiTurnBillingWorkSnapshot snapshot)
{
    m_record.billingSettlementPending = true;
    // The snapshot is moved into the record, so settling can use the turn's work even after the
    // live state is reset.
    m_record.billingWorkSnapshot = std::move(snapshot);
}

void TurnSession::dropPendingSettlement()
{
    m_record.billingSettlementPending = false;
    m_record.billingWorkSnapshot.reset();
}

// ---- Turn events ------------------------------------------------------------------
// The one place that writes the reply's text, its work-log blocks and the
// run's ids while a run streams.

void TurnSession::apply(const TurnEvent &event)
{
    // The overload is chosen at compile time, so a new kind of event needs its own _applyEvent
    // before this line compiles.
    std::visit([this](const auto &applied) { _applyEvent(applied); }, event);
}

void TurnSession::_applyEvent(const TurnTextAppended &event)
{
    switch (event.kind) {
    case TurnTextKind::reply:
        m_record.appendStreamingChunk(event.text);
        m_record.materializeStreamingLegText();
        return;
    case TurnTextKind::thinkingOpened:
        m_record.sawThinking = true;
        m_record.appendStreamingChunk(event.text);
        // The open mark and the start time last until the closing event, and the live thinking
        // text starts empty for each block.
        m_record.thinkingFenceOpen = true;
        m_record.thinkingStartedAt = Clock::instance().nowMs();
        m_record.clearLiveThinking();
        return;
    case TurnTextKind::thinking:
        // The duration is taken before the empty check, since an event may carry a duration and no
        // text. Such an event does not count as thinking seen.
        if (event.thinkingDurationMs)
            m_record.thinkingDurationMs = event.thinkingDurationMs;
        if (event.text.isEmpty())
            return;
        m_record.sawThinking = true;
        m_record.appendStreamingChunk(event.text);
        m_record.pushLiveThinking(event.text);
        m_record.materializeStreamingLegText();
        return;
    case TurnTextKind::thinkingClosed:
        m_record.appendStreamingChunk(event.text);
        m_record.thinkingFenceOpen = false;
        // The start time and duration belong to the block just closed and must not carry over to
        // the next one.
        m_record.thinkingStartedAt.reset();
        m_record.thinkingDurationMs.reset();
        m_record.materializeStreamingLegText();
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
    const auto existing = m_record.taskLinesById.constFind(key);
    const qsizetype at = existing == m_record.taskLinesById.constEnd() ? -1 : m_record.taskLines.indexOf(*existing);
    if (at >= 0)
        m_record.taskLines[at] = line;
    else
        m_record.taskLines.append(line);
    m_record.taskLinesById.insert(key, line);
    // The block is built from all task lines each time, so one update rewrites the whole list.
    const QString block = AiCursorTaskHelper::activityFenceFromLines(m_record.taskLines);
    _rewriteLeg([&](const QString &text) { return AiCursorTaskHelper::upsertSynthesizedFence(text, block); });
}

void TurnSession::_listExploreCall(const QString &key, const QString &line, qint64 at)
{
    // A call reported again under the same key would list its line twice.
    if (m_record.exploreCallIds.contains(key))
        return;
    m_record.exploreCallIds.insert(key);
    m_record.exploreLines.append(line);
    if (!m_record.exploreStartedAt)
        m_record.exploreStartedAt = at;
    // The duration goes onto a copy, so the kept lines never collect old durations. It spans from
    // the first call to this one: calls at 1000 and 3500 give "duration_ms: 2500", and the first
    // call alone gives no duration line.
    QStringList lines = m_record.exploreLines;
    const qint64 elapsed = at - *m_record.exploreStartedAt;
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
    // The first start time stands, so later events for the same command do not shorten its
    // measured run. It is noted even when the event carries no command.
    if (!m_record.commandStartedAt.contains(callId))
        m_record.commandStartedAt.insert(callId, startedAt);
    if (!command)
        return;
    if (command->isRunning) {
        m_record.liveShellCommandId = callId;
        m_record.runningCommands.insert(callId, *command);
    } else {
        // Another command may have become the live one meanwhile; the end of this one must not
        // clear it.
        if (m_record.liveShellCommandId == callId)
            m_record.liveShellCommandId.reset();
        m_record.runningCommands.remove(callId);
        // The finished command brings its own activity, so the buffered live output is no longer
        // needed.
        m_record.liveShellOutput.remove(callId);
    }
    const auto block = AiCursorShellHelper::commandFenceFromActivity(*command);
    if (!block)
        return;
    _rewriteLeg([&](const QString &text) { return AiCursorShellHelper::upsertSynthesizedFence(command->id, text, *block); });
}

void TurnSession::_noteCommandOutput(const QString &callId, const QString &chunk, qint64 at)
{
    // Output that arrives before its command is known as running, or after it ended, is dropped;
    // it would otherwise draw a finished command as live again.
    if (chunk.isEmpty() || !m_record.runningCommands.contains(callId))
        return;
    QString &buffer = m_record.liveShellOutput[callId];
    // Trimmed on each chunk, so a chatty command cannot grow the buffer without bound. The first
    // line kept may therefore be only the tail of a line.
    buffer = safeRight(buffer + chunk, kLiveShellChars);
    // Rewriting the block on every delta would redraw the reply for each
    // line; output waits in the buffer until the next rewrite.
    if (at - m_record.lastShellOutputPatchAt < kLiveShellFlushMs)
        return;
    // One time serves all commands together. After a rewrite at 10000, a chunk at 10200 only fills
    // the buffer and one at 10300 draws again, with the waiting output included.
    m_record.lastShellOutputPatchAt = at;
    QStringList lines;
    for (const QString &line : buffer.split(QLatin1Char('\n'))) {
        const QString kept = withoutTrailingSpace(line);
        if (!kept.isEmpty())
            lines.append(kept);
    }
    // Blank lines are already gone, so they do not use up the limit. Of 45 lines the first 15 are
    // skipped and the last 30 shown.
    if (lines.size() > kLiveShellLines)
        lines = lines.mid(lines.size() - kLiveShellLines);
    // A copy is changed, so the stored command keeps its own fields. The result fields are reset
    // because the command has not ended and its block must still read as running.
    AiCommandActivity live = m_record.runningCommands.value(callId);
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
        // A change without a block leaves the text as it is; the baseline and the applied mark
        // below are still handled.
        if (event.block)
            text = AiCursorFileDiffHelper::upsertSynthesizedFence(text, *event.block, event.path);
        return text;
    });
    // The first text seen before a file's edit is its baseline for the whole
    // turn; later edits start from the agent's own writes.
    if (event.oldContent && !m_streamBaselines.contains(event.path))
        m_streamBaselines.insert(event.path, *event.oldContent);
    // Noted only for edits that were really applied; endTurnEdits empties the set.
    if (event.applied)
        m_record.streamAppliedFilePaths.insert(event.path);
}

void TurnSession::_applyEvent(const TurnQuestionAsked &event)
{
    // The test below reads the current stream text, so the whole leg must be in it first; a
    // question still waiting in the buffer would otherwise be asked twice.
    m_record.materializeWholeStreamingLegText();
    if (AiAskBridgeHelper::streamAlreadyHasQuestion(event.id, m_record.currentStreamText))
        return;
    // Line breaks around the block keep it apart from the text before and after it.
    m_record.appendStreamingChunk(QStringLiteral("\n\n") + event.block + QLatin1Char('\n'));
    m_record.materializeWholeStreamingLegText();
}

void TurnSession::_applyEvent(const TurnToolCalled &event)
{
    m_record.sawToolCall = true;
    // A later tool call without a plan or mode switch does not erase what an earlier one brought.
    if (event.planBody)
        m_record.capturedPlanBody = event.planBody;
    if (event.modeSwitch)
        m_record.pendingModeSwitch = event.modeSwitch;
}

void TurnSession::_applyEvent(const TurnUsageReported &event)
{
    // A report whose four counts are all below 1 must not replace real usage. Each real report
    // replaces the former one for the leg, while token deltas add up: 100, 50 and 0 make 150.
    if (event.usage
        && (event.usage->inputTokens >= 1 || event.usage->outputTokens >= 1 || event.usage->cacheReadTokens >= 1
            || event.usage->cacheWriteTokens >= 1))
        m_record.pendingLegVertexUsage = event.usage->toVertexUsage();
    if (event.tokenDelta > 0)
        m_record.tokenDeltaTotal += event.tokenDelta;
}

void TurnSession::_applyEvent(const TurnPhaseChanged &event) { setPhaseLabel(event.label); }

void TurnSession::_applyEvent(const TurnSummaryNoted &event) { m_record.runSummaryText = event.text; }

void TurnSession::_applyEvent(const TurnRunAdvanced &event)
{
    if (event.agentId)
        m_record.agentId = event.agentId;
    if (event.runId)
        m_record.runId = event.runId;
    // Only a higher number counts, so an event delivered again or late cannot move the position
    // back. At 40, a 38 is ignored and a 41 is taken.
    if (event.seq && *event.seq > m_record.lastAppliedEventSeq)
        m_record.lastAppliedEventSeq = *event.seq;
}

void TurnSession::_applyEvent(const TurnFinished &event)
{
    // A duration of 12340 ms reads "Finished in 12.3s". Without a positive duration the last phase
    // label stays.
    if (event.durationMs && *event.durationMs > 0)
        setPhaseLabel(QStringLiteral("Finished in ")
                      + QString::number(double(*event.durationMs) / 1000.0, 'f', 1) + QLatin1Char('s'));
    // The run is over, so its id must not be taken for one that can still be followed.
    m_record.runId.reset();
}

void TurnSession::_applyEvent(const TurnFailed &)
{
    m_record.runId.reset();
    // A failed run has no call running any more, however it left them.
    endRunningToolCalls();
}

} // namespace orvane
