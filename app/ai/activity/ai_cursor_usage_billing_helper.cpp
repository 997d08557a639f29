/*
 * Keeps the token usage of one agent run from being added to a turn twice or charged twice. The
 * run id becomes a key looked up in sets the caller owns; with an empty key a flag of the caller's
 * is asked instead. Merging checks and marks in one call, but billing is split: shouldBillRunUsage
 * changes nothing, so the run stays billable until markRunUsageBilled is called.
 */
#include "app/ai/activity/ai_cursor_usage_billing_helper.h"

#include "app/ai/activity/user_token_billing_helper.h"

namespace orvane {
namespace {

// A missing id and a blank one both give an empty key and so use the flag; " r1 " and "r1" count
// as one run.
QString billingRunKey(const std::optional<QString> &runId) { return runId.value_or(QString()).trimmed(); }

} // namespace

bool AiCursorUsageBillingHelper::shouldMergeRunUsage(const ReadFlag &mergedWithoutRun,
                                                     const std::optional<QString> &runId, QSet<QString> &mergedRunIds,
                                                     const WriteFlag &setMergedWithoutRun)
{
    const QString key = billingRunKey(runId);
    if (!key.isEmpty()) {
        if (mergedRunIds.contains(key))
            return false;
        // Marked before the caller has merged anything, so a true answer has to be acted on:
        // asking again for the same id gives false.
        mergedRunIds.insert(key);
        return true;
    }
    if (mergedWithoutRun())
        return false;
    setMergedWithoutRun(true);
    return true;
}

bool AiCursorUsageBillingHelper::shouldBillRunUsage(const QSet<QString> &billedRunIds,
                                                    const ReadFlag &billedWithoutRun,
                                                    const std::optional<QString> &runId)
{
    const QString key = billingRunKey(runId);
    if (!key.isEmpty())
        return !billedRunIds.contains(key);
    return !billedWithoutRun();
}

void AiCursorUsageBillingHelper::markRunUsageBilled(QSet<QString> &billedRunIds, const std::optional<QString> &runId,
                                                    const WriteFlag &setBilledWithoutRun)
{
    const QString key = billingRunKey(runId);
    if (!key.isEmpty())
        billedRunIds.insert(key);
    else
        setBilledWithoutRun(true);
}

void AiCursorUsageBillingHelper::resetLeg(const WriteFlag &setBilledWithoutRun, const WriteFlag &setMergedWithoutRun)
{
    // The id sets are left alone, so a run seen in an earlier leg stays counted, while usage
    // without an id may count once more.
    setBilledWithoutRun(false);
    setMergedWithoutRun(false);
}

void AiCursorUsageBillingHelper::resetTurn(QSet<QString> &billedRunIds, QSet<QString> &mergedRunIds,
                                           const WriteFlag &setBilledWithoutRun, const WriteFlag &setMergedWithoutRun)
{
    billedRunIds.clear();
    mergedRunIds.clear();
    resetLeg(setBilledWithoutRun, setMergedWithoutRun);
}

qint64 AiCursorUsageBillingHelper::billableTokensForUsage(qint64 cacheReadTokenPerCent, qint64 cacheWriteTokenPerCent,
                                                          qint64 inputTokenPerCent, qint64 outputTokenPerCent,
                                                          const AiVertexUsage &usage)
{
    if (usage.inputTokens < 1 && usage.outputTokens < 1 && usage.cacheReadTokens < 1 && usage.cacheWriteTokens < 1)
        return 0;
    // The order here differs from this method's own parameters, and the rates share one type, so a
    // swapped pair would still compile.
    return UserTokenBillingHelper::billingTokensForVertexUsage(usage.inputTokens, usage.outputTokens,
                                                               inputTokenPerCent, outputTokenPerCent,
                                                               usage.cacheReadTokens, cacheReadTokenPerCent,
                                                               usage.cacheWriteTokens, cacheWriteTokenPerCent);
}

} // namespace orvane
