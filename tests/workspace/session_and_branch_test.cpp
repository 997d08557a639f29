#include "app/core/errors.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/workspace/agent_branch_session.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/gateway_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

using SessionTokenTest = GatewayFixture;

std::optional<QString> tokenNow(CloudWorkspaceSessionHelper &helper, const QString &project)
{
    auto out = observe(helper.tokenFor(project));
    EXPECT_TRUE(pumpUntil([&] { return out->done; }));
    return out->value ? *out->value : std::nullopt;
}

} // namespace

TEST_F(SessionTokenTest, ExpiryDecidesHowLongATokenIsReused)
{
    const QDateTime now = clock.now();
    struct Case {
        const char *label;
        QVariant expiresAt;
        qint64 reusedFor; // ms after the mint during which no new mint happens
    };
    const Case cases[] = {
        {"no expiry: 11 h", QVariant(), 39600000 - 120000},
        {"unparseable expiry: 11 h", QString("next tuesday"), 39600000 - 120000},
        {"one hour, with an offset", now.addSecs(3600).toOffsetFromUtc(7200).toString(Qt::ISODate), 3600000 - 120000},
    };
    for (const Case &c : cases) {
        sessions.clear();
        mintCount = 0;
        mintAnswer = [&](int n) -> std::optional<QVariantMap> {
            QVariantMap reply{{"runToken", QString(" t%1 ").arg(n)}};
            if (c.expiresAt.isValid())
                reply.insert("expiresAt", c.expiresAt);
            return reply;
        };
        const qint64 start = clock.nowMs();
        EXPECT_EQ(tokenNow(sessions, "p1"), QString("t1")) << c.label;
        clock.setNowMs(start + c.reusedFor - 1);
        EXPECT_EQ(tokenNow(sessions, " p1 "), QString("t1")) << c.label;
        EXPECT_EQ(mintCount, 1) << c.label;
        clock.setNowMs(start + c.reusedFor);
        EXPECT_EQ(tokenNow(sessions, "p1"), QString("t2")) << c.label;
        clock.setNowMs(start);
    }
}

TEST_F(SessionTokenTest, ATokenAboutToExpireServesItsWaitersAndNothingLater)
{
    mintDelayMs = 5;
    mintAnswer = [&](int n) -> std::optional<QVariantMap> {
        return QVariantMap{{"runToken", QString("t%1").arg(n)},
                           {"expiresAt", clock.now().addSecs(60).toString(Qt::ISODateWithMs)}};
    };
    auto a = observe(sessions.tokenFor("p1"));
    auto b = observe(sessions.tokenFor("p1"));
    clock.advance(5);
    ASSERT_TRUE(pumpUntil([&] { return a->done && b->done; }));
    EXPECT_EQ(*a->value, QString("t1"));
    EXPECT_EQ(*b->value, QString("t1"));
    auto later = observe(sessions.tokenFor("p1"));
    clock.advance(5);
    ASSERT_TRUE(pumpUntil([&] { return later->done; }));
    EXPECT_EQ(*later->value, QString("t2"));
}

TEST_F(SessionTokenTest, FailedOrEmptyMintsAreNotCached)
{
    LogCapture logs;
    struct Case {
        const char *label;
        std::function<QCoro::Task<std::optional<QVariantMap>>()> mint;
        QString logLine; // empty: no line
    };
    const Case cases[] = {
        {"function failure",
         []() -> QCoro::Task<std::optional<QVariantMap>> {
             throw OrvaneCallableException("unavailable", "down");
             co_return std::nullopt;
         },
         QString()},
        {"other failure",
         []() -> QCoro::Task<std::optional<QVariantMap>> {
             throw OrvaneError(OrvaneError::Kind::Socket, "Connection refused token=abc123");
             co_return std::nullopt;
         },
         "CloudWorkspaceSessionHelper: SocketException: Connection refused token=REDACTED"},
        {"no reply", []() -> QCoro::Task<std::optional<QVariantMap>> { co_return std::nullopt; }, QString()},
        {"blank token",
         []() -> QCoro::Task<std::optional<QVariantMap>> { co_return QVariantMap{{"runToken", "  "}}; }, QString()},
    };
    for (const Case &c : cases) {
        logs.clear();
        int calls = 0;
        CloudWorkspaceSessionHelper helper([&](QString) {
            ++calls;
            return c.mint();
        });
        WorkspaceGatewayClient failing(helper, [this] { return base; });
        auto out = observe(failing._send("GET", "/v1/git", "p1"));
        finish(out);
        EXPECT_EQ(failureOf(out), "Bad state: workspace_session_missing") << c.label;
        EXPECT_EQ(tokenNow(helper, "p1"), std::nullopt) << c.label;
        EXPECT_EQ(calls, 2) << c.label;
        EXPECT_EQ(server.requestCount(), 0) << c.label;
        if (c.logLine.isEmpty())
            EXPECT_EQ(logs.count("CloudWorkspaceSessionHelper"), 0) << c.label;
        else
            EXPECT_EQ(logs.lines(), QStringList({c.logLine, c.logLine})) << c.label;
    }
}

TEST_F(SessionTokenTest, AMintInFlightWhenTheUserSignsOutIsForgotten)
{
    InstalledFakeAuth auth;
    auth->setUser(FakeAuthClient::sampleUser("u1"));
    int mints = 0;
    CloudWorkspaceSessionHelper helper(
        [&](QString) -> QCoro::Task<std::optional<QVariantMap>> {
            const int n = ++mints;
            co_await Clock::delay(100);
            co_return QVariantMap{{"runToken", QString("t%1").arg(n)}};
        },
        &*auth);
    auto before = observe(helper.tokenFor("p1"));
    auth->setUser(std::nullopt);
    auto after = observe(helper.tokenFor("p1"));
    clock.advance(100);
    ASSERT_TRUE(pumpUntil([&] { return before->done && after->done; }));
    EXPECT_EQ(*before->value, std::nullopt);
    EXPECT_EQ(*after->value, QString("t2"));
    EXPECT_EQ(tokenNow(helper, "p1"), QString("t2"));
    EXPECT_EQ(mints, 2);
}

TEST_F(SessionTokenTest, WithoutAGatewayTheEmbeddedWorkspaceAnswersAndRefusesTurns)
{
    base.clear();
    int seen = 0;
    client.embeddedWorkspace().registerRoute("GET", "/v1/machine", [&](const WorkspaceTransportRequest &r)
                                                 -> QCoro::Task<WorkspaceTransportReply> {
        ++seen;
        EXPECT_EQ(r.projectId, "p1");
        co_return WorkspaceTransportReply{200, R"({"status":"online"})", "application/json"};
    });
    auto machine = observe(client._send("GET", "/v1/machine", " p1 "));
    finish(machine);
    ASSERT_FALSE(machine->error) << failureOf(machine).toStdString();
    EXPECT_EQ((*machine->value)["status"], "online");
    EXPECT_EQ(seen, 1);

    auto turn = observe(client._send("POST", "/v1/turns", "p1", Json::object()));
    finish(turn);
    EXPECT_TRUE(failureOf(turn).contains("workspace_gateway_not_configured")) << failureOf(turn).toStdString();
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(EmbeddedWorkspaceTransport::projectFolder(".."), QString());
    EXPECT_TRUE(EmbeddedWorkspaceTransport::projectFolder("p1").endsWith("/workspaces/p1"));
}

TEST(AgentBranchSessionTest, SelectionAndStatusesDecideTheCheckedOutChat)
{
    AgentBranchSession::reset();
    EXPECT_EQ(AgentBranchSession::checkoutChatId("p1"), std::nullopt);

    EXPECT_FALSE(AgentBranchSession::markOpen("c1", "p1"));
    const int generation = AgentBranchSession::reloadGeneration();
    EXPECT_TRUE(AgentBranchSession::select(" c1 ", "p1 "));
    EXPECT_GT(AgentBranchSession::reloadGeneration(), generation);
    EXPECT_EQ(AgentBranchSession::checkoutChatId(" p1"), QString("c1"));
    EXPECT_FALSE(AgentBranchSession::select("c1", "p1"));
    EXPECT_EQ(AgentBranchSession::checkoutChatId("p2"), std::nullopt);

    AgentBranchSession::setStatus("c1", "p1", "pending");
    EXPECT_FALSE(AgentBranchSession::markOpen("c1", "p1"));
    EXPECT_EQ(AgentBranchSession::status("c1", "p1"), QString("pending"));
    EXPECT_FALSE(AgentBranchSession::isTracked("  ", "p1"));

    AgentBranchSession::setStatus("c1", "p1", "merged");
    EXPECT_FALSE(AgentBranchSession::isTracked("c1", "p1"));
    EXPECT_EQ(AgentBranchSession::checkoutChatId("p1"), std::nullopt);

    // Opening the branch of the chat on screen changes what the editor shows.
    EXPECT_TRUE(AgentBranchSession::markOpen("c1", "p1"));
}

TEST(AgentBranchSessionTest, ReplaceOpenKeepsListedStatusesAndOtherProjects)
{
    AgentBranchSession::reset();
    AgentBranchSession::markOpen("c1", "p1");
    AgentBranchSession::setStatus("c2", "p1", "conflict");
    AgentBranchSession::markOpen("c1", "p10");
    AgentBranchSession::replaceOpen({" c2 ", "", "c3"}, "p1");
    EXPECT_FALSE(AgentBranchSession::isTracked("c1", "p1"));
    EXPECT_EQ(AgentBranchSession::status("c2", "p1"), QString("conflict"));
    EXPECT_EQ(AgentBranchSession::status("c3", "p1"), QString("open"));
    EXPECT_EQ(AgentBranchSession::status("c1", "p10"), QString("open"));

    EXPECT_TRUE(AgentBranchSession::consumeProjectList(" p1 "));
    EXPECT_FALSE(AgentBranchSession::consumeProjectList("p1"));
    AgentBranchSession::reset();
}
