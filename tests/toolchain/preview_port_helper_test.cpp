/*
 * Checks the probing of loopback ports before a preview uses them: a free port is accepted, and a
 * held or invalid one is refused after a series of retries. The sockets are real while the waits
 * run on a fake clock, so seconds of retrying pass at once and their exact length can be compared.
 * Each test creates its clock before it starts a task, and runOnFakeClock then alternates between
 * handling events and jumping to the next timer.
 */
#include "app/core/errors.h"
#include "app/toolchain/preview_port_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/loopback_ports.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Runs the task on virtual time, jumping to each timer as soon as nothing
// else is pending, and answers how much virtual time it took.
template<typename T>
qint64 runOnFakeClock(test::FakeClock &clock, std::shared_ptr<test::Observed<T>> &out)
{
    const qint64 start = clock.nowMs();
    // The limit of 1000 rounds ends the loop for a task that never finishes; out->done is then
    // still false, so callers check it before they read the result.
    for (int rounds = 0; !out->done && rounds < 1000; ++rounds) {
        // Events go first, because a finished socket step may complete the task or start the next
        // timer.
        test::processEvents();
        if (out->done)
            break;
        // A negative answer means no timer is waiting; the clock then stands still and the next
        // round handles events again.
        const qint64 due = clock.nextDueIn();
        if (due >= 0)
            clock.advance(due);
    }
    return clock.nowMs() - start;
}

TEST(PreviewPortHelperTest, AFreePortIsReadyAfterOneProbeAndItsSettlingWait)
{
    test::FakeClock clock;
    const quint16 port = test::closedLoopbackPort();
    auto probe = test::observe(PreviewPortHelper::isLoopbackPortAvailable(port));
    EXPECT_EQ(runOnFakeClock(clock, probe), PreviewPortHelper::kProbeSettleMs);
    ASSERT_TRUE(probe->done);
    EXPECT_TRUE(*probe->value);

    // The same clock goes on from where the first probe left it; the helper returns a difference,
    // so the expected time is unchanged.
    auto ensured = test::observe(PreviewPortHelper::ensureLoopbackPortAvailable(port));
    EXPECT_EQ(runOnFakeClock(clock, ensured), PreviewPortHelper::kProbeSettleMs);
    ASSERT_TRUE(ensured->done);
    EXPECT_FALSE(ensured->error);
    // Listening here succeeds just if the probes have let go of the port.
    QTcpServer after;
    EXPECT_TRUE(after.listen(QHostAddress::LocalHost, port));
}

TEST(PreviewPortHelperTest, AHeldPortIsNeverTakenAndTheFailureNamesItsHolder)
{
    test::FakeClock clock;
    QTcpServer holder;
    // Port 0 lets the system choose a free port, which is read back below.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const int port = holder.serverPort();
    // The server lives in the test process, so its own pid is the expected holder.
    EXPECT_EQ(PreviewPortHelper::listeningPids(port), QList<qint64>{QCoreApplication::applicationPid()});

    auto ensured = test::observe(PreviewPortHelper::ensureLoopbackPortAvailable(port));
    // Ten attempts waiting 100, 200, ... 1,000 ms.
    EXPECT_EQ(runOnFakeClock(clock, ensured), 5500);
    ASSERT_TRUE(ensured->done);
    ASSERT_TRUE(ensured->error);
    EXPECT_EQ(errorText(ensured->error),
              PreviewPortHelper::portInUseMessage(port) +
                  QStringLiteral(" (held by pid %1)").arg(QCoreApplication::applicationPid()));

    // The holder still serves.
    EXPECT_TRUE(holder.isListening());
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(port));
    EXPECT_TRUE(test::pumpUntil([&] { return holder.hasPendingConnections(); }));
}

TEST(PreviewPortHelperTest, PortsOutsideTheRangeAreNeverAvailableNorReleased)
{
    test::FakeClock clock;
    // The nearest values on either side of 1 to 65535. They stay int, since 65536 cut to 16 bits
    // would become 0.
    for (const int port : {0, 65536}) {
        auto probe = test::observe(PreviewPortHelper::isLoopbackPortAvailable(port));
        runOnFakeClock(clock, probe);
        EXPECT_FALSE(*probe->value) << port;
        EXPECT_TRUE(PreviewPortHelper::listeningPids(port).isEmpty());
        auto ensured = test::observe(PreviewPortHelper::ensureLoopbackPortAvailable(port));
        EXPECT_EQ(runOnFakeClock(clock, ensured), 5500);
        ASSERT_TRUE(ensured->error);
        // No process holds such a port, so the message ends without the pid part.
        EXPECT_EQ(errorText(ensured->error),
                  QStringLiteral("Preview port %1 is still in use. Stop other previews and try again.").arg(port));
    }
}

} // namespace
} // namespace orvane
