/*
 * Drives the embedded sign-in client through sign-in, token renewal and sign-out, then checks
 * which client the process-wide accessor hands out. The coroutine calls are run to completion with
 * runTask, so each expectation sees the finished state. Token lifetimes are tested by moving a
 * fake clock instead of waiting.
 */
#include "app/core/errors.h"
#include "app/platform/auth_client.h"
#include "app/platform/embedded_auth_client.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(EmbeddedAuthClientTest, StartsSignedOutAndFollowsLocalSignInAndOut)
{
    QTemporaryDir dir;
    EmbeddedAuthClient auth(dir.filePath(QStringLiteral("accounts.json")));
    std::vector<std::optional<AuthUser>> states;
    // Registering reports nothing by itself: the two events counted below are the first sign-in
    // and the first sign-out.
    Subscription sub = auth.authStateChanges([&](const std::optional<AuthUser> &user) { states.push_back(user); });

    EXPECT_EQ(auth.currentUser(), std::nullopt);
    EXPECT_THROW(runTask(auth.getIdToken(true)), OrvaneError);

    const AuthUser user = FakeAuthClient::sampleUser();
    auth.signInLocally(user);
    EXPECT_EQ(auth.currentUser(), user);
    runTask(auth.signOut());
    runTask(auth.signOut()); // already signed out: no second event
    EXPECT_EQ(auth.currentUser(), std::nullopt);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], user);
    EXPECT_EQ(states[1], std::nullopt);

    // After cancel the client still signs in, but the callback must stay silent, so the count
    // remains 2.
    sub.cancel();
    auth.signInLocally(user);
    EXPECT_EQ(states.size(), 2u);
}

TEST(EmbeddedAuthClientTest, TokensRefreshWhenForcedOrExpiredAndVerifyOnlyWhileCurrent)
{
    FakeClock clock;
    QTemporaryDir dir;
    EmbeddedAuthClient auth(dir.filePath(QStringLiteral("accounts.json")));
    auth.signInLocally(FakeAuthClient::sampleUser(QStringLiteral("u7")));

    const QString first = runTask(auth.getIdToken(false));
    EXPECT_GE(first.size(), 40);
    EXPECT_EQ(runTask(auth.getIdToken(false)), first);
    EXPECT_EQ(auth.verifyIdToken(first), QStringLiteral("u7"));

    const QString forced = runTask(auth.getIdToken(true));
    EXPECT_NE(forced, first);
    EXPECT_EQ(auth.verifyIdToken(first), std::nullopt);

    // Moving the clock by the full lifetime is enough for the token to be refused, and an unforced
    // request must then issue a new one.
    clock.advance(EmbeddedAuthClient::tokenLifetimeMs);
    EXPECT_EQ(auth.verifyIdToken(forced), std::nullopt);
    const QString renewed = runTask(auth.getIdToken(false));
    EXPECT_NE(renewed, forced);

    runTask(auth.signOut());
    EXPECT_EQ(auth.verifyIdToken(renewed), std::nullopt);
}

TEST(AuthClientAccessorTest, EmbeddedByDefaultAndReplaceableByTests)
{
    // Installing null makes instance() fall back to an embedded client.
    AuthClient::install(nullptr);
    EXPECT_NE(dynamic_cast<EmbeddedAuthClient *>(&AuthClient::instance()), nullptr);
    {
        // The fake is in place only for this scope; the checks after the brace need the embedded
        // client back, with nobody signed in.
        InstalledFakeAuth fake;
        EXPECT_EQ(&AuthClient::instance(), &*fake);
        fake->setUser(FakeAuthClient::sampleUser());
        fake->failForcedRefresh(QStringLiteral("token service down"));
        EXPECT_THROW(runTask(AuthClient::instance().getIdToken(true)), OrvaneError);
        // The scripted failure hits forced refreshes alone. The failed forced call still counts,
        // which gives one forced and one cached.
        EXPECT_EQ(runTask(AuthClient::instance().getIdToken(false)), QStringLiteral("fake-id-token"));
        EXPECT_EQ(fake->forcedRefreshCount(), 1);
        EXPECT_EQ(fake->cachedTokenCount(), 1);
    }
    EXPECT_NE(dynamic_cast<EmbeddedAuthClient *>(&AuthClient::instance()), nullptr);
    EXPECT_EQ(AuthClient::instance().currentUser(), std::nullopt);
}
