#pragma once

#include "app/billing/accounting_period_selection.h"
#include "app/billing/accounting_subscription_ledger_helper.h"
#include "app/billing/accounting_type_series.h"
#include "app/billing/billing_transaction_filter.h"
#include "app/billing/subscription_model.h"
#include "app/billing/token_transaction_record.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// What the staff accounting page shows of the merged ledger: which records
// are revenue and of which type, the periods to choose from, one series per
// activity type with its new and renewal counts, and the monthly history.
class AccountingRevenueHelper {
public:
    static const QList<BillingTransactionFilter> &chartFilters();
    // The chart types without AI token usage: the six kinds of revenue.
    static const QList<BillingTransactionFilter> &tableFilters();

    static std::optional<BillingTransactionFilter> revenueAttributionFilter(const TokenTransactionRecord &record);
    static QList<TokenTransactionRecord> creditRevenueRows(const QList<TokenTransactionRecord> &records);
    static double totalAttributedRevenue(const QList<TokenTransactionRecord> &records);

    // The month of the latest revenue (else of the latest record); the
    // current month without records.
    static AccountingPeriodSelection defaultSelection(const QList<TokenTransactionRecord> &records,
                                                      const QDateTime &now);
    static QString periodLabel(const AccountingPeriodSelection &period);
    // Newest first; the current year or month alone without records.
    static QList<int> availableYears(const QList<TokenTransactionRecord> &records, const QDateTime &now);
    static QList<QDateTime> availableMonths(const QList<TokenTransactionRecord> &records, const QDateTime &now);
    static QList<TokenTransactionRecord> filterTransactionsForPeriod(const QList<TokenTransactionRecord> &records,
                                                                     const AccountingPeriodSelection &period);

    // One series per chart type, in chart order. The ledger decides the
    // all-time buckets and the pool of first payments.
    static QList<AccountingTypeSeries> buildTypeSeries(const QList<TokenTransactionRecord> &ledger,
                                                       const QList<TokenTransactionRecord> &periodRecords,
                                                       const AccountingPeriodSelection &period,
                                                       const QList<SubscriptionModel> &subscriptions);
    static AccountingTypeSeries buildSeriesForFilter(const QList<TokenTransactionRecord> &ledger,
                                                     const BillingTransactionFilter &filter,
                                                     const QList<TokenTransactionRecord> &periodRecords,
                                                     const AccountingPeriodSelection &period,
                                                     const QList<SubscriptionModel> &subscriptions);
    // The element-wise sum of the revenue series.
    static QList<double> combineRevenueSeries(const QList<AccountingTypeSeries> &series);
    static int totalPaymentCountFromSeries(const QList<AccountingTypeSeries> &series);
    // Newest month first.
    static QList<MonthlyAccountingSummary> buildMonthlySummaries(const QList<TokenTransactionRecord> &rows);
    // buildMonthlySummaries of the records' creditRevenueRows, without
    // copying the rows.
    static QList<MonthlyAccountingSummary> buildRevenueMonthlySummaries(const QList<TokenTransactionRecord> &records);

private:
    // A record's local calendar day.
    struct LocalDay {
        int year = 0;
        int month = 0;
        int day = 0;
    };
    static LocalDay _localDay(const QDateTime &at);
    // Position of the record's revenue type in tableFilters(), -1 for none;
    // `usd` gets the dollars it counts with.
    static int _revenueTypeIndex(const TokenTransactionRecord &record, double *usd = nullptr);
    static QList<int> _revenueTypeIndexes(const QList<TokenTransactionRecord> &records);
    // The series of `filters` in one walk over the period's records.
    static QList<AccountingTypeSeries> _seriesForFilters(const QList<TokenTransactionRecord> &ledger,
                                                         const QList<BillingTransactionFilter> &filters,
                                                         const QList<TokenTransactionRecord> &periodRecords,
                                                         const AccountingPeriodSelection &period,
                                                         const QList<SubscriptionModel> &subscriptions);
    // Tokens for the usage series, dollars for the others.
    static double _measure(bool tokenUsage, const TokenTransactionRecord &record);
    static bool _countsInSeries(const BillingTransactionFilter &filter, const TokenTransactionRecord &record);
    static QList<AccountingTimeBucket> _bucketTemplate(const QList<TokenTransactionRecord> &ledger,
                                                       const AccountingPeriodSelection &period);
    static QList<AccountingTimeBucket> _allTimeBuckets(const QList<TokenTransactionRecord> &ledger);
    static QList<AccountingTimeBucket> _yearBuckets(int year);
    static QList<AccountingTimeBucket> _monthBuckets(int year, int month);
    // `first`: the day of the first bucket.
    static void _addToBuckets(QList<AccountingTimeBucket> &buckets, const AccountingPeriodSelection &period,
                              const LocalDay &first, const LocalDay &day, double value);
    static QList<MonthlyAccountingSummary> _monthlySummaries(const QList<TokenTransactionRecord> &rows,
                                                             bool revenueOnly);
};

} // namespace orvane
