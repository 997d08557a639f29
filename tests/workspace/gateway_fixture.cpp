/*
 * Sets up the loopback gateway, the token mint and the client for each test, and resets the static
 * AgentBranchSession on both sides so that no checked-out chat leaks into the next test.
 */
#include "tests/workspace/gateway_fixture.h"

#include "app/core/errors.h"
#include "app/workspace/agent_branch_session.h"

namespace orvane::test {

GatewayFixture::GatewayFixture()
    : base(server.url(QStringLiteral("/gateway")).toString()),
      mintAnswer([](int n) -> std::optional<QVariantMap> {
          return QVariantMap{{QStringLiteral("runToken"), QStringLiteral("tok-%1").arg(n)}};
      }),
      sessions([this](QString) -> QCoro::Task<std::optional<QVariantMap>> {
          // The number is taken before the delay, so overlapping mints are numbered in call order,
          // not in the order they finish.
          const int n = ++mintCount;
          if (mintDelayMs > 0)
              co_await Clock::delay(mintDelayMs);
          co_return mintAnswer(n);
      }),
      client(sessions, [this] { return base; })
{
    AgentBranchSession::reset();
}

GatewayFixture::~GatewayFixture()
{
    // Lets go of replies that a test still holds.
    server.release();
    AgentBranchSession::reset();
}

FakeResponse GatewayFixture::json(int status, const QByteArray &body)
{
    FakeResponse response;
    response.status = status;
    response.body = body;
    return response;
}

void GatewayFixture::expectWait(qint64 ms)
{
    ASSERT_TRUE(pumpUntil([&] { return clock.nextDueIn() == ms; })) << "next timer in " << clock.nextDueIn();
    clock.advance(ms);
}

} // namespace orvane::test
