#include "app/workspace/cursor_agent_service.h"
#include "tests/fixtures/gateway_fixture.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

using namespace orvane;
using namespace orvane::test;

namespace {

// A gateway that takes every request and answers none, as a long poll
// with nothing to report does, and tells when the client closes a
// connection.
class SilentLoopbackGateway {
public:
    SilentLoopbackGateway()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_accepted;
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { m_received += socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, [this] { ++m_closedByClient; });
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/gateway").arg(m_server.serverPort()); }
    int accepted() const { return m_accepted; }
    int closedByClient() const { return m_closedByClient; }
    const QByteArray &received() const { return m_received; }

private:
    QTcpServer m_server;
    int m_accepted = 0;
    int m_closedByClient = 0;
    QByteArray m_received;
};

class RunPollCancelTest : public GatewayFixture {};

} // namespace

TEST_F(RunPollCancelTest, CancellingARunsEventStreamClosesItsPollInFlightAndDeliversNothing)
{
    SilentLoopbackGateway gateway;
    base = gateway.url();
    CursorAgentService service(client);
    CursorEventStream stream = service.fetchRunEventsSince(0, QStringLiteral("r1"), QStringLiteral("p1"));
    int delivered = 0;
    Subscription subscription =
        stream.listen([&](const CursorStreamEvent &) { ++delivered; }, [&](std::exception_ptr) { ++delivered; },
                      [&] { ++delivered; });
    ASSERT_TRUE(pumpUntil([&] { return gateway.received().contains("/v1/runs/r1/events?after=0&wait=8000"); }));
    const qint64 sentAtMs = clock.nowMs();

    QElapsedTimer real;
    real.start();
    subscription.cancel();
    // Closed at once: the clock stands still, so the poll's own time limit
    // cannot be what ended it.
    ASSERT_TRUE(pumpUntil([&] { return gateway.closedByClient() == 1; }, 3000));
    EXPECT_LT(real.elapsed(), 3000);
    EXPECT_EQ(clock.nowMs(), sentAtMs);

    // Past the poll's limit nothing is sent again, delivered, or taken for
    // an origin that stopped answering.
    clock.advance(CursorAgentService::pollTimeoutMs + 1000);
    // A poll sent again would be in flight from the moment it was asked.
    QCoreApplication::processEvents();
    EXPECT_EQ(client.requestsInFlight(), 0);
    EXPECT_EQ(gateway.accepted(), 1);
    EXPECT_EQ(delivered, 0);
    EXPECT_FALSE(client.isUnreachable());
}
