#pragma once

#include <QtGlobal>

namespace orvane {

// The kind of tokens a debit is for; `meta` is model work outside the turn's
// reply, such as conversation summaries.
enum class TurnBillingCategory { input, output, meta };

// Billing tokens debited in one turn and the context tokens they covered.
class AiTurnBillingAccumulator {
public:
    // Only positive debits count.
    void record(qint64 billedTokens, TurnBillingCategory category, qint64 contextTokens);
    void clear();

    qint64 billed(TurnBillingCategory category) const { return m_billed[index(category)]; }
    qint64 contextTokens(TurnBillingCategory category) const { return m_context[index(category)]; }
    qint64 totalBilled() const;
    qint64 totalContextTokens() const;
    qint64 metaBilled() const { return billed(TurnBillingCategory::meta); }

private:
    static int index(TurnBillingCategory category) { return static_cast<int>(category); }

    qint64 m_billed[3] = {0, 0, 0};
    qint64 m_context[3] = {0, 0, 0};
};

// What one turn's tokens are billed at, per cent of the account's currency:
// the blended rate and the rate of each kind of token.
struct AiTurnBillingRates {
    qint64 tokenPerCent = 0;
    qint64 inputTokenPerCent = 0;
    qint64 outputTokenPerCent = 0;
    qint64 cacheReadTokenPerCent = 0;
    qint64 cacheWriteTokenPerCent = 0;
};

// The billable work of a turn when its billing is settled or it is abandoned.
struct AiTurnBillingWorkSnapshot {
    qint64 estimateBillableFloor = 0;
    qint64 estimateContextTokens = 0;
    qint64 alreadyBilled = 0;
    bool hadBillableWork = false;

    friend bool operator==(const AiTurnBillingWorkSnapshot &, const AiTurnBillingWorkSnapshot &) = default;
};

} // namespace orvane
