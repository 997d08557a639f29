/*
 * Turns the billing state of a chat's turn session into a durable intent record and keeps that
 * record level with what has been debited. Opening writes the record and binds its id to the
 * session. Later updates find it by that id together with the signed-in user's id, so both must be
 * present. A record whose status is settled is not written again.
 */
#include "app/ai/controller/ai_turn_billing_settlement.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/core/clock.h"

#include <QFuture>
#include <QUuid>

namespace orvane {

// Intents keep local times, as the records written before them did.
AiTurnBillingIntent::Instant AiTurnBillingSettlement::_intentNow()
{
    // The clock counts milliseconds and the instant is built from microseconds, hence the factor
    // of 1000.
    return {PreciseDateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMs() * 1000), false};
}

std::optional<QString> AiTurnBillingSettlement::_trimmedBillingTurnId(const TurnSession &turn)
{
    // An id that is missing, empty or only blanks comes out as nullopt, so callers have a single
    // case to test.
    const QString id = turn.record().billingTurnId.value_or(QString()).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

AiTurnBillingSettlement::AiTurnBillingSettlement(AiAssistantCore &core, const AiAssistantEnvironment &environment,
                                                 AiTurnBillingIntentStore billingIntentStore)
    : _turnBillingSettlementChain(QtFuture::makeReadyFuture()),
      _billingIntentStore(std::move(billingIntentStore)),
      m_core(core),
      m_environment(environment)
{
}

void AiTurnBillingSettlement::_openBillingIntentForActiveTurn(const TurnScope &scope, const QString &chatId,
                                                              qint64 estimatedFloor, qint64 estimatedContextTokens,
                                                              const QString &projectId)
{
    TurnSession &turn = m_core._turn(scope);
    const QString uid = m_environment.signedInUserId();
    // A missing rate counts as 0 and ends the call here, which is what makes the dereference of
    // pendingTurnTokenPerCent further down valid.
    if (estimatedFloor <= 0 || uid.isEmpty() || turn.record().pendingTurnTokenPerCent.value_or(0) <= 0)
        return;
    const std::optional<QString> turnId = _trimmedBillingTurnId(turn);

    const QString knownId = turn.record().billingIntentId.value_or(QString()).trimmed();
    // A turn opened before gets its unfinished record updated rather than a second one. If that
    // record is gone or settled, control falls through, and the new record's id replaces the old
    // one in the session.
    if (!knownId.isEmpty()) {
        const std::optional<AiTurnBillingIntent> known = _billingIntentStore.read(knownId, uid);
        if (known && known->status != AiTurnBillingIntentStatus::settled) {
            AiTurnBillingIntent::Changes changes;
            changes.estimateBillableFloor = estimatedFloor;
            changes.estimateContextTokens = estimatedContextTokens;
            changes.aiTurnSessionId = turnId;
            _billingIntentStore.upsert(known->copyWith(_intentNow(), changes));
            return;
        }
    }

    AiTurnBillingIntent intent;
    intent.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    intent.uid = uid;
    intent.projectId = projectId;
    intent.chatId = chatId;
    intent.messageId = turn.record().pendingTurnUserMessageId;
    intent.modelTier = turn.record().pendingTurnModelTier;
    intent.aiTurnSessionId = turnId;
    intent.estimateBillableFloor = estimatedFloor;
    intent.estimateContextTokens = estimatedContextTokens;
    intent.tokenPerCent = *turn.record().pendingTurnTokenPerCent;
    intent.status = AiTurnBillingIntentStatus::open;
    intent.createdAt = _intentNow();
    intent.updatedAt = intent.createdAt;
    _billingIntentStore.upsert(intent);
    // Without this binding _syncBillingIntentAfterDebit would find no id and leave the record at
    // its opening figures.
    turn.bindBillingIntent(intent.id);
}

void AiTurnBillingSettlement::_syncBillingIntentAfterDebit(const TurnScope &scope)
{
    TurnSession &turn = m_core._turn(scope);
    const QString intentId = turn.record().billingIntentId.value_or(QString()).trimmed();
    const QString uid = m_environment.signedInUserId();
    if (intentId.isEmpty() || uid.isEmpty())
        return;
    const std::optional<AiTurnBillingIntent> intent = _billingIntentStore.read(intentId, uid);
    if (!intent || intent->status == AiTurnBillingIntentStatus::settled)
        return;
    AiTurnBillingIntent::Changes changes;
    // These are the session's running totals, not increments: after debits of 300 and 200 the
    // record reads 500, and syncing again without a new debit leaves it at 500.
    changes.alreadyBilled = turn.record().turnBillingAccumulator.totalBilled();
    changes.alreadyBilledContextTokens = turn.record().turnBillingAccumulator.totalContextTokens();
    changes.hadBillableWork = true;
    // Without a turn id the intent keeps its own; the run token is never copied.
    changes.aiTurnSessionId = _trimmedBillingTurnId(turn);
    _billingIntentStore.upsert(intent->copyWith(_intentNow(), changes));
}

void AiTurnBillingSettlement::_clearTurnCredentialSecrets(const TurnScope &scope)
{
    m_core._turn(scope).forgetBillingCredentials();
}

} // namespace orvane
