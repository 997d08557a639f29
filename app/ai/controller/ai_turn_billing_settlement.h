#pragma once

#include "app/ai/activity/ai_turn_billing_intent_store.h"
#include "app/ai/model/ai_turn_billing.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace orvane {

class AiAssistantCore;
class AiActiveTurnSession;
class AiAssistantEnvironment;
class ControllerAiAssistant;
struct TurnScope;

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
    // The session's billable work at this moment.
    AiTurnBillingWorkSnapshot _captureTurnBillingWorkSnapshot(const AiActiveTurnSession &session) const;
    // Writes the snapshot into the session's intent and marks it settling.
    void _persistBillingWorkSnapshotToIntent(const AiTurnBillingWorkSnapshot &snapshot,
                                             const AiActiveTurnSession &session);
    // Queues the chat's settlement behind the others; gives its completion.
    QFuture<void> _scheduleTurnBillingSettlement(const QString &chatId,
                                                 const std::optional<AiTurnBillingWorkSnapshot> &snapshot);
    // Brings the intents of the project's busy turns up to date.
    void _persistOpenTurnBillingIntentsBeforeReload(const QString &projectId);
    // Starts a recovery of open intents unless one is in flight.
    void _scheduleOpenBillingIntentRecovery();

    // Tail of the settlements; finished when none is queued.
    QFuture<void> _turnBillingSettlementChain;
    std::optional<QFuture<void>> _openBillingIntentRecovery;
    AiTurnBillingIntentStore _billingIntentStore;

private:
    AiAssistantCore &m_core;
    const AiAssistantEnvironment &m_environment;
    ControllerAiAssistant *m_controller = nullptr;
};

} // namespace orvane
