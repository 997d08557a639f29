/*
 * Exercises host name look-up and TCP connection probing, mixing real loopback sockets with a fake
 * clock. Operations expected to finish by themselves go through runTask, which hands back the
 * value or throws the error. Cases about a time limit start the operation with observe, step the
 * clock to one millisecond before the limit, check that nothing has ended, and then take the last
 * step.
 */
#include "app/core/errors.h"
#include "app/platform/name_resolver.h"
#include "app/platform/tcp_probe.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/loopback_ports.h"
#include "tests/fixtures/task_runner.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// A loopback listener whose accept queue is full: the kernel drops further
// connection requests, so a connect neither succeeds nor fails until the
// client gives up.
class SaturatedListener {
public:
    SaturatedListener()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listener, 0);
        // The bind above used port 0, so the kernel chose a free port. getsockname writes it back
        // into addr, which the filler connections below then use as their destination.
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Fill the queue with connections nobody accepts.
        for (int i = 0; i < 2; ++i) {
            // Non-blocking, so connect returns at once even for a filler that finds no room in the
            // queue.
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(client, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
            m_fillers.push_back(client);
        }
        // The queue is full once the first connection has been taken into it:
        // its socket then turns writable.
        pollfd first{m_fillers.front(), POLLOUT, 0};
        ::poll(&first, 1, 5000);
    }
    ~SaturatedListener()
    {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    // Client ends of the filler connections, owned here and closed before the listener.
    std::vector<int> m_fillers;
};

} // namespace

TEST(NameResolverTest, SystemResolverFindsLoopbackAndReportsFailures)
{
    SystemNameResolver resolver;
    const auto addresses = runTask(resolver.resolve(QStringLiteral("localhost"), 10000));
    ASSERT_FALSE(addresses.isEmpty());
    EXPECT_TRUE(addresses.first().isLoopback());

    // ADD_FAILURE records a failure without throwing, so a name that wrongly resolves does not end
    // up in the catch block.
    try {
        runTask(resolver.resolve(QStringLiteral("bad host..name"), 10000));
        ADD_FAILURE() << "an invalid name resolved";
    } catch (const OrvaneError &e) {
        EXPECT_EQ(e.kind(), OrvaneError::Kind::Socket);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Failed host lookup: 'bad host..name'")))
            << e.text().toStdString();
    }
}

TEST(NameResolverTest, LookupThatOutlivesItsLimitTimesOut)
{
    FakeClock clock;
    FakeNameResolver resolver;
    resolver.setSilent(true);
    auto result = observe(resolver.resolve(QStringLiteral("slow.example"), 10000));
    // 9999 ms is one short of the 10000 ms limit and the single step after it lands exactly on it,
    // which pins the boundary from both sides. No events are pumped in between, so the time-out
    // has to be delivered within advance itself.
    clock.advance(9999);
    EXPECT_FALSE(result->done);
    clock.advance(1);
    ASSERT_TRUE(result->done);
    EXPECT_TRUE(isErrorKind(result->error, OrvaneError::Kind::Timeout));
    // The abandoned look-up ends on its own time, not with the test.
    clock.advance(24LL * 3600 * 1000);
}

TEST(NameResolverTest, AccessorInstallsAndRestores)
{
    auto silent = std::make_shared<FakeNameResolver>();
    NameResolver::install(silent);
    EXPECT_EQ(&NameResolver::instance(), silent.get());
    // Installing null brings the system resolver back. Without that step later tests in the same
    // process would still reach the fake. The pointer form of dynamic_cast gives null for another
    // type, so a wrong resolver fails the check instead of throwing.
    NameResolver::install(nullptr);
    EXPECT_NE(dynamic_cast<SystemNameResolver *>(&NameResolver::instance()), nullptr);
}

TEST(TcpProbeTest, ListeningPortConnectsAndClosedPortFails)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const quint16 open = server.serverPort();
    const quint16 closed = closedLoopbackPort();
    const QString host = QStringLiteral("127.0.0.1");

    EXPECT_TRUE(runTask(TcpProbe::canConnect(host, open, 5000)));
    EXPECT_FALSE(runTask(TcpProbe::canConnect(host, closed, 5000)));
    // The closed port is listed first, so one refused probe must not settle the answer while
    // another can still connect. An empty list has nothing that could connect and gives false.
    EXPECT_TRUE(runTask(TcpProbe::anyConnects({{host, closed}, {host, open}}, 5000)));
    EXPECT_FALSE(runTask(TcpProbe::anyConnects({{host, closed}, {host, closed}}, 5000)));
    EXPECT_FALSE(runTask(TcpProbe::anyConnects({}, 5000)));
}

TEST(TcpProbeTest, ConnectionThatHangsFailsAtItsLimit)
{
    SaturatedListener listener;
    FakeClock clock;
    auto probe = observe(TcpProbe::canConnect(QStringLiteral("127.0.0.1"), listener.port(), 5000));
    clock.advance(4999);
    EXPECT_FALSE(probe->done);
    clock.advance(1);
    ASSERT_TRUE(pumpUntil([&] { return probe->done; }));
    // An absent value does not compare equal to false, so a probe that ended without an answer
    // fails here too.
    EXPECT_EQ(probe->value, false);
}
