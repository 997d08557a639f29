/*
 * Runs one table of operations against a fake HTTP server and checks what each sends, answers and
 * logs. A row holds a callable, the request it must send, its time-out and a style that tells how
 * failures surface. The first four tests walk the same rows with a success, offline, with a
 * refused call and with a reply that is held back, and the row's style picks the expectations. The
 * fake resolver, the signed-in fake user and the endpoint override have to be in place before a
 * row's callable runs. The remaining tests look at a few operations alone.
 */
#include "app/core/errors.h"
#include "app/platform/app_constant.h"
#include "app/platform/app_settings.h"
#include "app/platform/name_resolver.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/remote/callable_reply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Every operation's answer in one shape, so one table covers them all:
// a map or result value, a user text, none (invalid), or "done".
QCoro::Task<QVariant> catalogueOutcome(QCoro::Task<std::optional<QVariantMap>> task)
{
    // The task comes in by value, so this coroutine's frame owns it while it waits. An exception
    // from the operation is thrown again here and passes on to whoever runs the outer task.
    const std::optional<QVariantMap> value = co_await std::move(task);
    // An empty optional becomes an invalid QVariant, while an empty map stays a valid one, so the
    // two can be told apart.
    co_return value ? QVariant(*value) : QVariant();
}
QCoro::Task<QVariant> catalogueOutcome(QCoro::Task<std::optional<OrvaneCallableResult>> task)
{
    const std::optional<OrvaneCallableResult> value = co_await std::move(task);
    co_return value ? value->data : QVariant();
}
QCoro::Task<QVariant> catalogueOutcome(QCoro::Task<std::optional<QString>> task)
{
    const std::optional<QString> value = co_await std::move(task);
    // The sense is reversed for these operations: a text reports a failure, so the invalid
    // QVariant made from none is the good outcome.
    co_return value ? QVariant(*value) : QVariant();
}
QCoro::Task<QVariant> catalogueOutcome(QCoro::Task<void> task)
{
    co_await std::move(task);
    // A void task has no value to carry, so completing gets a marker that differs from the invalid
    // QVariant the other overloads give for none.
    co_return QVariant(QStringLiteral("done"));
}

// How a row's operation answers and reports failures.
enum class CatalogueStyle {
    Logged,        // rethrows; logs name + " failed: " + code + " " + message
    SummaryLogged, // rethrows; logs name + " failed: " + summary
    Unlogged,      // rethrows without a line
    UserText,      // answers a text for the user, never throws
    Swallowed,     // completes normally, logs the failure
};

// One row of the table. The function name serves three purposes: it is the last segment of the
// endpoint, the prefix of the failure line and the key for the coverage check.
struct CatalogueCase {
    QString function;
    // Held as a callable and not as a started task, because the rows are built before the server
    // and its override exist. Each test starts the operation only once its own surroundings are
    // ready.
    std::function<QCoro::Task<QVariant>()> call;
    // The whole "data" member that must be sent. It is compared complete, so a member too many
    // fails the row just like a missing one.
    QVariantMap request;
    // The exact wait in milliseconds: one less must leave the operation running, and this value
    // must end it.
    qint64 timeoutMs;
    CatalogueStyle style;
};

Services &svc()
{
    return Services::instance();
}

// Meaningful for the UserText rows only, which are the cancel and the reactivate operation. The
// prefix of the name is enough to tell these two apart.
QString catalogueOfflineText(const CatalogueCase &c)
{
    return c.function.startsWith(QLatin1String("cancel")) ? QStringLiteral("Could not cancel subscription")
                                                           : QStringLiteral("Could not reactivate subscription");
}

// A function has two rows where optional arguments or edge values change the request. Optional
// texts that are blank are mostly left out, so a display name of three blanks is not sent, but a
// note of one blank in reportAiTurnUsage is. Trimming differs too: the referral code loses its
// blanks, while the display name " Ann " keeps them. Usage counts of 0 or -3 are left out, yet
// contextTokens is sent even when it is 0. A new back-end function needs a row here, or the
// coverage check at the end of the first test fails.
std::vector<CatalogueCase> catalogueCases()
{
    using S = CatalogueStyle;
    using M = QVariantMap;
    // One minute is the usual wait. The rows that write a number instead wait longer: two minutes
    // for the hosting status, nine for deleting a project and ten for publishing a release.
    const qint64 m1 = 60000;
    return {
        {"beginAiTurn", [] { return catalogueOutcome(svc().beginAiTurn(1200, "claude-x", false)); },
         M{{"estimateBillableFloor", 1200}, {"modelId", "claude-x"}, {"fastMode", false}}, m1, S::SummaryLogged},
        {"beginAiTurn",
         [] { return catalogueOutcome(svc().beginAiTurn(5, "m", true, "pro", "p1", "c1", "msg1")); },
         M{{"estimateBillableFloor", 5}, {"modelId", "m"}, {"fastMode", true}, {"modelTier", "pro"},
           {"projectId", "p1"}, {"chatId", "c1"}, {"messageId", "msg1"}},
         m1, S::SummaryLogged},
        {"reportAiTurnUsage",
         [] { return catalogueOutcome(svc().reportAiTurnUsage("t1", 900, "rt", 0, -3, 0, 0, 0)); },
         M{{"turnId", "t1"}, {"contextTokens", 900}, {"runToken", "rt"}}, m1, S::SummaryLogged},
        {"reportAiTurnUsage",
         [] { return catalogueOutcome(svc().reportAiTurnUsage("t1", 0, "rt", 1, 2, 3, 4, 5, "run-1", " ")); },
         M{{"turnId", "t1"}, {"contextTokens", 0}, {"runToken", "rt"}, {"inputTokens", 1}, {"outputTokens", 2},
           {"cacheReadTokens", 3}, {"cacheWriteTokens", 4}, {"imagenCount", 5}, {"runId", "run-1"}, {"note", " "}},
         m1, S::SummaryLogged},
        {"beginWorkspaceSession", [] { return catalogueOutcome(svc().beginWorkspaceSession("p1")); },
         M{{"projectId", "p1"}}, m1, S::SummaryLogged},
        {"sendWelcomeEmail", [] { return catalogueOutcome(svc().sendWelcomeEmail("a@b.c", "   ")); },
         M{{"mailto", "a@b.c"}}, m1, S::Unlogged},
        {"sendWelcomeEmail", [] { return catalogueOutcome(svc().sendWelcomeEmail("a@b.c", " Ann ")); },
         M{{"mailto", "a@b.c"}, {"displayName", " Ann "}}, m1, S::Unlogged},
        {"sendVerificationEmail", [] { return catalogueOutcome(svc().sendVerificationEmail("123456", "a@b.c")); },
         M{{"code", "123456"}, {"mailto", "a@b.c"}, {"subject", "Your Orvane Vivodur verification code"},
           {"title", "Your verification code"}},
         m1, S::Unlogged},
        {"applySalesReferralCode", [] { return catalogueOutcome(svc().applySalesReferralCode("  REF42 ")); },
         M{{"code", "REF42"}}, m1, S::Logged},
        {"deleteProjectRemote", [] { return catalogueOutcome(svc().deleteProjectRemote("p1")); },
         M{{"projectId", "p1"}}, 540000, S::Unlogged},
        {"setProjectMachine", [] { return catalogueOutcome(svc().setProjectMachine("p1", "plan-2")); },
         M{{"projectId", "p1"}, {"planId", "plan-2"}}, m1, S::Logged},
        {"getIntegrationVault", [] { return catalogueOutcome(svc().getIntegrationVault("github:me")); },
         M{{"providerId", "github:me"}}, m1, S::Unlogged},
        {"putIntegrationVault",
         [] { return catalogueOutcome(svc().putIntegrationVault("github:me", M{{"pat", "x"}})); },
         M{{"providerId", "github:me"}, {"secret", M{{"pat", "x"}}}}, m1, S::Unlogged},
        {"putIntegrationVault", [] { return catalogueOutcome(svc().putIntegrationVault("github:me", M())); },
         M{{"providerId", "github:me"}, {"secret", M()}}, m1, S::Unlogged},
        {"getSiteHostingStatus", [] { return catalogueOutcome(svc().getSiteHostingStatus("p1")); },
         M{{"projectId", "p1"}}, 120000, S::Logged},
        {"createHostingCheckout",
         [] { return catalogueOutcome(svc().createHostingCheckout("p1", "Shop", "monthly", "basic")); },
         M{{"projectId", "p1"}, {"projectName", "Shop"}, {"period", "monthly"}, {"planId", "basic"}}, m1, S::Logged},
        {"createHostingCheckout",
         [] {
             // The three trailing arguments become fleetSlug, fleetMode and fleetRegion. The row
             // before omits them and expects no such members, not empty ones.
             return catalogueOutcome(
                 svc().createHostingCheckout("p1", "Shop", "yearly", "basic", "eu-1", "dedicated", "fra"));
         },
         M{{"projectId", "p1"}, {"projectName", "Shop"}, {"period", "yearly"}, {"planId", "basic"},
           {"fleetSlug", "eu-1"}, {"fleetMode", "dedicated"}, {"fleetRegion", "fra"}},
         m1, S::Logged},
        {"createStorageBundleCheckout",
         [] { return catalogueOutcome(svc().createStorageBundleCheckout("p1", "Shop", "hosting", 2, 4, 50)); },
         M{{"projectId", "p1"}, {"projectName", "Shop"}, {"kind", "hosting"}, {"cpu", 2}, {"ramGb", 4},
           {"storageGb", 50}},
         m1, S::Logged},
        {"createDomainCheckout",
         [] { return catalogueOutcome(svc().createDomainCheckout("p1", "Shop", "shop.example")); },
         M{{"projectId", "p1"}, {"projectName", "Shop"}, {"domain", "shop.example"}}, m1, S::Logged},
        {"searchDomains", [] { return catalogueOutcome(svc().searchDomains("  ", " ")); }, M(), m1, S::Logged},
        {"searchDomains", [] { return catalogueOutcome(svc().searchDomains(" shop ", " shop.io ")); },
         M{{"query", "shop"}, {"domain", "shop.io"}}, m1, S::Logged},
        {"setSiteDomain", [] { return catalogueOutcome(svc().setSiteDomain("p1", "www.shop.io", "orvane")); },
         M{{"projectId", "p1"}, {"hostname", "www.shop.io"}, {"edgeMode", "orvane"}, {"setupMode", "manual"}}, m1,
         S::Logged},
        {"setSiteDomain",
         [] { return catalogueOutcome(svc().setSiteDomain("p1", "www.shop.io", "byo_cloudflare", true)); },
         M{{"projectId", "p1"}, {"hostname", "www.shop.io"}, {"edgeMode", "byo_cloudflare"}, {"setupMode", "manual"},
           {"remove", true}},
         m1, S::Logged},
        {"linkAccountDomain", [] { return catalogueOutcome(svc().linkAccountDomain("p1", "shop.io")); },
         M{{"projectId", "p1"}, {"domain", "shop.io"}}, m1, S::Logged},
        {"unlinkAccountDomain", [] { return catalogueOutcome(svc().unlinkAccountDomain("p1", "shop.io")); },
         M{{"projectId", "p1"}, {"domain", "shop.io"}}, m1, S::Logged},
        {"unpublishProjectSite", [] { return catalogueOutcome(svc().unpublishProjectSite("p1")); },
         M{{"projectId", "p1"}}, m1, S::Logged},
        {"transferOwnedDomainOut", [] { return catalogueOutcome(svc().transferOwnedDomainOut("p1")); },
         M{{"projectId", "p1"}}, m1, S::Logged},
        {"createDeployStoreCheckout",
         [] {
             // With no period and a note of blanks, both maintenancePeriod and credentialsNote
             // stay out of the request. The flag includeMaintenance is sent even though it is
             // false.
             return catalogueOutcome(svc().createDeployStoreCheckout("p1", "Shop", {"play", "app_store"}, false,
                                                                     std::nullopt, "create_new", "  "));
         },
         M{{"projectId", "p1"}, {"projectName", "Shop"}, {"channels", QStringList{"play", "app_store"}},
           {"includeMaintenance", false}, {"storeAccountMode", "create_new"}},
         m1, S::Logged},
        {"createDeployStoreCheckout",
         [] {
             // The counterpart with everything given: the period is sent, and the note loses its
             // outer blanks and arrives as "see vault".
             return catalogueOutcome(svc().createDeployStoreCheckout("p1", "Shop", {"play"}, true,
                                                                     QStringLiteral("yearly"),
                                                                     "existing_provide_credentials", " see vault "));
         },
         M{{"projectId", "p1"}, {"projectName", "Shop"}, {"channels", QStringList{"play"}},
           {"includeMaintenance", true}, {"maintenancePeriod", "yearly"},
           {"storeAccountMode", "existing_provide_credentials"}, {"credentialsNote", "see vault"}},
         m1, S::Logged},
        {"createTokenCheckout", [] { return catalogueOutcome(svc().createTokenCheckout(12.5)); }, M{{"usd", 12.5}},
         m1, S::Logged},
        {"cancelSubscriptionRenewal", [] { return catalogueOutcome(svc().cancelSubscriptionRenewal(" sub_1 ")); },
         M{{"subscriptionId", "sub_1"}}, m1, S::UserText},
        {"reactivateSubscriptionRenewal",
         [] { return catalogueOutcome(svc().reactivateSubscriptionRenewal("sub_1")); },
         M{{"subscriptionId", "sub_1"}}, m1, S::UserText},
        {"syncOrvaneSubscriptions", [] { return catalogueOutcome(svc().syncOrvaneSubscriptions()); }, M(), m1,
         S::Swallowed},
        {"syncOrvaneSubscriptions", [] { return catalogueOutcome(svc().syncOrvaneSubscriptions(" p1 ")); },
         M{{"projectId", "p1"}}, m1, S::Swallowed},
        {"createSupportSubscriptionCheckout",
         [] { return catalogueOutcome(svc().createSupportSubscriptionCheckout("p1", "Shop", "monthly")); },
         M{{"projectId", "p1"}, {"projectName", "Shop"}, {"period", "monthly"}}, m1, S::Logged},
        {"getSalesAdminOverview", [] { return catalogueOutcome(svc().getSalesAdminOverview("year", 2026)); },
         M{{"periodScope", "year"}, {"year", 2026}}, m1, S::Logged},
        {"getSalesAdminOverview", [] { return catalogueOutcome(svc().getSalesAdminOverview("month", 2026, 3)); },
         M{{"periodScope", "month"}, {"year", 2026}, {"month", 3}}, m1, S::Logged},
        {"getSalesTeamReps", [] { return catalogueOutcome(svc().getSalesTeamReps(2026, 11)); },
         M{{"periodScope", "month"}, {"year", 2026}, {"month", 11}}, m1, S::Logged},
        {"rotateSalesReferralCode", [] { return catalogueOutcome(svc().rotateSalesReferralCode()); }, M(), m1,
         S::Logged},
        {"listSalesPortfolioMembers", [] { return catalogueOutcome(svc().listSalesPortfolioMembers()); },
         M{{"limit", 25}}, m1, S::Logged},
        {"searchUsersForSales", [] { return catalogueOutcome(svc().searchUsersForSales(" ann@b.c ")); },
         M{{"email", "ann@b.c"}}, m1, S::Logged},
        {"promoteUserToSales", [] { return catalogueOutcome(svc().promoteUserToSales(" u1 ")); },
         M{{"targetUid", "u1"}}, m1, S::Logged},
        {"promoteUserToSalesManager", [] { return catalogueOutcome(svc().promoteUserToSalesManager(" u1 ")); },
         M{{"targetUid", "u1"}}, m1, S::Logged},
        {"setSalesRepCommissionPercent",
         [] { return catalogueOutcome(svc().setSalesRepCommissionPercent(" u1 ", 15)); },
         M{{"targetUid", "u1"}, {"commissionPercent", 15}}, m1, S::Logged},
        {"adminSetUserBanned", [] { return catalogueOutcome(svc().adminSetUserBanned(" u1 ", true)); },
         M{{"targetUid", "u1"}, {"banned", true}}, m1, S::Logged},
        {"adminSetUserTokenBalance",
         [] { return catalogueOutcome(svc().adminSetUserTokenBalance(" u1 ", "add", 500, "  ")); },
         M{{"targetUid", "u1"}, {"mode", "add"}, {"amount", 500}}, m1, S::Logged},
        {"adminSetUserTokenBalance",
         [] { return catalogueOutcome(svc().adminSetUserTokenBalance("u1", "subtract", 7, " refund ")); },
         M{{"targetUid", "u1"}, {"mode", "subtract"}, {"amount", 7}, {"note", "refund"}}, m1, S::Logged},
        {"publishAppRelease", [] { return catalogueOutcome(svc().publishAppRelease("2.1.0", "New", "Body")); },
         M{{"version", "2.1.0"}, {"changelogTitle", "New"}, {"changelogBody", "Body"}}, 600000, S::Logged},
        {"publishAppRelease",
         [] {
             // A path that is given but empty is still sent as "", unlike the row before, where
             // neither path is given and neither member appears. Here an empty text and no text
             // mean different things.
             return catalogueOutcome(svc().publishAppRelease("2.1.0", "New", "Body", QStringLiteral(""),
                                                             QStringLiteral("AppReleases/public/w.exe")));
         },
         M{{"version", "2.1.0"}, {"changelogTitle", "New"}, {"changelogBody", "Body"}, {"macStoragePath", ""},
           {"windowsStoragePath", "AppReleases/public/w.exe"}},
         600000, S::Logged},
    };
}

// Sets up the state that every operation reads. GoogleTest builds a new fixture for each test, but
// the resolver and the settings are reached through static calls and so need an explicit reset.
class CatalogueTest : public ::testing::Test {
protected:
    // Leaves the test signed in with a token and with the fake resolver in charge. Tests that
    // expect a request rely on this as it is, and only the offline test changes the resolver
    // afterwards.
    void SetUp() override
    {
        NameResolver::install(m_resolver);
        m_auth->setUser(FakeAuthClient::sampleUser());
        m_auth->setToken(QStringLiteral("tok-1"));
    }
    // Runs before the fixture's members are destroyed. Without the reset, a later test could find
    // the resolver of this one, or an endpoint on a server that has already gone.
    void TearDown() override
    {
        NameResolver::install(nullptr);
        AppSettings::clearOverrides();
    }

    // Every function's endpoint is base + "/" + name on this server.
    static void pointFunctionsAt(const FakeHttpServer &server)
    {
        // The table tests that build a server per row have to call this again each time, since the
        // override names one particular server. It must come before the operation starts.
        AppSettings::setOverride(QStringLiteral("functionsBaseUrl"), server.url(QStringLiteral("/")).toString());
    }

    // The "data" member of the one request the server saw.
    static QVariantMap sentData(const FakeHttpServer &server)
    {
        // With no request there would be no first element to read. The answer is then a map that
        // no row expects, so the comparison fails and its message shows the count.
        if (server.requestCount() != 1)
            return {{"unexpected request count", server.requestCount()}};
        const QJsonObject body = QJsonDocument::fromJson(server.requests().first().body).object();
        return body.value(QLatin1String("data")).toObject().toVariantMap();
    }

    // Picks out the failure lines, because an operation also logs other lines, such as the one
    // naming its endpoint. Their order is kept, so a test can compare the list as a whole.
    static QStringList failureLines(const LogCapture &logs)
    {
        QStringList out;
        for (const QString &line : logs.lines()) {
            // The marker takes in the blanks and the colon that every logging style puts between
            // the function's name and the reason.
            if (line.contains(QLatin1String(" failed: ")))
                out.append(line);
        }
        return out;
    }

    // The fixture keeps its own handle to the resolver it installed, so that a test can take it
    // offline later.
    std::shared_ptr<FakeNameResolver> m_resolver = std::make_shared<FakeNameResolver>();
    InstalledFakeAuth m_auth;
};

// JSON has no integer/real distinction left after decoding, so compare the
// JSON texts of both maps.
QByteArray catalogueJson(const QVariantMap &map)
{
    // QJsonObject keeps its keys sorted, so equal maps give equal texts whatever order the members
    // were added in. The integer 1200 of a row and the number decoded from the request body both
    // print as 1200. Nested maps such as the vault's secret are covered as well.
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
}

} // namespace

// Starts each row's operation against a server with a success ready, then checks path, request and
// outcome in turn. The names met on the way are collected for the coverage check after the loop.
TEST_F(CatalogueTest, EveryFunctionSendsItsMembersToItsEndpointAndAnswersInItsStyle)
{
    const auto cases = catalogueCases();
    QSet<QString> covered;
    for (const CatalogueCase &c : cases) {
        SCOPED_TRACE(c.function.toStdString() + " " + catalogueJson(c.request).toStdString());
        covered.insert(c.function);
        // A new server for each row keeps the request count and the queued reply apart from those
        // of the row before.
        FakeHttpServer server;
        pointFunctionsAt(server);
        // One reply suits all styles: "ok" as true makes the UserText operations answer none, and
        // the others hand the result on as it is or ignore it.
        server.enqueue(callableReply(200, R"({"result": {"ok": true, "n": 1}})"));
        const QVariant outcome = runTask(c.call());

        // Has to be an ASSERT, since the next line reads the first request and there may be none.
        ASSERT_EQ(server.requestCount(), 1);
        EXPECT_EQ(server.requests().first().path, QLatin1Char('/') + c.function);
        EXPECT_EQ(catalogueJson(sentData(server)), catalogueJson(c.request));
        switch (c.style) {
        // No text for the user means the operation succeeded. If there is one, it is printed to
        // explain the failure.
        case CatalogueStyle::UserText: EXPECT_FALSE(outcome.isValid()) << outcome.toString().toStdString(); break;
        case CatalogueStyle::Swallowed: EXPECT_EQ(outcome, QVariant(QStringLiteral("done"))); break;
        // The three remaining styles differ only in how they log a failure, so on success they
        // share one expectation. QVariant compares numbers by value, so the numeric type that
        // decoding chose for "n" does not matter.
        default: EXPECT_EQ(outcome.toMap(), (QVariantMap{{"ok", true}, {"n", 1}})); break;
        }
    }
    // Every function of the catalogue except the single-flight recovery,
    // which has its own tests.
    QSet<QString> all(AppConstant::backendFunctionNames().begin(), AppConstant::backendFunctionNames().end());
    all.remove(QStringLiteral("recoverAiTurns"));
    // Set equality checks both directions: a listed function without a row fails, and so does a
    // row whose name is not listed.
    EXPECT_EQ(covered, all);
}

// While offline, each operation ends by itself without touching the network. What the caller sees
// still depends on the style.
TEST_F(CatalogueTest, OfflineMakesNoRequestAndAnswersNone)
{
    m_resolver->setOnline(false);
    // One server is enough for the whole table because nothing may arrive. No reply is queued, and
    // the count after the loop speaks for all rows.
    FakeHttpServer server;
    pointFunctionsAt(server);
    for (const CatalogueCase &c : catalogueCases()) {
        SCOPED_TRACE(c.function.toStdString());
        const QVariant outcome = runTask(c.call());
        switch (c.style) {
        // Answering none here would read as success, so these operations must return a text even
        // though nothing was sent.
        case CatalogueStyle::UserText: EXPECT_EQ(outcome.toString(), catalogueOfflineText(c)); break;
        // The caller cannot tell this from a successful sync, as the operation completes in the
        // same way in both cases.
        case CatalogueStyle::Swallowed: EXPECT_EQ(outcome, QVariant(QStringLiteral("done"))); break;
        // None instead of an exception: callers of these operations have to handle an empty answer
        // as well as an error.
        default: EXPECT_FALSE(outcome.isValid()); break;
        }
    }
    EXPECT_EQ(server.requestCount(), 0);
}

// Lets the back end refuse each operation once, then checks both what the caller gets and the
// exact failure lines.
TEST_F(CatalogueTest, CallableFailuresAreLoggedAndReportedPerStyle)
{
    for (const CatalogueCase &c : catalogueCases()) {
        SCOPED_TRACE(c.function.toStdString());
        FakeHttpServer server;
        pointFunctionsAt(server);
        // The blanks around the message tell a summary from the raw message.
        server.enqueue(callableReply(403, R"({"error": {"status": "PERMISSION_DENIED", "message": " Staff only "}})"));
        // Created anew for each row and before the call, so the lines compared below belong to
        // this operation alone.
        LogCapture logs;
        // Keeps the outcome for inspection, so a thrown error can be examined below instead of
        // leaving the test here.
        auto run = observe(c.call());
        ASSERT_TRUE(pumpUntil([&] { return run->done; }));

        // The raw message keeps its own blanks. The separator and the message's leading blank give
        // two blanks after the code, and one more stays at the end of the line.
        const QString raw = c.function + QStringLiteral(" failed: permission-denied  Staff only ");
        switch (c.style) {
        case CatalogueStyle::Logged:
        case CatalogueStyle::SummaryLogged:
        case CatalogueStyle::Unlogged: {
            // An ASSERT, because the next line reads the text of this error.
            ASSERT_TRUE(run->error);
            // The exception carries the message untrimmed in each of the three styles. Only the
            // log line differs between them.
            EXPECT_EQ(errorText(run->error), QStringLiteral("OrvaneCallableException(permission-denied,  Staff only )"));
            // Stays empty for Unlogged, so the comparison below also proves that such an operation
            // writes no failure line.
            QStringList expected;
            if (c.style == CatalogueStyle::Logged)
                expected << raw;
            // The summary drops the outer blanks of the message, which leaves a single blank after
            // the code and none at the end.
            if (c.style == CatalogueStyle::SummaryLogged)
                expected << c.function + QStringLiteral(" failed: permission-denied Staff only");
            EXPECT_EQ(failureLines(logs), expected);
            break;
        }
        case CatalogueStyle::UserText:
            ASSERT_FALSE(run->error);
            // The back end's message reaches the user as it came, blanks included, and without the
            // code that the log line carries.
            EXPECT_EQ(run->value->toString(), QStringLiteral(" Staff only "));
            EXPECT_EQ(failureLines(logs), QStringList{raw});
            break;
        // The log line is the only trace of the failure, since the caller sees a normal
        // completion.
        case CatalogueStyle::Swallowed:
            ASSERT_FALSE(run->error);
            EXPECT_EQ(failureLines(logs), QStringList{raw});
            break;
        }
    }
}

// Measures each operation's time-out to the millisecond on a fake clock, so ten minutes of waiting
// cost no real time.
TEST_F(CatalogueTest, EachFunctionWaitsItsOwnTimeOut)
{
    for (const CatalogueCase &c : catalogueCases()) {
        SCOPED_TRACE(c.function.toStdString());
        FakeHttpServer server;
        pointFunctionsAt(server);
        FakeResponse held = callableReply(200, R"({"result": {"ok": true}})");
        // The server takes the request but holds the reply back until release(), so only the
        // time-out can end the operation.
        held.hold = true;
        server.enqueue(held);
        LogCapture logs;
        // Has to exist before the call, so that the operation's wait is measured on this clock.
        FakeClock clock;
        auto run = observe(c.call());
        // The clock may move only after the request has arrived. From then on the operation is
        // waiting for the reply, and advancing the clock tests that wait.
        ASSERT_TRUE(pumpUntil([&] { return server.requestCount() == 1; }));
        // Both sides of the limit are tested. For a row of 60000 the clock stops at 59999 with the
        // operation still running, and the last millisecond ends it.
        clock.advance(c.timeoutMs - 1);
        EXPECT_FALSE(run->done);
        clock.advance(1);
        ASSERT_TRUE(pumpUntil([&] { return run->done; }));
        // Lets the held reply go once the operation has already ended, so it can no longer affect
        // the outcome.
        server.release();

        switch (c.style) {
        case CatalogueStyle::UserText:
            ASSERT_FALSE(run->error);
            // Only the start of the text is compared, as the rest may vary. A time-out has no
            // message from the back end, so the user text shows the exception itself.
            EXPECT_TRUE(run->value->toString().startsWith(QLatin1String("TimeoutException")))
                << run->value->toString().toStdString();
            break;
        case CatalogueStyle::Swallowed:
            ASSERT_FALSE(run->error);
            // Exactly one line is expected, and the ASSERT protects the read of the first one
            // below.
            ASSERT_EQ(failureLines(logs).size(), 1);
            EXPECT_TRUE(failureLines(logs).first().startsWith(c.function + QStringLiteral(" failed: TimeoutException")));
            break;
        default:
            // The Logged rows come here too: the error is thrown to the caller, but their failure
            // line is kept for answers of the back end.
            EXPECT_TRUE(isErrorKind(run->error, OrvaneError::Kind::Timeout)) << errorText(run->error).toStdString();
            // A time-out is not a callable failure: no line.
            EXPECT_TRUE(failureLines(logs).isEmpty());
            break;
        }
    }
}

// Pins the texts of the renewal operations: first for an id that cannot be sent, then for
// different replies to a cancel.
TEST_F(CatalogueTest, SubscriptionRenewalTexts)
{
    FakeHttpServer server;
    pointFunctionsAt(server);
    // Nothing to send for an id of blanks.
    EXPECT_EQ(runTask(svc().cancelSubscriptionRenewal("   ")), QStringLiteral("Subscription not found"));
    // An empty id is treated like one of blanks, and reactivating follows the same rule as
    // cancelling.
    EXPECT_EQ(runTask(svc().reactivateSubscriptionRenewal("")), QStringLiteral("Subscription not found"));
    EXPECT_EQ(server.requestCount(), 0);

    struct Reply {
        QByteArray body;
        int status;
        // The text the cancel operation must answer, or none when the subscription was cancelled.
        std::optional<QString> cancel;
    };
    // Only the boolean true counts as success. The text "true", false and a null result all lead
    // to the generic text, although the status is 200. An error's own message wins over the
    // generic text when it is not empty.
    const Reply replies[] = {
        {R"({"result": {"ok": "true"}})", 200, QStringLiteral("Could not cancel subscription")},
        {R"({"result": {"ok": false}})", 200, QStringLiteral("Could not cancel subscription")},
        {R"({"result": null})", 200, QStringLiteral("Could not cancel subscription")},
        {R"({"result": {"ok": true}})", 200, std::nullopt},
        // A failure without a message falls back to the generic text.
        {R"({"error": {"status": "NOT_FOUND", "message": ""}})", 404, QStringLiteral("Could not cancel subscription")},
        {R"({"error": {"status": "NOT_FOUND", "message": "No such subscription"}})", 404,
         QStringLiteral("No such subscription")},
    };
    for (const Reply &r : replies) {
        SCOPED_TRACE(r.body.toStdString());
        // The server is shared by all replies, so exactly one is queued before each call and used
        // up by it.
        server.enqueue(callableReply(r.status, r.body));
        EXPECT_EQ(runTask(svc().cancelSubscriptionRenewal("sub_1")), r.cancel);
    }
}

TEST_F(CatalogueTest, InvitationNotificationMakesNoRequest)
{
    // Nothing is expected to arrive. The server is there so that a request, if one were made,
    // would be counted.
    FakeHttpServer server;
    pointFunctionsAt(server);
    LogCapture logs;
    runTask(svc().sendNotificationFireBaseNJS());
    EXPECT_EQ(server.requestCount(), 0);
    // Checks all lines and not just failures, so the operation has to complete in silence.
    EXPECT_TRUE(logs.lines().isEmpty());
}

TEST_F(CatalogueTest, EndpointKeysAndFailureTextsNeverReachTheLog)
{
    FakeHttpServer server;
    // This setting replaces the whole endpoint of a single function, query included, so the base
    // address of the other tests is not needed here.
    AppSettings::setOverride(QStringLiteral("functionEndpoint.setProjectMachine"),
                             server.url(QStringLiteral("/setProjectMachine")).toString() +
                                 QStringLiteral("?key=KEY-SECRET-5"));
    // The error message contains a link with a token of its own, so the masking has to work on
    // text from the back end as well as on the endpoint.
    server.enqueue(callableReply(
        400, R"({"error": {"status": "INVALID_ARGUMENT", "message": "bad https://h/x?token=TOK-SECRET-6"}})"));
    LogCapture logs;
    EXPECT_THROW(runTask(svc().setProjectMachine("p1", "plan-2")), OrvaneCallableException);
    // The key still travels to the back end.
    ASSERT_EQ(server.requestCount(), 1);
    // Masking applies to the log line only, and the request itself must keep the key unchanged.
    EXPECT_EQ(server.requests().first().query, QStringLiteral("key=KEY-SECRET-5"));
    // Compares the complete log in order: the endpoint line first, then the failure. In both, the
    // value after the equals sign is replaced while the parameter's name stays readable.
    EXPECT_EQ(logs.lines(),
              QStringList({QStringLiteral("setProjectMachine → ") +
                               server.url(QStringLiteral("/setProjectMachine")).toString() +
                               QStringLiteral("?key=REDACTED"),
                           QStringLiteral("setProjectMachine failed: invalid-argument bad https://h/x?token=REDACTED")}));
}
