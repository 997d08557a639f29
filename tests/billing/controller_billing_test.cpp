#include "app/account/controller_account.h"
#include "app/billing/billing_transaction_filter.h"
#include "app/billing/controller_billing.h"
#include "app/core/app_container.h"
#include "app/platform/app_settings.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/store_fault_hook.h"
#include "app/platform/backend/timestamp.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <atomic>

#include <gtest/gtest.h>

namespace orvane {
namespace {

const QString kHistory = QStringLiteral("Billing/commerce/TransactionHistory");

class ControllerBillingTest : public ::testing::Test {
protected:
    ControllerBillingTest()
    {
        appContainer().resetForTest();
        NameResolver::install(resolver);
        BackendApp::installDocumentStore(store.shared()->boundTo(&BackendApp::signedInCaller), store.shared());
        AuthClient::install(auth);
        AppSettings::setOverride(QStringLiteral("functionsBaseUrl"), functions.url(QStringLiteral("/")).toString());
        functions.setHandler([this](const test::FakeRequest &request) {
            test::FakeResponse response;
            // No connection outlives the test's server.
            response.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
            const QString name = request.path.mid(1);
            response.body = name == QLatin1String("cancelSubscriptionRenewal") && !renewalAnswers
                                ? QByteArray(R"({"result": {"ok": false}})")
                                : QByteArray(R"({"result": {"ok": true}})");
            return response;
        });
        signIn(QStringLiteral("u1"));
    }
    ~ControllerBillingTest() override
    {
        // Each attach asks the back end to sync; its call ends before the server does.
        test::pumpUntil([&] { return callsOf(QStringLiteral("syncOrvaneSubscriptions")) >= watches; });
        appContainer().read<ControllerBilling>().cancelStreams();
        appContainer().read<ControllerAccount>().setUser(std::nullopt);
        AppSettings::clearOverrides();
        AuthClient::install(nullptr);
        NameResolver::install(nullptr);
        appContainer().resetForTest();
        BackendApp::reset();
    }

    void signIn(const QString &uid)
    {
        auth->setUser(test::FakeAuthClient::sampleUser(uid));
        UserModel user;
        user.userProvider = UserProvider{uid, "Ada", QString("ada@example.com"), true, false, std::nullopt};
        appContainer().read<ControllerAccount>().setUser(user);
    }

    // `count` records of `uid`, one minute apart, the first the newest.
    void history(const QString &uid, int count, const QString &type, int fromMinute = 0)
    {
        for (int i = 0; i < count; ++i) {
            const int minute = fromMinute + i;
            store.put(kHistory + QStringLiteral("/%1_%2_%3").arg(uid, type).arg(minute),
                      {{"userUid", uid},
                       {"type", type},
                       {"amount", 100},
                       {"createdAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(
                                         clock.nowMs() - qint64(minute) * 60000))}});
        }
    }

    void subscription(const QString &id, bool cancelAtPeriodEnd)
    {
        const QVariant now = QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(clock.nowMs()));
        const QVariant renew = QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(clock.nowMs() + 86400000));
        store.put(QStringLiteral("Billing/commerce/Subscriptions/") + id,
                  {{"userUid", "u1"}, {"type", "hosting"}, {"status", "active"}, {"usdAmount", 9},
                   {"cancelAtPeriodEnd", cancelAtPeriodEnd}, {"renewDate", renew}, {"createdAt", now},
                   {"updatedAt", now}});
    }

    int callsOf(const QString &name) const
    {
        int count = 0;
        for (const test::FakeRequest &request : functions.requests())
            count += request.path == QLatin1Char('/') + name ? 1 : 0;
        return count;
    }

    void watch()
    {
        ++watches;
        billing().watchForCurrentUser();
    }

    ControllerBilling &billing() { return appContainer().read<ControllerBilling>(); }

    void settle()
    {
        test::pumpUntil([&] { return !billing().isLoadingTransactions(); });
        test::StoreFixture::deliver();
    }

    QStringList ids() const
    {
        QStringList out;
        for (const TokenTransactionRecord &record : appContainer().read<ControllerBilling>().transactions())
            out << record.id;
        return out;
    }

    test::FakeClock clock;
    test::StoreFixture store;
    std::shared_ptr<test::FakeNameResolver> resolver = std::make_shared<test::FakeNameResolver>();
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
    test::FakeHttpServer functions;
    std::atomic<bool> renewalAnswers = true;
    int watches = 0;
};

TEST_F(ControllerBillingTest, AllTypesReadOnePageAnEmptySelectionNone)
{
    history("u1", 25, "ai_debit");
    history("u2", 5, "ai_debit");
    watch();
    settle();
    EXPECT_EQ(billing().transactions().size(), 20);
    EXPECT_TRUE(billing().hasMoreTransactions());
    EXPECT_EQ(billing().transactions().first().id, "u1_ai_debit_0");
    test::runTask(billing().loadMoreTransactions());
    EXPECT_EQ(billing().transactions().size(), 25) << "the second page, no one else's";
    EXPECT_FALSE(billing().hasMoreTransactions());

    // No page is read for the empty selection: the planned failure stays.
    store.store().faults().failNext(StoreOperation::Query, kHistory, StoreCode::Unavailable);
    billing().toggleTransactionFilter(BillingTransactionFilter::all());
    settle();
    EXPECT_TRUE(billing().transactions().isEmpty());
    EXPECT_FALSE(billing().hasMoreTransactions());
    EXPECT_FALSE(billing().transactionsLoadFailed());
    EXPECT_EQ(store.store().faults().pendingCount(), 1);
}

TEST_F(ControllerBillingTest, ANarrowFilterScansPagesUntilTheHistoryEnds)
{
    history("u1", 100, "ai_debit");
    history("u1", 3, "credit", 100);
    watch();
    settle();
    billing().toggleTransactionFilter(BillingTransactionFilter::all());
    billing().toggleTransactionFilter(BillingTransactionFilter::tokenPurchase());
    settle();
    EXPECT_EQ(ids(), (QStringList{"u1_credit_100", "u1_credit_101", "u1_credit_102"}));
    EXPECT_FALSE(billing().hasMoreTransactions());
    EXPECT_FALSE(billing().isLoadingTransactions());
}

TEST_F(ControllerBillingTest, PullToRefreshSwapsTheRowsInOneStep)
{
    history("u1", 3, "ai_debit", 1);
    watch();
    settle();
    history("u1", 1, "credit");
    QList<qsizetype> seen;
    QObject::connect(&billing(), &ChangeNotifier::changed, &billing(),
                     [&] { seen.append(billing().transactions().size()); });
    test::runTask(billing().reloadTransactionsFromTop());
    EXPECT_EQ(ids(), (QStringList{"u1_credit_0", "u1_ai_debit_1", "u1_ai_debit_2", "u1_ai_debit_3"}));
    for (const qsizetype size : seen)
        EXPECT_TRUE(size == 3 || size == 4) << "the old rows stay until the new ones are read";
    EXPECT_FALSE(billing().isReloadingTransactions());
}

TEST_F(ControllerBillingTest, AnOlderLoadNeverMixesIntoANewFilterOrUser)
{
    history("u1", 5, "ai_debit");
    history("u1", 2, "credit", 10);
    history("u2", 2, "credit", 20);
    watch();
    // The filter changes while the first load may still be reading.
    billing().toggleTransactionFilter(BillingTransactionFilter::all());
    billing().toggleTransactionFilter(BillingTransactionFilter::tokenPurchase());
    settle();
    EXPECT_EQ(ids(), (QStringList{"u1_credit_10", "u1_credit_11"}));

    signIn(QStringLiteral("u2"));
    watch();
    settle();
    EXPECT_EQ(ids(), (QStringList{"u2_credit_20", "u2_credit_21"}));
    EXPECT_EQ(billing().watchedUid(), "u2");
}

TEST_F(ControllerBillingTest, AFailedReadIsNotTheEndOfTheHistory)
{
    history("u1", 25, "ai_debit");
    store.store().faults().failNext(StoreOperation::Query, kHistory, StoreCode::Unavailable);
    watch();
    settle();
    EXPECT_TRUE(billing().transactions().isEmpty());
    EXPECT_TRUE(billing().transactionsLoadFailed());
    EXPECT_TRUE(billing().hasMoreTransactions()) << "scrolling tries again";
    EXPECT_FALSE(billing().isLoadingTransactions());

    test::runTask(billing().loadMoreTransactions());
    EXPECT_EQ(billing().transactions().size(), 20);
    EXPECT_FALSE(billing().transactionsLoadFailed());

    // A failure after rows keeps them.
    store.store().faults().failNext(StoreOperation::Query, kHistory, StoreCode::Unavailable);
    test::runTask(billing().loadMoreTransactions());
    EXPECT_EQ(billing().transactions().size(), 20);
    EXPECT_TRUE(billing().hasMoreTransactions());
    test::runTask(billing().loadMoreTransactions());
    EXPECT_EQ(billing().transactions().size(), 25);
}

TEST_F(ControllerBillingTest, StoppingRenewalFlipsTheCardAtOnceAndBackOnFailure)
{
    subscription("s1", false);
    watch();
    settle();
    ASSERT_TRUE(test::pumpUntil([&] { return billing().subscriptions().size() == 1; }));

    EXPECT_EQ(test::runTask(billing().cancelSubscription(QStringLiteral("nope"))), "Subscription not found");
    EXPECT_EQ(test::runTask(billing().reactivateSubscription(QStringLiteral("s1"))), std::nullopt)
        << "a normal renewal needs no resuming";
    EXPECT_EQ(callsOf("cancelSubscriptionRenewal"), 0);
    EXPECT_EQ(callsOf("reactivateSubscriptionRenewal"), 0);

    renewalAnswers = false;
    auto stopping = test::observe(billing().cancelSubscription(QStringLiteral(" s1 ")));
    EXPECT_TRUE(billing().subscriptions().first().cancelAtPeriodEnd) << "the card flips before the answer";
    ASSERT_TRUE(test::pumpUntil([&] { return stopping->done; }));
    EXPECT_EQ(stopping->value, std::optional<std::optional<QString>>(QStringLiteral("Could not cancel subscription")));
    EXPECT_FALSE(billing().subscriptions().first().cancelAtPeriodEnd);

    renewalAnswers = true;
    EXPECT_EQ(test::runTask(billing().cancelSubscription(QStringLiteral("s1"))), std::nullopt);
    EXPECT_TRUE(billing().subscriptions().first().cancelAtPeriodEnd);
    EXPECT_EQ(callsOf("cancelSubscriptionRenewal"), 2);
}

} // namespace
} // namespace orvane
