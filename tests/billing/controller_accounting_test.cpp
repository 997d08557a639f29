/*
 * Checks how the accounting controller joins credits, the usage of a chosen period and unpaid
 * subscription periods into one ledger, and what it keeps when a query is refused, fails or is
 * closed. A test signs somebody in, stores records, plans store failures, then calls
 * watchAllTransactions and settle, which delivers snapshots and moves the fake clock past the
 * rebuild delay. A planned failure doubles as a probe: if it is still pending afterwards, no
 * matching query was opened. For the subscription lookups, a wrapping store holds the answers
 * back, so that chunks and overlapping runs can be stepped by hand.
 */
#include "app/account/controller_account.h"
#include "app/billing/controller_accounting.h"
#include "app/core/app_container.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/store_fault_hook.h"
#include "app/platform/backend/timestamp.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"

#include <QDate>
#include <QSignalSpy>
#include <QTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace orvane {
namespace {

// Credits and usage share this collection and differ by their type field. A listen failure planned
// for it therefore hits whichever ledger listener opens next: the credit listener at the start of
// a watch, the usage listener once the credits have arrived.
const QString kLedger = QStringLiteral("Billing/commerce/TransactionHistory");
const QString kSubs = QStringLiteral("Billing/commerce/Subscriptions");

QVariant stampAt(const QDateTime &at) { return QVariant::fromValue(Timestamp::fromDateTime(at)); }

// Holds every one-shot query of the subscriptions until the test answers it,
// so that a test sees how many lookups are out at once.
class HeldLookupStore final : public DocumentStore {
public:
    explicit HeldLookupStore(std::shared_ptr<DocumentStore> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<DocumentSnapshot> get(QString path, ReadSource source) override { return m_inner->get(path, source); }
    QCoro::Task<QuerySnapshot> get(Query query, ReadSource source) override
    {
        // Queries of other collections and listeners pass straight through, so the credit stream
        // that names the customers keeps running while their lookups are held.
        if (query.collectionPath() != kSubs)
            return m_inner->get(std::move(query), source);
        return held(std::move(query), source);
    }
    QCoro::Task<void> commit(WriteBatch batch) override { return m_inner->commit(std::move(batch)); }
    Subscription listenDocument(const QString &path, DocumentListener onNext, StoreErrorListener onError) override
    {
        return m_inner->listenDocument(path, std::move(onNext), std::move(onError));
    }
    Subscription listenQuery(const Query &query, QueryListener onNext, StoreErrorListener onError) override
    {
        return m_inner->listenQuery(query, std::move(onNext), std::move(onError));
    }

    // Counts lookups since the store was built, answered or not, while waiting() counts those
    // still held. Comparing the two shows whether another chunk was asked after an answer.
    int asked() const { return m_asked; }
    int waiting() const { return int(m_waiting.size()); }
    int mostWaitingAtOnce() const { return m_mostWaiting; }
    // Lets every lookup asked so far go on to the store.
    void answerAll()
    {
        // The list is emptied before the first resume, because a resumed lookup may finish its
        // chunk and make the controller ask the next one at once. Those new handles land in the
        // fresh list and stay held until the next call, and the loop does not walk a vector that
        // is growing.
        for (std::coroutine_handle<> waiter : std::exchange(m_waiting, {}))
            waiter.resume();
    }

protected:
    std::shared_ptr<Transaction> beginTransaction() override
    {
        // The interface demands this method, but accounting is expected to read without
        // transactions; throwing turns an unexpected one into a visible error.
        throw StoreError(StoreCode::Unimplemented, QStringLiteral("no transactions here"));
    }

private:
    // Awaiting this parks the calling coroutine in the store's list. It keeps a plain pointer to
    // the store, so the store has to outlive the lookups it holds, which the shared pointer kept
    // by the test ensures.
    struct Hold {
        HeldLookupStore *store;
        // Reporting not ready forces a suspension, so that no lookup can slip through before the
        // test answers it.
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter)
        {
            store->m_waiting.push_back(waiter);
            // The list grows only in this function, so taking the maximum right after the push
            // catches the true peak.
            store->m_mostWaiting = std::max(store->m_mostWaiting, int(store->m_waiting.size()));
        }
        void await_resume() const noexcept {}
    };

    QCoro::Task<QuerySnapshot> held(Query query, ReadSource source)
    {
        ++m_asked;
        // The count above is raised before this suspension, so asked() already includes a held
        // lookup. The inner read starts after the resume: the answer, or a planned query failure,
        // is met at release time and not when the lookup was asked.
        co_await Hold{this};
        QCoro::Task<QuerySnapshot> reading = m_inner->get(std::move(query), source);
        co_return co_await std::move(reading);
    }

    std::shared_ptr<DocumentStore> m_inner;
    // Handles stand in the order of asking and are resumed in that order, which lets the lookups
    // of an older run finish before those of a newer one. The vector does not own the coroutines
    // behind them.
    std::vector<std::coroutine_handle<>> m_waiting;
    int m_asked = 0;
    int m_mostWaiting = 0;
};

class ControllerAccountingTest : public ::testing::Test {
protected:
    ControllerAccountingTest()
    {
        // The container is cleared first so that the controllers read later are built fresh and
        // carry no state over from an earlier test.
        appContainer().resetForTest();
        // Noon on 20 March 2025 lies after the renew date of 1 March used below, so both paid
        // periods of a test subscription are in the past.
        clock.setNowMs(QDateTime(QDate(2025, 3, 20), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        // The first store acts as the signed-in caller and is the one the controller reads
        // through; the second is the same data without a caller bound to it.
        BackendApp::installDocumentStore(store.shared()->boundTo(&BackendApp::signedInCaller), store.shared());
        AuthClient::install(auth);
    }
    ~ControllerAccountingTest() override
    {
        // Streams are closed and the user removed while the store and the auth client are still
        // installed. Doing it after the resets would read new controllers from an emptied
        // container instead of stopping the ones in use.
        accounting().cancelStream();
        appContainer().read<ControllerAccount>().setUser(std::nullopt);
        AuthClient::install(nullptr);
        appContainer().resetForTest();
        BackendApp::reset();
    }

    void signIn(const QString &uid, UserRole role)
    {
        // The role goes to two places: the Users record in the store and the account controller's
        // model. The auth client holds just the identity, so a test can later take away the user
        // id and leave the role standing.
        store.put(QStringLiteral("Users/") + uid, {{"userRole", toWire(role)}});
        auth->setUser(test::FakeAuthClient::sampleUser(uid));
        UserModel user;
        user.userProvider = UserProvider{uid, "Ada", QString("ada@example.com"), true, false, std::nullopt};
        user.userRole = role;
        appContainer().read<ControllerAccount>().setUser(user);
    }

    void credit(const QString &id, const QString &uid, const QDateTime &at, double usd,
                const QString &category = QStringLiteral("token"))
    {
        // The category and the amount in dollars decide whether a credit can pay for a
        // subscription period: a hosting credit of $20 covers one, a token credit of $3 does not.
        store.put(kLedger + QLatin1Char('/') + id, {{"userUid", uid},
                                                    {"type", "credit"},
                                                    {"category", category},
                                                    {"amount", 1000},
                                                    {"usdAmount", usd},
                                                    {"createdAt", stampAt(at)}});
    }

    void usage(const QString &id, const QDateTime &at, int tokens)
    {
        // Usage belongs to u1 in each test and has no dollar amount. Callers pass negative token
        // counts.
        store.put(kLedger + QLatin1Char('/') + id,
                  {{"userUid", "u1"}, {"type", "ai_debit"}, {"amount", tokens}, {"createdAt", stampAt(at)}});
    }

    // A monthly hosting subscription of `uid` from 1 January to 1 March:
    // two paid periods.
    void subscription(const QString &id, const QString &uid, double usd = 20)
    {
        // Dates here are in local time, as in the expected ids and the other records, so the
        // comparisons hold in whatever zone the tests run.
        const QVariant created = stampAt(QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
        // With monthly renewal the span splits into 1 January to 1 February and 1 February to 1
        // March. The renew date itself starts no third paid period, so an uncovered subscription
        // adds two synthetic rows.
        store.put(kSubs + QLatin1Char('/') + id,
                  {{"userUid", uid}, {"type", "hosting"}, {"status", "active"}, {"usdAmount", usd},
                   {"renewDate", stampAt(QDateTime(QDate(2025, 3, 1), QTime(9, 0)))}, {"createdAt", created},
                   {"updatedAt", created}});
    }

    // Delivers the snapshots and lets the debounced rebuild run.
    void settle()
    {
        // The first delivery brings the snapshots that start the debounce timer, the advance lets
        // that timer fire, and the second delivery hands over what is still queued after the
        // rebuild. Advancing first would leave the timer unstarted.
        test::StoreFixture::deliver();
        clock.advance(ControllerAccounting::kRebuildDebounceMs);
        test::StoreFixture::deliver();
    }

    // Keeps the order of the merged ledger, newest first, so that a test can check sorting and
    // content in one comparison.
    QStringList ledgerIds()
    {
        QStringList ids;
        for (const TokenTransactionRecord &record : accounting().mergedLedger())
            ids << record.id;
        return ids;
    }

    int syntheticCount()
    {
        int count = 0;
        // Rows made up for unpaid periods carry ids of the form accounting_sub_, subscription id,
        // underscore, start of the period in milliseconds. The prefix tells them from stored
        // records.
        for (const QString &id : ledgerIds())
            count += id.startsWith(QLatin1String("accounting_sub_")) ? 1 : 0;
        return count;
    }

    // Customers with a purchase and a subscription each, the subscription
    // collection refused to the accountant signed in, and a store that holds
    // every lookup until the test answers it.
    std::shared_ptr<HeldLookupStore> holdLookupsOfCustomers(int customers)
    {
        signIn(QStringLiteral("acc"), UserRole::accountant);
        // The wrapper goes around the store bound to the caller, so a released lookup is still
        // read as the signed-in accountant.
        auto held = std::make_shared<HeldLookupStore>(store.shared()->boundTo(&BackendApp::signedInCaller));
        BackendApp::installDocumentStore(held, store.shared());
        for (int i = 0; i < customers; ++i) {
            const QString uid = QStringLiteral("cust%1").arg(i);
            // Customer i buys on day 1 + i of March, so the highest number is the newest purchase
            // and is asked first. The scheme needs at most 31 customers to give valid dates.
            credit(QStringLiteral("c%1").arg(i), uid, QDateTime(QDate(2025, 3, 1 + i), QTime(10, 0)), 3);
            subscription(QStringLiteral("s%1").arg(i), uid);
        }
        // The plan covers a single listen. The narrower listener on the accountant's own
        // subscriptions, opened after the refusal, is not hit, and a second watch needs a new plan
        // if it is to be refused too.
        store.store().faults().failNext(StoreOperation::Listen, kSubs, StoreCode::PermissionDenied);
        return held;
    }

    ControllerAccounting &accounting() { return appContainer().read<ControllerAccounting>(); }

    // Members are built before the constructor body runs and destroyed after the destructor body,
    // so clock, store and auth client exist during both.
    test::FakeClock clock;
    test::StoreFixture store;
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
};

TEST_F(ControllerAccountingTest, AMemberIsRefusedWithoutAnyQuery)
{
    signIn(QStringLiteral("u1"), UserRole::member);
    credit(QStringLiteral("c1"), QStringLiteral("u1"), QDateTime(QDate(2025, 3, 2), QTime(10, 0)), 5);
    store.store().faults().failNext(StoreOperation::Listen, QString(), StoreCode::Unavailable);
    // The spy is attached before the watch so that the one notification of the refusal is counted.
    QSignalSpy changed(&accounting(), &ChangeNotifier::changed);
    accounting().watchAllTransactions();
    settle();
    EXPECT_TRUE(accounting().isAccessDenied());
    EXPECT_FALSE(accounting().isLoading());
    EXPECT_TRUE(accounting().mergedLedger().isEmpty());
    // The planned failure of the first listener is still waiting: nothing listened.
    EXPECT_EQ(store.store().faults().pendingCount(), 1);
    // One notification tells the page about the refusal; without any the page would not learn of
    // it, and a second would mean that something was loaded or rebuilt after it.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ControllerAccountingTest, AnAccountantSeesCreditsUsageAndUnpaidPeriods)
{
    signIn(QStringLiteral("acc"), UserRole::accountant);
    credit(QStringLiteral("c1"), QStringLiteral("u1"), QDateTime(QDate(2025, 2, 10), QTime(10, 0)), 25);
    // Pays the February period of the subscription below.
    credit(QStringLiteral("c2"), QStringLiteral("u2"), QDateTime(QDate(2025, 2, 2), QTime(10, 0)), 20,
           QStringLiteral("hosting"));
    usage(QStringLiteral("march-usage"), QDateTime(QDate(2025, 3, 5), QTime(10, 0)), -400);
    usage(QStringLiteral("feb-usage"), QDateTime(QDate(2025, 2, 5), QTime(10, 0)), -300);
    // A credit without amount and date cannot become a ledger row. It has to be counted as
    // unparsed and must not stop the other rows from loading.
    store.put(kLedger + QStringLiteral("/broken"), {{"userUid", "u1"}, {"type", "credit"}});
    subscription(QStringLiteral("s1"), QStringLiteral("u2"));

    accounting().watchAllTransactions();
    EXPECT_TRUE(accounting().isLoading());
    test::StoreFixture::deliver();
    // Nothing is rebuilt before the burst has been quiet for 80 ms.
    clock.advance(ControllerAccounting::kRebuildDebounceMs - 1);
    EXPECT_TRUE(accounting().mergedLedger().isEmpty());
    clock.advance(1);
    test::StoreFixture::deliver();

    EXPECT_FALSE(accounting().isLoading());
    EXPECT_TRUE(accounting().hasFullSubscriptionAccess());
    EXPECT_FALSE(accounting().subscriptionsNotice().has_value());
    EXPECT_EQ(accounting().unparsedCreditCount(), 1);
    // The latest credit picks February; its usage only is watched.
    ASSERT_TRUE(accounting().selectedPeriod().has_value());
    // The key is built from scope, year and month, the month without a leading zero.
    EXPECT_EQ(*accounting().usageKey(), QStringLiteral("month:2025:2"));
    // Newest first: c1 of 10 February, usage of 5 February, c2 of 2 February, then the synthetic
    // row. The $20 hosting credit c2 pays the period from 1 February, so only the one from 1
    // January is left unpaid. The March usage is absent because the selected period is February.
    EXPECT_EQ(ledgerIds(), (QStringList{"c1", "feb-usage", "c2",
                                        QStringLiteral("accounting_sub_s1_%1")
                                            .arg(QDateTime(QDate(2025, 1, 1), QTime(9, 0)).toMSecsSinceEpoch())}));
    // The four rows fall into two months, three of them in February and one in January.
    EXPECT_EQ(accounting().monthlySummaries().size(), 2);
}

TEST_F(ControllerAccountingTest, TheSamePeriodOpensNoQueryAnotherReplacesTheUsage)
{
    signIn(QStringLiteral("acc"), UserRole::admin);
    credit(QStringLiteral("c1"), QStringLiteral("u1"), QDateTime(QDate(2025, 2, 10), QTime(10, 0)), 25);
    usage(QStringLiteral("march-usage"), QDateTime(QDate(2025, 3, 5), QTime(10, 0)), -400);
    usage(QStringLiteral("feb-usage"), QDateTime(QDate(2025, 2, 5), QTime(10, 0)), -300);
    accounting().watchAllTransactions();
    settle();
    // The February credit has already selected month 2 of 2025, which makes the request below a
    // repeat of the current period.
    ASSERT_EQ(accounting().usageRecords().size(), 1);

    // A planned listen failure would end a newly opened usage query.
    store.store().faults().failNext(StoreOperation::Listen, kLedger, StoreCode::Unavailable);
    accounting().watchUsageForPeriod({AccountingPeriodScope::month, 2025, 2});
    settle();
    // Still pending means that no listener was opened for the repeated period, and the record held
    // before is still there.
    EXPECT_EQ(store.store().faults().pendingCount(), 1);
    EXPECT_EQ(accounting().usageRecords().size(), 1);
    // Without this the switch to March would run into the planned failure.
    store.store().faults().clear();

    accounting().watchUsageForPeriod({AccountingPeriodScope::month, 2025, 3});
    // The key changes at once, before the new records have arrived.
    EXPECT_EQ(*accounting().usageKey(), QStringLiteral("month:2025:3"));
    settle();
    ASSERT_EQ(accounting().usageRecords().size(), 1);
    EXPECT_EQ(accounting().usageRecords().first().id, QStringLiteral("march-usage"));
    // In year scope the month given does not narrow the result: the usage of February and that of
    // March both come back.
    accounting().watchUsageForPeriod({AccountingPeriodScope::year, 2025, 3});
    settle();
    EXPECT_EQ(accounting().usageRecords().size(), 2);
}

TEST_F(ControllerAccountingTest, EventsOfAnOlderGenerationAreDropped)
{
    signIn(QStringLiteral("acc"), UserRole::superAdmin);
    credit(QStringLiteral("c1"), QStringLiteral("u1"), QDateTime(QDate(2025, 2, 10), QTime(10, 0)), 25);
    accounting().watchAllTransactions();
    settle();
    ASSERT_EQ(ledgerIds(), QStringList{"c1"});
    const quint64 before = accounting().generation();

    // Closing raises the generation number. An event that still arrives from the closed listeners
    // carries the older number and is dropped.
    accounting().cancelStream();
    EXPECT_GT(accounting().generation(), before);
    credit(QStringLiteral("c2"), QStringLiteral("u1"), QDateTime(QDate(2025, 2, 11), QTime(10, 0)), 5);
    // Attached after the close, so a notification sent by cancelStream itself would not be
    // counted.
    QSignalSpy changed(&accounting(), &ChangeNotifier::changed);
    settle();
    // Closed: what was held stays, nothing new arrives.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(ledgerIds(), QStringList{"c1"});

    accounting().watchAllTransactions();
    settle();
    // Watching again picks up the credit added while closed; dated 11 February, it sorts ahead of
    // c1 of 10 February.
    EXPECT_EQ(ledgerIds(), (QStringList{"c2", "c1"}));
}

TEST_F(ControllerAccountingTest, ADeniedSubscriptionCollectionFallsBackToOwnStreamAndLookups)
{
    signIn(QStringLiteral("acc"), UserRole::accountant);
    // Eight other customers: two chunks of lookups.
    for (int i = 0; i < 8; ++i) {
        const QString uid = QStringLiteral("cust%1").arg(i);
        credit(QStringLiteral("c%1").arg(i), uid, QDateTime(QDate(2025, 3, 1 + i), QTime(10, 0)), 3);
        subscription(QStringLiteral("s%1").arg(i), uid);
    }
    subscription(QStringLiteral("own"), QStringLiteral("acc"));
    // Nobody's purchase names this user: only the own stream finds it.
    subscription(QStringLiteral("stranger"), QStringLiteral("nobody"));
    store.store().faults().failNext(StoreOperation::Listen, kSubs, StoreCode::PermissionDenied);
    // The first customer asked (the newest purchase's) is not answered: that
    // customer counts as without subscriptions and is not asked again.
    store.store().faults().failNext(StoreOperation::Query, kSubs, StoreCode::Unavailable);

    // The refused listen on the whole collection starts two substitutes: a listener on the
    // accountant's own subscriptions, and one-shot lookups for the customers named in the credits,
    // six at a time.
    accounting().watchAllTransactions();
    settle();
    EXPECT_FALSE(accounting().isLoading());
    EXPECT_FALSE(accounting().hasFullSubscriptionAccess());
    EXPECT_EQ(accounting().subscriptionsNotice(), ControllerAccounting::fallbackNotice);
    EXPECT_FALSE(accounting().isFallbackFetchRunning());
    QStringList ids;
    for (const SubscriptionModel &sub : accounting().subscriptions())
        ids << sub.id;
    // Sorted because the order of merging is not part of what is checked.
    ids.sort();
    // The list lacks s7, since the lookup for cust7, the buyer of 8 March and so the newest,
    // failed. It also lacks stranger, whose owner appears in no credit. The accountant's own
    // record comes from the listener.
    EXPECT_EQ(ids, (QStringList{"own", "s0", "s1", "s2", "s3", "s4", "s5", "s6"}));
    // Two paid periods each, none covered by a $3 purchase.
    EXPECT_EQ(syntheticCount(), 16);

    // A later credit snapshot asks only about customers not asked yet.
    credit(QStringLiteral("late"), QStringLiteral("cust7"), QDateTime(QDate(2025, 3, 15), QTime(10, 0)), 3);
    store.store().faults().failNext(StoreOperation::Query, kSubs, StoreCode::Unavailable);
    settle();
    // The plan for a query stays pending: cust7 was asked once already, so the later purchase
    // starts no new lookup even though the first one failed.
    EXPECT_EQ(store.store().faults().pendingCount(), 1);
}

TEST_F(ControllerAccountingTest, LookupsGoSixAtATimeAndStopAfterTheChunkOnceClosed)
{
    // Fourteen customers: chunks of six, six and two.
    const std::shared_ptr<HeldLookupStore> held = holdLookupsOfCustomers(14);
    accounting().watchAllTransactions();
    settle();
    EXPECT_TRUE(accounting().isFallbackFetchRunning());
    EXPECT_EQ(held->waiting(), ControllerAccounting::kLookupChunkSize);
    // Nothing of the chunk is merged before the whole chunk is answered.
    EXPECT_TRUE(accounting().subscriptions().isEmpty());

    held->answerAll();
    settle();
    EXPECT_EQ(accounting().subscriptions().size(), 6);
    // Six answered and six of the second chunk make twelve asked; the last two customers wait for
    // that chunk.
    EXPECT_EQ(held->asked(), 12);
    EXPECT_EQ(held->waiting(), 6);

    // Closed while the second chunk is out: its answers are dropped and
    // the third chunk is never asked.
    accounting().cancelStream();
    held->answerAll();
    settle();
    // A run that ignored the close would ask the last two customers here and reach 14.
    EXPECT_EQ(held->asked(), 12);
    EXPECT_EQ(held->waiting(), 0);
    EXPECT_EQ(held->mostWaitingAtOnce(), ControllerAccounting::kLookupChunkSize);
    EXPECT_EQ(accounting().subscriptions().size(), 6);
    EXPECT_FALSE(accounting().isFallbackFetchRunning());
}

TEST_F(ControllerAccountingTest, TheEndOfAClosedLookupRunLeavesTheNewRunGoing)
{
    const std::shared_ptr<HeldLookupStore> held = holdLookupsOfCustomers(8);
    accounting().watchAllTransactions();
    settle();
    ASSERT_EQ(held->waiting(), 6);

    // The first refusal has been used up, so the new watch needs its own to take the lookup path
    // again.
    store.store().faults().failNext(StoreOperation::Listen, kSubs, StoreCode::PermissionDenied);
    accounting().watchAllTransactions();
    settle();
    // Closing does not withdraw lookups that are out: six of the old run and six of the new one
    // are held together.
    ASSERT_EQ(held->waiting(), 12);
    // The closed run ends first; the new one goes on to its second chunk
    // and is still running, so a later snapshot starts no second run: the
    // running one asks about its customer after the chunk.
    held->answerAll();
    settle();
    // Eight customers make chunks of six and two. The old run ends without clearing the running
    // mark, which now belongs to the new run; if it did, the credit added next would start a
    // second run beside the first.
    EXPECT_EQ(held->waiting(), 2);
    EXPECT_TRUE(accounting().isFallbackFetchRunning());
    credit(QStringLiteral("late"), QStringLiteral("cust9"), QDateTime(QDate(2025, 3, 20), QTime(10, 0)), 3);
    subscription(QStringLiteral("s9"), QStringLiteral("cust9"));
    settle();
    EXPECT_EQ(held->waiting(), 2);

    held->answerAll();
    settle();
    // Once the chunk of two is answered, the same run finds cust9 among the credits and asks for
    // that one customer.
    EXPECT_EQ(held->waiting(), 1);
    held->answerAll();
    settle();
    EXPECT_FALSE(accounting().isFallbackFetchRunning());
    // Customers 0 to 7 and cust9 have one subscription each, which gives nine with no duplicates
    // from the two runs.
    EXPECT_EQ(accounting().subscriptions().size(), 9);
}

TEST_F(ControllerAccountingTest, WithoutUserIdAndDeniedSubscriptionsLoadingStillEnds)
{
    signIn(QStringLiteral("acc"), UserRole::accountant);
    // The role stays in the account controller while the user id is gone. The fallback then has no
    // own stream to open and no credits to look up, and loading must still end without waiting for
    // either.
    auth->setUser(std::nullopt);
    store.store().faults().failNext(StoreOperation::Listen, kSubs, StoreCode::PermissionDenied);
    accounting().watchAllTransactions();
    settle();
    EXPECT_FALSE(accounting().isLoading());
    EXPECT_TRUE(accounting().subscriptionsNotice().has_value());
}

TEST_F(ControllerAccountingTest, AFailedCreditQueryEndsLoadingAndIsToldApartFromNoCredits)
{
    signIn(QStringLiteral("acc"), UserRole::accountant);
    credit(QStringLiteral("c1"), QStringLiteral("u1"), QDateTime(QDate(2025, 2, 10), QTime(10, 0)), 25);
    subscription(QStringLiteral("s1"), QStringLiteral("u2"));
    store.store().faults().failNext(StoreOperation::Listen, kLedger, StoreCode::Unavailable);
    QSignalSpy changed(&accounting(), &ChangeNotifier::changed);
    accounting().watchAllTransactions();
    settle();
    EXPECT_FALSE(accounting().isLoading());
    EXPECT_TRUE(accounting().creditsLoadFailed());
    // No usage query was opened, and the subscriptions still count.
    EXPECT_FALSE(accounting().usageKey().has_value());
    // With no credits to compare against, the January and February periods of s1 both count as
    // unpaid.
    EXPECT_EQ(syntheticCount(), 2);
    EXPECT_GE(changed.count(), 2);

    // The plan was for one listen, so watching again succeeds and clears the failure mark. The
    // credit of 10 February then leads, ahead of the synthetic rows of 1 February and 1 January.
    accounting().watchAllTransactions();
    settle();
    EXPECT_FALSE(accounting().creditsLoadFailed());
    EXPECT_EQ(ledgerIds().first(), QStringLiteral("c1"));
}

} // namespace
} // namespace orvane
