/*
 * Checks how a subscription's paid periods become dated payments and how these are merged with a
 * user's recorded transactions. Small builders make one subscription and matching records for the
 * same user, and the tests pass them through AccountingSubscriptionLedgerHelper, from listing
 * period starts to merging and classifying payments. The state they share is the process-wide TZ
 * variable: the zone must be set and tzset called before any local QDateTime is built, so dates
 * are created inside the lambdas. Most expectations are list sizes, because a covered period adds
 * no record and an uncovered one adds a synthetic payment.
 */
#include "app/billing/accounting_subscription_ledger_helper.h"

#include "tests/fixtures/scoped_env.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

#include <ctime>

namespace orvane {
namespace {

// The merge works in wall-clock local time: every case runs in two zones.
template<typename Fn>
void inLedgerZones(Fn fn)
{
    // UTC keeps one offset all year while Berlin changes in spring and autumn, so a calculation
    // that adds fixed lengths of time can pass in the first zone and fail in the second.
    for (const char *zone : {"UTC", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        // The override lives for one pass of the loop. tzset follows it because the C library
        // keeps its own copy of the zone, and fn must not build a date before that copy is
        // refreshed.
        const test::ScopedEnv tz("TZ", zone);
        tzset();
        fn();
    }
    // By now the last override has gone out of scope, so this reads the TZ value that the
    // following tests will run under.
    tzset();
}

// Gives local time in whatever zone is set at the moment of the call, so the same arguments name
// different instants in the two zones. The default hour of 10:00 stays clear of the night hours
// that Berlin skips or repeats.
QDateTime at(int y, int m, int d, int h = 10, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// The user "u1" matches the one in payment(), and the id "sub1" reappears in the expected
// synthetic ids. No project is set, so a test that needs one adds it to a copy.
SubscriptionModel monthlyHosting(const QDateTime &created, const QDateTime &renew, double usd = 20)
{
    SubscriptionModel sub;
    sub.id = QStringLiteral("sub1");
    sub.userUid = QStringLiteral("u1");
    sub.type = SubscriptionType::hosting;
    sub.period = BillingPeriod::monthly;
    sub.usdAmount = usd;
    sub.createdAt = created;
    sub.renewDate = renew;
    sub.updatedAt = created;
    return sub;
}

// Leaves subscriptionId and projectId unset. A record built here can therefore cover a period by
// its date, amount and category, unless the test names a subscription on it.
TokenTransactionRecord payment(const QString &id, const QDateTime &when, double usd,
                               TransactionCategory category = TransactionCategory::hosting)
{
    TokenTransactionRecord record;
    record.id = id;
    record.userUid = QStringLiteral("u1");
    record.type = TokenTransactionType::credit;
    record.createdAt = when;
    record.category = category;
    record.usdAmount = usd;
    return record;
}

// Drops the time of day so that the expected tables can list plain dates; the caller checks the
// time separately.
QList<QDate> daysOf(const QList<QDateTime> &starts)
{
    QList<QDate> days;
    for (const QDateTime &start : starts)
        days.append(start.date());
    return days;
}

// Each start is one period after the previous start, and a day the month lacks spills into the
// next month. From 31 January 2025 one month on is "31 February", which is 3 March; the next step
// counts from there and gives 3 April, not 31 March. In the leap year 2024 the same spill lands on
// 2 March. The renewal date is an exclusive end: 15 April is missing from the first case.
TEST(AccountingLedgerMerge, PaidPeriodsRollOverLikeCalendarArithmetic)
{
    inLedgerZones([] {
        const struct {
            QDateTime created;
            QDateTime renew;
            BillingPeriod period;
            QList<QDate> starts;
        } cases[] = {
            {at(2025, 1, 15), at(2025, 4, 15), BillingPeriod::monthly,
             {QDate(2025, 1, 15), QDate(2025, 2, 15), QDate(2025, 3, 15)}},
            {at(2025, 1, 31), at(2025, 4, 4), BillingPeriod::monthly,
             {QDate(2025, 1, 31), QDate(2025, 3, 3), QDate(2025, 4, 3)}},
            {at(2024, 1, 31), at(2024, 4, 3), BillingPeriod::monthly,
             {QDate(2024, 1, 31), QDate(2024, 3, 2), QDate(2024, 4, 2)}},
            {at(2024, 2, 29), at(2026, 1, 1), BillingPeriod::yearly, {QDate(2024, 2, 29), QDate(2025, 3, 1)}},
            // A renewal that is not after the creation pays no period.
            {at(2025, 5, 1), at(2025, 5, 1), BillingPeriod::monthly, {}},
        };
        for (const auto &c : cases) {
            const QList<QDateTime> starts =
                AccountingSubscriptionLedgerHelper::paidPeriodStarts(c.created, c.period, c.renew);
            EXPECT_EQ(daysOf(starts), c.starts);
            // Several cases run from winter into summer time in Berlin, where adding a fixed
            // number of hours would move 10:00 to 11:00.
            for (const QDateTime &start : starts)
                EXPECT_EQ(start.time(), QTime(10, 0));
        }
        // Forty years hold 480 monthly starts, so the list reaches the end of the span unless the
        // cap stops it first.
        const QList<QDateTime> capped =
            AccountingSubscriptionLedgerHelper::paidPeriodStarts(at(2000, 1, 1), BillingPeriod::monthly, at(2040, 1, 1));
        EXPECT_EQ(capped.size(), AccountingSubscriptionLedgerHelper::kMaxPaidPeriods);
    });
}

// The expected offsets belong to Berlin alone, so this test sets its own zone instead of running
// in both.
TEST(AccountingLedgerMerge, PeriodStartsNextToAChangeOfOffsetFollowTheZone)
{
    const test::ScopedEnv tz("TZ", "Europe/Berlin");
    tzset();
    // Spells out the offset, so the expected instant does not depend on the zone rules being
    // tested. The year is fixed at 2024 and the offset is converted from hours to seconds.
    const auto fixedAt = [](int m, int d, int h, int min, int offsetHours) {
        return QDateTime(QDate(2024, m, d), QTime(h, min), Qt::OffsetFromUTC, offsetHours * 3600);
    };
    const struct {
        QDateTime created;
        QList<QDateTime> starts;
    } cases[] = {
        // The day before summer time begins, then in summer time.
        {at(2024, 3, 30), {fixedAt(3, 30, 10, 0, 1), fixedAt(4, 30, 10, 0, 2)}},
        // Created in summer time the night the clocks went forward (31 days
        // on: 1 May).
        {fixedAt(3, 31, 4, 0, 2), {fixedAt(3, 31, 4, 0, 2), fixedAt(5, 1, 4, 0, 2)}},
        // The day winter time begins.
        {at(2024, 10, 27, 12), {fixedAt(10, 27, 12, 0, 1), fixedAt(11, 27, 12, 0, 1)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.created.toString(Qt::ISODate).toStdString());
        // A renewal one day after the last expected start admits that start but not the following
        // one. In the first case it is 1 May, while the next period would begin on 30 May.
        const QList<QDateTime> starts = AccountingSubscriptionLedgerHelper::paidPeriodStarts(
            c.created, BillingPeriod::monthly, c.starts.last().addDays(1));
        // Stops the test on a wrong length, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(starts.size(), c.starts.size());
        for (qsizetype i = 0; i < starts.size(); ++i) {
            // Comparing two QDateTime values compares instants, so 10:00 at +2 equals 08:00 UTC.
            // The offset and the wall-clock time are checked separately to prove that the start is
            // also expressed in Berlin time.
            EXPECT_EQ(starts[i], c.starts[i]);
            EXPECT_EQ(starts[i].offsetFromUtc(), c.starts[i].offsetFromUtc());
            EXPECT_EQ(starts[i].time(), c.starts[i].time());
        }
    }
    tzset();
}

// The subscription has starts on 15 January, 15 February and 15 March. The unrelated $3 payment on
// 1 February is 14 days from the nearest start and covers none, so the merge returns three
// synthetic payments and the record itself.
TEST(AccountingLedgerMerge, MissingPeriodsBecomeSyntheticPaymentsNewestFirst)
{
    inLedgerZones([] {
        const SubscriptionModel sub = monthlyHosting(at(2025, 1, 15), at(2025, 4, 15), 9.5);
        const TokenTransactionRecord unrelated = payment(QStringLiteral("t1"), at(2025, 2, 1), 3);
        const QList<TokenTransactionRecord> ledger{unrelated};
        const QList<TokenTransactionRecord> merged =
            AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions(ledger, {sub});
        ASSERT_EQ(merged.size(), 4);
        EXPECT_EQ(merged[0].createdAt, at(2025, 3, 15));
        EXPECT_EQ(merged[1].createdAt, at(2025, 2, 15));
        EXPECT_EQ(merged[2].id, QStringLiteral("t1"));
        const TokenTransactionRecord &first = merged[3];
        // The synthetic id is built from the subscription id and the period start in milliseconds,
        // so the same period gets the same id on every merge. The number differs between the two
        // zones because 10:00 local is a different instant.
        EXPECT_EQ(first.id, QStringLiteral("accounting_sub_sub1_%1").arg(at(2025, 1, 15).toMSecsSinceEpoch()));
        EXPECT_EQ(first.type, TokenTransactionType::credit);
        EXPECT_EQ(first.category, TransactionCategory::hosting);
        EXPECT_EQ(first.usdAmount, 9.5);
        EXPECT_EQ(first.subscriptionId, QStringLiteral("sub1"));
        // The note shows at least one decimal: 9.5 stays "$9.5", and 10 becomes "$10.0" below.
        EXPECT_EQ(first.note, QStringLiteral("Hosting \u2014 $9.5"));

        SubscriptionModel whole = sub;
        whole.usdAmount = 10;
        whole.type = SubscriptionType::deployMaintenance;
        const QList<TokenTransactionRecord> maintenance =
            AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions({}, {whole});
        ASSERT_EQ(maintenance.size(), 3);
        EXPECT_EQ(maintenance[0].note, QStringLiteral("Store maintenance \u2014 $10.0"));
        EXPECT_EQ(maintenance[0].category, TransactionCategory::storeMaintenance);

        // A subscription with a price of zero adds no synthetic payments, so the ledger keeps its
        // one record.
        SubscriptionModel free = sub;
        free.usdAmount = 0;
        EXPECT_EQ(AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions(ledger, {free}).size(), 1);
        EXPECT_EQ(AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions(ledger, {}).size(), 1);
    });
}

// The three periods and one record give four entries when the record covers nothing, and three
// when it replaces the synthetic payment for February.
TEST(AccountingLedgerMerge, APaymentNearAPeriodCoversItByWindowAmountAndProject)
{
    inLedgerZones([] {
        const SubscriptionModel sub = monthlyHosting(at(2025, 1, 15), at(2025, 4, 15), 20);
        const QDateTime february = at(2025, 2, 15);
        // Both ends of the window count. Around 15 February 10:00 it runs from 12 February 10:00
        // to 18 February 10:00, and one millisecond later the period is unpaid again.
        const qint64 window = AccountingSubscriptionLedgerHelper::kMatchWindowMs;
        const struct {
            const char *what;
            TokenTransactionRecord record;
            bool covers;
        } cases[] = {
            {"72 h before, exactly", payment("p", february.addMSecs(-window), 20), true},
            {"72 h after, exactly", payment("p", february.addMSecs(window), 20), true},
            {"a millisecond past", payment("p", february.addMSecs(window + 1), 20), false},
            {"0.005 off", payment("p", february, 20.005), true},
            {"0.01 off", payment("p", february, 20.01), false},
            {"other category", payment("p", february, 20, TransactionCategory::storage), false},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            const QList<TokenTransactionRecord> merged =
                AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions({c.record}, {sub});
            bool februarySynthetic = false;
            // The id test is needed because several cases place "p" itself at the February
            // instant, where the time alone would mistake it for a synthetic payment.
            for (const TokenTransactionRecord &record : merged)
                februarySynthetic |= record.id != QLatin1String("p") && record.createdAt == february;
            EXPECT_EQ(!februarySynthetic, c.covers);
            EXPECT_EQ(merged.size(), c.covers ? 3 : 4);
        }

        // Date, amount and category all match here, so the differing project is what keeps the
        // payment from covering February.
        SubscriptionModel forProject = sub;
        forProject.projectId = QStringLiteral("projA");
        TokenTransactionRecord otherProject = payment("p", february, 20);
        otherProject.projectId = QStringLiteral("projB");
        EXPECT_EQ(AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions({otherProject}, {forProject}).size(),
                  4);
        // Naming the subscription covers the period whatever the amount.
        TokenTransactionRecord named = payment("p", february.addDays(2), 1);
        // The date is still two days from the period start, inside the window; what the id
        // overrides here is the amount, 1 against 20.
        named.subscriptionId = QStringLiteral("sub1");
        EXPECT_EQ(AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions({named}, {sub}).size(), 3);
        // An id with spaces around it is compared as it is.
        SubscriptionModel spaced = sub;
        spaced.id = QStringLiteral(" sub1 ");
        TokenTransactionRecord namedSpaced = named;
        namedSpaced.subscriptionId = spaced.id;
        EXPECT_EQ(AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions({namedSpaced}, {spaced}).size(), 3);
        // With an amount of 1 the price cannot match either, so this stays at four entries unless
        // the ids are trimmed before comparison.
        EXPECT_EQ(AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions({named}, {spaced}).size(), 4);
    });
}

// These payments name no subscription at first, so the kind comes from the period they match: 16
// January lies within the window of the first start and is initial, 15 February is a later start
// and is a renewal. A payment of 25 against a price of 20 matches nothing and has no kind.
TEST(AccountingLedgerMerge, PaymentKindsFollowTheSubscriptionOrTheFirstPayment)
{
    inLedgerZones([] {
        const SubscriptionModel sub = monthlyHosting(at(2025, 1, 15), at(2025, 4, 15), 20);
        using Kind = SubscriptionPaymentKind;
        EXPECT_EQ(AccountingSubscriptionLedgerHelper::paymentKind({sub}, payment("a", at(2025, 1, 16), 20)),
                  Kind::initial);
        EXPECT_EQ(AccountingSubscriptionLedgerHelper::paymentKind({sub}, payment("b", at(2025, 2, 15), 20)),
                  Kind::renewal);
        EXPECT_EQ(AccountingSubscriptionLedgerHelper::paymentKind({sub}, payment("c", at(2025, 2, 15), 25)),
                  std::nullopt);
        TokenTransactionRecord unknown = payment("d", at(2025, 1, 15), 20);
        // Date and amount fit the first period, yet an id that is not in the list yields no kind;
        // there is no fallback to matching by window.
        unknown.subscriptionId = QStringLiteral("gone");
        EXPECT_EQ(AccountingSubscriptionLedgerHelper::paymentKind({sub}, unknown), std::nullopt);

        TokenTransactionRecord laterId = payment("b2", at(2025, 3, 1), 5, TransactionCategory::token);
        TokenTransactionRecord smallerId = payment("a2", at(2025, 3, 1), 5, TransactionCategory::token);
        TokenTransactionRecord after = payment("c2", at(2025, 4, 1), 5, TransactionCategory::token);
        // "b2" and "a2" share the earliest instant and "b2" comes first in the list, so a result
        // of "a2" shows that the smaller id breaks the tie, not the position.
        const QList<TokenTransactionRecord> pool{laterId, after, smallerId};
        const QHash<QString, QString> first = AccountingSubscriptionLedgerHelper::firstPaymentIdsByUser(pool);
        EXPECT_EQ(first.value(QStringLiteral("u1")), QStringLiteral("a2"));
        // Without a prepared map the first payment has to be found in the pool; the next check
        // passes the map and must agree with it, making "c2" a renewal.
        EXPECT_EQ(AccountingSubscriptionLedgerHelper::tokenPurchaseKind(pool, std::nullopt, {}, smallerId),
                  Kind::initial);
        EXPECT_EQ(AccountingSubscriptionLedgerHelper::tokenPurchaseKind(pool, first, {}, after), Kind::renewal);
    });
}

// Reduces a ledger to strings that can be compared in order. The ISO text of a local time carries
// no offset, so it is appended: "c1" ends in 3600 in Berlin in February and in 0 in UTC. Other
// fields, such as the amount, are not compared.
QStringList idsAndTimes(const QList<TokenTransactionRecord> &records)
{
    QStringList out;
    for (const TokenTransactionRecord &record : records)
        out.append(record.id + QLatin1Char('@') + record.createdAt.toString(Qt::ISODateWithMs) +
                   QString::number(record.createdAt.offsetFromUtc()));
    return out;
}

TEST(AccountingLedgerMerge, TheJoinedLedgerIsTheJoinSortedThenMerged)
{
    inLedgerZones([] {
        // The starts fall on the 15th of January, February, March and April. "c2" sits exactly on
        // the March start but costs 3 instead of 20, so March still gets its synthetic payment.
        const SubscriptionModel sub = monthlyHosting(at(2025, 1, 15), at(2025, 5, 15), 20);
        // Makes a debit with a token amount and no dollar amount. Its token category also keeps it
        // from covering a hosting period.
        const auto usage = [](const char *id, const QDateTime &when) {
            TokenTransactionRecord record = payment(QString::fromLatin1(id), when, 0, TransactionCategory::token);
            record.type = TokenTransactionType::aiDebit;
            record.usdAmount.reset();
            record.amount = -100;
            return record;
        };
        // The February payment covers its period; the others become
        // synthetic payments among the records. "c2" and "u2" share an
        // instant with the March period start, "c3" and "c4" one another's.
        const TokenTransactionRecord c1 = payment("c1", at(2025, 2, 16), 20);
        const TokenTransactionRecord c2 = payment("c2", at(2025, 3, 15), 3);
        const TokenTransactionRecord c3 = payment("c3", at(2025, 4, 1), 3);
        const TokenTransactionRecord c4 = payment("c4", at(2025, 4, 1), 4);
        const TokenTransactionRecord u1 = usage("u1", at(2025, 1, 20));
        const TokenTransactionRecord u2 = usage("u2", at(2025, 3, 15));
        const TokenTransactionRecord u3 = usage("u3", at(2025, 4, 1));
        const struct {
            const char *what;
            QList<TokenTransactionRecord> credits;
            QList<TokenTransactionRecord> usage;
        } cases[] = {
            {"both newest first", {c4, c3, c2, c1}, {u3, u2, u1}},
            {"both oldest first", {c1, c2, c3, c4}, {u1, u2, u3}},
            {"in no order", {c3, c1, c4, c2}, {u2, u3, u1}},
            {"no usage", {c2, c4, c1, c3}, {}},
            {"no credits", {}, {u1, u3, u2}},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            // The empty list checks the joining and sorting alone, with no synthetic payments
            // mixed in.
            for (const QList<SubscriptionModel> &subscriptions : {QList<SubscriptionModel>{sub}, QList<SubscriptionModel>{}}) {
                QList<TokenTransactionRecord> joined = c.credits + c.usage;
                // The expected result comes from the same input order as the call under test, so
                // the loop demands that both routes agree without itself fixing an order for "c3"
                // and "c4".
                AccountingSubscriptionLedgerHelper::sortNewestFirst(joined);
                const QStringList expected = idsAndTimes(
                    AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions(joined, subscriptions));
                EXPECT_EQ(idsAndTimes(AccountingSubscriptionLedgerHelper::mergeJoinedLedger(c.credits, c.usage,
                                                                                           subscriptions)),
                          expected);
                // A ledger in any other order, shared or handed over, comes
                // out the same way.
                const QList<TokenTransactionRecord> unsorted = c.credits + c.usage;
                EXPECT_EQ(idsAndTimes(
                              AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions(unsorted, {sub})),
                          idsAndTimes(AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions(joined, {sub})));
                // The joined list is a temporary here, while the call above passes a named const
                // list that must stay usable.
                EXPECT_EQ(idsAndTimes(AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions(
                              c.credits + c.usage, {sub})),
                          idsAndTimes(AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions(joined, {sub})));
            }
        }
        // On an equal instant: credits, then usage, then the period's payment.
        const QStringList merged =
            idsAndTimes(AccountingSubscriptionLedgerHelper::mergeJoinedLedger({c1, c2}, {u2}, {sub}));
        // Newest first, the result is the April synthetic payment, "c2", "u2", the March synthetic
        // payment, "c1" and the January one, so this index is 1. The assertion below guards
        // against -1, which would make the following lookups read the wrong entries.
        const qsizetype credit = merged.indexOf(idsAndTimes({c2}).first());
        ASSERT_GE(credit, 0);
        EXPECT_TRUE(merged[credit + 1].startsWith(QLatin1String("u2@")));
        EXPECT_TRUE(merged[credit + 2].startsWith(QLatin1String("accounting_sub_sub1_")));
    });
}

// The category passed to forCategory decides the answer: hosting and deploy are split,
// subscription is not. No dates are involved, so no zone is set.
TEST(AccountingLedgerMerge, NewAndRenewalSplitOnlyForPaidTypes)
{
    const struct {
        BillingTransactionFilter filter;
        bool split;
    } cases[] = {
        {BillingTransactionFilter::tokenUsage(), false},
        {BillingTransactionFilter::all(), false},
        {BillingTransactionFilter::tokenPurchase(), true},
        {BillingTransactionFilter::storeMaintenance(), true},
        {BillingTransactionFilter::forCategory(TransactionCategory::hosting), true},
        {BillingTransactionFilter::forCategory(TransactionCategory::deploy), true},
        {BillingTransactionFilter::forCategory(TransactionCategory::subscription), false},
    };
    // The filter id is printed on failure, as the loop would not otherwise show which row was
    // wrong.
    for (const auto &c : cases)
        EXPECT_EQ(AccountingSubscriptionLedgerHelper::showsNewRenewSplit(c.filter), c.split) << c.filter.id.toStdString();
}

} // namespace
} // namespace orvane
