// The staff accounting page rebuilds its ledger and recomputes every figure
// on the UI loop after each burst of snapshots: one rebuild and the series
// of the shown period must fit in a frame.
#include "app/billing/accounting_revenue_helper.h"
#include "app/billing/accounting_subscription_ledger_helper.h"

#include "app/platform/backend/timestamp.h"
#include "bench/bench_timing.h"

#include <QCoreApplication>
#include <QDate>
#include <QTime>

#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

using namespace orvane;

constexpr int kRecords = 20000;
constexpr int kSubscriptions = 300;
// Compared with CPU time below, not with wall time.
constexpr double kBudgetMs = 16;

// Every field follows from the index, so each run measures the same data. The moduli differ so
// that type, period, price and owner combine in many ways.
QList<SubscriptionModel> benchSubscriptions(const QDateTime &origin)
{
    QList<SubscriptionModel> subscriptions;
    const SubscriptionType types[] = {SubscriptionType::hosting, SubscriptionType::support,
                                      SubscriptionType::deployMaintenance, SubscriptionType::gitStorage,
                                      SubscriptionType::domain};
    for (int i = 0; i < kSubscriptions; ++i) {
        SubscriptionModel sub;
        sub.id = QStringLiteral("sub%1").arg(i);
        // With 120 users for 300 subscriptions, users 0 to 59 own three each and the others two.
        sub.userUid = QStringLiteral("user%1").arg(i % 120);
        sub.type = types[i % 5];
        // Indexes 0, 7, 14 and so on are yearly: 43 of the 300.
        sub.period = i % 7 == 0 ? BillingPeriod::yearly : BillingPeriod::monthly;
        sub.usdAmount = 5 + i % 40;
        const QDateTime created = origin.addDays(i % 200);
        // The form the subscription reader gives: a fixed local offset.
        sub.createdAt = created.toOffsetFromUtc(created.offsetFromUtc());
        const QDateTime renew = created.addMonths(24);
        sub.renewDate = renew.toOffsetFromUtc(renew.offsetFromUtc());
        sub.updatedAt = sub.createdAt;
        if (i % 3 == 0)
            sub.projectId = QStringLiteral("project%1").arg(i);
        subscriptions.append(sub);
    }
    return subscriptions;
}

// Credits naming a subscription for half of its periods, anonymous
// payments, token purchases and AI usage, spread over two years.
QList<TokenTransactionRecord> benchRecords(const QDateTime &origin, const QList<SubscriptionModel> &subscriptions)
{
    QList<TokenTransactionRecord> records;
    for (int i = 0; i < kRecords; ++i) {
        TokenTransactionRecord record;
        record.id = QStringLiteral("t%1").arg(i);
        record.userUid = QStringLiteral("user%1").arg(i % 150);
        // Records step by 12,600 s (3.5 hours) plus at most 16 minutes, so they stay in ascending
        // time order. The qint64 cast is needed: 19,999 * 3600 * 35 is about 2.5 billion, past the
        // range of a 32-bit int.
        record.createdAt = origin.addSecs(qint64(i) * 3600 * 35 / 10 + (i % 17) * 60);
        // Of every four records one is a subscription credit, one a token purchase and two are AI
        // usage: 5,000, 5,000 and 10,000 in all.
        switch (i % 4) {
        case 0: {
            const SubscriptionModel &sub = subscriptions[i % kSubscriptions];
            record.type = TokenTransactionType::credit;
            record.category = AccountingSubscriptionLedgerHelper::categoryFor(sub.type);
            record.subscriptionType = sub.type;
            record.usdAmount = sub.usdAmount;
            // Credits of one subscription alternate between named and unnamed, since 300 is not a
            // multiple of 8: sub4 is paid without an id at i = 4, with it at i = 304 and without
            // it again at i = 604.
            if (i % 8 == 0)
                record.subscriptionId = sub.id;
            break;
        }
        case 1:
            record.type = TokenTransactionType::credit;
            record.amount = 50000;
            // No usdAmount is set for a purchase; the price stands in the note alone, as "$6" for
            // i = 1.
            record.note = QStringLiteral("Token purchase $%1").arg(5 + i % 50);
            break;
        default:
            record.type = TokenTransactionType::aiDebit;
            // Debits are negative: -1002 for i = 2, down to -9999 for i = 8999.
            record.amount = -(1000 + i % 9000);
            record.modelTier = QStringLiteral("pro");
            break;
        }
        // Through the document reader, so that the times are in the form the
        // store's records have.
        QVariantMap map{{QStringLiteral("uid"), record.id},
                        {QStringLiteral("userUid"), record.userUid},
                        {QStringLiteral("type"), TokenTransactionTypes::toWire(record.type)},
                        {QStringLiteral("amount"), record.amount},
                        {QStringLiteral("createdAt"), QVariant::fromValue(Timestamp::fromDateTime(record.createdAt))},
                        {QStringLiteral("category"), TransactionCategories::filterIdSuffix(record.category)}};
        // Optional fields are inserted only when set, so the reader meets an absent key and not a
        // zero or an empty text.
        if (record.subscriptionType)
            map.insert(QStringLiteral("subscriptionType"), SubscriptionTypes::toWire(*record.subscriptionType));
        if (record.usdAmount)
            map.insert(QStringLiteral("usdAmount"), *record.usdAmount);
        if (record.subscriptionId)
            map.insert(QStringLiteral("subscriptionId"), *record.subscriptionId);
        if (record.note)
            map.insert(QStringLiteral("note"), *record.note);
        records.append(TokenTransactionRecord::fromMap(map));
    }
    return records;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // This is local time, so the offsets stored in the subscriptions follow the time zone of the
    // machine.
    const QDateTime origin(QDate(2024, 1, 1), QTime(9, 0));
    const QList<SubscriptionModel> subscriptions = benchSubscriptions(origin);
    // The controller holds credits and AI usage apart, as they come from
    // two queries.
    QList<TokenTransactionRecord> credits;
    QList<TokenTransactionRecord> usage;
    // The conditional picks the target list by reference. Each list receives 10,000 records and
    // keeps their ascending order.
    for (const TokenTransactionRecord &record : benchRecords(origin, subscriptions))
        (record.type == TokenTransactionType::aiDebit ? usage : credits).append(record);

    qsizetype mergedSize = 0;
    const auto rebuild = [&] {
        return AccountingSubscriptionLedgerHelper::mergeJoinedLedger(credits, usage, subscriptions);
    };
    QList<TokenTransactionRecord> merged;
    // The inputs stay unchanged between the three runs, so each repeats the same work; the result
    // of the last one feeds the steps below.
    const bench::Timed rebuilt = bench::bestOfThree([&] {
        merged = rebuild();
        mergedSize = merged.size();
    });

    // The present is taken from the ledger and not from the system clock, so the default period
    // does not depend on the day the bench is run.
    const QDateTime now = merged.first().createdAt;
    double revenue = 0;
    // One recomputation of the page's figures. The type series and the revenue use the period's
    // rows, while the monthly summaries go over the whole ledger whatever the period.
    const auto figures = [&](const AccountingPeriodSelection &period) {
        const QList<TokenTransactionRecord> inPeriod = AccountingRevenueHelper::filterTransactionsForPeriod(merged, period);
        const QList<AccountingTypeSeries> series =
            AccountingRevenueHelper::buildTypeSeries(merged, inPeriod, period, subscriptions);
        revenue = AccountingRevenueHelper::totalAttributedRevenue(inPeriod);
        const QList<double> combined = AccountingRevenueHelper::combineRevenueSeries(series);
        const QList<MonthlyAccountingSummary> months = AccountingRevenueHelper::buildRevenueMonthlySummaries(merged);
        return combined.size() + months.size();
    };
    const AccountingPeriodSelection month = AccountingRevenueHelper::defaultSelection(merged, now);
    const bench::Timed monthSeries = bench::bestOfThree([&] { figures(month); });
    // This must stay the last call of figures: each call overwrites revenue, and the line printed
    // next calls it the all-time total.
    const bench::Timed allSeries = bench::bestOfThree([&] { figures(month.copyWith(AccountingPeriodScope::allTime)); });

    std::printf("ledger: %d records, %d subscriptions, %lld rows after the merge ($%.2f all time)\n", kRecords,
                kSubscriptions, static_cast<long long>(mergedSize), revenue);
    std::printf("%-34s %8s %8s\n", "step", "cpu ms", "wall ms");
    std::printf("%-34s %8.2f %8.2f\n", "rebuild (sort + merge)", rebuilt.cpuMs, rebuilt.wallMs);
    std::printf("%-34s %8.2f %8.2f\n", "series, month scope", monthSeries.cpuMs, monthSeries.wallMs);
    std::printf("%-34s %8.2f %8.2f\n", "series, all time", allSeries.cpuMs, allSeries.wallMs);
    // An update pays for one rebuild and the series of one scope, so only the dearer scope is
    // added: 6 ms for the rebuild with 4 and 7 ms for the scopes gives 13 ms, within the 16.
    const double worst = rebuilt.cpuMs + std::max(monthSeries.cpuMs, allSeries.cpuMs);
    std::printf("rebuild and series: %.2f ms (budget %.0f ms): %s\n", worst, kBudgetMs,
                worst <= kBudgetMs ? "within budget" : "OVER BUDGET");
    // The verdict is only printed; the exit code is 0 even when the budget is exceeded.
    return 0;
}
