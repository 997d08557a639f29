/*
 * Checks how Services calls remote functions, using a loopback HTTP server, a fake resolver and a
 * fake signed-in user. A call first needs an address, then a positive reachability check, and only
 * then sends its request; the reply becomes a value, none or an OrvaneCallableException. The tests
 * pin that order by counting look-ups, requests and log lines. Resolver and settings are installed
 * process-wide, so the fixture sets them up and takes them down around each test.
 */
#include "app/core/errors.h"
#include "app/platform/app_settings.h"
#include "app/platform/name_resolver.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/remote/callable_reply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace orvane {

// Reaches the calling styles that the function operations use.
class ServicesTestPeer {
public:
    // Hands back the task without awaiting it, so the value or the exception comes out where the
    // test runs it.
    static QCoro::Task<std::optional<OrvaneCallableResult>> call(QVariantMap request, QString name, QString endpoint)
    {
        return Services::instance()._callFirebaseCallableUrl(std::move(request), std::move(name),
                                                              std::move(endpoint));
    }
    // This style yields the result as a plain map, or none when the result is not an object.
    static QCoro::Task<std::optional<QVariantMap>> callMap(QVariantMap request, QString name, QString endpoint)
    {
        return Services::instance()._callMapCallable(std::move(request), std::move(name), std::move(endpoint));
    }
};

} // namespace orvane

using namespace orvane;
using namespace orvane::test;

// The members exist before SetUp runs, which lets it read the server's address, and they outlive
// TearDown, which undoes the process-wide settings first.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NameResolver::install(m_resolver);
        m_auth->setUser(FakeAuthClient::sampleUser());
        // A recognisable value: one test searches the log lines for it and expects it in the
        // authorization header.
        m_auth->setToken(QStringLiteral("tok-SECRET-9f3"));
        // recoverAiTurns takes no endpoint argument, so its address has to come from the settings.
        AppSettings::setOverride(QStringLiteral("functionEndpoint.recoverAiTurns"),
                                 m_server.url(QStringLiteral("/recoverAiTurns")).toString());
    }
    void TearDown() override
    {
        NameResolver::install(nullptr);
        AppSettings::clearOverrides();
    }

    QString endpoint(const QString &name) const { return m_server.url(QLatin1Char('/') + name).toString(); }

    std::shared_ptr<FakeNameResolver> m_resolver = std::make_shared<FakeNameResolver>();
    InstalledFakeAuth m_auth;
    FakeHttpServer m_server;
};

TEST_F(ServicesTest, OfflineAnswersNoneWithoutRequest)
{
    m_resolver->setOnline(false);
    LogCapture logs;
    EXPECT_EQ(runTask(ServicesTestPeer::call({}, QStringLiteral("beginAiTurn"), endpoint("beginAiTurn"))),
              std::nullopt);
    EXPECT_EQ(runTask(ServicesTestPeer::callMap({}, QStringLiteral("beginAiTurn"), endpoint("beginAiTurn"))),
              std::nullopt);
    // No reply was queued and none is needed: both calls stop at the failed check, before a
    // request or a token refresh. That check logs one line for each call, hence the two equal
    // lines expected below.
    EXPECT_EQ(m_server.requestCount(), 0);
    EXPECT_EQ(m_auth->forcedRefreshCount(), 0);
    // Only the check's own line.
    EXPECT_EQ(logs.lines(), QStringList(2, QStringLiteral("SocketException: Failed host lookup: 'google.com'")));
}

TEST_F(ServicesTest, AFunctionNothingAnswersFailsAtOnceWithoutAProbeOrRequest)
{
    // Another function has an address on the loopback server; this one has
    // neither an address nor an in-process handler.
    AppSettings::setOverride(QStringLiteral("functionEndpoint.beginAiTurn"), endpoint("beginAiTurn"));
    const QString sentence = QStringLiteral("sendWelcomeEmail is not configured on this installation.");
    // Both connection states must give the same failure, which shows that the missing address is
    // noticed before the network is looked at.
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        m_resolver->setOnline(online);
        // Created anew for each state, so the counts of 2 below cover just the two calls of this
        // pass.
        LogCapture logs;
        // A null string and a blank one both count as no address.
        for (const QString &given : {QString(), QStringLiteral("  ")}) {
            try {
                runTask(ServicesTestPeer::callMap({}, QStringLiteral("sendWelcomeEmail"), given));
                // Reached only if the call returned instead of throwing; it records a failure and
                // lets the loop go on.
                ADD_FAILURE() << "an unanswered function answered";
            } catch (const OrvaneCallableException &e) {
                EXPECT_EQ(e.code(), QStringLiteral("not-found"));
                EXPECT_EQ(e.message(), sentence);
            }
        }
        EXPECT_EQ(logs.count(QStringLiteral("sendWelcomeEmail has no endpoint: functionsBaseUrl")), 2);
        EXPECT_EQ(logs.count(QStringLiteral("sendWelcomeEmail failed: not-found ") + sentence), 2);
    }
    // The recovery call reads its address from the settings like every other.
    AppSettings::clearOverrides();
    try {
        // The address from SetUp went with the overrides, so this call now fails in the same way.
        runTask(Services::instance().recoverAiTurns());
        ADD_FAILURE() << "recovery answered without an address";
    } catch (const OrvaneCallableException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("recoverAiTurns is not configured on this installation."));
    }
    // Covers all the calls above, those made online included.
    EXPECT_EQ(m_resolver->lookupCount(), 0);
    EXPECT_EQ(m_server.requestCount(), 0);
}

TEST_F(ServicesTest, ReachabilityCheckUsesTheProbeHostWithTheSystemResolver)
{
    // With the fake removed, the look-ups below go through the system resolver. "localhost" needs
    // no outside network, and the second name has empty labels, so it cannot be a valid host name.
    NameResolver::install(nullptr);
    AppSettings::setOverride(QStringLiteral("reachabilityProbeHost"), QStringLiteral("localhost"));
    EXPECT_TRUE(runTask(Services::instance().checkInternetConnection()));
    AppSettings::setOverride(QStringLiteral("reachabilityProbeHost"), QStringLiteral("not..a..host"));
    LogCapture logs;
    EXPECT_FALSE(runTask(Services::instance().checkInternetConnection()));
    // Stops the test here if nothing was logged, because first() on an empty list is undefined.
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines().first().startsWith(QStringLiteral("SocketException: Failed host lookup: 'not..a..host'")));
}

TEST_F(ServicesTest, MapCallReadsObjectsLogsFailuresAndNeverLogsSecrets)
{
    LogCapture logs;
    // The replies are used in the order they are queued: an object, an array, then a 429 whose
    // body is plain text rather than JSON.
    m_server.enqueue(callableReply(200, R"({"result": {"balanceAfter": 10}})"));
    m_server.enqueue(callableReply(200, R"({"result": [1, 2]})"));
    m_server.enqueue(callableReply(429, "Too many requests"));
    // The marker in the prompt makes a leaked request body easy to find in the log.
    const QVariantMap request{{"prompt", QStringLiteral("BODY-MARKER do not log")}};

    EXPECT_EQ(runTask(ServicesTestPeer::callMap(request, QStringLiteral("beginAiTurn"), endpoint("beginAiTurn"))),
              (QVariantMap{{"balanceAfter", 10}}));
    // A result that is not an object reads as none, like offline.
    EXPECT_EQ(runTask(ServicesTestPeer::callMap(request, QStringLiteral("beginAiTurn"), endpoint("beginAiTurn"))),
              std::nullopt);
    try {
        runTask(ServicesTestPeer::callMap(request, QStringLiteral("beginAiTurn"), endpoint("beginAiTurn")));
        ADD_FAILURE() << "a 429 succeeded";
    } catch (const OrvaneCallableException &e) {
        // The code comes from the HTTP status here, since the body carries no error object; the
        // body text becomes the message.
        EXPECT_EQ(e.code(), QStringLiteral("resource-exhausted"));
    }

    const QString arrow = QStringLiteral("beginAiTurn → ") + endpoint("beginAiTurn");
    // One arrow line for each request and one failure line for the 429. The array result adds no
    // failure line although it reads as none.
    EXPECT_EQ(logs.lines(), QStringList({arrow, arrow, arrow,
                                         QStringLiteral("beginAiTurn failed: resource-exhausted Too many requests")}));
    for (const auto &line : logs.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("tok-SECRET-9f3"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("BODY-MARKER"))) << line.toStdString();
    }
    // The token did go out with the request, so its absence from the log is not due to a call made
    // without one.
    EXPECT_EQ(m_server.requests().first().headers.value("authorization"), QByteArray("Bearer tok-SECRET-9f3"));
}

TEST_F(ServicesTest, OverlappingRecoveriesShareOneRequest)
{
    FakeResponse held = callableReply(200, R"({"result": {"recovered": 2}})");
    // The reply is kept back until release(), which leaves the first recovery in flight while the
    // second starts.
    held.hold = true;
    m_server.enqueue(held);

    auto first = observe(Services::instance().recoverAiTurns());
    // Waits until the request has reached the server; otherwise the second call might start before
    // there is anything to share.
    ASSERT_TRUE(pumpUntil([&] { return m_server.requestCount() == 1; }));
    auto second = observe(Services::instance().recoverAiTurns());
    m_server.release();
    ASSERT_TRUE(pumpUntil([&] { return first->done && second->done; }));

    EXPECT_EQ(m_server.requestCount(), 1);
    // The errors are ruled out first, because the lines below dereference the values.
    ASSERT_FALSE(first->error);
    ASSERT_FALSE(second->error);
    EXPECT_EQ(*first->value, (QVariantMap{{"recovered", 2}}));
    EXPECT_EQ(*second->value, *first->value);
    // A call without arguments still sends an envelope: an empty object under "data".
    EXPECT_EQ(QJsonDocument::fromJson(m_server.requests().first().body).object().toVariantMap(),
              (QVariantMap{{"data", QVariantMap()}}));

    // Once finished, the next call makes a new request.
    m_server.enqueue(callableReply(200, R"({"result": null})"));
    // A null result reads as none and is not an error.
    EXPECT_EQ(runTask(Services::instance().recoverAiTurns()), std::nullopt);
    EXPECT_EQ(m_server.requestCount(), 2);
}

TEST_F(ServicesTest, RecoveryFailureIsSharedAndLoggedOnlyWhenNotTransient)
{
    // The exception takes its code and message from this error object: PERMISSION_DENIED becomes
    // permission-denied.
    FakeResponse held = callableReply(403, R"({"error": {"status": "PERMISSION_DENIED", "message": "nope"}})");
    held.hold = true;
    m_server.enqueue(held);
    LogCapture logs;

    auto first = observe(Services::instance().recoverAiTurns());
    ASSERT_TRUE(pumpUntil([&] { return m_server.requestCount() == 1; }));
    auto second = observe(Services::instance().recoverAiTurns());
    m_server.release();
    ASSERT_TRUE(pumpUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(errorText(first->error), QStringLiteral("OrvaneCallableException(permission-denied, nope)"));
    EXPECT_EQ(errorText(second->error), errorText(first->error));
    // Two callers wait and both get the error, but the one request behind them logs its failure
    // once.
    EXPECT_EQ(logs.count(QStringLiteral("recoverAiTurns failed: permission-denied nope")), 1);

    logs.clear();
    // The HTTP status is 200, yet the error object in the body still makes the call throw.
    // UNAVAILABLE counts as transient, so no failure line is expected.
    m_server.enqueue(callableReply(200, R"({"error": {"status": "UNAVAILABLE", "message": "later"}})"));
    EXPECT_THROW(runTask(Services::instance().recoverAiTurns()), OrvaneCallableException);
    EXPECT_EQ(logs.count(QStringLiteral("failed")), 0);
}

TEST_F(ServicesTest, PaidFunctionsNothingAnswersAreAskedFirstAndSendNothing)
{
    // Without an address the embedded back end takes no payments and runs
    // no sites or subscriptions.
    for (const char *name : {"createTokenCheckout", "createHostingCheckout", "createStorageBundleCheckout",
                             "getSiteHostingStatus", "unpublishProjectSite", "cancelSubscriptionRenewal"})
        EXPECT_FALSE(Services::isAnswered(QString::fromLatin1(name))) << name;
    // The refusal comes back as a text value, not as an exception, so the caller can show it.
    EXPECT_EQ(runTask(Services::instance().cancelSubscriptionRenewal(QStringLiteral("sub1"))),
              std::optional<QString>(Services::subscriptionsNotConfiguredText));
    EXPECT_EQ(runTask(Services::instance().reactivateSubscriptionRenewal(QStringLiteral("sub1"))),
              std::optional<QString>(Services::subscriptionsNotConfiguredText));
    LogCapture logs;
    // The sync has no result to report through: without an address it must end quietly, with
    // neither an exception nor a log line.
    runTask(Services::instance().syncOrvaneSubscriptions(QStringLiteral("p1")));
    EXPECT_TRUE(logs.lines().isEmpty());
    EXPECT_EQ(m_resolver->lookupCount(), 0);
    EXPECT_EQ(m_server.requestCount(), 0);

    // A base address alone is enough for a function to count as answered; it needs no
    // functionEndpoint entry of its own.
    AppSettings::setOverride(QStringLiteral("functionsBaseUrl"), m_server.url(QStringLiteral("")).toString());
    EXPECT_TRUE(Services::isAnswered(QStringLiteral("createTokenCheckout")));
}
