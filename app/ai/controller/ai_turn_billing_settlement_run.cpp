#include "app/ai/controller/ai_turn_billing_settlement.h"

namespace orvane {

AiTurnBillingWorkSnapshot AiTurnBillingSettlement::_captureTurnBillingWorkSnapshot(const AiActiveTurnSession &) const
{
    return {};
}

void AiTurnBillingSettlement::_persistBillingWorkSnapshotToIntent(const AiTurnBillingWorkSnapshot &,
                                                                  const AiActiveTurnSession &)
{
}

QFuture<void> AiTurnBillingSettlement::_scheduleTurnBillingSettlement(
    const QString &, const std::optional<AiTurnBillingWorkSnapshot> &)
{
    return _turnBillingSettlementChain;
}

void AiTurnBillingSettlement::_persistOpenTurnBillingIntentsBeforeReload(const QString &) {}

void AiTurnBillingSettlement::_scheduleOpenBillingIntentRecovery() {}

} // namespace orvane
