#include "app/ai/runner/ai_assistant_cursor_stream.h"

#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/activity/ai_cursor_usage_billing_helper.h"
#include "app/ai/composer/ai_context_history_file_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_stream_display.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_cursor_edit_paths_helper.h"
#include "app/ai/runner/ai_assistant_live_reply_checkpoints.h"
#include "app/ai/runner/ai_assistant_turn_files.h"
#include "app/ai/runner/ai_assistant_turn_start_display.h"
#include "app/ai/runner/ai_cursor_run_leg.h"
#include "app/ai/sessions/cloud_assistant_message_id.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/workspace/ai_cursor_delivery_helper.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "app/workspace/cursor_agent_client.h"
#include "app/workspace/workspace_gateway_client.h"

#include <QFuture>

#include <qcoro/qcorofuture.h>

namespace orvane {
namespace {

constexpr qint64 kLoopRunProbeTimeoutMs = 8000;

const QString &loopStillWorkingLabel()
{
    static const QString label = QStringLiteral("Still working\u2026");
    return label;
}

// The task message names this file when the chat's history goes with the run.
const QString &loopChatHistoryFileName()
{
    static const QString name = QStringLiteral(".orvane/chat-history.md");
    return name;
}

bool loopHasUsage(const std::optional<AiCursorUsage> &usage)
{
    return usage
        && (usage->inputTokens >= 1 || usage->outputTokens >= 1 || usage->cacheReadTokens >= 1
            || usage->cacheWriteTokens >= 1);
}

bool loopProbeFoundFinished(const AiCursorRunProbe &probe)
{
    return probe.finished || probe.lifecycle == AiCursorRunLifecycle::finished;
}

QString loopTrimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

// The sub-agents' model parameters go in the form of the run start's list.
Json loopSdkParams(const std::optional<AiCursorTurnModelParams> &params)
{
    Json list = Json::array();
    if (!params)
        return list;
    for (const auto &param : params->toSdkParams())
        list.push_back(Json{{"id", param.value(QStringLiteral("id")).toStdString()},
                            {"value", param.value(QStringLiteral("value")).toStdString()}});
    return list;
}

} // namespace

// ---- One leg of a run ----------------------------------------------------------------------

QCoro::Task<void> AiAssistantCursorStream::_runCursorAgentSend(TurnScope scope, bool newSend, QString taskMessage,
                                                               QString modelId, QString projectId,
                                                               QString workingDirectory,
                                                               std::optional<AiCursorTurnModelParams> turnModelParams,
                                                               QList<CursorSendImage> images)
{
    const QString chatId = scope.chatId;
    const AiRunnerOwner owner = _owner();
    if (core().gateway().isUnreachable()) {
        m_startDisplay->stopTurnBecauseWorkspaceDropped(chatId);
        co_return;
    }
    // A new run is never started on a balance that cannot pay for it; a
    // turn on the user's own key owes nothing.
    if (newSend) {
        const std::shared_ptr<TurnSession> session = core()._turnOrNull(chatId);
        if (!session || !session->record().usesPersonalAgentKey) {
            const std::optional<UserModel> user = m_environment.signedInUser();
            if (!user || user->tokenBalance < 1) {
                core()._setStreamBillingHalted(scope, true);
                m_startDisplay->setCursorComposerError(scope, QStringLiteral("insufficient_tokens"));
                core()._notifyUi();
                co_return;
            }
        }
    }

    const bool catchingUp = _catchingUpChatIds.contains(chatId);
    m_streamDisplay._patchStreamDisplayForTurnPhase(
        scope, catchingUp ? QStringLiteral("Catching up\u2026") : QStringLiteral("Starting workspace\u2026"));
    TurnSession &turn = core()._turn(scope);
    if (!newSend && !catchingUp)
        turn._resetStreamingLegBuffer();
    turn.beginLeg();

    const bool resume = turn.record().resumeExistingRun;
    AiCursorDurableCheckpointHelper &checkpoints = AiCursorDurableCheckpointHelper::instance();
    QString runId;
    qint64 afterSeq = 0;
    if (resume) {
        if (const std::optional<AiCursorDurableCheckpoint> checkpoint = checkpoints.load(chatId)) {
            runId = checkpoint->runId.trimmed();
            afterSeq = checkpoint->afterSeq;
        }
    } else {
        checkpoints.clear(chatId, AiCursorCheckpointClearReason::newOutgoingSend);
    }
    bool forcedFresh = _freshSendChatIds.remove(chatId) && !resume;
    if (forcedFresh) {
        runId.clear();
        afterSeq = 0;
    }

    if (!runId.isEmpty() && !catchingUp) {
        QCoro::Task<AiCursorRunProbe> probing = m_service.probeRunLifecycle(runId, kLoopRunProbeTimeoutMs, projectId);
        const AiCursorRunProbe probe = co_await std::move(probing);
        // A turn that ended meanwhile starts nothing.
        if (owner.gone() || !_legSessionLive(scope))
            co_return;
        if (loopProbeFoundFinished(probe)) {
            checkpoints.clear(chatId, AiCursorCheckpointClearReason::terminalFinished);
            runId.clear();
            afterSeq = 0;
        } else if (probe.lifecycle == AiCursorRunLifecycle::recoverable) {
            log(QStringLiteral("ControllerAiAssistant: recoverable dead run ") + runId
                + QStringLiteral(" \u2014 forcing fresh send"));
            checkpoints.clear(chatId, AiCursorCheckpointClearReason::deadRunFreshSend);
            _freshSendChatIds.insert(chatId);
            forcedFresh = true;
            runId.clear();
            afterSeq = 0;
        } else {
            m_streamDisplay._patchStreamDisplayForTurnPhase(scope, QStringLiteral("Resuming\u2026"));
        }
    }
    const bool resumeStream = !runId.isEmpty() && !forcedFresh;
    // The chat's history file can be long: it is read on a worker.
    std::optional<QString> uploadHistory;
    if (!resumeStream && !catchingUp && taskMessage.contains(loopChatHistoryFileName())) {
        QCoro::Task<std::optional<QString>> reading = FileJobs::run(
            [chatId] { return AiContextHistoryFileHelper::instance().readHistoryForUpload(chatId); });
        uploadHistory = co_await std::move(reading);
        if (owner.gone() || !_legSessionLive(scope))
            co_return;
    }
    TurnSession &sending = core()._turn(scope);
    sending.clearRunResume();
    if (catchingUp && !resumeStream) {
        sending.stopListening();
        co_return;
    }

    std::optional<CursorEventStream> source;
    if (resumeStream) {
        source = m_service.fetchRunEventsSince(afterSeq, runId, projectId);
    } else {
        const AiCursorModeContract contract = AiCursorModeContract::forEffectiveMode(
            sending.record().effectiveAgentModeForTurn.value_or(AiAgentMode::agent));
        CursorTurnRequest request;
        request.apiKey = m_billing._cursorApiKeyForActiveTurn(chatId);
        if (newSend && !images.isEmpty())
            request.images = images;
        request.orvaneTools = true;
        request.message = taskMessage;
        request.mode = contract.wireMode;
        request.model = modelId;
        request.projectRoot = workingDirectory;
        // A run on the user's own key carries no billing credential.
        if (!sending.record().usesPersonalAgentKey && !request.apiKey)
            request.runToken = sending.record().runToken;
        request.modelParams = turnModelParams;
        request.agentId = sending.record().agentId;
        if (loopTrimmed(request.agentId).isEmpty() && _agentIdByChat.contains(chatId))
            request.agentId = _agentIdByChat.value(chatId);
        if (contract.sendsSubagents)
            request.agents = AiCursorModeContract::cursorSubagentDefinitions(loopSdkParams(turnModelParams));
        request.autoReview = contract.autoReview;
        request.stickyChatId = chatId;
        request.idempotencyKey = forcedFresh
            ? std::optional<QString>(
                CursorAgentClient::idempotencyKeyForRetry(sending.record().pendingTurnUserMessageId))
            : CursorAgentClient::idempotencyKeyForUserMessage(sending.record().pendingTurnUserMessageId);
        request.conversationHistory = uploadHistory;
        source = m_service.sendTurn(std::move(request));
    }

    sending.startListening(!resumeStream);
    auto leg = std::make_shared<AiCursorRunLeg>(
        core().timerContext(),
        [this, owner, scope, projectId](AiCursorRunLeg &running, const CursorStreamEvent &event) {
            // Without its controller the leg ends here, and so does its chain.
            if (owner.gone()) {
                running.stopTimers();
                running.cancelSubscription();
                running.complete();
                return;
            }
            if (!_legSessionLive(scope)) {
                // A deleted chat's session may be gone already; its run is
                // still logged once.
                (void)_dropsEventOfGoneChat(scope, event);
                return;
            }
            // Another run's end does not end this run's leg.
            if (_isOtherRunsEvent(scope.session->record(), event))
                return;
            core()._runWithTurnSync(scope.chatId, [&](const TurnScope &bound) {
                _applyCursorStreamEvent(bound, event, projectId);
            });
            if (event.kind != CursorStreamEventKind::error && event.kind != CursorStreamEventKind::done)
                return;
            if (event.kind == CursorStreamEventKind::error || _cursorRunFailed(event)) {
                running.failed = true;
            } else {
                running.done = true;
                scope.session->endRunningToolCalls();
            }
            running.stopTimers();
            running.cancelSubscription();
            running.complete();
        });
    const std::weak_ptr<AiCursorRunLeg> weakLeg = leg;

    leg->watchdog = std::make_unique<AiCursorStreamIdleWatchdog>(
        AiCursorRunLeg::kIdleLimitMs, AiCursorRunLeg::kIdleWarnFraction,
        [weakLeg] {
            const std::shared_ptr<AiCursorRunLeg> idle = weakLeg.lock();
            // Quiet for good: the run may go on in the cloud, the leg ends
            // detached.
            if (!idle || idle->isCompleted())
                return;
            idle->stopTimers();
            idle->complete();
        },
        [this, owner, scope, weakLeg, projectId]() -> QCoro::Task<bool> {
            if (owner.gone())
                return []() -> QCoro::Task<bool> { co_return true; }();
            return _confirmCursorLegIdle(scope, weakLeg, projectId);
        },
        [this, owner, scope, weakLeg] {
            const std::shared_ptr<AiCursorRunLeg> quiet = weakLeg.lock();
            if (!owner.gone() && quiet)
                _showCursorLegStillWorking(scope, *quiet);
        },
        // A tool still running is work under way, however quiet.
        [scope] { return scope.session->hasRunningToolCall(); });
    leg->hardCap = Clock::instance().singleShot(AiCursorRunLeg::kHardCapMs, core().timerContext(), [weakLeg] {
        const std::shared_ptr<AiCursorRunLeg> capped = weakLeg.lock();
        if (!capped || capped->isCompleted())
            return;
        capped->stopTimers();
        capped->complete();
    });
    // Armed before listening: a stream that has its events at hand delivers
    // them, and may end the leg, while it is being listened to.
    leg->watchdog->noteEvent();
    leg->attach(*source);

    // The handlers hold the leg while events may come; the leg lets go of
    // the stream when it ends or is cancelled.
    leg->subscription = source->listen(
        [owner, leg](const CursorStreamEvent &event) {
            if (owner.gone()) {
                leg->stopTimers();
                leg->cancelSubscription();
                leg->complete();
                return;
            }
            if (AiCursorStreamIdleWatchdog::eventCountsAsProgress(event) && leg->watchdog)
                leg->watchdog->noteEvent();
            leg->offer(event);
        },
        [this, owner, scope, leg, projectId](std::exception_ptr error) {
            if (owner.gone()) {
                leg->stopTimers();
                leg->releaseStream();
                leg->complete();
                return;
            }
            const bool dead = AiCursorStreamIdleWatchdog::confirmErrorIsDeadTransport(error);
            spawn(_onCursorLegStreamError(scope, leg, projectId, errorText(error), dead),
                  QStringLiteral("ControllerAiAssistant._runCursorAgentSend"));
        },
        [owner, leg] {
            leg->flushThinking();
            leg->stopTimers();
            leg->releaseStream();
            if (owner.gone())
                leg->complete();
            else
                leg->closeStream();
        });
    source.reset();
    // A turn's stop cancels the stream through its session. Nothing can
    // arrive after that, so the leg ends then and there instead of waiting
    // for its watchdog; the turn, not the run, ended it.
    core()._turn(scope).holdStreamSubscription(AiTurnStreamSubscription{[weakLeg]() -> QCoro::Task<void> {
        if (const std::shared_ptr<AiCursorRunLeg> cancelled = weakLeg.lock()) {
            if (!cancelled->isCompleted())
                cancelled->endedByTurn = true;
            cancelled->stopTimers();
            cancelled->cancelSubscription();
            cancelled->complete();
        }
        co_return;
    }});

    std::exception_ptr failure;
    try {
        QFuture<void> ended = leg->completion();
        co_await ended;
    } catch (...) {
        failure = std::current_exception();
    }
    if (owner.gone())
        co_return;
    QCoro::Task<void> finishing = _finishCursorLeg(scope, leg, projectId);
    co_await std::move(finishing);
    if (failure)
        std::rethrow_exception(failure);
}

bool AiAssistantCursorStream::_legSessionLive(const TurnScope &scope) const
{
    return scope.session && core()._turnOrNull(scope.chatId) == scope.session;
}

QCoro::Task<void> AiAssistantCursorStream::_finishCursorLeg(TurnScope scope, std::shared_ptr<AiCursorRunLeg> leg,
                                                            QString projectId)
{
    const AiRunnerOwner owner = _owner();
    const QString chatId = scope.chatId;
    leg->flushThinking();
    leg->stopTimers();
    AiAssistantDelivery &delivery = m_delivery;
    const bool aborted = core()._isUserAbortedTurn(chatId);
    // Detaching is for a run that may go on: not for a leg its turn ended,
    // nor for a turn whose session has gone.
    if (!aborted && !leg->endedByTurn && _legSessionLive(scope)) {
        if (!leg->done && !leg->failed) {
            delivery._detachedCloudRunChatIds.insert(chatId);
            if (const std::shared_ptr<TurnSession> session = core()._turnOrNull(chatId))
                _persistDurableCheckpoint(chatId, projectId, session->record());
        } else if (leg->done && !leg->failed) {
            delivery._detachedCloudRunChatIds.remove(chatId);
            AiCursorDurableCheckpointHelper::instance().clear(chatId, AiCursorCheckpointClearReason::terminalSuccess);
        }
    }
    if (m_turnStop.quitKeepsCloudTurn() || delivery._detachedCloudRunChatIds.contains(chatId))
        co_return;
    const AiActiveTurnSession &turn = core()._turn(scope).record();
    if (aborted) {
        if (turn.billingSettlementPending) {
            QFuture<void> queued = turn.billingChain;
            co_await queued;
            // The stopped run said its last word: its settlement has
            // nothing more to wait for.
            if (!owner.gone() && (leg->done || leg->failed))
                m_settlement._noteStoppedRunEnded(chatId);
        }
        co_return;
    }
    QFuture<void> queued = turn.billingChain;
    co_await queued;
    if (owner.gone())
        co_return;
    const AiActiveTurnSession &settled = core()._turn(scope).record();
    if (leg->failed && loopTrimmed(settled.composerError).isEmpty()) {
        if (!settled.composerErrorRaw)
            core()._setComposerErrorRaw(scope, QStringLiteral("agent_stream_idle_timed_out"));
        const QString raw = settled.composerErrorRaw.value_or(QString());
        if (m_startDisplay->shouldSurfaceLandedTransportComposerError(scope, raw))
            core()._setComposerError(scope, _composerErrorMessage(AiCursorDeliveryHelper::userMessageFor(raw)));
    }
    log(QStringLiteral("ControllerAiAssistant._runCursorAgentSend: done error=")
        + QLatin1String(settled.composerErrorRaw ? "true" : "false") + QStringLiteral(" textLen=")
        + QString::number(settled.streamingLegBuffer.size()));
}

QCoro::Task<void> AiAssistantCursorStream::_onCursorLegStreamError(TurnScope scope, std::shared_ptr<AiCursorRunLeg> leg,
                                                                   QString projectId, QString error,
                                                                   bool deadTransport)
{
    const AiRunnerOwner owner = _owner();
    leg->flushThinking();
    leg->applyAllQueued();
    // A leg already ended by its own done or error event is not judged
    // again by the failure of the stream that carried it.
    if (leg->isCompleted() || !_legSessionLive(scope)) {
        leg->stopTimers();
        leg->releaseStream();
        co_return;
    }
    if (m_turnStop.quitKeepsCloudTurn()) {
        leg->stopTimers();
    } else {
        AiAssistantCore::logFailure(QStringLiteral("_runCursorAgentSend"), errorWithStack(error));
        if (deadTransport) {
            leg->failed = true;
            m_startDisplay->setCursorComposerError(scope, error);
            leg->stopTimers();
            leg->cancelSubscription();
        } else if (CursorAgentClient::isTransientTransportFailure(error)) {
            const QString runId = loopTrimmed(core()._turn(scope).record().runId);
            bool known = false;
            if (!runId.isEmpty()) {
                QCoro::Task<AiCursorRunProbe> probing =
                    m_service.probeRunLifecycle(runId, kLoopRunProbeTimeoutMs, projectId);
                const AiCursorRunProbe probe = co_await std::move(probing);
                if (owner.gone() || !_legSessionLive(scope))
                    co_return;
                if (loopProbeFoundFinished(probe)) {
                    known = true;
                } else if (probe.lifecycle != AiCursorRunLifecycle::unknown) {
                    core()._turn(scope).requestRunResume();
                    known = true;
                }
            }
            if (!known) {
                TurnSession &turn = core()._turn(scope);
                // Without a run to go back to, only text already shown is
                // worth resuming for.
                if (turn.record().streamingLegBuffer.trimmed().isEmpty()) {
                    leg->failed = true;
                    m_startDisplay->setCursorComposerError(scope, error);
                } else {
                    turn.requestRunResume();
                }
            }
        } else {
            leg->failed = true;
            m_startDisplay->setCursorComposerError(scope, error);
        }
    }
    leg->stopTimers();
    leg->cancelSubscription();
    leg->complete();
}

QCoro::Task<bool> AiAssistantCursorStream::_confirmCursorLegIdle(TurnScope scope, std::weak_ptr<AiCursorRunLeg> weakLeg,
                                                                 QString projectId)
{
    const AiRunnerOwner owner = _owner();
    if (m_turnStop.quitKeepsCloudTurn())
        co_return false;
    {
        const std::shared_ptr<AiCursorRunLeg> leg = weakLeg.lock();
        if (!leg || leg->isCompleted() || !_legSessionLive(scope))
            co_return true;
    }
    QCoro::Task<void> ping = m_service.pingWorkspace();
    co_await std::move(ping);
    if (owner.gone())
        co_return true;
    std::shared_ptr<AiCursorRunLeg> leg = weakLeg.lock();
    if (!leg || leg->isCompleted() || !_legSessionLive(scope))
        co_return true;
    const QString runId = loopTrimmed(scope.session->record().runId);
    if (runId.isEmpty()) {
        ++leg->idleMisses;
        log(QStringLiteral("ControllerAiAssistant: idle confirm ") + QString::number(leg->idleMisses)
            + QStringLiteral(" with no run id"));
        co_return leg->idleMisses > 1;
    }
    leg.reset();
    QCoro::Task<AiCursorRunProbe> probing = m_service.probeRunLifecycle(runId, kLoopRunProbeTimeoutMs, projectId);
    const AiCursorRunProbe probe = co_await std::move(probing);
    if (owner.gone())
        co_return true;
    leg = weakLeg.lock();
    if (!leg || leg->isCompleted() || !_legSessionLive(scope))
        co_return true;
    if (loopProbeFoundFinished(probe)) {
        leg->done = true;
        if (!loopTrimmed(scope.session->record().composerError).isEmpty())
            leg->failed = true;
        log(QStringLiteral("ControllerAiAssistant: idle probe found finished run ") + runId);
        leg->stopTimers();
        leg->cancelSubscription();
        leg->complete();
        co_return false;
    }
    switch (probe.lifecycle) {
    case AiCursorRunLifecycle::running:
        leg->idleMisses = 0;
        log(QStringLiteral("ControllerAiAssistant: idle deferred — sidecar run ") + runId
            + QStringLiteral(" still live"));
        _showCursorLegStillWorking(scope, *leg);
        co_return false;
    case AiCursorRunLifecycle::unknown:
        ++leg->idleMisses;
        log(QStringLiteral("ControllerAiAssistant: idle confirm ") + QString::number(leg->idleMisses)
            + QStringLiteral(" lifecycle=unknown run=") + runId);
        co_return probe.unfinishedLog || leg->idleMisses > 1;
    case AiCursorRunLifecycle::recoverable:
    case AiCursorRunLifecycle::finished:
        break;
    }
    co_return true;
}

void AiAssistantCursorStream::_showCursorLegStillWorking(const TurnScope &scope, const AiCursorRunLeg &leg)
{
    if (leg.isCompleted() || !_legSessionLive(scope))
        return;
    core()._runWithTurnSync(scope.chatId, [this](const TurnScope &bound) {
        if (core()._turn(bound).record().isBusy())
            m_streamDisplay._patchStreamDisplayForTurnPhase(bound, loopStillWorkingLabel());
    });
}

// ---- Applying one event ----------------------------------------------------------------------

void AiAssistantCursorStream::_applyCursorStreamEvent(const TurnScope &scope, const CursorStreamEvent &event,
                                                      const QString &projectId)
{
    const QString chatId = scope.chatId;
    // Not even the bill of a stopped run: what it reports has no chat left
    // to be shown or billed in.
    if (_dropsEventOfGoneChat(scope, event))
        return;
    TurnSession &turn = core()._turn(scope);
    if (core()._isUserAbortedTurn(chatId) && !turn.record().billingSettlementPending)
        return;
    if (core()._isAssistantReplySealed(chatId) && !core()._turnOrNull(chatId))
        return;
    // What another run reports is neither this turn's reply nor its bill.
    if (_isOtherRunsEvent(turn.record(), event))
        return;
    // Numbered at or below what the turn applied: a replay of the run's log,
    // or an event that arrived late. Its text, usage, balance and tool calls
    // were taken already or come too late to be told apart from a replay;
    // the ids a replayed run event names still count.
    const bool named = event.kind == CursorStreamEventKind::run || event.kind == CursorStreamEventKind::agent;
    if (!named && event.seq && *event.seq > 0 && *event.seq <= turn.record().lastAppliedEventSeq)
        return;

    // The done event clears the run id: the reply id and the billing below
    // need it.
    std::optional<QString> runId = event.runId;
    if (loopTrimmed(runId).isEmpty())
        runId = turn.record().runId;
    if (event.usage)
        turn.apply(TurnUsageReported{event.usage, 0});

    const QSet<QString> appliedBefore = turn.record().streamAppliedFilePaths;
    const std::optional<QString> failure = m_handler.applyEvent(event, turn);
    m_checkpoints->bindCloudAssistantDocId(turn, runId);
    _trackCursorToolCall(scope, event);
    // The run attached: the start guard has done its job.
    if (!loopTrimmed(turn.record().runId).isEmpty()) {
        turn.cancelStartAttachTimer();
    }
    // Once the user stopped the turn, events come only for its bill: the
    // run's end then reports the stop itself, which is no failure to show.
    if (failure && core()._isUserAbortedTurn(chatId))
        log(QStringLiteral("ControllerAiAssistant: stopped run ended: ") + *failure);
    else if (failure)
        m_startDisplay->setCursorComposerError(scope, *failure);
    _persistDurableCheckpoint(chatId, projectId, turn.record());
    m_billing._enqueueBillableWorkFloorDebit(scope);
    const QString agentId = loopTrimmed(turn.record().agentId);
    if (!agentId.isEmpty())
        _agentIdByChat.insert(chatId, agentId);

    // The balance the run reports predates the debit of its own usage, which
    // may settle at once below: the ledger's answer must be the last word.
    // Once the run's usage was debited, the ledger has answered with a
    // newer figure than any the run reports later.
    const bool usageDebited = !turn.record().mergedUsageRunIds.isEmpty() || turn.record().mergedUsageWithoutRunId;
    if (event.balanceAfter && !usageDebited)
        m_billing._applyTokenBalance(*event.balanceAfter);
    const QString type = event.kind == CursorStreamEventKind::message ? event.messageType.value_or(QString()) : QString();
    if (loopHasUsage(event.usage))
        _mergeCursorUsage(scope, *event.usage, runId);
    else if (type == QLatin1String("token_delta"))
        m_toolsCore._scheduleUsageChipRefresh();
    // The usage itself was recorded by the merge, once per run.
    m_toolsCore._recordAgentContextReport(chatId, std::nullopt, event.tools);

    if (turn.record().streamAppliedFilePaths != appliedBefore)
        m_files->noteAppliedEdits(scope, appliedBefore);

    if (type == QLatin1String("thinking") || type == QLatin1String("assistant")) {
        _scheduleThinkingTipPatch(chatId);
    } else if (type == QLatin1String("tool_call")) {
        // A finished edit is shown at once: its diff card is what the user
        // waits for.
        if (AiCursorEditPathsHelper::isFileEditTool(event.toolName)
            && AiCursorEditPathsHelper::shouldRecordToolStatus(event.toolStatus))
            _flushLiveProcessLogPatch(chatId);
        else
            _scheduleLiveProcessLogPatch(chatId);
    }

    if (event.kind == CursorStreamEventKind::done || failure) {
        _flushLiveProcessLogPatch(chatId);
        core()._turn(scope).noteLegEnded(Clock::instance().nowMs());
        m_streamDisplay._refreshStreamDisplayCacheForChat(chatId);
        m_streamDisplay._notifyStreamSurface(scope);
        core()._notifyUi();
    } else if (event.kind == CursorStreamEventKind::message) {
        m_streamDisplay._notifyStreamUiThrottled(chatId);
    }
}

bool AiAssistantCursorStream::_dropsEventOfGoneChat(const TurnScope &scope, const CursorStreamEvent &event)
{
    const QString chatId = scope.chatId;
    const AiAssistantChat &chats = m_chat;
    // A chat on its way out is gone already, even when it was the last one
    // listed. Otherwise only the list of the turn's own project, loaded,
    // says a chat is gone: another project's, or one still loading, says
    // nothing about it.
    const std::optional<QString> turnProject = scope.session ? scope.session->record().projectId : std::nullopt;
    const bool gone = chats.isPendingDeleteChat(chatId)
        || (!chats.isChatsLoading() && !chats.chats().isEmpty() && chats._projectId && turnProject
            && *chats._projectId == *turnProject && !chats._chatSessionById(chatId));
    if (!gone)
        return false;
    QString runId = scope.session ? loopTrimmed(scope.session->record().runId) : QString();
    if (runId.isEmpty())
        runId = loopTrimmed(event.runId);
    const QString key = chatId + QLatin1Char('\n') + runId;
    if (!m_goneChatRunsLogged.contains(key)) {
        m_goneChatRunsLogged.insert(key);
        log(QStringLiteral("AiCursorStream: events for a chat that is gone dropped chat=") + chatId
            + QStringLiteral(" run=") + runId);
    }
    return true;
}

bool AiAssistantCursorStream::_isOtherRunsEvent(const AiActiveTurnSession &turn, const CursorStreamEvent &event)
{
    // A run event names the run the turn goes on with; the others name the
    // run they belong to, when they name one.
    if (event.kind == CursorStreamEventKind::run || event.kind == CursorStreamEventKind::agent)
        return false;
    const QString own = loopTrimmed(turn.runId);
    const QString named = loopTrimmed(event.runId);
    return !own.isEmpty() && !named.isEmpty() && own != named;
}

bool AiAssistantCursorStream::_cursorRunFailed(const CursorStreamEvent &event)
{
    const QString status = loopTrimmed(event.runStatus).toLower();
    if (status == QLatin1String("error") || status == QLatin1String("cancelled") || status == QLatin1String("expired"))
        return true;
    return !loopTrimmed(event.errorCode).isEmpty() || !loopTrimmed(event.errorMessage).isEmpty();
}

void AiAssistantCursorStream::_persistDurableCheckpoint(const QString &chatId, const QString &projectId,
                                                        const AiActiveTurnSession &session)
{
    const QString runId = loopTrimmed(session.runId);
    if (runId.isEmpty())
        return;
    QString agentId = loopTrimmed(session.agentId);
    if (agentId.isEmpty())
        agentId = _agentIdByChat.value(chatId);
    AiCursorDurableCheckpointHelper::instance().save(chatId, runId, projectId, session.lastAppliedEventSeq, agentId);
}


} // namespace orvane
