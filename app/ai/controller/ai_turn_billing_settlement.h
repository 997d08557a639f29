#pragma once

#include "app/ai/activity/ai_turn_billing_intent_store.h"
#include "app/ai/activity/ai_turn_progressive_billing_helper.h"
#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/model/ai_turn_billing.h"
#include "app/ai/model/user_token_billing_result.h"

#include <QFuture>
#include <QPromise>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

class AiAssistantCore;
class TurnSession;
class AiAssistantEnvironment;
class ControllerAiAssistant;

// Settles the billing of finished turns, one at a time for all chats, and
// keeps the intents of unsettled turns durable across restarts.
class AiTurnBillingSettlement {
public:
    AiTurnBillingSettlement(AiAssistantCore &core, const AiAssistantEnvironment &environment,
                            AiTurnBillingIntentStore billingIntentStore);

    // Records the scope's billed turn in the durable store, or brings its
    // open intent up to the new estimate. Nothing for a floor below 1, a
    // signed-out user or a turn without a blended rate. The run token stays
    // in the session: the store never holds one.
    void _openBillingIntentForActiveTurn(const TurnScope &scope, const QString &chatId, qint64 estimatedFloor,
                                         qint64 estimatedContextTokens, const QString &projectId);
    // The scope's turn's intent takes the totals debited so far.
    void _syncBillingIntentAfterDebit(const TurnScope &scope);
    // The scope's turn forgets its billing turn id and run token.
    void _clearTurnCredentialSecrets(const TurnScope &scope);

    void _bindController(ControllerAiAssistant &controller) { m_controller = &controller; }
    // What the floor rules read of the session.
    static AiTurnBillingProgress _billingProgressOfTurn(const TurnSession &session);
    // The session's billable work at this moment.
    AiTurnBillingWorkSnapshot _captureTurnBillingWorkSnapshot(const TurnSession &session) const;
    // Writes the snapshot into the session's intent and marks it settling;
    // totals only grow.
    void _persistBillingWorkSnapshotToIntent(const AiTurnBillingWorkSnapshot &snapshot,
                                             const TurnSession &session);

    // The scope's turn is settled and forgets its credentials, once. A turn
    // never opened on the back end is left alone; one that lost its run token
    // before it settled is halted and left to the settlement or recovery.
    QCoro::Task<void> _finalizeTurnBillingSettlement(TurnScope scope);
    // The back end settles from what was debited: nothing to send here.
    QCoro::Task<void> _applyBillingReconcile(QString chatId, AiTurnBillingWorkSnapshot snapshot);

    // Queues the chat's settlement behind the others (all chats, one at a
    // time, in order); gives its own completion, which carries its error.
    QFuture<void> _scheduleTurnBillingSettlement(const QString &chatId,
                                                 const std::optional<AiTurnBillingWorkSnapshot> &snapshot);
    // After the chat's queued debits and a pause of 2 s: records the
    // snapshot in the intent, finalizes, drops the settled intent, then
    // forgets the turn's pending billing and an idle session.
    QCoro::Task<void> _runTurnBillingSettlement(QString chatId, std::optional<AiTurnBillingWorkSnapshot> snapshot);
    // The run of the chat's stopped turn ended (its done or error event
    // came): its pending settlement runs at once, without its pause.
    void _noteStoppedRunEnded(const QString &chatId);
    // Removes an intent the settlement could not close; none when its turn
    // has no credentials left (the back end's recovery settles that one).
    QCoro::Task<std::optional<UserTokenBillingResult>> _settleDurableBillingIntent(AiTurnBillingIntent intent);
    std::optional<QString> _resolveBillingIntentTurnId(const AiTurnBillingIntent &intent) const;
    std::optional<QString> _resolveBillingIntentRunToken(const AiTurnBillingIntent &intent) const;

    // Brings the intents of the busy turns up to date before the chats are
    // reloaded: a busy turn with billable work and no intent gets one.
    void _persistOpenTurnBillingIntentsBeforeReload(const QString &projectId);
    // Starts a recovery of open intents unless one is in flight; it runs
    // after the settlements queued before it.
    void _scheduleOpenBillingIntentRecovery();
    // The back end settles every open turn of the user; only once it
    // answered are the local intents dropped.
    QCoro::Task<void> recoverOpenBillingIntents();

    // Tail of the settlements; finished when none is queued.
    QFuture<void> _turnBillingSettlementChain;
    std::optional<QFuture<void>> _openBillingIntentRecovery;
    AiTurnBillingIntentStore _billingIntentStore;

    // ---- Reads of the settlement queue ---------------------------------------------------
    // Finished once every queued settlement ran.
    QFuture<void> settlementsDone() const { return _turnBillingSettlementChain; }
    bool isOpenBillingIntentRecoveryRunning() const { return _openBillingIntentRecovery.has_value(); }

private:
    static AiTurnBillingIntent::Instant _intentNow();
    static std::optional<QString> _trimmedBillingTurnId(const TurnSession &turn);
    QCoro::Task<void> _runQueuedSettlement(QFuture<void> previous, QString chatId,
                                           std::optional<AiTurnBillingWorkSnapshot> snapshot,
                                           std::shared_ptr<QPromise<void>> own, std::shared_ptr<QPromise<void>> tail);
    // The 2 s a settlement gives debits still on their way, over early
    // once the stopped run ended.
    QCoro::Task<void> _settlementPause(std::shared_ptr<TurnSession> session);
    QCoro::Task<void> _settleBoundTurn(QString chatId, std::optional<AiTurnBillingWorkSnapshot> snapshot);
    void _forgetSettledTurn(const QString &chatId);
    QCoro::Task<void> _runOpenBillingIntentRecovery(std::shared_ptr<QPromise<void>> done, quint64 generation);

    AiAssistantCore &m_core;
    const AiAssistantEnvironment &m_environment;
    ControllerAiAssistant *m_controller = nullptr;
    quint64 m_recoveryGeneration = 0;
};

} // namespace orvane
