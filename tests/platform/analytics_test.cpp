/*
 * Checks how analytics events are named, cleaned, sent and logged. The plain tests call the static
 * helpers directly; the fixture tests start the process-wide helper against a fake HTTP server and
 * then read back the requests it recorded. The helper, settings, machine id source and local store
 * outlive a single test, so the fixture resets them before and after each one. A start with a
 * cleared store yields three requests, and the later counts and indexes in the fixture tests build
 * on that number.
 */
#include "app/core/log.h"
#include "app/platform/analytics_helper.h"
#include "app/platform/analytics_route_observer.h"
#include "app/platform/app_settings.h"
#include "app/platform/ga4_analytics_helper.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/mac_address.h"
#include "app/platform/navigator.h"
#include "app/platform/navigator_route.h"
#include "app/platform/product_analytics_helper.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace orvane;
using namespace orvane::test;

namespace {

const QByteArray kMachineId = QByteArrayLiteral("0123456789abcdef0123456789abcdef");

// The store is a process-wide singleton, so it is initialised only if nothing has made it ready
// yet; later calls return it as it stands. The directory is static because the store keeps using
// its path after this call returns, and QTemporaryDir deletes the folder when it is destroyed.
GetStorageHelper &analyticsLocalStore()
{
    static QTemporaryDir dir;
    auto &storage = GetStorageHelper::instance();
    if (!storage.isReady())
        runTask(storage.initAt(dir.path()));
    return storage;
}

// One recorded request in parsed form. The name is lifted out of the first entry of the body's
// events array, and the ordered JSON type keeps the keys as they were sent, which the key order
// checks rely on.
struct SentEvent {
    QString name;
    nlohmann::ordered_json body;
    QString query;
};

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Ga4AnalyticsHelper::instance().resetForTest();
        // Without this flag in the store the next start counts as the machine's first and sends
        // first_open, so every test begins from the same three events.
        analyticsLocalStore().getStorage().remove(Ga4AnalyticsHelper::firstOpenSentKey);
        MacAddress::setSource([] { return kMachineId; });
        AppSettings::setOverride(QStringLiteral("ga4CollectBaseUrl"), server.url(QString()).toString());
        AppSettings::setOverride(QStringLiteral("ga4MeasurementId"), QStringLiteral("G-TEST"));
        // A distinctive value, so that the log checks can search each captured line for it.
        AppSettings::setOverride(QStringLiteral("ga4WindowsApiSecret"), QStringLiteral("s3cret-value"));
    }

    void TearDown() override
    {
        Ga4AnalyticsHelper::instance().resetForTest();
        MacAddress::setSource({});
        // Runs while the server member still exists, so no setting is left pointing at a server
        // that is gone.
        AppSettings::clearOverrides();
        analyticsLocalStore().getStorage().remove(Ga4AnalyticsHelper::firstOpenSentKey);
        runTask(analyticsLocalStore().flush());
    }

    // Parses every request again on each call, in arrival order. A body that is not valid JSON
    // makes parse throw, which fails the calling test.
    QList<SentEvent> sent() const
    {
        QList<SentEvent> events;
        for (const FakeRequest &request : server.requests()) {
            SentEvent event;
            event.body = nlohmann::ordered_json::parse(request.body.toStdString());
            event.name = QString::fromStdString(event.body["events"][0]["name"].get<std::string>());
            event.query = request.query;
            events.append(event);
        }
        return events;
    }

    QStringList sentNames() const
    {
        QStringList names;
        for (const SentEvent &event : sent())
            names.append(event.name);
        return names;
    }

    // The count is the total since the fixture was built, not the number of new requests. It is a
    // lower bound: a true result does not rule out extra requests, so tests that care compare the
    // exact count or names as well.
    bool waitForRequests(int count) { return pumpUntil([&] { return server.requestCount() >= count; }); }

    FakeHttpServer server;
    FakeClock clock;
    LogCapture logs;
};

} // namespace

TEST(Ga4NamesTest, NamesFollowTheMeasurementRules)
{
    // The cases fix the order of the steps. Outer spaces are trimmed first, so the trailing space
    // in the accented case leaves no underscore while the "!" in "Sign Up!" does. Each run of
    // other characters becomes one underscore, leading underscores go, and a name with nothing
    // left is empty. The "e_" prefix for a leading digit comes before the cut to 40: "e_9" plus 44
    // letters keeps 37 of them.
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("Sign Up!"), QStringLiteral("sign_up_")},
        {QStringLiteral("2fa"), QStringLiteral("e_2fa")},
        {QStringLiteral("__Deploy--Done"), QStringLiteral("deploy_done")},
        {QStringLiteral("!!!"), QString()},
        {QStringLiteral("___"), QString()},
        {QStringLiteral("  Café Ünïcode "), QStringLiteral("caf_n_code")},
        {QString(45, u'a'), QString(40, u'a')},
        {QStringLiteral("9") + QString(44, u'b'), (QStringLiteral("e_9") + QString(44, u'b')).left(40)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Ga4AnalyticsHelper::sanitizeEventName(c.in), c.out) << c.in.toStdString();
}

TEST(Ga4NamesTest, ParametersAreSanitisedAndCut)
{
    const QVariantMap params{
        {QStringLiteral("Model Mode"), QStringLiteral("auto")},
        {QStringLiteral("dropped"), QVariant()},
        {QStringLiteral("nothing"), QVariant::fromValue(nullptr)},
        {QStringLiteral("long"), QString(150, u'x')},
        {QStringLiteral("count"), 3},
        {QStringLiteral("ratio"), 0.5},
        {QStringLiteral("flag"), true},
        {QStringLiteral("list"), QStringList{QStringLiteral("a")}},
        {QStringLiteral("!!!"), 1},
    };
    // Nine entries go in and six come out: the invalid variant, the null pointer and the key that
    // cleans to nothing are dropped. Contains is used for the absent keys because operator[] on a
    // const JSON object requires the key to exist.
    const nlohmann::ordered_json out = Ga4AnalyticsHelper::sanitizeEventParams(params);
    EXPECT_EQ(out["model_mode"], "auto");
    EXPECT_FALSE(out.contains("dropped"));
    EXPECT_FALSE(out.contains("nothing"));
    EXPECT_EQ(out["long"].get<std::string>().size(), 100u);
    EXPECT_EQ(out["count"], 3);
    EXPECT_EQ(out["ratio"], 0.5);
    EXPECT_EQ(out["flag"], true);
    EXPECT_TRUE(out["list"].is_string());
    EXPECT_EQ(out.size(), 6u);

    // An engagement time of 0 is raised to 1, and that result replaces the 99 the caller supplied
    // under the same key.
    const QVariantMap withSession = Ga4AnalyticsHelper::eventParamsWithSession(0, {{"engagement_time_msec", 99}}, 42);
    EXPECT_EQ(withSession.value("engagement_time_msec").toLongLong(), 1);
    EXPECT_EQ(withSession.value("session_id").toLongLong(), 42);
}

TEST(Ga4NamesTest, BodyKeepsItsKeyOrderAndLeavesOutABlankUser)
{
    const auto body = Ga4AnalyticsHelper::buildMeasurementProtocolBody(QStringLiteral("client"), QStringLiteral("x"),
                                                                       {}, QStringLiteral("  user-7 "));
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"client_id", "events", "user_id"}));
    EXPECT_EQ(body["user_id"], "user-7");
    // A user id of spaces is trimmed to nothing, and then the key is left out altogether rather
    // than sent as an empty string.
    const auto anonymous =
        Ga4AnalyticsHelper::buildMeasurementProtocolBody(QStringLiteral("c"), QStringLiteral("x"), {}, QStringLiteral(" "));
    EXPECT_FALSE(anonymous.contains("user_id"));
}

TEST_F(AnalyticsTest, WithoutASecretNoRequestIsEverMade)
{
    // Spaces count as no secret, so this takes the same path as an empty setting.
    AppSettings::setOverride(QStringLiteral("ga4WindowsApiSecret"), QStringLiteral("  "));
    runTask(AnalyticsHelper::initGoogleAnalytics());
    runTask(AnalyticsHelper::logEvent(QStringLiteral("login"), {}));
    runTask(AnalyticsHelper::sendAnalyticsScreen(QStringLiteral("/DashboardView")));
    // Each call above was awaited to its end: a request would have been
    // answered, and counted, before it returned.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(Ga4AnalyticsHelper::instance().ready());
    // Three calls run without a secret, yet the warning must appear once, not once per call.
    EXPECT_EQ(logs.count(QStringLiteral("ga4WindowsApiSecret is empty")), 1);
}

TEST_F(AnalyticsTest, StartSendsFirstOpenOncePerMachineThenSessionAndAppStart)
{
    runTask(AnalyticsHelper::initGoogleAnalytics());
    ASSERT_TRUE(waitForRequests(3));
    EXPECT_EQ(sentNames(), (QStringList{"first_open", "session_start", "app_start"}));
    const SentEvent first = sent().first();
    EXPECT_EQ(first.body["events"][0]["params"]["platform"], "linux");
    // The session id is the clock's time at the start; the two match because the test has not
    // advanced the fake clock.
    EXPECT_EQ(first.body["events"][0]["params"]["session_id"], clock.nowMs());
    std::vector<std::string> keys;
    for (auto it = first.body.begin(); it != first.body.end(); ++it)
        keys.push_back(it.key());
    // No user has been set, so user_id must be absent.
    EXPECT_EQ(keys, (std::vector<std::string>{"client_id", "events"}));
    // The machine's id never leaves it; its keyed hash does.
    const QString clientId = QString::fromStdString(first.body["client_id"].get<std::string>());
    EXPECT_NE(clientId, QString::fromLatin1(kMachineId));
    EXPECT_EQ(clientId, Ga4AnalyticsHelper::hashedClientId(QString::fromLatin1(kMachineId)));
    EXPECT_EQ(clientId.size(), 64);
    EXPECT_TRUE(first.query.contains(QStringLiteral("measurement_id=G-TEST")));
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret-value"))) << line.toStdString();

    // The next start of the program on this machine.
    Ga4AnalyticsHelper::instance().resetForTest();
    // The reset clears the helper but leaves the first-open flag in the store, so this start adds
    // two events, not three: 3 + 2 = 5.
    runTask(AnalyticsHelper::initGoogleAnalytics());
    ASSERT_TRUE(waitForRequests(5));
    EXPECT_EQ(sentNames().mid(3), (QStringList{"session_start", "app_start"}));
}

TEST_F(AnalyticsTest, FailuresAreLoggedWithoutTheSecret)
{
    // The server still records requests it answers with 503, so reaching three shows that one
    // failed event does not hold back the next.
    server.setHandler([](const FakeRequest &) { return FakeResponse{503, "{}"}; });
    runTask(AnalyticsHelper::initGoogleAnalytics());
    ASSERT_TRUE(waitForRequests(3));
    EXPECT_TRUE(logs.contains(QStringLiteral("Ga4AnalyticsHelper: event \"app_start\" failed (503)")));
    // Changing the address after the start takes effect on the next event, which now fails by
    // another route: the log line carries the call's name instead of a status code.
    AppSettings::setOverride(QStringLiteral("ga4CollectBaseUrl"), QStringLiteral("http://example.com"));
    runTask(AnalyticsHelper::logEvent(QStringLiteral("login"), {}));
    EXPECT_TRUE(logs.contains(QStringLiteral("Ga4AnalyticsHelper.logEvent(\"login\"): ")));
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret-value"))) << line.toStdString();
}

TEST_F(AnalyticsTest, EventsCarryThePlatformUserAndEngagement)
{
    runTask(AnalyticsHelper::initGoogleAnalytics());
    ASSERT_TRUE(waitForRequests(3));
    runTask(AnalyticsHelper::setUserId(QStringLiteral("user-9")));
    clock.advance(5000);
    Ga4AnalyticsHelper::instance()._onPause();
    ASSERT_TRUE(waitForRequests(4));
    clock.advance(5000);
    // The second pause must report 5000 and not 10000, because each report restarts the measured
    // span.
    Ga4AnalyticsHelper::instance()._onPause();
    ASSERT_TRUE(waitForRequests(5));
    const QList<SentEvent> events = sent();
    EXPECT_EQ(events[3].name, "user_engagement");
    EXPECT_EQ(events[3].body["events"][0]["params"]["engagement_time_msec"], 5000);
    EXPECT_EQ(events[4].body["events"][0]["params"]["engagement_time_msec"], 5000);
    EXPECT_EQ(events[4].body["user_id"], "user-9");

    ProductAnalyticsHelper product;
    // A negative attachment count is sent as 0.
    product.aiPromptSent(-3, true, QStringLiteral("auto"));
    ASSERT_TRUE(waitForRequests(6));
    // Held by value on purpose: sent() returns a temporary list, and a reference into it would
    // dangle after this statement.
    const auto params = sent()[5].body["events"][0]["params"];
    EXPECT_EQ(sent()[5].name, "ai_prompt_sent");
    EXPECT_EQ(params["attachment_count"], 0);
    EXPECT_EQ(params["from_queue"], true);
    EXPECT_EQ(params["platform"], "linux");
}

TEST_F(AnalyticsTest, PagesAreScreensAndDialogsAreNot)
{
    runTask(AnalyticsHelper::initGoogleAnalytics());
    ASSERT_TRUE(waitForRequests(3));
    // The observer is called by hand below, so these routes only need to exist; no navigator
    // pushes them.
    auto noPage = [](const QVariant &) -> QWidget * { return new QWidget; };
    PageRoute dashboard({QStringLiteral("/DashboardView"), {}}, noPage);
    PageRoute billing({QStringLiteral("/BillingView"), {}}, noPage);
    PageRoute unnamed({QStringLiteral("  "), {}}, noPage);
    auto *dialog = new QDialog;
    PopupRoute popup(dialog, {QStringLiteral("confirm"), {}});
    auto &observer = AnalyticsRouteObserver::orvaneRouteObserver();

    observer.didPop(&popup, &billing);   // the dialog closes: billing is no new screen
    observer.didPush(&popup, &billing);  // a dialog opens: no screen
    observer.didRemove(&billing, &dashboard);
    // A page whose name is blank gives no screen event.
    observer.didPush(&unnamed, &dashboard);
    // The one call of the five that reports a screen: both routes are pages, and the name sent is
    // that of the page uncovered, not the one popped.
    observer.didPop(&billing, &dashboard);
    ASSERT_TRUE(waitForRequests(4));
    // The predicate is never true, so the loop runs for its full limit. This gives an unwanted
    // fifth request time to arrive before the exact count is checked.
    pumpUntil([] { return false; }, 200);
    ASSERT_EQ(server.requestCount(), 4);
    const SentEvent screen = sent().last();
    EXPECT_EQ(screen.name, "screen_view");
    EXPECT_EQ(screen.body["events"][0]["params"]["firebase_screen"], "/DashboardView");
    EXPECT_EQ(screen.body["events"][0]["params"]["screen_name"], "/DashboardView");
    delete dialog;
}
