#pragma once

#include "app/ai/activity/turn_event_sink.h"
#include "app/ai/markup/ai_chat_video_read_helper.h"
#include "app/ai/markup/ai_stream_display_turn.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/model/ai_context_working_memory.h"
#include "app/ai/model/ai_cursor_usage.h"
#include "app/ai/model/ai_turn_billing.h"
#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/core/clock.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <QPromise>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace orvane {

// What one chat's turn holds while it runs: the session record, and the
// state the turn keeps to itself and changes only through these methods.
// The assistant makes one per chat when the chat's turn starts and drops it
// once the turn is over and nothing of it is busy; a chain that still holds
// it after that keeps writing into its own turn, never into a newer one.
//
// Tool calls: which calls run (a quiet run with a tool still running is not
// idle), which tools the turn used (its outcome), the files its edits
// touched (the chat's working memory and the end-of-turn pull), the shell
// statistics and the steering note they build for the agent's next task
// message. Usage: the run's last report, which tells whether the next one
// brings a new context size.
//
// What the agent's events do to the turn arrives as turn events, applied
// here and nowhere else: the reply's text and its work-log blocks, the files
// the edits touched and their baselines, the phase, the run's ids and end.
//
// The live display and the baselines: the display shown while the reply
// streams (replaced whole by each refresh, read by the finish and the
// checkpoints) and the before texts of the files the turn's edits touched,
// with the display map built from them, kept while the turn applies no
// further path.
//
// The display refresh: the marks that keep its full parses in sequence and
// what the live display was last made from, and the throttles of its
// redraws and patches with their one pending timer each.
class TurnSession : public TurnEventSink, public AiStreamDisplayTurn {
public:
    explicit TurnSession(QString chatId);

    // ---- Turn events ---------------------------------------------------------------
    const AiActiveTurnSession &record() const override { return m_record; }
    void apply(const TurnEvent &event) override;

    // ---- The live display --------------------------------------------------------------
    const AiActiveTurnSession &streamRecord() const override { return m_record; }
    AiFileDiffCache replaceStreamFileDiffCache(AiFileDiffCache cache) override
    {
        return std::exchange(m_record.streamFileDiffCache, std::move(cache));
    }
    const std::optional<ParsedAiChatDisplay> &streamDisplay() const override { return m_streamDisplay; }
    std::optional<ParsedAiChatDisplay> replaceStreamDisplay(std::optional<ParsedAiChatDisplay> display) override;
    void clearStreamDisplay() { m_streamDisplay.reset(); }
    // The live display is put away: its refresh stops (the orchestration
    // steps drawn no more, no refresh pending, the marks reset) ...
    void stopStreamDisplayRefresh();
    // ... and what it showed goes: the display, the phase line, the file-diff
    // cards kept for the parse and the baselines' display map.
    void clearLiveDisplay();

    // ---- File baselines ----------------------------------------------------------------
    const QMap<QString, QString> &streamBaselines() const override { return m_streamBaselines; }
    // A new turn's edits are measured against `baselines` (the assistant's
    // file overlay as the turn starts, protected paths left out); the
    // display map is built again at its next read.
    void resetStreamBaselines(QMap<QString, QString> baselines);
    // The turn's edits are over: no path has a before text any more.
    void forgetStreamBaselines() { m_streamBaselines.clear(); }
    // Each entry replaces the before text of its path.
    void storeStreamBaselines(const QMap<QString, QString> &entries);
    // The display map of the baselines, while the turn's applied paths still
    // have `appliedSignature`.
    std::optional<QMap<QString, QString>> streamBaselinesForDisplay(qint64 appliedSignature) const;
    // Keeps `map` as the display map for the applied paths of `appliedSignature`.
    const QMap<QString, QString> &keepStreamBaselinesForDisplay(QMap<QString, QString> map, qint64 appliedSignature);
    // The display map is built again at its next read.
    void invalidateStreamBaselinesCache();
    const QMap<QString, QString> &streamBaselinesForParse() const override;

    // ---- The display refresh: parse marks and throttles --------------------------------
    bool streamDisplayParseInFlight() const override { return m_streamDisplayParseInFlight; }
    qint64 streamDisplayParseGeneration() const override { return m_streamDisplayParseGeneration; }
    qint64 beginStreamDisplayParse() override;
    void supersedeStreamDisplayParse() override { ++m_streamDisplayParseGeneration; }
    void queueStreamDisplayRefresh() override { m_streamDisplayRefreshQueued = true; }
    bool streamDisplayRefreshQueued() const override { return m_streamDisplayRefreshQueued; }
    bool endStreamDisplayParse() override;
    qint64 lastStreamDisplayFullParseAt() const override { return m_lastStreamDisplayFullParseAt; }
    void noteStreamDisplayFullParse(qint64 nowMs) override { m_lastStreamDisplayFullParseAt = nowMs; }
    const std::optional<QString> &lastStreamDisplayParsedText() const override { return m_lastStreamDisplayParsedText; }
    void noteStreamDisplayParsed(const QString &text) override;
    const std::optional<QString> &lastStreamDisplayFingerprint() const override
    {
        return m_lastStreamDisplayFingerprint;
    }
    bool noteStreamDisplayFingerprint(const QString &fingerprint) override;
    // The display is cleared: a parse still running is dropped, no refresh
    // is queued, and nothing counts as shown or parsed.
    void resetStreamDisplayMarks();

    // The one pending refresh of the live reply, the throttle's or a
    // deferred full parse's alike, and when the throttle last let one
    // through (the epoch before the first, so that it comes at once).
    const TimerHandle &streamNotifyTimer() const { return m_streamNotifyTimer; }
    qint64 lastStreamUiNotifyAt() const { return m_lastStreamUiNotifyAt; }
    void armStreamNotifyTimer(TimerHandle timer);
    void cancelStreamNotifyTimer();
    // A refresh runs now: a pending one is not needed any more.
    void noteStreamUiRefreshed(qint64 nowMs);
    // The pending refresh fired now; its slot is free.
    void noteStreamNotifyTimerFired(qint64 nowMs);
    // The throttled patches of the live thinking tip and the process log:
    // the pending one of each and when each last ran (from the session's
    // start before the first).
    const TimerHandle &thinkingTipPatchTimer() const { return m_thinkingTipPatchTimer; }
    qint64 lastThinkingTipPatchAt() const { return m_lastThinkingTipPatchAt; }
    void armThinkingTipPatch(TimerHandle timer) { m_thinkingTipPatchTimer = std::move(timer); }
    const TimerHandle &processLogPatchTimer() const { return m_processLogPatchTimer; }
    qint64 lastProcessLogPatchAt() const { return m_lastProcessLogPatchAt; }
    void armProcessLogPatch(TimerHandle timer) { m_processLogPatchTimer = std::move(timer); }
    // Cancels every timer of the turn (the refresh, the patches, the wait
    // for the run to attach, the checkpoint) and leaves none pending.
    void cancelTimers();

    // ---- The reply's text and the agent's context on the record ---------------------------
    void appendStreamingChunk(const QString &chunk) { m_record.appendStreamingChunk(chunk); }
    void materializeStreamingLegText() { m_record.materializeStreamingLegText(); }
    void materializeWholeStreamingLegText() { m_record.materializeWholeStreamingLegText(); }
    void pushLiveThinking(const QString &text) { m_record.pushLiveThinking(text); }
    // The reply is inside an open thinking fence, since `nowMs` for the second.
    void markThinkingFenceOpen() { m_record.thinkingFenceOpen = true; }
    void noteThinkingStartedAt(qint64 nowMs) { m_record.thinkingStartedAt = nowMs; }
    template <typename Message = MessageModel>
    void appendContextMessage(const Message &message)
    {
        m_record.appendContextMessage(message);
    }
    template <typename Message = MessageModel>
    void captureContextMessages(const QList<Message> &messages)
    {
        m_record.captureContextMessages(messages);
    }
    QCoro::Task<void> cancelStreamSubscription() { return m_record.cancelStreamSubscription(); }
    QFuture<void> chainBillingDebit(std::function<QCoro::Task<void>()> debit)
    {
        return m_record.chainBillingDebit(std::move(debit));
    }

    // ---- Busy state and the composer's error ----------------------------------------------
    void setStreaming(bool streaming) { m_record.isStreaming = streaming; }
    void setActiveTurn(bool active) { m_record.isActiveTurn = active; }
    // The turn streams as its chat's active turn.
    void startStreaming();
    // The turn streams no more and is its chat's active turn no more; a
    // completer or a settlement still pending keeps it busy.
    void stopStreaming();
    // The turn's work is over (it stops streaming) and its completer, none
    // pending on the turn any more, is handed to the caller to finish once
    // the chat's busy flags show the end.
    [[nodiscard]] std::shared_ptr<QPromise<void>> endTurnWork();
    // The composer shows `error` (already cleaned for the user), and keeps
    // `raw` (secrets masked) for the report; none clears either.
    void showComposerError(std::optional<QString> error) { m_record.composerError = std::move(error); }
    void showComposerErrorRaw(std::optional<QString> raw) { m_record.composerErrorRaw = std::move(raw); }
    void clearComposerError();

    // ---- The outgoing prompt and its launch ----------------------------------------------
    // The turn answers the prompt `userMessageId`: no baseline flush waits
    // for an earlier one and no reply text is shown yet.
    void beginOutgoingPrompt(const QString &userMessageId);
    // No prompt waits on the turn any more.
    void forgetPendingPrompt() { m_record.pendingTurnUserMessageId.reset(); }
    // The turn's outcome is reported on the prompt `userMessageId`, whatever
    // prompt it answered before.
    void bindPrompt(const QString &userMessageId) { m_record.pendingTurnUserMessageId = userMessageId; }
    // No prompt's file baselines wait to be stored any more.
    void forgetBaselineFlush() { m_record.pendingBaselineFlushUserMessageId.reset(); }
    // The file baselines are stored with the prompt `userMessageId` once it is saved.
    void awaitBaselineFlush(const QString &userMessageId)
    {
        m_record.pendingBaselineFlushUserMessageId = userMessageId;
    }
    // A launch the user stopped ends here: no stream kept (its cancel is the
    // caller's), not streaming or active, no start time, its completer
    // finished and no timer pending.
    void endAbortedLaunch();
    void markStreamStarted(qint64 nowMs) { m_record.streamStartedAt = nowMs; }
    // A new prompt has made no follow-up leg of any kind yet.
    void resetRetryCounts();
    void noteHasAttachments(bool has) { m_record.turnHasAttachments = has; }
    // The paths of the attachments staged for the agent to read.
    void stageAttachments(QSet<QString> paths) { m_record.stagedAttachmentPaths = std::move(paths); }
    // The overlay the next task message carries; none when the prompt has no attachments.
    void setAttachmentOverlay(std::optional<QString> overlay) { m_record.pendingAttachmentOverlay = std::move(overlay); }
    // The turn is launched afresh: it has not ended on a failure.
    void clearEndedOnFailure() { m_record.endedOnFailure = false; }
    // The turn's completion is `completer` from now on, whatever was pending before.
    void holdTurnCompleter(std::shared_ptr<QPromise<void>> completer) { m_record.agentTurnCompleter = std::move(completer); }
    // A leg that does not resume the turn's run starts without that run's
    // id and the items it had in progress.
    void dropRunUnlessResumed();
    // The live reply starts over: no text yet, the orchestration steps drawn.
    void beginLiveReply();
    void clearCurrentStreamText() { m_record.currentStreamText.clear(); }
    // The reply shows `text` so far; the leg's own buffer stays as it was.
    void showStreamText(QString text) { m_record.currentStreamText = std::move(text); }
    // The leg's text is `text` now, taken up by readers at the next
    // materialisation (its marker counts stay as they were).
    void replaceLegText(const QString &text)
    {
        m_record.streamingLegBuffer = text;
        m_record.streamingLegTextDirty = true;
    }
    // Room for a reply of `length` in the leg's buffer and both texts made from it.
    void reserveStreamText(qsizetype length);
    // Whether the orchestration steps are drawn under the live reply.
    void drawOrchestrationSteps(bool drawn) { m_record.cursorOrchestrationDisplayActive = drawn; }
    // The turn works in `projectId` at `root`.
    void pinProject(const QString &projectId, const QString &root);
    // The turn works in `projectId` (none: in no project); its root stays.
    void pinProjectId(std::optional<QString> projectId) { m_record.projectId = std::move(projectId); }
    // The turn's files are at `root`; its project stays.
    void pinProjectRoot(std::optional<QString> root) { m_record.projectRoot = std::move(root); }
    // A chat's later turns keep the project its first turn was pinned to:
    // each is set only where the turn has none (blank counts as none).
    void adoptProjectWhereNone(const QString &projectId, const QString &root);
    // A video-read step of the agent: its line goes into the reply's
    // activity block, and the phase line says what is read. False when the
    // lines make no block yet, and nothing else changed.
    bool noteVideoReadStep(const AiChatVideoReadStep &step);

    // ---- Sends, legs and the run --------------------------------------------------------
    // A send starts over: the leg's text, the usage merged and billed, the
    // debit chain and the estimate; the project is filled in where the turn
    // has none; a run the turn does not resume is forgotten with its calls.
    void resetForNewSend(const QString &projectId, const QString &projectRoot);
    // The turn's own run starts: no error shown, the reply not sealed, and
    // unless it resumes its run, a reply without an id yet.
    void beginBoundTurn(const QString &projectId, qint64 nowMs);
    // The turn follows a run that is already going, from `afterSeq`: a replay
    // from the start rebuilds the reply, a later point adds to what it has.
    void beginFollowingRun(const QString &runId, qint64 afterSeq, const std::optional<QString> &userMessageId,
                           const QString &projectId, const std::optional<QString> &agentId, qint64 nowMs);
    // The stored copy of the reply, taken as the leg's text so far.
    void adoptStoredReply(const QString &content);
    // The turn's completion is pending until it finishes.
    void ensureTurnCompleter();
    void endFollowingRun() { m_record.followingCloudRun = false; }
    // The turn follows a run that is already going, not one it started.
    void markFollowingRun() { m_record.followingCloudRun = true; }
    // The turn's edits are over: its tool state, applied paths, baselines
    // and start time go; the live display stays for the reply's seal.
    void endTurnEdits();
    // A throttled patch of the live reply ran now: its timer is spent.
    void noteThinkingTipPatched(qint64 nowMs);
    void noteProcessLogPatched(qint64 nowMs);
    // The streamed leg starts empty; its marker counts stay.
    void _resetStreamingLegBuffer();
    // A new leg merges and bills its usage without a run id afresh.
    void beginLeg();
    // The next leg reads the run the turn has instead of starting one.
    void requestRunResume() { m_record.resumeExistingRun = true; }
    void clearRunResume() { m_record.resumeExistingRun = false; }
    // A retry reads the run the turn has when `resume`, else it starts
    // without that run's id and the items it had in progress.
    void chooseRunResume(bool resume);
    // The visible reply is the run's own again, no stand-in.
    void releaseReattachPlaceholder() { m_record.cloudReattachPlaceholder = false; }
    // A reattached run's reply shows a stand-in until the run's own text comes.
    void holdReattachPlaceholder() { m_record.cloudReattachPlaceholder = true; }
    // The run's items `ids` are still in progress.
    void noteInProgressItems(QSet<QString> ids) { m_record.inProgressItemIds = std::move(ids); }
    // A turn sent again may seal its reply and settle its billing again.
    void reopenTurnFinish();
    // The leg listens to its run; a run just started numbers its events from
    // the start, so an earlier run's last number drops none of them.
    void startListening(bool newRun);
    void stopListening() { m_record.agentStreamListening = false; }
    void holdStreamSubscription(AiTurnStreamSubscription subscription) { m_record.streamSubscription = std::move(subscription); }
    void dropStreamSubscription() { m_record.streamSubscription.reset(); }
    // At most one timer waits for the run to attach.
    void armStartAttachTimer(TimerHandle timer);
    void cancelStartAttachTimer();
    // The leg's end: the reply's whole text is made and the throttled
    // notice it waited for is given now.
    void noteLegEnded(qint64 nowMs);
    void markReplySealed() { m_record.replySealed = true; }
    // The run is done and its billing is to be settled.
    void markBillingSettlementPending() { m_record.billingSettlementPending = true; }
    // No settlement of the run's billing is pending any more.
    void clearBillingSettlementPending() { m_record.billingSettlementPending = false; }
    // The turn is complete: nothing to settle or notify, no live usage.
    void completeTurn();

    // ---- Running tool calls ------------------------------------------------------
    // The call runs from a "running" or "in_progress" report (trimmed, any
    // case) until any other; a call without an id is never tracked.
    void noteToolCallStatus(const QString &callId, const std::optional<QString> &status);
    bool hasRunningToolCall() const { return !m_runningToolCallIds.isEmpty(); }
    const QSet<QString> &runningToolCallIds() const { return m_runningToolCallIds; }
    // The run ended, failed or was forgotten: none of its calls runs any more.
    void endRunningToolCalls() { m_runningToolCallIds.clear(); }

    // ---- Tools the turn used -------------------------------------------------------
    // A name counts once per call id, and on every call that has no id.
    void noteInvokedTool(const QString &name, const QString &callId);
    // Distinct call ids, or distinct names when no call had an id.
    qsizetype toolsUsedCount() const;
    bool usedTool(const QString &name) const { return m_invokedToolNames.contains(name); }
    const QSet<QString> &invokedToolCallIds() const { return m_invokedToolCallIds; }
    const QSet<QString> &invokedToolNames() const { return m_invokedToolNames; }
    // A known verdict replaces the last one; an unknown one keeps it.
    void noteVerifyVerdict(std::optional<bool> verdict);
    std::optional<bool> verifySucceeded() const { return m_verifySucceeded; }

    // ---- Files the turn's edits touched ---------------------------------------------
    // One touch per path, the latest last.
    void noteLastTouch(const AiContextLastTouch &touch);
    const QList<AiContextLastTouch> &lastTouches() const { return m_lastTouches; }
    void forgetLastTouches() { m_lastTouches.clear(); }
    // Drops the touches whose path `drop` holds for.
    void forgetLastTouchesIf(const std::function<bool(const QString &path)> &drop)
    {
        m_lastTouches.removeIf([&drop](const AiContextLastTouch &touch) { return drop(touch.path); });
    }

    // ---- Shell statistics -------------------------------------------------------------
    // Counts the call once, on its first report with a known state: false
    // when it was counted already. Installs and explore commands count for
    // their class only, not against the turn's command budget.
    bool countShellCall(const QString &callId, const QString &shellClass);
    qint64 shellCommandCount() const { return m_shellCommandCount; }
    const QMap<QString, qint64> &shellClassCounts() const { return m_shellClassCounts; }
    // How often the command line (lower-cased) completed successfully this
    // turn, this time included.
    qint64 noteShellCompletion(const QString &commandLine);

    // ---- The steering note for the agent ---------------------------------------------
    // Added on a line of its own to a pending note, else the note.
    void appendMidTurnVerifyNote(const QString &note);
    // Replaces any pending note.
    void setMidTurnVerifyNote(const QString &note) { m_midTurnVerifyNote = note; }
    const std::optional<QString> &midTurnVerifyNote() const { return m_midTurnVerifyNote; }
    // The pending note, trimmed ("" when none or blank), pending no more.
    QString takeMidTurnVerifyNote();

    // ---- Usage the run reports ----------------------------------------------------------
    // The run's latest report; all counts zero before the first and once the
    // turn completed.
    const AiCursorUsage &liveUsage() const { return m_liveUsage; }
    void noteLiveUsage(const AiCursorUsage &usage) { m_liveUsage = usage; }
    void forgetLiveUsage() { m_liveUsage = AiCursorUsage(); }

    // A new turn's tool state starts empty: running calls, shell statistics,
    // the note and the staged attachments. What the turn used and touched is
    // kept for its outcome until the next agent run starts.
    void resetToolState();

    // ---- The turn's model, plan and phase ------------------------------------------------
    // The turn runs on `modelId`, shown as `label`, with the orchestration
    // steps drawn; the model parameters of an earlier turn go.
    void chooseModel(const QString &modelId, const QString &label);
    void adoptPlan(const AiTurnPlan &plan) { m_record.activeTurnPlan = plan; }
    // The body the plan tool gave the turn; none forgets one given before.
    void capturePlanBody(std::optional<QString> body) { m_record.capturedPlanBody = std::move(body); }
    // A re-sent prompt goes without the references looked up for it before.
    void forgetReferenceLookup() { m_record.activeReferenceLookup.reset(); }
    // The overlay of the staged attachments, for one task message ("" when none).
    QString takeAttachmentOverlay();
    // The line under the live reply saying what the turn does; none clears it.
    void setPhaseLabel(std::optional<QString> label) { m_record.cachedStreamingStatusLabel = std::move(label); }
    void keepStreamFileDiffCache(QHash<QString, AiActivityItemPtr> cache) { m_record.streamFileDiffCache = std::move(cache); }
    // The back-end model the turn runs on.
    void bindBackEndModel(const QString &firebaseModelId) { m_record.firebaseModelId = firebaseModelId; }
    void forgetModelParams() { m_record.cursorTurnModelParams.reset(); }
    // The run goes with `params`, the user's speed and thinking for its model.
    void useModelParams(const AiCursorTurnModelParams &params) { m_record.cursorTurnModelParams = params; }
    // The mode the turn's run goes in; none: the composer's.
    void routeAgentMode(std::optional<AiAgentMode> mode) { m_record.effectiveAgentModeForTurn = mode; }
    // The plan and the reference lookup were an earlier prompt's.
    void forgetPlanAndReferences();
    // The references looked up for the prompt; an empty lookup leaves none.
    void adoptReferenceLookup(const AiReferenceLookupResult &lookup);
    void forgetCriticResult() { m_record.turnCriticResult.reset(); }
    void keepCriticResult(const AiTurnCriticResult &result) { m_record.turnCriticResult = result; }

    // ---- Retries and the run's end ------------------------------------------------------------
    // One more follow-up leg delivers the turn: the legs sent so far, this one included.
    qint64 countDeliveryRetry() { return ++m_record.deliveryRetryCount; }
    void markEndedOnFailure() { m_record.endedOnFailure = true; }
    // The run is forgotten, whatever the gateway made of it: no run id, no call running.
    void forgetRun();
    // The turn's edits were reverted: no path counts as applied any more.
    void forgetAppliedFilePaths() { m_record.streamAppliedFilePaths.clear(); }
    // The edit of `path` was reverted: the path counts as applied no more.
    void forgetAppliedFilePath(const QString &path) { m_record.streamAppliedFilePaths.remove(path); }
    // The turn's edits of `paths` were applied, with those applied before.
    void markFilesApplied(const QSet<QString> &paths) { m_record.streamAppliedFilePaths.unite(paths); }
    // Whether the run's usage report is merged: only a run's first report of
    // the turn is, and a leg's first report without a run id stands for the
    // run it names later.
    bool mergeRunUsage(const std::optional<QString> &runId);

    // ---- Checkpoints of the live reply ------------------------------------------------------
    // At most one checkpoint waits; dropping it cancels a pending one and
    // lets a spent one go.
    void armCheckpointTimer(TimerHandle timer);
    void dropCheckpointTimer();
    // A checkpoint wrote the reply at `length`; the next waits for a change from it.
    void noteCheckpointWritten(qint64 length) { m_record.lastCheckpointTextLength = length; }
    // The reply is kept under `id` from now on: its run's, or a stand-in until the run is known.
    void bindReplyId(const QString &id) { m_record.inFlightAssistantMessageId = id; }

    // ---- Billing -------------------------------------------------------------------------------
    // The turn's usage is billed at `rates` from now on.
    void bindBillingRates(const AiTurnBillingRates &rates);
    // One rate of the turn from now on, the others as they were.
    void bindTokenRate(qint64 tokenPerCent) { m_record.pendingTurnTokenPerCent = tokenPerCent; }
    void bindInputTokenRate(qint64 tokenPerCent) { m_record.pendingTurnInputTokenPerCent = tokenPerCent; }
    void bindOutputTokenRate(qint64 tokenPerCent) { m_record.pendingTurnOutputTokenPerCent = tokenPerCent; }
    void bindCacheReadTokenRate(qint64 tokenPerCent) { m_record.pendingTurnCacheReadTokenPerCent = tokenPerCent; }
    // The turn is billed as `tier` unless a tier was chosen for it already.
    void keepBillingModelTier(const QString &tier);
    // The turn is billed as `tier`, whatever was chosen before.
    void setBillingModelTier(const QString &tier) { m_record.pendingTurnModelTier = tier; }
    // A halted turn's usage is billed no more.
    void setStreamBillingHalted(bool halted) { m_record.streamBillingHalted = halted; }
    // The user's own key pays for the run: nothing is held or debited.
    void payWithPersonalKey();
    // The user's own key pays for the run; the floor stays as it was held.
    void markPersonalKey() { m_record.usesPersonalAgentKey = true; }
    // The account pays for the run.
    void payWithAccount() { m_record.usesPersonalAgentKey = false; }
    // The turn started against `floor`, assuming a context of `contextTokens`.
    void holdEstimateFloor(qint64 floor, qint64 contextTokens);
    // What the turn waits for before its run starts; none once it waits no more.
    void setOutgoingPrepLine(std::optional<QString> line) { m_record.outgoingPrepLine = std::move(line); }
    // The back end opened the turn with these credentials and holds
    // `reservedTokens`; a hold of 0 reserved nothing, so the floor is still
    // to be debited on the first billable work.
    void openBillingTurn(const std::optional<QString> &turnId, const std::optional<QString> &runToken,
                         qint64 reservedTokens);
    // The floor is paid (or held, or not owed): it is never debited again this turn.
    void settleEstimateFloor() { m_record.estimateFloorSettled = true; }
    // The floor is owed again: the first billable work debits it.
    void reopenEstimateFloor() { m_record.estimateFloorSettled = false; }
    // The turn's billing credentials go: nothing more is debited or settled with them.
    void forgetBillingCredentials();
    // One credential of the back end's turn, the other as it was.
    void bindRunToken(std::optional<QString> runToken) { m_record.runToken = std::move(runToken); }
    void bindBillingTurnId(std::optional<QString> turnId) { m_record.billingTurnId = std::move(turnId); }
    // A debit of `billedTokens` for `category` work, in a context of
    // `contextTokens`, counts in the turn's billing.
    void accumulateDebit(qint64 billedTokens, TurnBillingCategory category, qint64 contextTokens)
    {
        m_record.turnBillingAccumulator.record(billedTokens, category, contextTokens);
    }
    // `billable` more tokens of usage were billed this turn; the turn's total.
    qint64 addBilledUsage(qint64 billable) { return m_record.usageBilledTokens += billable; }
    // The run's usage is billed: a later report of it is not billed again.
    void markRunUsageBilled(const std::optional<QString> &runId);
    void bindBillingIntent(const QString &intentId) { m_record.billingIntentId = intentId; }
    // A new send's billing starts over: no rates or tier, not halted, the
    // floor unsettled, nothing billed or merged, and the prompt's id gone
    // once nothing of the turn runs.
    void clearPendingBilling();
    void forgetLegVertexUsage() { m_record.pendingLegVertexUsage.reset(); }
    // The leg's usage as the back end bills it, kept for the leg's debit.
    void keepLegVertexUsage(const AiVertexUsage &usage) { m_record.pendingLegVertexUsage = usage; }
    void keepBillingWorkSnapshot(const AiTurnBillingWorkSnapshot &snapshot) { m_record.billingWorkSnapshot = snapshot; }
    // Nothing of the turn's billing is left to finish.
    void markBillingFinalized() { m_record.turnBillingFinalized = true; }
    // The turn's billing is closed against the back end's turn.
    void markBillingSettled();
    // The turn's billing was closed against the back end's turn; whether
    // anything is left to finish stays as it was.
    void markBillingClosed() { m_record.billingSettled = true; }
    // The pending settlement waits for `pause` to finish.
    void holdSettlementPause(std::shared_ptr<QPromise<void>> pause) { m_record.settlementPause = std::move(pause); }
    // `pause` is over; a newer pause stays.
    void endSettlementPause(const std::shared_ptr<QPromise<void>> &pause);
    // The stopped turn's run ended: no debit of it can come any more, so the
    // settlement's pause ends now.
    void noteStoppedRunEnded();
    // The turn's billing is settled: nothing pending, no snapshot, no intent.
    void endBillingSettlement();
    // A stop captured the work to settle: the settlement is pending on
    // `snapshot`, and a second stop settles the same.
    void captureWorkForSettlement(AiTurnBillingWorkSnapshot snapshot);
    // A stop that settles nothing: no settlement pending, no work captured.
    void dropPendingSettlement();

private:
    void _applyEvent(const TurnTextAppended &event);
    void _applyEvent(const TurnActivityChanged &event);
    void _applyEvent(const TurnFileChanged &event);
    void _applyEvent(const TurnQuestionAsked &event);
    void _applyEvent(const TurnToolCalled &event);
    void _applyEvent(const TurnUsageReported &event);
    void _applyEvent(const TurnPhaseChanged &event);
    void _applyEvent(const TurnSummaryNoted &event);
    void _applyEvent(const TurnRunAdvanced &event);
    void _applyEvent(const TurnFinished &event);
    void _applyEvent(const TurnFailed &event);
    void _noteTaskLine(const QString &key, const QString &line);
    void _listExploreCall(const QString &key, const QString &line, qint64 at);
    void _noteCommand(const QString &callId, const std::optional<AiCommandActivity> &command, qint64 startedAt);
    void _noteCommandOutput(const QString &callId, const QString &chunk, qint64 at);
    // Rewrites the whole leg buffer (not through appendStreamingChunk, so
    // the marker counts and the trailing-space flag stay as they were).
    template <typename Upsert>
    void _rewriteLeg(Upsert upsert)
    {
        m_record.materializeStreamingLegText();
        m_record.streamingLegBuffer = upsert(m_record.streamingLegBuffer);
        m_record.streamingLegTextDirty = true;
        m_record.materializeStreamingLegText();
    }

    AiActiveTurnSession m_record;
    std::optional<ParsedAiChatDisplay> m_streamDisplay;
    QMap<QString, QString> m_streamBaselines;
    std::optional<QMap<QString, QString>> m_streamBaselinesForDisplay;
    qint64 m_streamBaselinesAppliedSignature = 0;
    QSet<QString> m_runningToolCallIds;
    QSet<QString> m_invokedToolCallIds;
    QSet<QString> m_invokedToolNames;
    std::optional<bool> m_verifySucceeded;
    QList<AiContextLastTouch> m_lastTouches;
    qint64 m_shellCommandCount = 0;
    QMap<QString, qint64> m_shellClassCounts;
    QSet<QString> m_thrashCountedCallIds;
    QMap<QString, qint64> m_shellCompletionCounts;
    std::optional<QString> m_midTurnVerifyNote;
    AiCursorUsage m_liveUsage;

    // The display refresh's marks and throttles.
    std::optional<QString> m_lastStreamDisplayFingerprint;
    std::optional<QString> m_lastStreamDisplayParsedText;
    qint64 m_lastStreamDisplayFullParseAt = 0;
    qint64 m_streamDisplayParseGeneration = 0;
    bool m_streamDisplayParseInFlight = false;
    bool m_streamDisplayRefreshQueued = false;
    qint64 m_lastStreamUiNotifyAt = 0;
    TimerHandle m_streamNotifyTimer;
    TimerHandle m_thinkingTipPatchTimer;
    qint64 m_lastThinkingTipPatchAt = 0;
    TimerHandle m_processLogPatchTimer;
    qint64 m_lastProcessLogPatchAt = 0;
};

} // namespace orvane
