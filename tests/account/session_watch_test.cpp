#include "app/platform/backend/document_store.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/controller_navigator.h"
#include "app/remote/embedded_token_grant.h"
#include "tests/account/account_fixture.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"

#include <QSignalSpy>

using namespace orvane;
using namespace orvane::test;

namespace {

UserModel savedUser(const QString &uid)
{
    UserModel user;
    user.userProvider = UserProvider{uid, "Ada", QString("ada@example.com"), true, false, QString("+15551234567")};
    user.provider = "google";
    user.companyName = QString("Analytical");
    user.country = QString("United Kingdom");
    user.complete = true;
    return user;
}

QCoro::Task<void> writeBalanceAttempt(Transaction &tx, QString uid, qint64 balance)
{
    EmbeddedTokenGrant::writeBalance(tx, uid, balance);
    co_return;
}

// The embedded back end's ledger writing a balance, as its charges do.
void backEndWritesBalance(qint64 balance)
{
    std::function<QCoro::Task<void>(Transaction &)> body = [balance](Transaction &tx) {
        return writeBalanceAttempt(tx, QStringLiteral("u1"), balance);
    };
    runTask(BackendApp::backEndStore()->runTransaction<void>(std::move(body)));
}

class SessionTest : public AccountEnvironment {
protected:
    std::shared_ptr<FakeAuthClient> auth = std::make_shared<FakeAuthClient>();

    void SetUp() override
    {
        AccountEnvironment::SetUp();
        AuthClient::install(auth);
        auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
        store->put("Users/u1", savedUser("u1").toMap(false));
    }

    void editDocument(const std::function<void(QVariantMap &)> &edit)
    {
        QVariantMap doc = *store->read("Users/u1");
        edit(doc);
        store->put("Users/u1", doc);
        StoreFixture::deliver();
    }
    QString route() { return appContainer().read<ControllerNavigator>().currentRoute(); }
};

} // namespace

TEST_F(SessionTest, AnOfflineStartKeepsTheCachedUserWithoutAServerRead)
{
    GetStorageHelper::instance().setUserModel(savedUser("u1").toMap(true));
    resolver->setOnline(false);
    LogCapture logs;
    EXPECT_TRUE(runTask(account().initSignIn()));
    EXPECT_TRUE(logs.contains("No Internet"));
    EXPECT_EQ(auth->reloadCount(), 0);
    EXPECT_TRUE(account().isUserSignedIn());
    EXPECT_EQ(account().user()->userProvider->uid, "u1");
}

TEST_F(SessionTest, AStartWhoseReloadTimesOutKeepsTheCachedUser)
{
    FakeClock clock;
    GetStorageHelper::instance().setUserModel(savedUser("u1").toMap(true));
    auth->hangReload(true);
    auto restored = observe(account().initSignIn());
    pumpUntil([&] { return clock.pendingTimers() > 0; });
    clock.advance(ControllerAccount::reloadTimeoutMs);
    ASSERT_TRUE(pumpUntil([&] { return restored->done; }));
    EXPECT_TRUE(*restored->value);
    EXPECT_TRUE(account().user().has_value());
    // The hung reload ends too, so nothing stays suspended past the test.
    clock.advance(24LL * 3600 * 1000);
    EXPECT_TRUE(pumpUntil([&] { return clock.pendingTimers() == 0; }));
}

TEST_F(SessionTest, SignOutClearsTheLocalCopyAndShowsSignIn)
{
    GetStorageHelper::instance().setUserModel(savedUser("u1").toMap(true));
    ASSERT_TRUE(runTask(account().initSignIn()));
    runTask(account().signOut());
    EXPECT_FALSE(GetStorageHelper::instance().getUserModel().has_value());
    EXPECT_FALSE(account().user().has_value());
    EXPECT_FALSE(auth->currentUser().has_value());
    EXPECT_EQ(route(), "/SignInView");
}

TEST_F(SessionTest, TheLastCopyToStartWinsAndTheOtherShowsMultiAccount)
{
    account().setUser(savedUser("u1"));
    runTask(account().initSession());
    StoreFixture::deliver();
    EXPECT_TRUE(account().sessionConfirmed());

    ControllerAccount otherMachine;
    otherMachine.setUser(savedUser("u1"));
    runTask(otherMachine.initSession());
    ASSERT_TRUE(pumpUntil([&] { return route() == "/MultiAccountView"; }));
    EXPECT_FALSE(account().user().has_value());
    EXPECT_EQ(store->read("Users/u1")->value("sessionId").toString(), otherMachine.sessionId());
    runTask(otherMachine.cancelStreamUser());
}

TEST_F(SessionTest, StaffBanMovesTheUserAndOnlyShownFieldsAreApplied)
{
    account().setUser(savedUser("u1"));
    runTask(account().initSession());
    StoreFixture::deliver();
    ASSERT_TRUE(account().sessionConfirmed());
    QSignalSpy changes(&account(), &ChangeNotifier::changed);

    editDocument([](QVariantMap &doc) {
        QVariantMap identity = doc["userProvider"].toMap();
        identity["email"] = "new@example.com";
        doc["userProvider"] = identity;
    });
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(account().user()->userProvider->email, QString("ada@example.com"));

    editDocument([](QVariantMap &doc) { doc["isBanned"] = true; });
    ASSERT_TRUE(pumpUntil([&] { return route() == "/AccountBannedView"; }));
    EXPECT_TRUE(account().user()->isBanned);
    editDocument([](QVariantMap &doc) { doc.remove("isBanned"); });
    ASSERT_TRUE(pumpUntil([&] { return route() == "/DashboardView"; }));
    runTask(account().cancelStreamUser());
}

TEST_F(SessionTest, ALocallyStampedBalanceIsNotRolledBackByAnOlderSnapshot)
{
    const QDateTime stamp = QDateTime::fromString("2026-01-01T00:00:10Z", Qt::ISODate);
    EXPECT_FALSE(ControllerAccount::snapshotRollsBackLocalTokenBalance(std::nullopt, stamp));
    EXPECT_TRUE(ControllerAccount::snapshotRollsBackLocalTokenBalance(stamp, stamp));
    EXPECT_TRUE(ControllerAccount::snapshotRollsBackLocalTokenBalance(stamp, stamp.addSecs(-1)));
    EXPECT_FALSE(ControllerAccount::snapshotRollsBackLocalTokenBalance(stamp, stamp.addSecs(1)));
    EXPECT_TRUE(ControllerAccount::_isMultiAccount("a", QString("b")));
    EXPECT_FALSE(ControllerAccount::_isMultiAccount("a", std::nullopt));
}

TEST_F(SessionTest, ALiveSnapshotOlderThanALocallyStampedBalanceKeepsTheLocalBalance)
{
    account().setUser(savedUser("u1"));
    runTask(account().initSession());
    StoreFixture::deliver();
    ASSERT_TRUE(account().sessionConfirmed());

    // The billing of a finished turn lowers the balance here before the
    // server's own write of it arrives.
    account().applyTokenBalance(500);
    const QDateTime stamped = QDateTime::currentDateTimeUtc();
    auto snapshotWith = [&](qint64 balance, QDateTime updatedAt) {
        editDocument([&](QVariantMap &doc) {
            doc["tokenBalance"] = balance;
            doc["updatedAt"] = QVariant::fromValue(Timestamp::fromDateTime(updatedAt));
        });
    };
    snapshotWith(10, stamped.addSecs(-60));
    EXPECT_EQ(account().user()->tokenBalance, 500);
    snapshotWith(20, stamped.addSecs(60));
    ASSERT_TRUE(pumpUntil([&] { return account().user()->tokenBalance == 20; }));
    // The snapshot's time is the new mark: an older one again changes nothing.
    snapshotWith(30, stamped.addSecs(30));
    EXPECT_EQ(account().user()->tokenBalance, 20);
    runTask(account().cancelStreamUser());
}

TEST_F(SessionTest, EveryBalanceTheBackEndWritesReachesTheShownBalance)
{
    FakeClock clock;
    account().setUser(savedUser("u1"));
    runTask(account().initSession());
    StoreFixture::deliver();
    ASSERT_TRUE(account().sessionConfirmed());

    // Turns charged one after another; the first charge's reply already set
    // the balance here, the later ones arrive as the record alone.
    account().applyTokenBalance(900);
    for (const qint64 balance : {900, 800, 700}) {
        SCOPED_TRACE(balance);
        clock.advance(1000);
        backEndWritesBalance(balance);
        StoreFixture::deliver();
        EXPECT_TRUE(pumpUntil([&] { return account().user()->tokenBalance == balance; }));
    }
    runTask(account().cancelStreamUser());
}

TEST_F(SessionTest, AppliersAndDerivedRights)
{
    int keyUpdates = 0;
    AccountHooks::installed().onPersonalCursorApiKeyUpdated = [&] { ++keyUpdates; };
    UserModel user = savedUser("u1");
    user.aiModelDiscountPercent = 120;
    user.userRole = UserRole::dev;
    account().setUser(user);
    EXPECT_EQ(account().aiModelDiscountPercent(), 90);
    EXPECT_TRUE(account().canLoadExistingProject());
    EXPECT_FALSE(account().canDeleteProject());

    QSignalSpy changes(&account(), &ChangeNotifier::changed);
    account().applyTokenBalance(0); // unchanged
    EXPECT_EQ(changes.count(), 0);
    account().applyTokenBalance(40);
    EXPECT_EQ(changes.count(), 1);
    account().applyCursorApiKeyFromAdmin("  ");
    EXPECT_EQ(keyUpdates, 0); // none before, none after
    account().applyCursorApiKeyFromAdmin(" k1 ");
    EXPECT_EQ(keyUpdates, 1);
    EXPECT_EQ(account().personalCursorApiKey(), QString("k1"));
    EXPECT_FALSE(GetStorageHelper::instance().getUserModel()->contains("personalCursorApiKey"));
}

TEST_F(SessionTest, TheAgentKeyComesFromThePrivateRecordAlone)
{
    int keyUpdates = 0;
    AccountHooks::installed().onPersonalCursorApiKeyUpdated = [&] { ++keyUpdates; };
    account().setUser(savedUser("u1"));
    runTask(account().initSession());
    StoreFixture::deliver();
    ASSERT_TRUE(account().sessionConfirmed());

    // A key an older release left in the user record is not the user's key.
    editDocument([](QVariantMap &doc) { doc["personalCursorApiKey"] = "stale"; });
    EXPECT_EQ(account().personalCursorApiKey(), std::nullopt);

    // The back end assigns one: it reaches the account and the key-changed step.
    store->put("Users/u1/Private/agent", {{"personalCursorApiKey", " key_live_1 "}});
    StoreFixture::deliver();
    EXPECT_EQ(account().personalCursorApiKey(), QString("key_live_1"));
    EXPECT_EQ(keyUpdates, 1);
    // Later snapshots of the user record keep it.
    editDocument([](QVariantMap &doc) { doc["tokenBalance"] = 5; });
    EXPECT_EQ(account().user()->tokenBalance, 5);
    EXPECT_EQ(account().personalCursorApiKey(), QString("key_live_1"));
    EXPECT_EQ(keyUpdates, 1);
    account().persistUser();
    ASSERT_TRUE(GetStorageHelper::instance().getUserModel().has_value());
    EXPECT_FALSE(GetStorageHelper::instance().getUserModel()->contains("personalCursorApiKey"));

    // A key that is not text is no key.
    store->put("Users/u1/Private/agent", {{"personalCursorApiKey", 7}});
    StoreFixture::deliver();
    EXPECT_EQ(account().personalCursorApiKey(), std::nullopt);
    EXPECT_EQ(keyUpdates, 2);
    runTask(account().cancelStreamUser());
}
