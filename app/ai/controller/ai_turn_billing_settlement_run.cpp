/*
 * Runs the settlements of stopped or finished turns through one queue and clears up the intents
 * that stay open. A scheduled settlement waits for its predecessor, lets the chat's debits land,
 * writes a work snapshot into the intent, finalizes the session and then frees the chat for its
 * next prompt. Recovery waits for the queue as it stands when it starts, asks the back end to
 * settle, and drops the local intents once that succeeded. Coroutines that touch the controller
 * after a wait take its alive flag beforehand and test it on resuming, because the object itself
 * may be gone by then.
 */
#include "app/ai/controller/ai_turn_billing_settlement.h"

#include "app/ai/activity/user_token_billing_helper.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_prompt_queue.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace orvane {
namespace {

constexpr qint64 kSettlementPauseMs = 2000;

QString settlementTrimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

bool settlementIntentIsOpen(const std::optional<AiTurnBillingIntent> &intent)
{
    // The settling status still counts as open, so a record marked by an interrupted settlement
    // can be picked up again.
    return intent && intent->status != AiTurnBillingIntentStatus::settled;
}

bool settlementSessionIdle(const TurnSession &session)
{
    // All three must be clear: a turn that no longer streams but still has its completer counts as
    // busy, and its session must not be dropped.
    return !session.record().isStreaming && !session.record().isActiveTurn && !session.record().agentTurnCompleter;
}

// Resumes on the next turn of the event loop. The hop stays in the frame: a
// context gone before the hop ran leaves the caller suspended for good
// instead of resuming it into a controller that no longer exists.
QCoro::Task<void> settlementNextLoopTurn(QObject *context)
{
    auto hop = std::make_shared<QPromise<void>>();
    hop->start();
    QFuture<void> reached = hop->future();
    QMetaObject::invokeMethod(context, [hop] { hop->finish(); }, Qt::QueuedConnection);
    co_await reached;
}

} // namespace

AiTurnBillingProgress AiTurnBillingSettlement::_billingProgressOfTurn(const TurnSession &turn)
{
    // Only reads the session; the rules that judge billable work get a plain value and need no
    // access to the turn itself.
    AiTurnBillingProgress progress;
    progress.estimateBillableFloor = turn.record().estimateBillableFloor;
    progress.floorDebited = turn.record().estimateFloorSettled;
    progress.debitedTokens = turn.record().turnBillingAccumulator.totalBilled();
    progress.streamedTokenCount = turn.record().tokenDeltaTotal;
    progress.sawToolCall = turn.record().sawToolCall;
    // Usage can arrive without a run id, so an empty id set alone does not prove that none was
    // merged.
    progress.mergedRunUsage = !turn.record().mergedUsageRunIds.isEmpty() || turn.record().mergedUsageWithoutRunId;
    progress.replyText = turn.record().streamingLegText;
    progress.legBuffer = turn.record().streamingLegBuffer;
    progress.wroteFiles = !turn.record().streamAppliedFilePaths.isEmpty();
    progress.shellCommandCount = turn.shellCommandCount();
    return progress;
}

AiTurnBillingWorkSnapshot AiTurnBillingSettlement::_captureTurnBillingWorkSnapshot(
    const TurnSession &session) const
{
    // The figures are copied, so debits that land later do not change a snapshot already taken.
    // That is why _persistBillingWorkSnapshotToIntent compares it with the stored record before
    // writing.
    AiTurnBillingWorkSnapshot snapshot;
    snapshot.estimateBillableFloor = session.record().estimateBillableFloor;
    snapshot.estimateContextTokens = session.record().estimateContextTokens;
    snapshot.alreadyBilled = session.record().turnBillingAccumulator.totalBilled();
    snapshot.hadBillableWork = AiTurnProgressiveBillingHelper::sessionShowsBillableWork(_billingProgressOfTurn(session));
    return snapshot;
}

void AiTurnBillingSettlement::_persistBillingWorkSnapshotToIntent(const AiTurnBillingWorkSnapshot &snapshot,
                                                                  const TurnSession &session)
{
    const QString intentId = settlementTrimmed(session.record().billingIntentId);
    const QString uid = m_environment.signedInUserId();
    if (intentId.isEmpty() || uid.isEmpty())
        return;
    const std::optional<AiTurnBillingIntent> intent = _billingIntentStore.read(intentId, uid);
    // A record that is missing or already settled is left as it is; writing here would bring a
    // closed one back as settling.
    if (!settlementIntentIsOpen(intent))
        return;
    AiTurnBillingIntent::Changes changes;
    // An older snapshot cannot lower the record: with 500 stored, a snapshot of 300 leaves 500 and
    // one of 700 raises it to 700.
    changes.alreadyBilled = std::max(intent->alreadyBilled, snapshot.alreadyBilled);
    changes.alreadyBilledContextTokens =
        std::max(intent->alreadyBilledContextTokens, session.record().turnBillingAccumulator.totalContextTokens());
    // Once work has been recorded it stays recorded, even if a later snapshot shows none.
    changes.hadBillableWork = intent->hadBillableWork || snapshot.hadBillableWork;
    changes.aiTurnSessionId = _trimmedBillingTurnId(session);
    // An estimate below 1 means the session has none, so it is left out of the changes instead of
    // being written as zero.
    if (snapshot.estimateBillableFloor >= 1)
        changes.estimateBillableFloor = snapshot.estimateBillableFloor;
    if (snapshot.estimateContextTokens >= 1)
        changes.estimateContextTokens = snapshot.estimateContextTokens;
    changes.status = AiTurnBillingIntentStatus::settling;
    _billingIntentStore.upsert(intent->copyWith(_intentNow(), changes));
}

// ---- Finishing a turn's billing ---------------------------------------------------------

QCoro::Task<void> AiTurnBillingSettlement::_finalizeTurnBillingSettlement(TurnScope scope)
{
    TurnSession &turn = m_core._turn(scope);
    // Done before the finalized check, so the leg's usage is dropped on a repeated call too.
    turn.forgetLegVertexUsage();
    if (turn.record().turnBillingFinalized)
        co_return;
    // A turn on a personal agent key skips the credential checks and is marked settled directly.
    if (!turn.record().usesPersonalAgentKey) {
        const std::optional<QString> turnId = _trimmedBillingTurnId(turn);
        if (!turnId)
            co_return;
        if (settlementTrimmed(turn.record().runToken).isEmpty()) {
            // A missing run token has two outcomes. A turn already marked settled is simply
            // finalized. Otherwise its stream billing is halted and billingSettled stays unset,
            // which later sends _settleBoundTurn on to _settleDurableBillingIntent.
            if (turn.record().billingSettled) {
                turn.markBillingFinalized();
                co_return;
            }
            m_core._setStreamBillingHalted(scope, true);
            AiAssistantCore::logFailure(QStringLiteral("_finalizeTurnBillingSettlement"),
                                        QStringLiteral("missing run token for ") + *turnId);
            co_return;
        }
    }
    // The mark has to outlive the credentials: _settleBoundTurn reads it afterwards to decide
    // whether the intent can be removed.
    turn.markBillingSettled();
    _clearTurnCredentialSecrets(scope);
}

QCoro::Task<void> AiTurnBillingSettlement::_applyBillingReconcile(QString chatId, AiTurnBillingWorkSnapshot snapshot)
{
    Q_UNUSED(chatId);
    Q_UNUSED(snapshot);
    co_return;
}

// ---- Settlements, one at a time for all chats ---------------------------------------

QFuture<void> AiTurnBillingSettlement::_scheduleTurnBillingSettlement(
    const QString &chatId, const std::optional<AiTurnBillingWorkSnapshot> &snapshot)
{
    // Two promises per settlement: own reports to the caller and can carry an error, while tail
    // only tells the next in line that this one is over.
    auto own = std::make_shared<QPromise<void>>();
    own->start();
    auto tail = std::make_shared<QPromise<void>>();
    tail->start();
    // The new tail is installed before anything runs, which fixes the order. With A, B and C
    // scheduled in a row, B waits for A's tail and C for B's, even if all three come in the same
    // step.
    QFuture<void> previous = std::exchange(_turnBillingSettlementChain, tail->future());
    QFuture<void> completion = own->future();
    spawn(_runQueuedSettlement(std::move(previous), chatId, snapshot, std::move(own), std::move(tail)),
          QStringLiteral("AiTurnBillingSettlement._scheduleTurnBillingSettlement"));
    return completion;
}

QCoro::Task<void> AiTurnBillingSettlement::_runQueuedSettlement(QFuture<void> previous, QString chatId,
                                                                std::optional<AiTurnBillingWorkSnapshot> snapshot,
                                                                std::shared_ptr<QPromise<void>> own,
                                                                std::shared_ptr<QPromise<void>> tail)
{
    // The earlier settlement ends also when the controller goes: what
    // follows it then touches nothing of the controller, but the chain
    // still ends for those waiting on it.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    // Never within the caller's own step: an abort schedules this while it
    // still holds the chat's session.
    QCoro::Task<void> hop = settlementNextLoopTurn(m_core.timerContext());
    co_await std::move(hop);
    try {
        co_await previous;
    } catch (...) {
        // An earlier settlement's error is its own.
    }
    // Both promises live in this frame, not in the controller, so they can still be finished after
    // it is gone. Leaving them open would hang everyone waiting on the chain.
    if (!*alive) {
        own->finish();
        tail->finish();
        co_return;
    }
    try {
        QCoro::Task<void> settling = _runTurnBillingSettlement(chatId, snapshot);
        co_await std::move(settling);
    } catch (...) {
        // Errors from the settling proper are caught and logged in _runTurnBillingSettlement, so
        // what arrives here comes from its closing steps. It is stored in own alone; tail finishes
        // normally and the next settlement runs.
        own->setException(std::current_exception());
    }
    own->finish();
    tail->finish();
}

QCoro::Task<void> AiTurnBillingSettlement::_runTurnBillingSettlement(QString chatId,
                                                                     std::optional<AiTurnBillingWorkSnapshot> snapshot)
{
    // Held as a shared pointer from before the first wait, since m_core must not be read once the
    // controller is gone.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    try {
        QCoro::Task<void> settling = _settleBoundTurn(chatId, snapshot);
        co_await std::move(settling);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_runTurnBillingSettlement"), errorText(std::current_exception()));
    }
    if (!*alive)
        co_return;
    // Whatever happened above, the session and the chat must not stay busy.
    _forgetSettledTurn(chatId);
    // Only the chat on screen needs its transcript redrawn; a settlement in another chat changes
    // nothing visible there.
    if (m_controller && m_controller->chat().selectedChatId() == chatId) {
        m_controller->transcript()._transcriptRevision += 1;
        m_core._notifyUi();
    }
    // Comes last so that the queued prompt meets a chat whose pending billing is already cleared.
    // Started earlier, its turn would have its own billing state wiped by _forgetSettledTurn.
    if (m_controller)
        m_controller->promptQueues()._startNextQueuedPrompt(chatId);
}

QCoro::Task<void> AiTurnBillingSettlement::_settleBoundTurn(QString chatId,
                                                            std::optional<AiTurnBillingWorkSnapshot> snapshot)
{
    // The debits waited on end with their own requests, also after the
    // controller went: nothing of it is touched then.
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    // The shared pointer keeps this session alive across the waits below, even if it leaves the
    // session table meanwhile.
    if (const std::shared_ptr<TurnSession> waiting = m_core._turnOrNull(chatId)) {
        // Copied to a local because the record's chain can be replaced by a newer debit during the
        // wait; the second read after the pause picks that one up.
        QFuture<void> queued = waiting->record().billingChain;
        co_await queued;
        if (!*alive)
            co_return;
        QCoro::Task<void> pause = _settlementPause(waiting);
        co_await std::move(pause);
        if (!*alive)
            co_return;
        // A debit queued during the pause lands before the turn settles.
        QFuture<void> queuedSince = waiting->record().billingChain;
        co_await queuedSince;
        if (!*alive)
            co_return;
        // A turn started in the chat during the pause (a retry, the next
        // prompt) holds the session's subscription now: ending it would
        // end that turn's stream and leave its reply empty.
        if (!waiting->record().isStreaming && !waiting->record().isActiveTurn) {
            QCoro::Task<void> cancelling = waiting->cancelStreamSubscription();
            co_await std::move(cancelling);
            if (!*alive)
                co_return;
        }
    }

    const QString uid = m_environment.signedInUserId();
    // Looked up afresh, as the chat's session may have been removed or replaced during the waits
    // above.
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    const QString intentId = session ? settlementTrimmed(session->record().billingIntentId) : QString();
    // The caller's snapshot wins, then the one kept in the session, and only without either is the
    // work measured now.
    const auto snapshotOf = [this, &snapshot](const TurnSession &turn) {
        if (snapshot)
            return *snapshot;
        if (turn.record().billingWorkSnapshot)
            return *turn.record().billingWorkSnapshot;
        return _captureTurnBillingWorkSnapshot(turn);
    };

    if (!uid.isEmpty() && !intentId.isEmpty()) {
        const std::optional<AiTurnBillingIntent> intent = _billingIntentStore.read(intentId, uid);
        // With no open record left there is nothing to finalize; the session itself is still
        // cleared by _forgetSettledTurn once this returns.
        if (!settlementIntentIsOpen(intent))
            co_return;
        const AiTurnBillingWorkSnapshot settled = snapshotOf(*session);
        std::function<QCoro::Task<void>(TurnScope)> finalize = [this, settled](TurnScope scope) {
            // Must precede finalizing, which clears the turn's credentials: the turn id is copied
            // into the record here and could no longer be read afterwards.
            _persistBillingWorkSnapshotToIntent(settled, m_core._turn(scope));
            return _finalizeTurnBillingSettlement(scope);
        };
        QCoro::Task<void> bound = m_core._runWithTurn<void>(chatId, std::move(finalize));
        co_await std::move(bound);
        if (!*alive)
            co_return;

        const std::shared_ptr<TurnSession> after = m_core._turnOrNull(chatId);
        // A settled mark allows the record to go. Without it, for example after a halt over a
        // missing run token, the record is read again and handled by _settleDurableBillingIntent.
        if (after && after->record().billingSettled) {
            _billingIntentStore.remove(intentId, uid);
            co_return;
        }
        const std::optional<AiTurnBillingIntent> left = _billingIntentStore.read(intentId, uid);
        if (left) {
            QCoro::Task<std::optional<UserTokenBillingResult>> durable = _settleDurableBillingIntent(*left);
            co_await std::move(durable);
        }
        co_return;
    }

    if (!session)
        co_return;
    // Signed out, or a turn never recorded: only the session is settled.
    std::function<QCoro::Task<void>(TurnScope)> finalize = [this, snapshotOf, chatId,
                                                            alive](TurnScope scope) -> QCoro::Task<void> {
        TurnSession &turn = m_core._turn(scope);
        // snapshotOf refers to the snapshot in the frame of _settleBoundTurn, which stays valid
        // because that frame waits for this coroutine to end.
        const AiTurnBillingWorkSnapshot taken = snapshotOf(turn);
        turn.keepBillingWorkSnapshot(taken);
        QCoro::Task<void> reconcile = _applyBillingReconcile(chatId, taken);
        co_await std::move(reconcile);
        if (!*alive)
            co_return;
        QCoro::Task<void> finalizing = _finalizeTurnBillingSettlement(scope);
        co_await std::move(finalizing);
    };
    QCoro::Task<void> bound = m_core._runWithTurn<void>(chatId, std::move(finalize));
    co_await std::move(bound);
}

QCoro::Task<void> AiTurnBillingSettlement::_settlementPause(std::shared_ptr<TurnSession> session)
{
    // The run may have ended while this settlement was still queued, in which case there is
    // nothing left to wait for.
    if (session->record().stoppedRunEnded)
        co_return;
    auto pause = std::make_shared<QPromise<void>>();
    pause->start();
    // Handing the promise to the session lets the end of the stopped run cut the wait short;
    // otherwise the timer ends it after 2000 ms.
    session->holdSettlementPause(pause);
    // Bound to the controller's context: a controller gone during the pause
    // is never resumed into.
    TimerHandle timer = Clock::instance().singleShot(kSettlementPauseMs, m_core.timerContext(), [pause] {
        // Whichever of the two comes second finds the promise finished and must leave it alone.
        if (!pause->future().isFinished())
            pause->finish();
    });
    QFuture<void> over = pause->future();
    co_await over;
    // After an early end the timer would otherwise stay armed for the rest of the 2 s.
    timer.cancel();
    session->endSettlementPause(pause);
}

void AiTurnBillingSettlement::_noteStoppedRunEnded(const QString &chatId)
{
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    // The end of a run matters here only while a settlement is pending; for an ordinary running
    // turn the session is left untouched.
    if (!session || !session->record().billingSettlementPending)
        return;
    session->noteStoppedRunEnded();
}

void AiTurnBillingSettlement::_forgetSettledTurn(const QString &chatId)
{
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    if (!session)
        return;
    // The pending billing is cleared in either case, but a session that is busy again with a new
    // turn keeps its timers, its stream and its place in the table.
    session->clearPendingBilling();
    session->endBillingSettlement();
    if (!settlementSessionIdle(*session))
        return;
    session->cancelTimers();
    spawn(session->cancelStreamSubscription(), QStringLiteral("AiTurnBillingSettlement._runTurnBillingSettlement"));
    m_core._removeTurnSession(chatId);
}

// ---- Intents left open ------------------------------------------------------------------

std::optional<QString> AiTurnBillingSettlement::_resolveBillingIntentTurnId(const AiTurnBillingIntent &intent) const
{
    // The record's own id takes precedence; the live session is asked only when the record has
    // none, and a chat without a session gives nullopt.
    const QString own = settlementTrimmed(intent.aiTurnSessionId);
    if (!own.isEmpty())
        return own;
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(intent.chatId);
    if (!session)
        return std::nullopt;
    return _trimmedBillingTurnId(*session);
}

std::optional<QString> AiTurnBillingSettlement::_resolveBillingIntentRunToken(const AiTurnBillingIntent &intent) const
{
    const QString own = settlementTrimmed(intent.runToken);
    if (!own.isEmpty())
        return own;
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(intent.chatId);
    // Intents are opened without a run token, so it normally has to come from the chat's live
    // session. After a restart, with no such session, the result is nullopt.
    const QString held = session ? settlementTrimmed(session->record().runToken) : QString();
    if (held.isEmpty())
        return std::nullopt;
    return held;
}

QCoro::Task<std::optional<UserTokenBillingResult>> AiTurnBillingSettlement::_settleDurableBillingIntent(
    AiTurnBillingIntent intent)
{
    // Both credentials are looked up before the removal. The record is dropped in either case; the
    // outcome decides only between a "nothing to charge" result and a logged nullopt.
    const bool known = _resolveBillingIntentTurnId(intent) && _resolveBillingIntentRunToken(intent);
    _billingIntentStore.remove(intent.id, intent.uid);
    // With its credentials the back end holds the turn and settles it from
    // what was debited.
    if (known)
        co_return UserTokenBillingResult::nothingToCharge();
    AiAssistantCore::logFailure(QStringLiteral("_settleDurableBillingIntent"),
                                QStringLiteral("dropping intent ") + intent.id +
                                    QStringLiteral(" without billing credentials (server recover will settle the "
                                                   "reserved floor)"));
    co_return std::nullopt;
}

void AiTurnBillingSettlement::_persistOpenTurnBillingIntentsBeforeReload(const QString &projectId)
{
    if (projectId.isEmpty())
        return;
    // Opening an intent binds the chat; the table is walked on a copy.
    std::vector<std::pair<QString, std::shared_ptr<TurnSession>>> sessions;
    for (const auto &[chatId, session] : m_core.turnSessions())
        sessions.emplace_back(chatId, session);
    for (const auto &[chatId, session] : sessions) {
        if (!session)
            continue;
        // A session waiting for its settlement counts as busy even though its turn is over. An
        // idle one is skipped only if it has no intent; with one, its record is still updated
        // below.
        const bool idle = settlementSessionIdle(*session) && !session->record().billingSettlementPending;
        const bool hasIntent = !settlementTrimmed(session->record().billingIntentId).isEmpty();
        if (idle && !hasIntent)
            continue;
        const AiTurnBillingWorkSnapshot snapshot = _captureTurnBillingWorkSnapshot(*session);
        // Kept in the session as well, so a settlement scheduled without its own snapshot uses
        // this one.
        session->keepBillingWorkSnapshot(snapshot);
        if (!hasIntent) {
            if (snapshot.estimateBillableFloor < 1 && !snapshot.hadBillableWork)
                continue;
            // Without an estimate the debited total stands in: estimate 0 with 450 billed opens
            // the intent at a floor of 450. If nothing was billed either, the floor is 0 and
            // _openBillingIntentForActiveTurn writes no record.
            const qint64 floor =
                snapshot.estimateBillableFloor < 1 ? snapshot.alreadyBilled : snapshot.estimateBillableFloor;
            const qint64 context =
                snapshot.estimateContextTokens < 1 ? snapshot.alreadyBilled : snapshot.estimateContextTokens;
            m_core._runWithTurnSync(chatId, [&](const TurnScope &scope) {
                _openBillingIntentForActiveTurn(scope, chatId, floor, context, projectId);
            });
        }
        // Also follows a fresh opening, because that writes only the estimates: this step adds the
        // debited totals and moves the status from open to settling. If no intent was bound, it
        // returns without writing.
        _persistBillingWorkSnapshotToIntent(snapshot, *session);
    }
}

void AiTurnBillingSettlement::_scheduleOpenBillingIntentRecovery()
{
    // The stored future doubles as the in-flight marker, so a second request during a recovery is
    // dropped, not queued.
    if (_openBillingIntentRecovery)
        return;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    _openBillingIntentRecovery = done->future();
    // The number ties the marker to this run; only the run that still holds the latest number
    // clears it at the end.
    const quint64 generation = ++m_recoveryGeneration;
    spawn(_runOpenBillingIntentRecovery(std::move(done), generation),
          QStringLiteral("AiTurnBillingSettlement._scheduleOpenBillingIntentRecovery"));
}

QCoro::Task<void> AiTurnBillingSettlement::_runOpenBillingIntentRecovery(std::shared_ptr<QPromise<void>> done,
                                                                         quint64 generation)
{
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    QCoro::Task<void> hop = settlementNextLoopTurn(m_core.timerContext());
    co_await std::move(hop);
    // Read after the hop, so settlements scheduled in the same step as the recovery are waited for
    // too; those queued after this read are not.
    QFuture<void> settlements = _turnBillingSettlementChain;
    try {
        co_await settlements;
    } catch (...) {
        // A failed settlement does not hold the recovery back.
    }
    if (!*alive) {
        done->finish();
        co_return;
    }
    try {
        QCoro::Task<void> recovering = recoverOpenBillingIntents();
        co_await std::move(recovering);
    } catch (...) {
        // A failure is logged and done still finishes normally, so a waiter learns that the
        // recovery ended, not whether it succeeded.
        AiAssistantCore::logFailure(QStringLiteral("recoverOpenBillingIntents"), errorText(std::current_exception()));
    }
    done->finish();
    if (!*alive)
        co_return;
    // Clearing the marker is what allows the next recovery to be scheduled.
    if (m_recoveryGeneration == generation)
        _openBillingIntentRecovery.reset();
}

QCoro::Task<void> AiTurnBillingSettlement::recoverOpenBillingIntents()
{
    const std::shared_ptr<const bool> alive = m_core.aliveFlag();
    QCoro::Task<bool> recovering = UserTokenBillingHelper::recoverAiTurnSessions();
    const bool answered = co_await std::move(recovering);
    // Offline or failed, the back end may not have settled anything: the
    // intents stay for the next recovery.
    if (!answered || !*alive)
        co_return;
    // Read only after the answer: if the user signed out during the request, no uid is left and
    // the intents stay in the store.
    const QString uid = m_environment.signedInUserId();
    if (uid.isEmpty())
        co_return;
    for (const AiTurnBillingIntent &intent : _billingIntentStore.listOpenForUid(uid))
        _billingIntentStore.remove(intent.id, uid);
}

} // namespace orvane
