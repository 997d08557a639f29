/*
 * Drives ControllerHosting against a local HTTP server for the functions calls, a scripted
 * workspace gateway for web builds and a store for payment records. Tests script a status per
 * project and may hold its reply, which lets them fix the order in which answers arrive. A
 * checkout asks the server for a session, opens its link and then waits for a matching record in
 * the store; a publish starts a build, polls it and returns a message, or nothing on success. The
 * server answers on its own thread, so the list of calls is shared under a mutex.
 */
#include "app/platform/app_settings.h"
#include "app/platform/auth_client.h"
#include "app/platform/name_resolver.h"
#include "app/platform/url_launcher.h"
#include "app/publish/controller_hosting.h"
#include "app/remote/services.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Wraps the map in the envelope the client unpacks: {entitled: true} goes out as
// {"result":{"entitled":true}}, and an empty map as {"result":{}}, which is still a valid reply.
QByteArray resultBody(const QVariantMap &result)
{
    return QJsonDocument::fromVariant(QVariantMap{{QStringLiteral("result"), result}}).toJson(QJsonDocument::Compact);
}

ProjectModel projectNamed(const QString &id)
{
    ProjectModel project;
    project.uid = id;
    project.name = QStringLiteral("Shop");
    return project;
}

// The ports are installed through static calls, so the destructor has to undo what the constructor
// set up or the next test would inherit it.
class ControllerHostingTest : public ::testing::Test {
protected:
    // The members, hosting included, are already built when this body runs. The tests therefore
    // depend on the controller looking up its ports and the base URL when a call is made, not when
    // it is constructed.
    ControllerHostingTest()
    {
        NameResolver::install(resolver);
        auth->setUser(test::FakeAuthClient::sampleUser(QStringLiteral("u1")));
        AuthClient::install(auth);
        // Records the link instead of starting a browser; returning true reports it as opened, so
        // a checkout goes on to wait for its payment.
        UrlLauncher::setOpenerForTest([this](const QUrl &url) {
            opened << url.toString();
            return true;
        });
        functions.setHandler([this](const test::FakeRequest &request) { return answer(request); });
        AppSettings::setOverride(QStringLiteral("functionsBaseUrl"), functions.url(QStringLiteral("")).toString());
    }
    ~ControllerHostingTest() override
    {
        // Replies still held go out first, while the ports they may lead to are still installed.
        functions.release();
        UrlLauncher::setOpenerForTest({});
        AppSettings::clearOverrides();
        AuthClient::install(nullptr);
        NameResolver::install(nullptr);
    }

    // The status of each project, by id; a held project answers on release.
    test::FakeResponse answer(const test::FakeRequest &request)
    {
        // Takes the last path segment as the function's name, so the base URL in front of it does
        // not matter.
        const QString name = request.path.section(QLatin1Char('/'), -1);
        // The arguments come under a data key. A body that does not parse gives an empty map, and
        // the project id then reads as an empty string.
        const QVariantMap data = QJsonDocument::fromJson(request.body).toVariant().toMap().value("data").toMap();
        // The server answers on its own thread while the test reads the calls.
        QMutexLocker lock(&mutex);
        // Noted before the reply is built, so a held call can already be counted; the tests wait
        // on that count to know a request has arrived.
        calls << name;
        test::FakeResponse response;
        if (name == QLatin1String("getSiteHostingStatus")) {
            const QString project = data.value(QStringLiteral("projectId")).toString();
            // The body is fixed when the request comes in, even if it is held: a later change to
            // statuses does not reach a reply that is already waiting. A project with no entry
            // gets an empty status.
            response.hold = held.contains(project);
            response.body = resultBody(statuses.value(project));
        } else if (name == QLatin1String("createHostingCheckout") ||
                   name == QLatin1String("createStorageBundleCheckout")) {
            response.body = resultBody(checkoutReply);
        } else {
            response.body = resultBody({});
        }
        return response;
    }
    // Polled from the test's thread while the server may be appending, hence the lock; the mutex
    // is mutable so that this can stay const.
    int callsOf(const QString &name) const
    {
        QMutexLocker lock(&mutex);
        return int(calls.count(name));
    }
    // Stands in for the payment being confirmed. The session id has to equal the one in
    // checkoutReply and the user the one signed in by the fixture, since these tie the record to
    // the waiting checkout.
    void hostingRecordPaid()
    {
        store.put(QStringLiteral("Billing/commerce/Subscriptions/h1"),
                  {{QStringLiteral("userUid"), QStringLiteral("u1")},
                   {QStringLiteral("checkoutSessionId"), QStringLiteral("cs_1")},
                   {QStringLiteral("type"), QStringLiteral("hosting")}});
    }

    test::FakeClock clock;
    test::StoreFixture store;
    std::shared_ptr<test::FakeNameResolver> resolver = std::make_shared<test::FakeNameResolver>();
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
    test::FakeHttpServer functions;
    test::FakeWorkspaceGateway gateway;
    // Keeps a pointer to the gateway's client, so it is declared after the gateway and destroyed
    // before it.
    ControllerHosting hosting{&gateway.client};
    QHash<QString, QVariantMap> statuses;
    QSet<QString> held;
    QStringList calls;
    mutable QMutex mutex;
    QStringList opened;
    QVariantMap checkoutReply{{QStringLiteral("sessionId"), QStringLiteral("cs_1")},
                              {QStringLiteral("publicToken"), QStringLiteral("t")},
                              {QStringLiteral("usd"), 9},
                              {QStringLiteral("purpose"), QStringLiteral("hosting")},
                              {QStringLiteral("checkoutUrl"), QStringLiteral("https://pay.example/cs_1")}};
};

TEST_F(ControllerHostingTest, OnlyTheLatestLoadSetsTheState)
{
    statuses["A"] = {{QStringLiteral("entitled"), true},
                     {QStringLiteral("hosting"), QVariantMap{{QStringLiteral("slug"), QStringLiteral("a-site")}}}};
    statuses["B"] = {{QStringLiteral("hosting"), QVariantMap{{QStringLiteral("slug"), QStringLiteral("b-site")}}}};
    // A's reply stays out until release() while B's comes at once, so the older request is the
    // last to be answered.
    held << QStringLiteral("A");
    auto loadA = test::observe(hosting.loadForProject(QStringLiteral("A")));
    // B may start once A's request has reached the server; otherwise A might not be the older of
    // the two.
    ASSERT_TRUE(test::pumpUntil([&] { return callsOf(QStringLiteral("getSiteHostingStatus")) == 1; }));
    // The spaces are trimmed: the status is found under B, and projectId() later reads B.
    auto loadB = test::observe(hosting.loadForProject(QStringLiteral(" B ")));
    ASSERT_TRUE(test::pumpUntil([&] { return loadB->done; }));
    // A is still unanswered here, so the loading flag follows the latest load and not the number
    // of requests that are out.
    EXPECT_FALSE(hosting.isLoading());
    EXPECT_EQ(hosting.hosting().slug, QStringLiteral("b-site"));

    functions.release();
    ASSERT_TRUE(test::pumpUntil([&] { return loadA->done; }));
    EXPECT_EQ(hosting.projectId(), QStringLiteral("B"));
    EXPECT_EQ(hosting.hosting().slug, QStringLiteral("b-site"));
    // A's status says entitled and B's does not, so a true value here would mean A's late reply
    // had been applied.
    EXPECT_FALSE(hosting.entitled());
    EXPECT_FALSE(hosting.isLoading());

    // A blank id changes nothing.
    QSignalSpy spy(&hosting, &ChangeNotifier::changed);
    test::runTask(hosting.loadForProject(QStringLiteral("  ")));
    EXPECT_EQ(spy.count(), 0);
}

// The controller goes while its status calls are out, as a container reset
// takes it: the replies that come later write into nothing (the sanitizer
// build reads this as a use after free otherwise).
TEST_F(ControllerHostingTest, StatusRepliesAfterTheControllerIsGoneAreDropped)
{
    held << QStringLiteral("A");
    auto gone = std::make_unique<ControllerHosting>(&gateway.client);
    auto load = test::observe(gone->loadForProject(QStringLiteral("A")));
    ASSERT_TRUE(test::pumpUntil([&] { return callsOf(QStringLiteral("getSiteHostingStatus")) == 1; }));
    // Goes out while the first load is still unanswered, so two calls are pending when the
    // controller is destroyed.
    auto refresh = test::observe(gone->refresh());
    ASSERT_TRUE(test::pumpUntil([&] { return callsOf(QStringLiteral("getSiteHostingStatus")) == 2; }));
    // Must come before release(), or the replies could arrive while the controller still exists
    // and the test would prove nothing.
    gone.reset();
    functions.release();
    ASSERT_TRUE(test::pumpUntil([&] { return load->done && refresh->done; }));
    // Both tasks have to finish, and without an error: a dropped reply must not leave its caller
    // waiting.
    EXPECT_FALSE(load->error);
    EXPECT_FALSE(refresh->error);
}

TEST_F(ControllerHostingTest, OfflineLoadAndRefreshSayTheStatusCouldNotLoad)
{
    resolver->setOnline(false);
    test::runTask(hosting.loadForProject(QStringLiteral("p1")));
    EXPECT_EQ(hosting.error(), QStringLiteral("Could not load hosting status."));
    EXPECT_FALSE(hosting.isLoading());
    resolver->setOnline(true);
    statuses["p1"] = {{QStringLiteral("entitled"), true}};
    test::runTask(hosting.refresh());
    EXPECT_FALSE(hosting.error());
    EXPECT_TRUE(hosting.entitled());
    resolver->setOnline(false);
    test::runTask(hosting.refresh());
    EXPECT_EQ(hosting.error(), QStringLiteral("Could not load hosting status."));
    // A failed refresh sets the error but keeps the last known entitlement, so a short loss of
    // connection does not make a paid site look unpaid.
    EXPECT_TRUE(hosting.entitled());
}

TEST_F(ControllerHostingTest, PublishOutcomes)
{
    statuses["p1"] = {{QStringLiteral("hosting"), QVariantMap{{QStringLiteral("parked"), true}}}};
    test::runTask(hosting.loadForProject(QStringLiteral("p1")));
    // Attached after the load, so the load's own notifications are not counted.
    QSignalSpy spy(&hosting, &ChangeNotifier::changed);
    // The refusal comes from the status already loaded: no build is requested and no change is
    // signalled, so the controller never turns busy.
    EXPECT_EQ(test::runTask(hosting.publishSite(projectNamed("p1"))),
              QStringLiteral("This site is parked. Renew hosting or wait for quota to reset."));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(gateway.count("POST", "/v1/build-web"), 0);

    statuses["p1"] = {{QStringLiteral("hosting"), QVariantMap{{QStringLiteral("slug"), QStringLiteral("shop")}}}};
    test::runTask(hosting.refresh());
    gateway.respond("POST", "/v1/build-web", 200, Json{{"buildId", "b1"}});
    // poll is what the gateway answers when asked how the build is going; result is the message
    // publishSite should return, with nullopt for success.
    struct Case {
        Json poll;
        std::optional<QString> result;
    };
    // A cancelled build gets the general sentence, a known error code its own one, and a ready
    // build gives no message even with spaces around its preview address.
    const Case cases[] = {
        {Json{{"status", "cancelled"}}, QStringLiteral("Could not publish this site.")},
        {Json{{"status", "error"}, {"error", "out_of_memory"}}, QStringLiteral("This project ran out of memory.")},
        {Json{{"status", "ready"}, {"previewUrl", " https://shop.sites.example "}}, std::nullopt},
    };
    for (const Case &c : cases) {
        gateway.respond("GET", "/v1/build-web", 200, c.poll);
        const int reads = callsOf(QStringLiteral("getSiteHostingStatus"));
        QList<bool> busy;
        const QMetaObject::Connection watch =
            QObject::connect(&hosting, &ChangeNotifier::changed, [&] { busy << hosting.isBusy(); });
        EXPECT_EQ(test::runTask(hosting.publishSite(projectNamed("p1"))), c.result) << c.poll.dump();
        // busy lives for one pass of the loop and the lambda holds a reference to it; left
        // connected, the next pass would write into a list that is gone.
        QObject::disconnect(watch);
        // Two notifications in all, one when the work starts and one when it ends, so re-reading
        // the status adds none of its own.
        EXPECT_EQ(busy, QList<bool>({true, false})) << c.poll.dump();
        // The cancelled and ready outcomes each read the status once more, so the count rises by
        // one; no count is checked for the out-of-memory case.
        if (c.result != QStringLiteral("This project ran out of memory.")) {
            EXPECT_EQ(callsOf(QStringLiteral("getSiteHostingStatus")), reads + 1) << c.poll.dump();
        }
    }
}

TEST_F(ControllerHostingTest, WithoutFunctionsNothingIsSentBuiltOrOpened)
{
    // Removes the base URL the constructor set, leaving the controller without a functions address
    // although the server is still running.
    AppSettings::clearOverrides();
    test::runTask(hosting.loadForProject(QStringLiteral("p1")));
    EXPECT_EQ(hosting.error(), Services::siteHostingNotConfiguredText);
    EXPECT_EQ(test::runTask(hosting.publishSite(projectNamed("p1"))), Services::siteHostingNotConfiguredText);
    EXPECT_EQ(test::runTask(hosting.unpublishSite(projectNamed("p1"))), Services::siteHostingNotConfiguredText);
    QWidget screen;
    EXPECT_EQ(test::runTask(hosting.startCheckout(&screen, projectNamed("p1"))), Services::paymentsNotConfiguredText);
    EXPECT_EQ(test::runTask(hosting.startStorageBundleCheckout(&screen, 1, StorageBundleKind::versionControl,
                                                               projectNamed("p1"), 1, 4)),
              Services::paymentsNotConfiguredText);
    EXPECT_EQ(functions.requestCount(), 0);
    EXPECT_EQ(gateway.count("POST", "/v1/build-web"), 0);
    EXPECT_TRUE(opened.isEmpty());
    // No listener in the store means that neither checkout began to wait for a payment.
    EXPECT_EQ(store.store().listenerCount(), 0);
}

TEST_F(ControllerHostingTest, HostingCheckoutPublishesAnEntitledSiteWithoutARelease)
{
    statuses["p1"] = {{QStringLiteral("entitled"), true},
                      {QStringLiteral("hosting"), QVariantMap{{QStringLiteral("slug"), QStringLiteral("shop")}}}};
    gateway.respond("POST", "/v1/build-web", 200, Json{{"buildId", "b1"}});
    gateway.respond("GET", "/v1/build-web", 200, Json{{"status", "ready"}, {"previewUrl", "https://shop.example"}});
    // The record is there before the checkout starts, so the wait is met at once and runTask can
    // carry the call through to its end.
    hostingRecordPaid();
    QWidget screen;
    hosting.setCheckoutPeriod(BillingPeriod::yearly);
    EXPECT_EQ(test::runTask(hosting.startCheckout(&screen, projectNamed("p1"))), std::nullopt);
    // The site is entitled and has no release id, so the purchase goes straight on to a single
    // build.
    EXPECT_EQ(gateway.count("POST", "/v1/build-web"), 1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://pay.example/cs_1")});
    // Kept in one variable so that both iterators below belong to the same list.
    const auto request = functions.requests();
    const auto checkout = std::find_if(request.begin(), request.end(), [](const test::FakeRequest &r) {
        return r.path.endsWith(QLatin1String("createHostingCheckout"));
    });
    ASSERT_NE(checkout, request.end());
    const QVariantMap sent = QJsonDocument::fromJson(checkout->body).toVariant().toMap().value("data").toMap();
    EXPECT_EQ(sent.value("period"), QStringLiteral("yearly"));
    // The test sets just the period, so the plan and region sent here are the controller's
    // defaults.
    EXPECT_EQ(sent.value("planId"), QStringLiteral("shared_starter"));
    EXPECT_EQ(sent.value("fleetRegion"), QStringLiteral("ams3"));

    // With a release in place, a purchase does not publish again.
    statuses["p1"] = {{QStringLiteral("entitled"), true},
                      {QStringLiteral("hosting"), QVariantMap{{QStringLiteral("currentReleaseId"), QStringLiteral("r1")}}}};
    EXPECT_EQ(test::runTask(hosting.startCheckout(&screen, projectNamed("p1"))), std::nullopt);
    // The gateway's count runs over the whole test, so 1 still refers to the first purchase.
    EXPECT_EQ(gateway.count("POST", "/v1/build-web"), 1);
}

TEST_F(ControllerHostingTest, ASecondPressJoinsTheWaitingCheckout)
{
    // A release is already in place, so no publish follows the payment and the test is about the
    // checkout alone.
    statuses["p1"] = {{QStringLiteral("hosting"), QVariantMap{{QStringLiteral("currentReleaseId"), QStringLiteral("r1")}}}};
    QWidget screen;
    auto first = test::observe(hosting.startCheckout(&screen, projectNamed("p1")));
    // The link is open and a listener is waiting for the record, so the second press meets a
    // checkout that is really under way.
    ASSERT_TRUE(test::pumpUntil([&] { return opened.size() == 1 && store.store().listenerCount() == 1; }));
    auto second = test::observe(hosting.startCheckout(&screen, projectNamed("p1")));
    // The second press opens the link again for the user, while the last check shows that no
    // second session was created.
    ASSERT_TRUE(test::pumpUntil([&] { return opened.size() == 2; }));
    EXPECT_FALSE(second->done);
    hostingRecordPaid();
    ASSERT_TRUE(test::pumpUntil([&] { return first->done && second->done; }));
    // The outer optional says the task delivered a value; the inner one is the message, and
    // nullopt there means success.
    ASSERT_TRUE(first->value && second->value);
    EXPECT_EQ(*first->value, std::nullopt);
    EXPECT_EQ(*second->value, std::nullopt);
    EXPECT_EQ(callsOf(QStringLiteral("createHostingCheckout")), 1);
}

TEST_F(ControllerHostingTest, PurchaseChoices)
{
    QSignalSpy spy(&hosting, &ChangeNotifier::changed);
    hosting.setFleetRegion(QStringLiteral(" LON1 "));
    EXPECT_EQ(hosting.fleetRegion(), QStringLiteral("lon1"));
    hosting.setFleetSlug(QStringLiteral("c2-2vcpu-4gb"));
    // The size picked before stays, unlike after the trip through dedicated and back below.
    hosting.setFleetMode(QStringLiteral("Shared"));
    EXPECT_EQ(hosting.fleetSlug(), QStringLiteral("c2-2vcpu-4gb"));
    hosting.setFleetMode(QStringLiteral("dedicated"));
    hosting.setFleetMode(QStringLiteral("shared"));
    // The private-only size is not offered shared: the first shared one is.
    EXPECT_EQ(hosting.fleetSlug(), QStringLiteral("s-1vcpu-1gb"));
    // This size is offered in both modes, so changing the mode keeps it.
    hosting.setFleetSlug(QStringLiteral("s-2vcpu-4gb"));
    hosting.setFleetMode(QStringLiteral("dedicated"));
    EXPECT_EQ(hosting.fleetSlug(), QStringLiteral("s-2vcpu-4gb"));
    // A server size is not a plan id, so the choice falls back to shared_starter.
    hosting.setCheckoutPlanId(QStringLiteral("s-2vcpu-4gb"));
    EXPECT_EQ(hosting.checkoutPlanId(), QStringLiteral("shared_starter"));
    hosting.setCheckoutPlanId(QStringLiteral(" shared_pro "));
    EXPECT_EQ(hosting.checkoutPlanId(), QStringLiteral("shared_pro"));
    // Nine setter calls give seven signals: a call that leaves its value as it was need not
    // notify, such as the unknown plan id that ends on the default shared_starter.
    EXPECT_EQ(spy.count(), 7);
}

TEST(HostingFirstPublishTest, FollowUpSentences)
{
    // A blank release id counts as no release. Publishing after a checkout needs both that and the
    // entitlement.
    EXPECT_TRUE(HostingFirstPublishHelper::shouldPublishAfterCheckout(QStringLiteral("  "), true));
    EXPECT_FALSE(HostingFirstPublishHelper::shouldPublishAfterCheckout(QStringLiteral("r1"), true));
    EXPECT_FALSE(HostingFirstPublishHelper::shouldPublishAfterCheckout(QString(), false));
    EXPECT_EQ(HostingFirstPublishHelper::checkoutFollowUpMessage(QStringLiteral(" ")), QStringLiteral("Hosting is active."));
    // The failure text is trimmed and put after the fixed sentence; a blank one, as above, leaves
    // just the confirmation.
    EXPECT_EQ(HostingFirstPublishHelper::checkoutFollowUpMessage(QStringLiteral(" Build failed. ")),
              QStringLiteral("Hosting is active, but the first publish did not finish. Tap Publish so the URL goes "
                             "live. Build failed."));
}

} // namespace
} // namespace orvane
