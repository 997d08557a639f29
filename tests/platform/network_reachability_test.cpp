/*
 * Checks how a list of loopback addresses and one port turn into a connected or disconnected
 * status, first on demand and then as a watched stream. The clock is fake, so the fifteen-second
 * interval passes by stepping it, while the sockets are real and need the event loop pumped before
 * their outcome shows. The stream tests subscribe, wait for the first status, and then compare the
 * list of statuses heard so far.
 */
#include "app/platform/tcp_reachability_checker.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/loopback_ports.h"
#include "tests/fixtures/task_runner.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

using Status = InternetConnectionStatus;

TcpReachabilityChecker::Options loopbackOptions(const QStringList &addresses, quint16 port)
{
    TcpReachabilityChecker::Options options;
    options.addresses = addresses;
    options.port = port;
    return options;
}

Status measureNow(TcpReachabilityChecker &checker)
{
    auto result = observe(checker.connectionStatus());
    EXPECT_TRUE(pumpUntil([&] { return result->done; }));
    EXPECT_FALSE(result->error);
    // If the check never finishes, the expectation above has already recorded the failure; the
    // fallback only lets the helper return a status.
    return result->value.value_or(Status::disconnected);
}

} // namespace

TEST(TcpReachabilityCheckerTest, ConnectedWhenAnyProbeConnects)
{
    FakeClock clock;
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    const quint16 open = listening.serverPort();
    const quint16 closed = closedLoopbackPort();

    struct Case {
        QStringList addresses;
        quint16 port;
        Status expected;
    };
    // 127.0.0.2 and 127.0.0.3 are loopback addresses nothing listens on.
    const Case cases[] = {
        {{"127.0.0.2", "127.0.0.3", "127.0.0.1"}, open, Status::connected},
        {{"127.0.0.1"}, open, Status::connected},
        {{"127.0.0.1", "127.0.0.2", "127.0.0.3"}, closed, Status::disconnected},
        {{}, open, Status::disconnected},
    };
    // Each row gets its own checker, so no answer can come from a status kept by an earlier row.
    // In the first row two addresses without a listener precede the one that has it, and the
    // answer is still connected. The empty list gives disconnected although the port is open.
    for (const auto &c : cases) {
        TcpReachabilityChecker checker(loopbackOptions(c.addresses, c.port));
        EXPECT_EQ(measureNow(checker), c.expected) << c.addresses.join(',').toStdString() << ":" << c.port;
    }
}

TEST(TcpReachabilityCheckerTest, WatchesEveryFifteenSecondsWhileHeardAndEmitsOnlyChanges)
{
    FakeClock clock;
    auto server = std::make_unique<QTcpServer>();
    ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0));
    const quint16 port = server->serverPort();
    TcpReachabilityChecker checker(loopbackOptions({"127.0.0.1"}, port));

    QList<Status> seen;
    Subscription sub = checker.onStatusChange([&](const Status &s) { seen << s; });
    // The first status arrives without the clock moving, so subscribing starts a check at once
    // instead of waiting for the first interval.
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen, QList<Status>{Status::connected});

    // Still reachable at the next check: nothing new.
    clock.advance(15000);
    // Gives the check a chance to finish, so that the unchanged count speaks for a repeated status
    // being held back.
    processEvents(10);
    EXPECT_EQ(seen.size(), 1);

    server.reset(); // the port closes
    // At 14999 ms after the last step the closed port is still unnoticed; the next millisecond
    // completes the interval and starts the check that finds it.
    clock.advance(14999);
    processEvents(10);
    EXPECT_EQ(seen.size(), 1);
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.last(), Status::disconnected);

    clock.advance(15000);
    processEvents(10);
    EXPECT_EQ(seen.size(), 2);

    // Nobody listens any more: no further checks.
    sub.cancel();
    processEvents(10);
    // This is the stronger check that watching has stopped: the unchanged count after a minute
    // would also hold if checks went on and kept finding the port closed.
    EXPECT_EQ(clock.pendingTimers(), 0);
    clock.advance(60000);
    EXPECT_EQ(seen.size(), 2);
}

TEST(TcpReachabilityCheckerTest, ANewListenerAfterAPauseHearsTheCurrentStatus)
{
    FakeClock clock;
    TcpReachabilityChecker checker(loopbackOptions({"127.0.0.1"}, closedLoopbackPort()));
    QList<Status> first;
    Subscription a = checker.onStatusChange([&](const Status &s) { first << s; });
    ASSERT_TRUE(pumpUntil([&] { return first.size() == 1; }));
    a.cancel();

    // The second listener is due the same disconnected status the first one heard. A checker that
    // still suppressed repeats across the pause would leave this list empty.
    QList<Status> second;
    Subscription b = checker.onStatusChange([&](const Status &s) { second << s; });
    ASSERT_TRUE(pumpUntil([&] { return second.size() == 1; }));
    EXPECT_EQ(second, QList<Status>{Status::disconnected});
    EXPECT_EQ(first.size(), 1);
}
