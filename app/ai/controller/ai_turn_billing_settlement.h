#pragma once

#include "app/ai/activity/ai_turn_billing_intent_store.h"

#include <QFuture>

#include <optional>

namespace orvane {

class AiAssistantCore;

// Settles the billing of finished turns, one at a time for all chats, and
// keeps the intents of unsettled turns durable across restarts.
class AiTurnBillingSettlement {
public:
    AiTurnBillingSettlement(AiAssistantCore &core, AiTurnBillingIntentStore billingIntentStore);

    // Tail of the settlements; finished when none is queued.
    QFuture<void> _turnBillingSettlementChain;
    std::optional<QFuture<void>> _openBillingIntentRecovery;
    AiTurnBillingIntentStore _billingIntentStore;

private:
    AiAssistantCore &m_core;
};

} // namespace orvane
