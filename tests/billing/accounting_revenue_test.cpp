/*
 * Checks how token transaction records become accounting figures: which records count as revenue,
 * which month or day they fall in, and how they add up per chart type. The tests build ledgers in
 * memory and pass them to the static functions of AccountingRevenueHelper, so no store, clock or
 * widget is involved and "now" is an argument. The usual path is to narrow a ledger to a period
 * with filterTransactionsForPeriod(), then hand both the full ledger and the narrowed list to
 * buildTypeSeries(). The small lookup functions at the top pick a filter or series by id and
 * return references, so the lists they search must outlive the result.
 */
#include "app/billing/accounting_revenue_helper.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Local time, at noon unless told otherwise, which keeps a record well away from the day and month
// edges.
QDateTime on(int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

// Every record belongs to the same user "u1", which the new and renewal counts rely on. The
// defaults give a credit of zero tokens; note and subscription type are set by the caller
// afterwards.
TokenTransactionRecord revenueRecord(const QString &id, const QDateTime &when, std::optional<double> usd,
                                     TransactionCategory category,
                                     TokenTransactionType type = TokenTransactionType::credit, qint64 amount = 0)
{
    TokenTransactionRecord record;
    record.id = id;
    record.userUid = QStringLiteral("u1");
    record.type = type;
    record.amount = amount;
    record.createdAt = when;
    record.category = category;
    record.usdAmount = usd;
    return record;
}

// An unknown id gives the all() filter instead of failing, so a misspelt id shows up only through
// the amount that is then compared.
const BillingTransactionFilter &seriesFilter(const QString &id)
{
    for (const BillingTransactionFilter &filter : AccountingRevenueHelper::chartFilters()) {
        if (filter.id == id)
            return filter;
    }
    return BillingTransactionFilter::all();
}

// The result points into the given list. Bind it to a reference only when that list is a named
// variable; from a temporary list it has to be copied.
const AccountingTypeSeries &seriesOf(const QList<AccountingTypeSeries> &series, const QString &id)
{
    for (const AccountingTypeSeries &one : series) {
        if (one.filter.id == id)
            return one;
    }
    // Static, because the function returns a reference and a local object would be gone by the
    // time the caller reads it.
    static const AccountingTypeSeries none;
    return none;
}

TEST(AccountingRevenue, RevenueTypesAndWhatIsNoRevenue)
{
    // The category says hosting, but the subscription type takes precedence: the record is
    // expected under store_maintenance.
    TokenTransactionRecord maintenance = revenueRecord("m", on(2025, 3, 2), 15, TransactionCategory::hosting);
    maintenance.subscriptionType = SubscriptionType::deployMaintenance;
    TokenTransactionRecord noteOnly = revenueRecord("n", on(2025, 3, 3), std::nullopt, TransactionCategory::token,
                                                    TokenTransactionType::credit, 5000);
    // With no dollar amount on the record, the price comes from this text and adds 25 to the
    // totals below.
    noteOnly.note = QStringLiteral("Token purchase $25");
    // The first three cases are revenue. The others are an adjustment and a debit, which do not
    // count even though they carry dollars, and a credit with neither an amount nor a note to read
    // one from.
    const struct {
        TokenTransactionRecord record;
        std::optional<QString> type;
    } cases[] = {
        {revenueRecord("s", on(2025, 3, 1), 12, TransactionCategory::storage), QStringLiteral("category_storage")},
        {maintenance, QStringLiteral("store_maintenance")},
        {noteOnly, QStringLiteral("token_purchase")},
        {revenueRecord("a", on(2025, 3, 4), 9, TransactionCategory::token, TokenTransactionType::adjustment, -500),
         std::nullopt},
        {revenueRecord("c", on(2025, 3, 5), std::nullopt, TransactionCategory::token), std::nullopt},
        {revenueRecord("d", on(2025, 3, 6), 3, TransactionCategory::token, TokenTransactionType::aiDebit, -900),
         std::nullopt},
    };
    QList<TokenTransactionRecord> records;
    for (const auto &c : cases) {
        const std::optional<BillingTransactionFilter> type = AccountingRevenueHelper::revenueAttributionFilter(c.record);
        EXPECT_EQ(type ? std::optional<QString>(type->id) : std::nullopt, c.type) << c.record.id.toStdString();
        records.append(c.record);
    }
    // 12 for storage, 15 for maintenance and 25 from the note make 52. The 9 of the adjustment and
    // the 3 of the debit stay out.
    EXPECT_DOUBLE_EQ(AccountingRevenueHelper::totalAttributedRevenue(records), 52);
    EXPECT_EQ(AccountingRevenueHelper::creditRevenueRows(records).size(), 3);

    // The January row is appended after the March rows. The result runs from the newest month to
    // the oldest, and February gets no entry of its own.
    const QList<MonthlyAccountingSummary> months = AccountingRevenueHelper::buildMonthlySummaries(
        AccountingRevenueHelper::creditRevenueRows(records) +
        QList<TokenTransactionRecord>{revenueRecord("old", on(2025, 1, 9), 7, TransactionCategory::storage)});
    ASSERT_EQ(months.size(), 2);
    EXPECT_EQ(months[0].monthKey, QStringLiteral("2025-03"));
    EXPECT_DOUBLE_EQ(months[0].totalUsd, 52);
    EXPECT_EQ(months[0].paymentCount, 3);
    EXPECT_DOUBLE_EQ(months[0].amountFor(seriesFilter("category_storage")), 12);
    EXPECT_EQ(months[1].monthKey, QStringLiteral("2025-01"));
    // January holds storage revenue only; asking for a type the month lacks gives 0 and not an
    // error.
    EXPECT_DOUBLE_EQ(months[1].amountFor(seriesFilter("category_hosting")), 0);
}

TEST(AccountingRevenue, RevenueMonthsLeaveOutMonthsWithoutRevenue)
{
    // April holds nothing but a debit, so it is the month that tells the two builders apart. March
    // has two payments and December 2024 one.
    const QList<TokenTransactionRecord> records{
        revenueRecord("usage", on(2025, 4, 2), std::nullopt, TransactionCategory::token,
                      TokenTransactionType::aiDebit, -10),
        revenueRecord("h", on(2025, 3, 9), 5, TransactionCategory::hosting),
        revenueRecord("s", on(2025, 3, 1), 2.5, TransactionCategory::storage),
        revenueRecord("old", on(2024, 12, 30), 7, TransactionCategory::hosting),
    };
    // Flattens each month into one line holding key, total, payment count and the amounts in their
    // stored order. Comparing the lines therefore covers the order of the amounts too, and a
    // mismatch prints readably.
    const auto texts = [](const QList<MonthlyAccountingSummary> &months) {
        QStringList out;
        for (const MonthlyAccountingSummary &month : months) {
            QString line = month.monthKey + QLatin1Char(' ') + QString::number(month.totalUsd) + QLatin1Char(' ') +
                           QString::number(month.paymentCount);
            for (const auto &entry : month.amountsByFilter)
                line += QLatin1Char(' ') + entry.first.id + QLatin1Char('=') + QString::number(entry.second);
            out.append(line);
        }
        return out;
    };
    const QStringList revenueMonths = texts(AccountingRevenueHelper::buildRevenueMonthlySummaries(records));
    EXPECT_EQ(revenueMonths,
              texts(AccountingRevenueHelper::buildMonthlySummaries(AccountingRevenueHelper::creditRevenueRows(records))));
    ASSERT_EQ(revenueMonths.size(), 2);
    // 5 + 2.5 = 7.5 from two payments. Only the start of the line is compared, which leaves the
    // order of the amounts per type open.
    EXPECT_TRUE(revenueMonths[0].startsWith(QLatin1String("2025-03 7.5 2")));
    // Rows given as they are still open their month, revenue or not.
    EXPECT_EQ(AccountingRevenueHelper::buildMonthlySummaries(records).first().monthKey, QStringLiteral("2025-04"));
}

// Month and day must come from the date as written in the record's own offset, not from UTC or the
// machine's zone. 23:30 on 31 December 1969 at -300 minutes is already 04:30 on 1 January 1970 in
// UTC, yet it has to count for December. The cases cross a day, month or year edge in both
// directions, and also cover a leap day and dates before 1970.
TEST(AccountingRevenue, TheDayOfAFixedOffsetTimeIsItsLocalDay)
{
    // QDateTime takes the offset in seconds, hence the factor of 60.
    const auto fixed = [](int y, int m, int d, int h, int min, int offsetMinutes) {
        return QDateTime(QDate(y, m, d), QTime(h, min), Qt::OffsetFromUTC, offsetMinutes * 60);
    };
    const struct {
        QDateTime at;
        const char *month;
        int day;
    } cases[] = {
        {fixed(1969, 12, 31, 23, 30, -300), "1969-12", 31},
        {fixed(1970, 1, 1, 0, 0, 60), "1970-01", 1},
        {fixed(2024, 2, 29, 0, 0, 60), "2024-02", 29},
        {fixed(2024, 3, 1, 0, 30, 14 * 60), "2024-03", 1},
        {fixed(2023, 12, 31, 23, 59, -12 * 60), "2023-12", 31},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999), Qt::UTC), "2024-12", 31},
        {QDateTime(QDate(1600, 3, 1), QTime(0, 0), Qt::UTC), "1600-03", 1},
    };
    // Each record goes through the monthly summary, the period filter and the daily series, so
    // that the three cannot disagree about its day.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at.toString(Qt::ISODate).toStdString());
        const TokenTransactionRecord record = revenueRecord("r", c.at, 3, TransactionCategory::hosting);
        const QList<MonthlyAccountingSummary> months = AccountingRevenueHelper::buildMonthlySummaries({record});
        ASSERT_EQ(months.size(), 1);
        EXPECT_EQ(months.first().monthKey, QString::fromLatin1(c.month));
        const AccountingPeriodSelection month{AccountingPeriodScope::month, c.at.date().year(), c.at.date().month()};
        EXPECT_EQ(AccountingRevenueHelper::filterTransactionsForPeriod({record}, month).size(), 1);
        const AccountingTypeSeries hosting = AccountingRevenueHelper::buildSeriesForFilter(
            {record}, BillingTransactionFilter::forCategory(TransactionCategory::hosting), {record}, month, {});
        // Guards the index below: day 29 needs at least 29 buckets, and its amount sits at index
        // 28.
        ASSERT_GE(hosting.values.size(), c.day);
        EXPECT_DOUBLE_EQ(hosting.values[c.day - 1], 3);
    }
}

TEST(AccountingRevenue, PeriodsChoicesLabelsAndBounds)
{
    // Without records, the choices and the default all fall back to the year and month of this
    // time.
    const QDateTime now = on(2026, 7, 20);
    EXPECT_EQ(AccountingRevenueHelper::availableYears({}, now), QList<int>{2026});
    // A month is represented by midnight at the start of its first day.
    EXPECT_EQ(AccountingRevenueHelper::availableMonths({}, now), QList<QDateTime>{QDateTime(QDate(2026, 7, 1), QTime(0, 0))});
    const AccountingPeriodSelection empty = AccountingRevenueHelper::defaultSelection({}, now);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(empty, (AccountingPeriodSelection{AccountingPeriodScope::month, 2026, 7}));

    const QList<TokenTransactionRecord> records{
        revenueRecord("late-usage", on(2025, 5, 2), std::nullopt, TransactionCategory::token,
                      TokenTransactionType::aiDebit, -10),
        revenueRecord("paid", on(2025, 3, 9), 5, TransactionCategory::hosting),
        revenueRecord("older", on(2024, 12, 30), 5, TransactionCategory::hosting),
    };
    // The latest revenue decides, not the latest usage.
    EXPECT_EQ(AccountingRevenueHelper::defaultSelection(records, now),
              (AccountingPeriodSelection{AccountingPeriodScope::month, 2025, 3}));
    EXPECT_EQ(AccountingRevenueHelper::availableYears(records, now), (QList<int>{2025, 2024}));
    // May 2025, March 2025 and December 2024. A month with usage alone can be chosen, although it
    // does not become the default.
    EXPECT_EQ(AccountingRevenueHelper::availableMonths(records, now).size(), 3);

    const AccountingPeriodSelection march{AccountingPeriodScope::month, 2025, 3};
    EXPECT_EQ(AccountingRevenueHelper::periodLabel(march), QStringLiteral("March 2025"));
    EXPECT_EQ(AccountingRevenueHelper::periodLabel(march.copyWith(AccountingPeriodScope::year)), QStringLiteral("2025"));
    EXPECT_EQ(AccountingRevenueHelper::periodLabel(march.copyWith(AccountingPeriodScope::allTime)),
              QStringLiteral("All time"));
    // The key joins scope, year and month, so selections that differ in any of them get different
    // keys.
    EXPECT_EQ(march.usageKey(), QStringLiteral("month:2025:3"));
    EXPECT_EQ(AccountingRevenueHelper::filterTransactionsForPeriod(records, march).size(), 1);
    // The year takes in the May debit as well as the March payment: this filter goes by date alone
    // and does not ask for revenue.
    EXPECT_EQ(AccountingRevenueHelper::filterTransactionsForPeriod(records, march.copyWith(AccountingPeriodScope::year))
                  .size(),
              2);

    // The end is the first instant of the following month, which for December has to carry over
    // into the next year.
    const AccountingPeriodBounds december =
        AccountingPeriodSelection{AccountingPeriodScope::month, 2025, 12}.createdAtBounds(now);
    EXPECT_EQ(december.start, QDateTime(QDate(2025, 12, 1), QTime(0, 0)));
    EXPECT_EQ(december.end, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    // The all-time start is counted from now and not from the selected March 2025: July 2026 gives
    // 1 July 2024. There is no upper bound.
    const AccountingPeriodBounds all = march.copyWith(AccountingPeriodScope::allTime).createdAtBounds(now);
    EXPECT_EQ(all.start, QDateTime(QDate(2024, 7, 1), QTime(0, 0)));
    EXPECT_FALSE(all.end.has_value());
}

TEST(AccountingRevenue, SeriesBucketsPerScope)
{
    const QList<TokenTransactionRecord> ledger{
        revenueRecord("h", on(2024, 2, 29), 10, TransactionCategory::hosting),
        revenueRecord("s", on(2024, 2, 3), 4, TransactionCategory::storage),
        revenueRecord("u", on(2024, 2, 3), std::nullopt, TransactionCategory::token, TokenTransactionType::aiDebit,
                      -1500),
        revenueRecord("old", on(2023, 11, 5), 1, TransactionCategory::storage),
    };
    // The bucket count depends on the period and not on its records: February 2025 has none and
    // still gets 28 days. Under the year scope the month is ignored.
    const struct {
        AccountingPeriodSelection period;
        qsizetype buckets;
    } cases[] = {
        {{AccountingPeriodScope::month, 2024, 2}, 29},
        {{AccountingPeriodScope::month, 2025, 2}, 28},
        {{AccountingPeriodScope::year, 2024, 2}, 12},
        // November 2023 to February 2024, the empty months included.
        {{AccountingPeriodScope::allTime, 2024, 2}, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(AccountingRevenueHelper::periodLabel(c.period).toStdString() + " " +
                     std::to_string(c.period.year));
        const QList<TokenTransactionRecord> inPeriod =
            AccountingRevenueHelper::filterTransactionsForPeriod(ledger, c.period);
        const QList<AccountingTypeSeries> series =
            AccountingRevenueHelper::buildTypeSeries(ledger, inPeriod, c.period, {});
        // One series per chart type, six for revenue and one for token usage, whether or not the
        // period has records of that type.
        ASSERT_EQ(series.size(), 7);
        for (const AccountingTypeSeries &one : series) {
            // Values and dates run in parallel and have the same length in every series, which
            // lets them be added up index by index.
            EXPECT_EQ(one.values.size(), c.buckets);
            EXPECT_EQ(one.dates.size(), c.buckets);
        }
    }
    const AccountingPeriodSelection february{AccountingPeriodScope::month, 2024, 2};
    const QList<AccountingTypeSeries> series = AccountingRevenueHelper::buildTypeSeries(
        ledger, AccountingRevenueHelper::filterTransactionsForPeriod(ledger, february), february, {});
    // The debit of -1500 tokens appears as a positive 1500, at index 2 for 3 February.
    const AccountingTypeSeries &usage = seriesOf(series, "token_usage");
    EXPECT_TRUE(usage.isTokenUsage);
    EXPECT_DOUBLE_EQ(usage.total, 1500);
    EXPECT_DOUBLE_EQ(usage.values[2], 1500);
    EXPECT_DOUBLE_EQ(seriesOf(series, "category_hosting").values[28], 10);
    // Token usage is left out of the sum, since it counts tokens and not dollars: 3 February gives
    // 4 and not 1504.
    const QList<double> combined = AccountingRevenueHelper::combineRevenueSeries(series);
    ASSERT_EQ(combined.size(), 29);
    EXPECT_DOUBLE_EQ(combined[2], 4);
    EXPECT_DOUBLE_EQ(combined[28], 10);
    // The hosting and storage payments; the debit is not a payment.
    EXPECT_EQ(AccountingRevenueHelper::totalPaymentCountFromSeries(series), 2);
    // No revenue is attributed to a filter outside the chart types: its
    // series counts nothing, neither revenue nor the records that are none.
    for (const BillingTransactionFilter &other :
         {BillingTransactionFilter::all(), BillingTransactionFilter::forCategory(TransactionCategory::subscription)}) {
        const AccountingTypeSeries none = AccountingRevenueHelper::buildSeriesForFilter(
            ledger, other, AccountingRevenueHelper::filterTransactionsForPeriod(ledger, february), february, {});
        EXPECT_EQ(none.count, 0) << other.id.toStdString();
        EXPECT_DOUBLE_EQ(none.total, 0);
    }

    // The ledger is passed unfiltered as the period's records. The November 2023 payment therefore
    // counts in the storage total, 4 + 1 = 5, though index 1 for February holds only 4.
    const QList<AccountingTypeSeries> year = AccountingRevenueHelper::buildTypeSeries(
        ledger, ledger, AccountingPeriodSelection{AccountingPeriodScope::year, 2024, 1}, {});
    EXPECT_DOUBLE_EQ(seriesOf(year, "category_storage").values[1], 4);
    // A record outside the year's buckets adds to none of them.
    EXPECT_DOUBLE_EQ(seriesOf(year, "category_storage").total, 5);
}

TEST(AccountingRevenue, NewAndRenewalCounts)
{
    // Two submissions by the same user: the earlier one is new and the later one a renewal.
    TokenTransactionRecord firstSubmission = revenueRecord("d1", on(2025, 1, 10), 49, TransactionCategory::deploy);
    TokenTransactionRecord secondSubmission = revenueRecord("d2", on(2025, 2, 10), 49, TransactionCategory::deploy);
    // The hosting start record matches this subscription in user, amount and creation time. The
    // orphan of 33 differs in amount and date, so nothing tells whether it is new or a renewal.
    SubscriptionModel hosting;
    hosting.id = QStringLiteral("sub1");
    hosting.userUid = QStringLiteral("u1");
    hosting.usdAmount = 20;
    hosting.createdAt = on(2025, 2, 1);
    hosting.renewDate = on(2025, 4, 1);
    TokenTransactionRecord hostingStart = revenueRecord("h1", on(2025, 2, 1), 20, TransactionCategory::hosting);
    TokenTransactionRecord orphan = revenueRecord("h2", on(2025, 2, 5), 33, TransactionCategory::hosting);
    // Deliberately out of date order, so a count that trusted the list order would take the second
    // submission for the first.
    const QList<TokenTransactionRecord> ledger{orphan, secondSubmission, hostingStart, firstSubmission};
    const AccountingPeriodSelection february{AccountingPeriodScope::month, 2025, 2};
    // The full ledger supplies the history and the filtered list supplies what is counted. With
    // the February records alone, the January submission would be unknown and the later one would
    // look new.
    const QList<AccountingTypeSeries> series = AccountingRevenueHelper::buildTypeSeries(
        ledger, AccountingRevenueHelper::filterTransactionsForPeriod(ledger, february), february, {hosting});

    // Only the later submission is in February, and still a renewal.
    const AccountingTypeSeries &deploy = seriesOf(series, "category_deploy");
    EXPECT_EQ(deploy.count, 1);
    EXPECT_EQ(deploy.newCount, 0);
    EXPECT_EQ(deploy.renewalCount, 1);
    // Copied and not bound to a reference, because the list it comes from is a temporary that ends
    // with this statement.
    const AccountingTypeSeries january = seriesOf(
        AccountingRevenueHelper::buildTypeSeries(ledger, {firstSubmission},
                                                 AccountingPeriodSelection{AccountingPeriodScope::month, 2025, 1}, {}),
        "category_deploy");
    EXPECT_EQ(january.newCount, 1);

    const AccountingTypeSeries &hostingSeries = seriesOf(series, "category_hosting");
    // Both payments count, but only one could be classified. As 1 + 0 falls short of 2, no
    // breakdown is offered, while the empty support series still offers one.
    EXPECT_EQ(hostingSeries.count, 2);
    EXPECT_EQ(hostingSeries.newCount, 1);
    EXPECT_EQ(hostingSeries.renewalCount, 0);
    EXPECT_FALSE(hostingSeries.hasNewRenewBreakdown());
    EXPECT_TRUE(seriesOf(series, "category_support").hasNewRenewBreakdown());
    EXPECT_FALSE(seriesOf(series, "token_usage").hasNewRenewBreakdown());
}

} // namespace
} // namespace orvane
