#include "app/ai/controller/ai_turn_billing_settlement.h"

#include <QFuture>

namespace orvane {

AiTurnBillingSettlement::AiTurnBillingSettlement(AiAssistantCore &core, AiTurnBillingIntentStore billingIntentStore)
    : _turnBillingSettlementChain(QtFuture::makeReadyFuture()),
      _billingIntentStore(std::move(billingIntentStore)),
      m_core(core)
{
}

} // namespace orvane
