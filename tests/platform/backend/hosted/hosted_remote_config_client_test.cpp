/*
 * Checks the hosted remote config client from its installation and fetches to its update stream,
 * and then the controller that runs on top of it. The base fixture works with a fake remote config
 * service, a storage box in a temporary directory and a secret store in memory. Clients made
 * within one test share these, which is how a second start of the program is played. A derived
 * fixture swaps in a plain HTTP server for replies the tests write by hand, and another installs
 * the client for the controller. Reconnect waits run on the fake clock, so a test must advance it
 * to see the next connection.
 */
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/backend/hosted/hosted_remote_config_client.h"
#include "app/platform/controller_config.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/memory_secure_store.h"
#include "app/platform/navigator.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_remote_config.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/fixtures/test_root_navigator.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::pumpUntil;
using test::runTask;

// All three base addresses are the same, so a single fake server receives the installation, fetch
// and stream requests and tells them apart by path.
HostedBackendSettings remoteConfigSettings(const QUrl &base)
{
    HostedBackendSettings settings;
    settings.projectId = test::FakeRemoteConfig::projectId;
    settings.apiKey = QStringLiteral("api-key-1");
    settings.firebaseAppId = QStringLiteral("1:123:web:abc");
    settings.installationsBaseUrl = base;
    settings.remoteConfigBaseUrl = base;
    settings.remoteConfigRealtimeBaseUrl = base;
    return settings;
}

// The twelve keys of the remote configuration, as a team publishes them.
QVariantMap teamTemplate(bool maintenance)
{
    return {{"billingMarginPercent", "41"},
            {"billingSecurityPercent", "7"},
            {"billingAssumedOutputRatioPercent", "120"},
            {"isMaintenance", maintenance ? "true" : "false"},
            {"appVersionAndroid", "2.0.1"},
            {"appVersionIos", "2.0.2"},
            {"appVersionWeb", "2.0.3"},
            {"appVersionWindows", "2.0.4"},
            {"appVersionMacOS", "2.0.5"},
            {"appDownloadUrlMacOS", "https://dl.example.com/mac.dmg"},
            {"appDownloadUrlWindows", "https://dl.example.com/win.exe"},
            {"marketplaceCommissionPercent", "9"}};
}

class HostedRemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override { runTask(box.initAt(home.path())); }
    // A save still pending when the test ends would be left suspended.
    void TearDown() override { runTask(box.flush()); }

    std::shared_ptr<HostedRemoteConfigClient> client() { return clientAt(service.baseUrl()); }
    // Every fetch asks the service, as the controller sets it up.
    std::shared_ptr<HostedRemoteConfigClient> clientAt(const QUrl &base)
    {
        auto made = std::make_shared<HostedRemoteConfigClient>(remoteConfigSettings(base), secrets, &box);
        runTask(made->setConfigSettings(RemoteConfigSettings{60000, 0}));
        return made;
    }

    test::FakeClock clock;
    test::FakeRemoteConfig service;
    // Declared before the box, so the directory is removed only after the box has been destroyed.
    QTemporaryDir home;
    GetStorageHelper box;
    std::shared_ptr<MemorySecureStore> secrets = std::make_shared<MemorySecureStore>();
};

TEST_F(HostedRemoteConfigTest, OneInstallationServesTwoStartsTheKeysArriveByFetchAndA304KeepsThem)
{
    test::LogCapture logs;
    service.publish(teamTemplate(false));
    auto first = client();
    EXPECT_TRUE(runTask(first->fetchAndActivate()));
    // Called on a temporary map, asKeyValueRange takes the map into the range itself, so the
    // entries stay alive for the whole loop.
    for (auto [key, value] : teamTemplate(false).asKeyValueRange()) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(first->getValue(key).asString(), value.toString());
        EXPECT_EQ(first->getValue(key).source(), RemoteConfigValueSource::server);
    }
    const QString fid = first->installationId();
    ASSERT_EQ(fid.size(), 22);
    EXPECT_EQ(service.lastFetchBody().value(QStringLiteral("app_instance_id")).toString(), fid);
    EXPECT_EQ(service.lastFetchBody().value(QStringLiteral("app_id")).toString(), QStringLiteral("1:123:web:abc"));
    EXPECT_EQ(service.lastFetchBody().value(QStringLiteral("language_code")).toString(), QStringLiteral("en-US"));

    // The same template again: the service answers 304 and the values stay.
    EXPECT_FALSE(runTask(first->fetchAndActivate()));
    EXPECT_EQ(service.notModifiedCount(), 1);
    EXPECT_EQ(first->getInt(QStringLiteral("billingMarginPercent")), 41);

    // A second start is the same installation, its token renewed.
    auto second = client();
    // The template has not changed, but this client has activated nothing yet, so its first
    // activation still reports true.
    EXPECT_TRUE(runTask(second->fetchAndActivate()));
    EXPECT_EQ(second->installationId(), fid);
    // The second client found the stored id and refresh token and renewed with them. Had either
    // been lost, the installation count would be 2.
    EXPECT_EQ(service.installationCount(), 1);
    EXPECT_EQ(service.renewalCount(), 1);
    EXPECT_EQ(second->getString(QStringLiteral("appVersionWindows")), QStringLiteral("2.0.4"));

    // The id is in the box; the refresh token only in the secret store, and
    // no token reaches a log line.
    EXPECT_EQ(box.getByKey<QString>(HostedRemoteConfigClient::installationIdKey), fid);
    const std::optional<QString> refresh = secrets->readNow(first->refreshTokenKey());
    ASSERT_TRUE(refresh);
    // Looks through the box's values and not just one key, so the refresh token would be found
    // under another name as well.
    for (const QVariant &value : box.getStorage().getValues())
        EXPECT_NE(value.toString(), *refresh);
    for (const QString &line : logs.lines()) {
        EXPECT_FALSE(line.contains(*refresh));
        EXPECT_FALSE(line.contains(QLatin1String("auth-")));
    }
}

TEST_F(HostedRemoteConfigTest, ARefusedRenewalMakesANewInstallation)
{
    service.publish(teamTemplate(false));
    auto first = client();
    runTask(first->fetchAndActivate());
    const QString fid = first->installationId();

    // Refusing the stored refresh token must not fail the fetch. The client registers again, which
    // takes the installation count from 1 to 2, and replaces the id in the box so that a later
    // start uses the new one.
    service.failNextRenewal(401);
    auto second = client();
    EXPECT_TRUE(runTask(second->fetchAndActivate()));
    EXPECT_EQ(service.installationCount(), 2);
    EXPECT_NE(second->installationId(), fid);
    EXPECT_EQ(box.getByKey<QString>(HostedRemoteConfigClient::installationIdKey), second->installationId());
}

TEST_F(HostedRemoteConfigTest, AnInstallationIdIsSeventeenRandomBytesMarkedAsSuch)
{
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString fid = HostedRemoteConfigClient::newInstallationId();
        // Seventeen bytes are 136 bits, or 23 base64 characters without padding. The id keeps 22
        // of them, which is 132 bits.
        ASSERT_EQ(fid.size(), 22);
        const QByteArray bytes = QByteArray::fromBase64(fid.toLatin1(), QByteArray::Base64UrlEncoding);
        // The top four bits of the first byte must be 0111. An id that begins with "cA" decodes to
        // a first byte of 0x70, and shifting that right by four gives 7.
        EXPECT_EQ(quint8(bytes.at(0)) >> 4, 0x7);
        seen.insert(fid);
    }
    // The set drops duplicates, so a size of 50 means that no id came up twice.
    EXPECT_EQ(seen.size(), 50);
}

TEST_F(HostedRemoteConfigTest, AStreamThatAnswers503ReconnectsAfterAMinuteAndFeatureDisabledEndsIt)
{
    test::LogCapture logs;
    service.publish(teamTemplate(false));
    auto config = client();
    runTask(config->fetchAndActivate());
    // Set before listening, because adding the listener opens the stream and that first connection
    // has to meet the 503.
    service.failNextStreams({503});
    QStringList errors;
    const Subscription listening = config->onConfigUpdated([](const RemoteConfigUpdate &) {},
                                                           [&](const QString &error) { errors << error; });
    ASSERT_TRUE(pumpUntil([&] { return logs.contains(QStringLiteral("reconnecting in 60 s")); }, 20000));
    EXPECT_EQ(service.streamConnectionCount(), 1);
    // Nothing reconnects while the clock stands still, so the count above is 1. Moving it by the
    // first delay brings the second connection, which is accepted.
    clock.advance(HostedRemoteConfigClient::firstReconnectMs);
    ASSERT_TRUE(pumpUntil([&] { return service.openStreamCount() == 1; }, 20000));
    // One template has been published and fetched, so the client reports version 1, as text. The
    // service needs it to know what the client already has.
    EXPECT_EQ(service.lastStreamBody().value(QStringLiteral("lastKnownVersionNumber")).toString(), QStringLiteral("1"));
    EXPECT_EQ(service.lastStreamBody().value(QStringLiteral("appInstanceId")).toString(), config->installationId());

    service.disableStreams();
    ASSERT_TRUE(pumpUntil([&] { return !config->updateStreamRunning(); }, 20000));
    EXPECT_TRUE(errors.isEmpty());
    // The connection refused with 503 and the one opened after the wait. A disabled feature ends
    // the stream without a third attempt and without telling the error listener, while a 503 is
    // retried.
    EXPECT_EQ(service.streamConnectionCount(), 2);
}

TEST_F(HostedRemoteConfigTest, AnotherStatusOfTheStreamReachesTheErrorListener)
{
    service.publish(teamTemplate(false));
    auto config = client();
    runTask(config->fetchAndActivate());
    // Unlike a 503, a 400 is not retried: the listener is given the status in a message and the
    // stream stops.
    service.failNextStreams({400});
    QStringList errors;
    const Subscription listening = config->onConfigUpdated([](const RemoteConfigUpdate &) {},
                                                           [&](const QString &error) { errors << error; });
    ASSERT_TRUE(pumpUntil([&] { return !errors.isEmpty(); }, 20000));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Remote config update stream failed (HTTP 400).")});
    EXPECT_FALSE(config->updateStreamRunning());
}

// Replies the service does not give on demand, from a loopback fake.
class HostedRemoteConfigReplyTest : public HostedRemoteConfigTest {
protected:
    void SetUp() override
    {
        HostedRemoteConfigTest::SetUp();
        // Requests are told apart by the end of their path, and whatever is neither an
        // installation nor a fetch is answered as the stream. The reply fields are read at the
        // time of the request, so a test can change them between calls.
        server.setHandler([this](const test::FakeRequest &request) {
            if (request.path.endsWith(QLatin1String("/installations")))
                return test::FakeResponse{200, R"({"fid":"cAAAAAAAAAAAAAAAAAAAAA","refreshToken":"r1",)"
                                               R"("authToken":{"token":"a1","expiresIn":"604800s"}})"};
            if (request.path.endsWith(QLatin1String(":fetch")))
                return test::FakeResponse{200, fetchReply};
            test::FakeResponse stream{200, streamBody};
            stream.chunked = true;
            // Keeps the connection open once the body is sent. The client then has to act on the
            // bytes it has received and cannot wait for the end of the reply.
            stream.stallAfterBody = true;
            return stream;
        });
    }
    void TearDown() override
    {
        server.release();
        HostedRemoteConfigTest::TearDown();
    }
    std::shared_ptr<HostedRemoteConfigClient> fakeClient() { return clientAt(server.url(QString())); }

    test::FakeHttpServer server;
    // A test sets these before the call that will read them; until then they are empty.
    QByteArray fetchReply;
    QByteArray streamBody;
};

TEST_F(HostedRemoteConfigReplyTest, AFetchWhoseEntriesAreNoObjectFailsAndTheValuesInForceStay)
{
    fetchReply = R"({"entries":{"billingMarginPercent":"44"},"state":"UPDATE","templateVersion":"2"})";
    auto config = fakeClient();
    runTask(config->fetchAndActivate());
    // The first body is valid JSON whose entries are an array, the second is no JSON at all. Both
    // must fail with the same message.
    for (const QByteArray &bad : {QByteArray(R"({"entries":[1,2],"state":"UPDATE"})"), QByteArray("not json")}) {
        fetchReply = bad;
        try {
            runTask(config->fetch());
            // Reached only if fetch returns normally, so a bad reply that is accepted fails the
            // test.
            ADD_FAILURE() << "the reply is refused";
        } catch (const OrvaneError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Remote config returned an invalid body."));
        }
        // The value 44 was activated before the loop, and a failed fetch must leave it in place.
        EXPECT_EQ(config->getInt(QStringLiteral("billingMarginPercent")), 44);
    }
    // No template and an empty one give no values.
    fetchReply = R"({"state":"NO_TEMPLATE"})";
    runTask(config->fetchAndActivate());
    // The earlier 44 is gone: a reply without a template clears the active values instead of
    // keeping the old ones.
    EXPECT_EQ(config->getValue(QStringLiteral("billingMarginPercent")).source(), RemoteConfigValueSource::none);
}

TEST_F(HostedRemoteConfigReplyTest, TextThatIsNoJsonIsSkippedToTheNextObjectOfTheStream)
{
    fetchReply = R"({"entries":{"isMaintenance":"false"},"state":"UPDATE","templateVersion":"1"})";
    auto config = fakeClient();
    runTask(config->fetchAndActivate());
    // Swapped in after version 1 is active and before listening, so the fetch set off by the
    // stream's message finds the version 3 that the message announces.
    fetchReply = R"({"entries":{"isMaintenance":"true"},"state":"UPDATE","templateVersion":"3"})";
    // The brace inside the quotes must not close the first object, which ends at the one after x.
    // That text is no JSON and is dropped, and reading goes on to the object that names version 3.
    streamBody = R"(garbage [{broken: "}" x} {"latestTemplateVersionNumber": "3"})";
    QList<RemoteConfigUpdate> updates;
    const Subscription listening = config->onConfigUpdated([&](const RemoteConfigUpdate &u) { updates << u; });
    ASSERT_TRUE(pumpUntil([&] { return !updates.isEmpty(); }, 20000));
    EXPECT_EQ(updates.first().updatedKeys, QSet<QString>{QStringLiteral("isMaintenance")});
    // The update has been fetched but is not yet in force. Activating it returns true because
    // isMaintenance goes from false to true.
    EXPECT_TRUE(runTask(config->activate()));
    EXPECT_TRUE(config->getBool(QStringLiteral("isMaintenance")));
    // The fake server holds the stream open, so the client has to be told to stop.
    config->closeUpdateStream();
}

TEST_F(HostedRemoteConfigReplyTest, AnUnfinishedObjectAbove64KiBDropsTheConnection)
{
    test::LogCapture logs;
    fetchReply = R"({"entries":{},"state":"UPDATE","templateVersion":"1"})";
    auto config = fakeClient();
    runTask(config->fetchAndActivate());
    // 70 KiB is 71680 bytes, over the limit of 65536, and neither the string nor the object is
    // ever closed. Without a limit the client would go on buffering while it waits for the end.
    streamBody = "{\"padding\": \"" + QByteArray(70 * 1024, 'x');
    const Subscription listening = config->onConfigUpdated([](const RemoteConfigUpdate &) {});
    // Dropping an oversized message leads to the same 60 second wait as a 503, so the stream is
    // retried and not given up.
    ASSERT_TRUE(pumpUntil([&] { return logs.contains(QStringLiteral("reconnecting in 60 s")); }, 20000));
    EXPECT_TRUE(logs.contains(QStringLiteral("an unfinished message passed 64 KiB")));
    config->closeUpdateStream();
    // The stream waits out its reconnect on the clock and ends there.
    clock.advance(HostedRemoteConfigClient::firstReconnectMs);
    test::processEvents();
}

// The controller over the hosted client, as the program runs it.
class HostedRemoteConfigControllerTest : public HostedRemoteConfigTest {
protected:
    void SetUp() override
    {
        HostedRemoteConfigTest::SetUp();
        // The container is emptied before the client is installed, so that the controllers a test
        // reads are built anew and find this client.
        appContainer().resetForTest();
        RemoteConfigClient::install(hosted);
    }
    void TearDown() override
    {
        // Work put off to the end of the frame runs first, while the controllers it may use still
        // exist. Only then are the container emptied, the client uninstalled and its stream
        // closed, and the base flushes the box last.
        AfterFrame::pump();
        appContainer().resetForTest();
        RemoteConfigClient::install(nullptr);
        hosted->closeUpdateStream();
        HostedRemoteConfigTest::TearDown();
    }

    // Made while the fixture is constructed: the base's members already exist, but SetUp has not
    // yet opened the box. Fetching has to wait until the test body.
    std::shared_ptr<HostedRemoteConfigClient> hosted = client();
};

TEST_F(HostedRemoteConfigControllerTest, MaintenancePublishedWhileRunningReachesTheControllerByTheStream)
{
    service.publish(teamTemplate(false));
    test::TestRootNavigator root;
    ControllerConfig &config = appContainer().read<ControllerConfig>();
    runTask(config.initConfig(), 30000);
    EXPECT_EQ(config.remoteConfig().billingMarginPercent, 41);
    EXPECT_EQ(config.remoteConfig().marketplaceCommissionPercent, 9);
    EXPECT_EQ(config.remoteConfig().appDownloadUrlWindows, QStringLiteral("https://dl.example.com/win.exe"));
    EXPECT_TRUE(config.hasRemoteAppVersion());
    ControllerNavigator &navigator = appContainer().read<ControllerNavigator>();
    navigator.goToDashboardView(&root.navigator());
    // The stream must be open before the second template is published, since the change is meant
    // to arrive by it and not by the first fetch.
    ASSERT_TRUE(pumpUntil([&] { return service.openStreamCount() == 1; }, 20000));

    // Where the program stands when the controller tells of the change: the
    // move waits for the end of the frame.
    QStringList routesWhenHeard;
    const QMetaObject::Connection hearing = QObject::connect(&config, &ChangeNotifier::changed, &config, [&] {
        if (config.remoteConfig().isMaintenance)
            routesWhenHeard << navigator.currentRoute();
    });
    service.publish(teamTemplate(true));
    ASSERT_TRUE(pumpUntil([&] { return config.remoteConfig().isMaintenance; }, 20000));
    // A single entry shows that the controller announced maintenance once, with the dashboard
    // still the current route. The move to the maintenance view comes with the pump below.
    EXPECT_EQ(routesWhenHeard, QStringList{QStringLiteral("/DashboardView")});
    AfterFrame::pump();
    EXPECT_EQ(navigator.currentRoute(), QStringLiteral("/MaintenanceView"));
    // The controller belongs to the container and lives until TearDown, while the lambda refers to
    // locals of this test. Left connected, a later change would reach them after they are gone.
    QObject::disconnect(hearing);
}

} // namespace
} // namespace orvane
