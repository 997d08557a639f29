/*
 * Checks the user administration logic against a fixture store, from text helpers up to bans,
 * token balances and assigned keys. The fixture seeds user records and signs in a fake auth user,
 * and a client object then binds a controller to the store under its own account. Two identities
 * are therefore in play: the account behind a controller and the auth user whom the in-process
 * functions see. Tests act through the controller or go round it, then read the store back to see
 * what was written. The fixture's destructor undoes the process-wide installs, so one test's setup
 * does not reach the next.
 */
#include "app/account/controller_account.h"
#include "app/billing/ai_turn_ledger_functions.h"
#include "app/core/app_container.h"
#include "app/platform/app_settings.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/name_resolver.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/embedded_functions.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "app/sales/controller_user_admin.h"
#include "app/sales/user_admin_directory_helper.h"
#include "app/sales/user_admin_embedded_functions.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/fixtures/test_user.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Takes the name ahead of the role, the reverse of testUser, so that plain members can be made
// from a uid and a name alone.
UserModel directoryUser(const QString &uid, const QString &name, UserRole role = UserRole::member)
{
    UserModel user = testUser(uid, role, name);
    return user;
}

// One signed-in administrator client: its own account controller and a
// document handle bound to it, so its writes pass the store's rules as it.
struct AdminClient {
    // Declared before the controller, which holds a pointer to it: members are destroyed in
    // reverse order, so the account outlives the controller.
    ControllerAccount account;
    std::unique_ptr<ControllerUserAdmin> controller;

    AdminClient(StoreFixture &store, const UserModel &user)
    {
        account.setUser(user);
        ControllerUserAdmin::Dependencies deps;
        deps.account = &account;
        // The lambda reads the account when it is called, not a copy taken here, so it follows
        // later changes to that account and yields no caller once nobody is signed in. It captures
        // this, so the client must stay at its address while the controller lives.
        deps.store = store.shared()->boundTo([this]() -> std::optional<StoreCaller> {
            const auto &signedIn = account.user();
            if (!signedIn || !signedIn->userProvider)
                return std::nullopt;
            return StoreCaller{signedIn->userProvider->uid, signedIn->userProvider->uid + QStringLiteral("@x.dev")};
        });
        controller = std::make_unique<ControllerUserAdmin>(deps);
    }
    ControllerUserAdmin *operator->() { return controller.get(); }
};

class UserAdminTest : public ::testing::Test {
protected:
    // Resets the container before installing anything, then signs in admin1. The seeds cover the
    // roles that the ban and listing rules tell apart. The ban and the balance of 40 on m1 are
    // starting values that later tests count from.
    UserAdminTest()
    {
        appContainer().resetForTest();
        // Two handles go in: the first acts as whoever is signed in, the second is the store
        // handle without a caller bound to it.
        BackendApp::installDocumentStore(store.shared()->boundTo(&BackendApp::signedInCaller), store.shared());
        auth->setUser(FakeAuthClient::sampleUser(QStringLiteral("admin1")));
        AuthClient::install(auth);
        AiTurnLedgerFunctions::install();
        UserAdminEmbeddedFunctions::install();
        putUser("admin1", "Ada Admin", "admin");
        putUser("admin2", "Bo Admin", "admin");
        putUser("super1", "Sue Super", "superadmin");
        putUser("m1", "Mel Member", "member", {{"isBanned", true}, {"tokenBalance", 40}});
    }
    // Runs before the members are destroyed, so the store and the auth client still exist while
    // the globals that refer to them are cleared.
    ~UserAdminTest() override
    {
        AppSettings::clearOverrides();
        EmbeddedFunctions::clear();
        AuthClient::install(nullptr);
        NameResolver::install(nullptr);
        BackendApp::reset();
        appContainer().resetForTest();
    }

    void putUser(const char *uid, const char *name, const char *role, QVariantMap extra = {})
    {
        QVariantMap record{{"userProvider", QVariantMap{{"uid", uid}, {"displayName", name}, {"email", QString(uid) + "@x.dev"}}},
                           {"userRole", role},
                           {"updatedAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(0))}};
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            record.insert(it.key(), it.value());
        store.put(QStringLiteral("Users/") + uid, record);
    }

    // Builds the account's user from the stored record as it stands now; later writes to the store
    // do not show in it. The read is dereferenced unchecked, so the uid must have been seeded. The
    // uid is added because the record holds it inside userProvider and not at its top level.
    UserModel signedIn(const QString &uid)
    {
        QVariantMap map = *store.read(QStringLiteral("Users/") + uid);
        map.insert("uid", uid);
        return UserModel::fromDirectoryMap(map, QDateTime::currentDateTimeUtc());
    }

    StoreFixture store;
    // Kept here as well as installed globally, so that a test can switch the signed-in user after
    // construction.
    std::shared_ptr<FakeAuthClient> auth = std::make_shared<FakeAuthClient>();
};

// Turns a refusal into a comparable code. An empty string means the task ended without a callable
// exception, so an unexpected success fails a comparison with a code such as permission-denied.
// Exceptions of other types pass through to the test.
template<typename T>
QString callableCodeOf(QCoro::Task<T> &&task)
{
    try {
        runTask(std::move(task));
    } catch (const OrvaneCallableException &e) {
        return e.code();
    }
    return QString();
}

} // namespace

// These helpers work on their arguments alone, so the test runs without the store fixture.
TEST(UserAdminDirectoryHelper, FingerprintsAmountsInitialsAndBanRights)
{
    struct KeyCase {
        std::optional<QString> key;
        QString shown;
    };
    const QString dots = QStringLiteral("\u2022\u2022\u2022\u2022");
    // Keys are trimmed before they are judged, so two spaces count as not set. The ten characters
    // of key_123456 give dots alone, since showing four would reveal much of a short key; the
    // fourteen of key_1234567890 also show the last four, 7890.
    for (const KeyCase &c : {KeyCase{std::nullopt, "Not set"}, KeyCase{"  ", "Not set"}, KeyCase{"key_123456", dots},
                             KeyCase{" key_1234567890 ", dots + "7890"}})
        EXPECT_EQ(UserAdminDirectoryHelper::cursorKeyFingerprint(c.key), c.shown) << c.key.value_or("none").toStdString();

    struct AmountCase {
        const char *text;
        std::optional<qint64> amount;
    };
    // Spaces, commas and underscores are dropped as group separators, so " , " leaves nothing to
    // parse and gives no amount. Twenty nines exceed the qint64 maximum of 9223372036854775807 and
    // give none either, rather than a wrapped number. A sign is kept: -5 parses here, and refusing
    // a negative balance is left to the controller.
    for (const AmountCase &c : {AmountCase{"1 000", 1000}, AmountCase{"1,000", 1000}, AmountCase{"1_000", 1000},
                                AmountCase{"12a", std::nullopt}, AmountCase{"", std::nullopt},
                                AmountCase{" , ", std::nullopt}, AmountCase{"-5", -5}, AmountCase{"+7", 7},
                                AmountCase{"99999999999999999999", std::nullopt}, AmountCase{"1.5", std::nullopt}})
        EXPECT_EQ(UserAdminDirectoryHelper::parseTokenAmount(c.text), c.amount) << c.text;

    struct NameCase {
        const char *name;
        const char *initials;
    };
    // One word gives up to two letters, several words give the first letter of two of them, and a
    // blank name ends at the question mark.
    for (const NameCase &c : {NameCase{"Ann", "AN"}, NameCase{"a", "A"}, NameCase{"  ann   lee  ", "AL"},
                              NameCase{"   ", "?"}}) {
        UserModel user = directoryUser("u", c.name);
        // Email and uid are emptied so that no letter can come from anywhere but the name;
        // otherwise the blank case could not show the question mark.
        user.userProvider->email.reset();
        user.userProvider->uid.clear();
        EXPECT_EQ(UserAdminDirectoryHelper::initials(user), c.initials) << c.name;
    }

    struct BanCase {
        UserRole signedInRole;
        QString signedInUid;
        UserModel target;
        bool allowed;
    };
    // The rows pair up to isolate one reason at a time. An admin may ban a member but not itself
    // or a super admin, while a super admin may ban another super admin. The dev role bans nobody
    // here, and a blank target uid is refused even to an admin.
    const BanCase bans[] = {
        {UserRole::admin, "a1", directoryUser("m1", "M"), true},
        {UserRole::admin, "a1", directoryUser("a1", "Me", UserRole::admin), false},
        {UserRole::admin, "a1", directoryUser("s1", "S", UserRole::superAdmin), false},
        {UserRole::superAdmin, "s2", directoryUser("s1", "S", UserRole::superAdmin), true},
        {UserRole::dev, "d1", directoryUser("m1", "M"), false},
        {UserRole::admin, "a1", directoryUser("  ", "Blank"), false},
    };
    for (const BanCase &c : bans)
        EXPECT_EQ(UserAdminDirectoryHelper::canBanTarget(c.signedInRole, c.signedInUid, c.target), c.allowed)
            << c.target.userProvider->uid.toStdString();
}

TEST_F(UserAdminTest, AMemberIsRefusedEverywhere)
{
    // Switches the auth user too. The AdminClient carries m1 in its own account, but the
    // in-process functions called further down look at the auth user, which the fixture set to
    // admin1.
    auth->setUser(FakeAuthClient::sampleUser(QStringLiteral("m1")));
    AdminClient member(store, signedIn("m1"));
    EXPECT_EQ(runTask(member->setBanned(true, "admin1")), QStringLiteral("Not allowed"));
    EXPECT_EQ(runTask(member->setTokenBalance("m1", UserAdminTokenMode::add, 5, "")), QStringLiteral("Not allowed"));
    EXPECT_FALSE(runTask(member->setCursorApiKey("key_1234567890", "m1")));
    EXPECT_FALSE(runTask(member->clearCursorApiKey("m1")));
    // Loading reports its refusal through the controller's state, an empty list and an error text,
    // and not through a returned message.
    runTask(member->loadUsers());
    EXPECT_TRUE(member->users().isEmpty());
    EXPECT_EQ(member->errorText(), QStringLiteral("Not allowed"));

    // The rules refuse the same writes and the listing on their own.
    CRUDFirestore own(store.shared()->boundTo([] { return std::optional<StoreCaller>(StoreCaller{"m1", "m1@x.dev"}); }));
    // The fingerprint matches the key, 7890 being its last four characters, so the pair is well
    // formed and the refusal has to come from who is writing.
    const QVariantMap key{{"personalCursorApiKey", "key_1234567890"}, {"personalCursorApiKeyFingerprint", "\u2022\u2022\u2022\u20227890"}};
    EXPECT_EQ(runTask(own.setDocument("Users", key, "m1", true)), std::nullopt);
    EXPECT_EQ(runTask(own.setDocument("Users", key, "admin1", true)), std::nullopt);
    EXPECT_EQ(runTask(own.getDocuments("Users")), std::nullopt);
    // The in-process functions check the stored role too.
    EXPECT_EQ(callableCodeOf(Services::instance().adminSetUserTokenBalance("m1", "add", 5)), "permission-denied");
    EXPECT_EQ(callableCodeOf(Services::instance().adminSetUserBanned("admin1", true)), "permission-denied");
    // The seeded 40 and the absent ban field show that the refused calls changed nothing, beyond
    // merely answering with an error.
    EXPECT_EQ(store.read("Users/m1")->value("tokenBalance").toLongLong(), 40);
    EXPECT_FALSE(store.read("Users/admin1")->contains("isBanned"));
}

TEST_F(UserAdminTest, SearchFiltersAndCounts)
{
    // Adds a fifth user, the one with a key fingerprint. The fingerprint alone makes the user
    // count as keyed; no key is stored.
    putUser("m2", "Kim Keyed", "sales", {{"personalCursorApiKeyFingerprint", "\u2022\u2022\u2022\u2022abcd"}});
    AdminClient admin(store, signedIn("admin1"));
    runTask(admin->loadUsers());
    ASSERT_EQ(admin->users().size(), 5);
    // The query is trimmed and compared without regard to case. It finds m1 through the ban flag,
    // as neither the name nor the email contains the word.
    admin->setQuery(QStringLiteral(" BANNED "));
    ASSERT_EQ(admin->visibleUsers().size(), 1);
    EXPECT_EQ(admin->visibleUsers().first().userProvider->uid, "m1");
    admin->setQuery(QStringLiteral("sales"));
    EXPECT_EQ(admin->visibleUsers().size(), 1);
    admin->setQuery(QStringLiteral("admin"));
    // The two key counts follow the query and together make up the visible list as long as no key
    // filter is set.
    EXPECT_EQ(admin->withKeyCount() + admin->withoutKeyCount(), int(admin->visibleUsers().size()));
    EXPECT_EQ(admin->visibleUsers().size(), 3); // two admins and the super admin ("superadmin")
    admin->setQuery(QString());
    EXPECT_EQ(admin->withKeyCount(), 1);
    EXPECT_EQ(admin->withoutKeyCount(), 4);
    admin->setKeyFilter(UserAdminKeyFilter::withKey);
    ASSERT_EQ(admin->visibleUsers().size(), 1);
    EXPECT_EQ(UserAdminDirectoryHelper::keyFingerprintOf(admin->visibleUsers().first()), "\u2022\u2022\u2022\u2022abcd");
    admin->setKeyFilter(UserAdminKeyFilter::withoutKey);
    // Four users are left once Kim Keyed is filtered out. The list goes by display name, from Ada
    // to Sue, although m1 was seeded after super1.
    const QList<UserModel> sorted = admin->visibleUsers();
    ASSERT_EQ(sorted.size(), 4);
    EXPECT_EQ(UserAdminDirectoryHelper::displayName(sorted.first()), "Ada Admin");
    EXPECT_EQ(UserAdminDirectoryHelper::displayName(sorted.last()), "Sue Super");
}

TEST_F(UserAdminTest, TokenAdjustmentsGoThroughTheLedger)
{
    AdminClient admin(store, signedIn("admin1"));
    runTask(admin->loadUsers());
    // Subtracting 100 from 40 stops at 0 instead of going to -60. The padded uid and note also
    // show that both are trimmed before use.
    EXPECT_EQ(runTask(admin->setTokenBalance(" m1 ", UserAdminTokenMode::subtract, 100, "  refund  ")), std::nullopt);
    EXPECT_EQ(store.read("Users/m1")->value("tokenBalance").toLongLong(), 0);
    // Looks in the controller's loaded list, not the store, so the checks using it prove that the
    // list is updated without another load. A missing user comes back as an empty model.
    const auto listed = [&] {
        for (const UserModel &user : admin->users()) {
            if (user.userProvider->uid == "m1")
                return user;
        }
        return UserModel();
    };
    EXPECT_EQ(listed().tokenBalance, 0);
    // The adjustment is booked in the history with the change it made.
    const std::optional<QList<QVariantMap>> history = runTask(
        CRUDFirestore(store.shared()).getDocumentsWhere("Billing/commerce/TransactionHistory", "userUid", "m1"));
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 1);
    const QVariantMap record = history->first();
    EXPECT_EQ(record.value("type"), "adjustment");
    EXPECT_EQ(record.value("category"), "token");
    // The booked amount is the change that took place, 0 - 40 = -40, not the 100 asked for, so
    // balanceBefore plus amount equals balanceAfter.
    EXPECT_EQ(record.value("amount").toLongLong(), -40);
    EXPECT_EQ(record.value("balanceBefore").toLongLong(), 40);
    EXPECT_EQ(record.value("balanceAfter").toLongLong(), 0);
    EXPECT_EQ(record.value("note"), "refund");
    EXPECT_TRUE(record.contains("createdAt"));
    EXPECT_EQ(runTask(admin->setTokenBalance("m1", UserAdminTokenMode::add, 1500, "")), std::nullopt);
    EXPECT_EQ(listed().tokenBalance, 1500);
    // Zero is a valid target for set; the next call shows that the limit lies just below it.
    EXPECT_EQ(runTask(admin->setTokenBalance("m1", UserAdminTokenMode::set, 0, "")), std::nullopt);
    EXPECT_EQ(listed().tokenBalance, 0);
    EXPECT_EQ(runTask(admin->setTokenBalance("m1", UserAdminTokenMode::set, -1, "")),
              QStringLiteral("Amount must be zero or greater."));
    EXPECT_EQ(runTask(admin->setTokenBalance("  ", UserAdminTokenMode::set, 1, "")), QStringLiteral("Missing user id."));
    // The function refuses what the dialog cannot send.
    EXPECT_EQ(callableCodeOf(EmbeddedFunctions::invoke("adminSetUserTokenBalance",
                                                       {{"targetUid", "m1"}, {"mode", "add"}, {"amount", 1.5}})),
              "invalid-argument");
    EXPECT_EQ(callableCodeOf(EmbeddedFunctions::invoke("adminSetUserTokenBalance",
                                                       {{"targetUid", "m1"}, {"mode", "double"}, {"amount", 1}})),
              "invalid-argument");

    // Banning goes through the in-process function, which allows it here.
    EXPECT_EQ(runTask(admin->setBanned(false, "m1")), std::nullopt);
    EXPECT_FALSE(store.read("Users/m1")->value("isBanned").toBool());
    EXPECT_FALSE(listed().isBanned);
    // The ban is kept where no client writes, to outlive the record.
    EXPECT_EQ(runTask(admin->setBanned(true, "m1")), std::nullopt);
    EXPECT_EQ(store.read("Users/m1")->value("isBanned"), true);
    EXPECT_EQ(store.read("UserStanding/m1")->value("isBanned"), true);
    EXPECT_EQ(runTask(admin->setBanned(false, "m1")), std::nullopt);
    // Lifting a ban writes false to the standing record instead of deleting it.
    EXPECT_EQ(store.read("UserStanding/m1")->value("isBanned"), false);
    EXPECT_EQ(runTask(admin->setBanned(true, "super1")), QStringLiteral("You cannot ban this user."));
}

TEST_F(UserAdminTest, AFailureOtherThanACallableOneIsStillAnswered)
{
    // Lets the test pass the calls' time limit without waiting for it.
    FakeClock clock;
    auto resolver = std::make_shared<FakeNameResolver>();
    NameResolver::install(resolver);
    FakeHttpServer functions;
    functions.setHandler([](const FakeRequest &) {
        FakeResponse response;
        // A held response keeps the request open, so neither call gets an answer and both must end
        // by running out of time.
        response.hold = true;
        return response;
    });
    // With this override the calls leave as HTTP requests to the fake server instead of running in
    // process.
    AppSettings::setOverride(QStringLiteral("functionsBaseUrl"), functions.url(QStringLiteral("")).toString());
    AdminClient admin(store, signedIn("admin1"));
    // observe starts a task without waiting for its end, so both calls are under way together;
    // runTask would stay with the first one.
    auto ban = observe(admin->setBanned(true, "m1"));
    auto tokens = observe(admin->setTokenBalance("m1", UserAdminTokenMode::add, 5, ""));
    // Both requests must have arrived before the clock jumps, or a wait that starts after the jump
    // would not be covered by it.
    ASSERT_TRUE(pumpUntil([&] { return functions.requests().size() == 2; }));
    clock.advance(61000);
    ASSERT_TRUE(pumpUntil([&] { return ban->done && tokens->done; }));
    // No error on the task means that the timeout was turned into a message for the user and did
    // not escape as an exception.
    ASSERT_FALSE(ban->error);
    EXPECT_EQ(ban->value, std::optional<QString>(QStringLiteral("Could not update ban status.")));
    EXPECT_EQ(tokens->value, std::optional<QString>(QStringLiteral("Could not update token balance.")));
    // Lets go of the held answers before the server leaves scope.
    functions.release();
}

TEST_F(UserAdminTest, AnAssignedKeyShowsOnlyByItsFingerprint)
{
    // Created ahead of the clients so that it captures what they log from the start.
    LogCapture logs;
    const QString key = QStringLiteral("key_secret_0123456789wxyz");
    AdminClient first(store, signedIn("admin1"));
    AdminClient second(store, signedIn("admin2"));
    runTask(first->loadUsers());

    // A refused write answers false and leaves no trace of the key.
    store.store().faults().failNext(StoreOperation::Commit, "Users/m1", StoreCode::Unavailable);
    EXPECT_FALSE(runTask(first->setCursorApiKey(key, "m1")));

    EXPECT_FALSE(store.read("Users/m1/Private/agent").has_value());

    // The key lands in the user's private record, its fingerprint in the
    // user record, which carries no key.
    EXPECT_TRUE(runTask(first->setCursorApiKey("  " + key + " ", "m1")));
    EXPECT_EQ(store.read("Users/m1/Private/agent"), (QVariantMap{{"personalCursorApiKey", key}}));
    EXPECT_FALSE(store.read("Users/m1")->contains("personalCursorApiKey"));
    EXPECT_EQ(store.read("Users/m1")->value("personalCursorApiKeyFingerprint").toString(), "\u2022\u2022\u2022\u2022wxyz");
    // The second administrator did not enter the key and learns of it from the store alone, so
    // this load shows what the directory gives away.
    runTask(second->loadUsers());
    second->setKeyFilter(UserAdminKeyFilter::withKey);
    ASSERT_EQ(second->visibleUsers().size(), 1);
    const UserModel seen = second->visibleUsers().first();
    EXPECT_EQ(seen.personalCursorApiKey, std::nullopt);
    EXPECT_EQ(UserAdminDirectoryHelper::keyFingerprintOf(seen), "\u2022\u2022\u2022\u2022wxyz");
    // Holds for the client that assigned the key as well: its own list must not keep the typed
    // value.
    for (const UserModel &user : first->users())
        EXPECT_EQ(user.personalCursorApiKey, std::nullopt);

    // Its own key reaches the signed-in administrator's account at once.
    EXPECT_TRUE(runTask(first->setCursorApiKey(key, "admin1")));
    EXPECT_EQ(first.account.user()->personalCursorApiKey, key);
    EXPECT_TRUE(runTask(first->clearCursorApiKey("admin1")));
    EXPECT_EQ(first.account.user()->personalCursorApiKey, std::nullopt);
    // Clearing removes the fingerprint field and the private record outright, rather than leaving
    // empty values that could pass for a key.
    EXPECT_FALSE(store.read("Users/admin1")->contains("personalCursorApiKeyFingerprint"));
    EXPECT_FALSE(store.read("Users/admin1/Private/agent").has_value());

    // A key with a mismatched fingerprint state is refused by the rules.
    CRUDFirestore bound(store.shared()->boundTo([] { return std::optional<StoreCaller>(StoreCaller{"admin1", "a@x"}); }));
    EXPECT_EQ(runTask(bound.setDocument("Users", {{"personalCursorApiKey", key}}, "m1", true)), std::nullopt);
    EXPECT_EQ(runTask(bound.setDocument("Users", {{"personalCursorApiKey", key}, {"personalCursorApiKeyFingerprint", "x"},
                                                  {"userRole", "admin"}}, "m1", true)),
              std::nullopt);
    // A member writes neither the key nor the fingerprint, not even its own.
    CRUDFirestore member(store.shared()->boundTo([] { return std::optional<StoreCaller>(StoreCaller{"m1", "m@x"}); }));
    // The arguments address Users/m1/Private/agent, the same record that the administrator filled
    // above.
    EXPECT_EQ(runTask(member.setSubcollectionDocument({{"personalCursorApiKey", "mine_0123456789"}}, "agent", "Users",
                                                      "m1", "Private")),
              std::nullopt);
    EXPECT_EQ(runTask(member.setDocument("Users", {{"personalCursorApiKeyFingerprint", "x"}}, "m1", true)), std::nullopt);
    // The administrator's key is still in place, so the refused member write did not replace it.
    EXPECT_EQ(store.read("Users/m1/Private/agent"), (QVariantMap{{"personalCursorApiKey", key}}));
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("secret_0123"))) << line.toStdString();
}
