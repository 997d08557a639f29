#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/platform/controller_config.h"
#include "app/platform/name_resolver.h"
#include "app/remote/controller_network.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/fake_reachability_checker.h"
#include "tests/fixtures/fake_remote_config_client.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The back end's host answers its look-up only after some clock time, as a
// real resolver does, so the refresh really waits for the answer.
constexpr qint64 kReconnectLookupAnswerMs = 300;

} // namespace

class NetworkReconnectRefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appContainer().resetForTest();
        configClient->setFetchDelayMs(fetchMs);
        RemoteConfigClient::install(configClient);
        resolver->setAnswerDelayMs(kReconnectLookupAnswerMs);
        NameResolver::install(resolver);
    }
    void TearDown() override
    {
        appContainer().resetForTest();
        NameResolver::install(nullptr);
        RemoteConfigClient::install(nullptr);
    }

    static constexpr qint64 fetchMs = 200;
    FakeClock clock;
    LogCapture logs;
    std::shared_ptr<FakeRemoteConfigClient> configClient = std::make_shared<FakeRemoteConfigClient>();
    std::shared_ptr<FakeNameResolver> resolver = std::make_shared<FakeNameResolver>();
};

// A reconnect waits for the back end's reachability answer and then for the
// configuration refresh; both suspend, and the refresh must still run to its
// end with its frame intact.
TEST_F(NetworkReconnectRefreshTest, RefreshWaitsForTheReachabilityAnswerThenRefreshesTheConfiguration)
{
    auto checkerOwned = std::make_unique<FakeReachabilityChecker>();
    FakeReachabilityChecker *checker = checkerOwned.get();
    auto network = std::make_unique<ControllerNetwork>(std::move(checkerOwned));
    checker->setSnapshot(InternetConnectionStatus::connected);
    runTask(network->initConnectivity());
    checker->emitStatus(InternetConnectionStatus::connected);

    for (int reconnect = 1; reconnect <= 3; ++reconnect) {
        SCOPED_TRACE(reconnect);
        checker->emitStatus(InternetConnectionStatus::disconnected);
        checker->emitStatus(InternetConnectionStatus::connected);
        EXPECT_EQ(resolver->lookupCount(), reconnect);
        clock.advance(kReconnectLookupAnswerMs - 1);
        EXPECT_EQ(configClient->serverFetchCount(), reconnect - 1) << "refreshed before the answer";
        clock.advance(1);
        EXPECT_EQ(configClient->serverFetchCount(), reconnect);
        clock.advance(fetchMs);
        EXPECT_TRUE(appContainer().read<ControllerConfig>().initialized());
    }
    // An unreachable back end, and a refresh whose fetch fails.
    resolver->setOnline(false);
    checker->emitStatus(InternetConnectionStatus::disconnected);
    checker->emitStatus(InternetConnectionStatus::connected);
    clock.advance(kReconnectLookupAnswerMs);
    EXPECT_EQ(configClient->serverFetchCount(), 3);
    resolver->setOnline(true);
    configClient->failEveryFetch(QStringLiteral("fetch_failed"));
    checker->emitStatus(InternetConnectionStatus::disconnected);
    checker->emitStatus(InternetConnectionStatus::connected);
    clock.advance(60000);
    EXPECT_GT(configClient->serverFetchCount(), 3);
    EXPECT_EQ(clock.pendingTimers(), 0);
    network.reset();
    EXPECT_FALSE(logs.contains(QStringLiteral("ControllerNetwork._refreshAfterReconnect")));
}
