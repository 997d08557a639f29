/*
 * Answers two questions about prepared figures: whether a series can show its new and renewal
 * split, and what a month earned for a filter.
 */
#include "app/billing/accounting_type_series.h"

#include "app/billing/accounting_subscription_ledger_helper.h"

namespace orvane {

bool AccountingTypeSeries::hasNewRenewBreakdown() const
{
    return AccountingSubscriptionLedgerHelper::showsNewRenewSplit(filter) &&
           (count == 0 || count == newCount + renewalCount);
}

double MonthlyAccountingSummary::amountFor(const BillingTransactionFilter &filter) const
{
    for (const auto &entry : amountsByFilter) {
        if (entry.first == filter)
            return entry.second;
    }
    // A filter without an entry reads as zero.
    return 0;
}

} // namespace orvane
