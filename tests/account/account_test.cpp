#include "app/account/account_profile_setup_helper.h"
#include "app/account/controller_account.h"
#include "app/account/user_model.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/platform/auth_client.h"
#include "app/platform/get_storage_helper.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/account/account_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

UserModel localRecord(const QVariantMap &map)
{
    return UserModel::fromMap(std::nullopt, true, map, QDateTime::currentDateTimeUtc(), std::nullopt);
}

UserModel completeUser(const QString &uid)
{
    UserModel u;
    u.userProvider = UserProvider{uid, "Ada", QString("ada@example.com"), true, false, QString("+15551234567")};
    u.provider = "google";
    u.companyName = QString("Analytical");
    u.country = QString("GB");
    u.complete = true;
    return u;
}

class AccountTest : public AccountEnvironment {
protected:
    std::shared_ptr<FakeAuthClient> auth = std::make_shared<FakeAuthClient>();

    void SetUp() override
    {
        AccountEnvironment::SetUp();
        AuthClient::install(auth);
    }
};

} // namespace

TEST(UserModelTest, LocalFormRoundTripsAndRejectsMissingIdentity)
{
    UserModel user = completeUser("u1");
    user.userRole = UserRole::dev;
    user.isBanned = true;
    const UserModel back = localRecord(user.toMap(true));
    ASSERT_TRUE(back.userProvider.has_value());
    EXPECT_EQ(back.userProvider->uid, "u1");
    EXPECT_EQ(back.userProvider->email, QString("ada@example.com"));
    EXPECT_EQ(back.userRole, UserRole::dev);
    EXPECT_TRUE(back.isBanned);
    EXPECT_TRUE(back.complete);
    EXPECT_EQ(back.companyName, QString("Analytical"));

    EXPECT_THROW(localRecord(QVariantMap{{"provider", "google"}}), OrvaneError);
    QVariantMap wrongType = user.toMap(true);
    QVariantMap provider = wrongType["userProvider"].toMap();
    provider["uid"] = 42;
    wrongType["userProvider"] = provider;
    EXPECT_THROW(localRecord(wrongType), OrvaneError);

    // Legacy flat profile keys are still read.
    QVariantMap legacy = user.toMap(true);
    legacy.remove("profile");
    legacy["companyName"] = "Flat Co";
    legacy["profileComplete"] = true;
    const UserModel fromLegacy = localRecord(legacy);
    EXPECT_EQ(fromLegacy.companyName, QString("Flat Co"));
    EXPECT_TRUE(fromLegacy.complete);
}

TEST(UserModelTest, NeedsProfileSetupTable)
{
    UserModel anonymous = completeUser("a");
    anonymous.userProvider->isAnonymous = true;
    anonymous.complete = false;
    UserModel guest = completeUser("g");
    guest.provider = "guest";
    guest.complete = false;
    UserModel unfinished = completeUser("w");
    unfinished.complete = false;
    UserModel missingPhone = completeUser("p");
    missingPhone.userProvider->phoneNumber.reset();

    EXPECT_FALSE(AccountProfileSetupHelper::needsProfileSetup(std::nullopt));
    EXPECT_FALSE(AccountProfileSetupHelper::needsProfileSetup(anonymous));
    EXPECT_FALSE(AccountProfileSetupHelper::needsProfileSetup(guest));
    EXPECT_FALSE(AccountProfileSetupHelper::needsProfileSetup(completeUser("c")));
    EXPECT_TRUE(AccountProfileSetupHelper::needsProfileSetup(unfinished));
    EXPECT_TRUE(AccountProfileSetupHelper::needsProfileSetup(missingPhone));
}

TEST_F(AccountTest, InitSignInRestoresOnlyTheCurrentUsersCachedRecord)
{
    auto &account = appContainer().read<ControllerAccount>();
    GetStorageHelper::instance().setUserModel(completeUser("u1").toMap(true));

    EXPECT_FALSE(runTask(account.initSignIn()));
    EXPECT_FALSE(account.isUserSignedIn()); // nobody signed in

    auth->setUser(AuthUser{"someone-else", "B", "b@example.com", {}, false, "google.com"});
    EXPECT_FALSE(runTask(account.initSignIn()));
    EXPECT_FALSE(account.user().has_value());

    // That restore found no record for the other account and dropped the copy.
    EXPECT_FALSE(GetStorageHelper::instance().getUserModel().has_value());
    GetStorageHelper::instance().setUserModel(completeUser("u1").toMap(true));
    store->put("Users/u1", completeUser("u1").toMap(false));
    auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
    EXPECT_TRUE(runTask(account.initSignIn()));
    EXPECT_TRUE(account.isUserSignedIn());
}

TEST_F(AccountTest, CorruptCachedRecordIsLoggedAndNeverFails)
{
    LogCapture logs;
    auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
    GetStorageHelper::instance().setUserModel(QVariantMap{{"userProvider", "not a map"}});
    auto &account = appContainer().read<ControllerAccount>();
    EXPECT_FALSE(runTask(account.initSignIn()));
    EXPECT_TRUE(logs.contains("ControllerAccount: unreadable local user copy"));
    EXPECT_FALSE(account.isUserSignedIn());
}

TEST_F(AccountTest, SyncFromAuthTakesTheTrimmedDisplayNameAndStoresTheRecord)
{
    auto &account = appContainer().read<ControllerAccount>();
    auth->setUser(AuthUser{"u1", "  Ada Lovelace ", "ada@example.com", {}, false, "google.com"});
    account.setUser(completeUser("u1"));
    runTask(AccountProfileSetupHelper::syncUserModelFromAuth());
    EXPECT_EQ(account.user()->userProvider->displayName, "Ada Lovelace");
    auto stored = GetStorageHelper::instance().getUserModel();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(localRecord(*stored).userProvider->displayName, "Ada Lovelace");
}
