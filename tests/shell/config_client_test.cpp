/*
 * Checks the remote config clients on their own: how values are read, how fetching and activating
 * are kept apart, and how time outs, updates and the installed instance behave. Most tests set
 * values on the fake's server, run the coroutine calls to their end and then read keys back. A
 * server value can be read only after a fetch has brought it and an activation has put it in
 * place, so the order of those calls decides what each check sees. Tests that depend on time move
 * it by hand with clock.advance().
 */
#include "app/core/errors.h"
#include "app/platform/embedded_remote_config_client.h"
#include "app/platform/remote_config_client.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_remote_config_client.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Only for tasks that end without the clock moving, because the outcome is read as soon as
// observe() returns. An error is thrown again here, so an unexpected failure surfaces in the test
// with its own exception. Calls that are meant to fail or to wait use observe() directly.
template<typename T>
T finished(QCoro::Task<T> &&task)
{
    auto out = observe(std::move(task));
    EXPECT_TRUE(out->done);
    if (out->error)
        std::rethrow_exception(out->error);
    // A task without a result has no value to hand back, so this branch is compiled out for void.
    if constexpr (!std::is_void_v<T>)
        return *out->value;
}

} // namespace

TEST(RemoteConfigClientTest, ValuesReportTheirSourceAndReadings)
{
    FakeClock clock;
    FakeRemoteConfigClient client;
    finished(client.setDefaults({{"count", 30}, {"flag", false}, {"name", "default"}}));
    // The server has no "name", so that key falls back to its default, while "count" and "flag"
    // override theirs.
    client.setServerValues({{"count", "42"}, {"flag", "yes"}});
    EXPECT_TRUE(finished(client.fetchAndActivate()));

    EXPECT_EQ(client.getValue("count").source(), RemoteConfigValueSource::server);
    EXPECT_EQ(client.getInt("count"), 42);
    EXPECT_TRUE(client.getBool("flag"));
    EXPECT_EQ(client.getValue("name").source(), RemoteConfigValueSource::inAppDefault);
    EXPECT_EQ(client.getString("name"), "default");
    // A key known to neither side is no error: it reads as empty text, 0 and false.
    const RemoteConfigValue missing = client.getValue("missing");
    EXPECT_EQ(missing.source(), RemoteConfigValueSource::none);
    EXPECT_EQ(missing.asString(), "");
    EXPECT_EQ(missing.asInt(), 0);
    EXPECT_FALSE(missing.asBool());
}

TEST(RemoteConfigClientTest, TextReadings)
{
    struct Case {
        QString text;
        qint64 asInt;
        bool asBool;
    };
    // Integers accept blanks around them, so " 7 " gives 7, but booleans do not, so " true " is
    // false. "3.5" is not cut down to 3 but reads as 0. Case is ignored for the boolean words.
    const Case cases[] = {
        {"12", 12, false},   {" 7 ", 7, false},  {"-3", -3, false}, {"1", 1, true},      {"3.5", 0, false},
        {"abc", 0, false},   {"", 0, false},     {"TRUE", 0, true}, {"t", 0, true},      {"Yes", 0, true},
        {"y", 0, true},      {"on", 0, true},    {"false", 0, false}, {" true ", 0, false}, {"0", 0, false},
    };
    for (const auto &c : cases) {
        const RemoteConfigValue value(c.text, RemoteConfigValueSource::server);
        EXPECT_EQ(value.asInt(), c.asInt) << c.text.toStdString();
        EXPECT_EQ(value.asBool(), c.asBool) << c.text.toStdString();
    }
    EXPECT_EQ(RemoteConfigValue::textOf(true), "true");
    EXPECT_EQ(RemoteConfigValue::textOf(30), "30");
}

TEST(RemoteConfigClientTest, FetchedValuesWaitForActivation)
{
    FakeClock clock;
    FakeRemoteConfigClient client;
    // An interval of 0 lets every fetch below reach the server, which the count at the end relies
    // on.
    finished(client.setConfigSettings({.fetchTimeoutMs = 10000, .minimumFetchIntervalMs = 0}));
    client.setServerValue("k", "v1");

    finished(client.fetch());
    EXPECT_EQ(client.getValue("k").source(), RemoteConfigValueSource::none);
    EXPECT_TRUE(finished(client.activate()));
    EXPECT_EQ(client.getString("k"), "v1");
    EXPECT_FALSE(finished(client.activate())); // nothing new waiting

    EXPECT_FALSE(finished(client.fetchAndActivate())); // same values again
    client.setServerValue("k", "v2");
    EXPECT_TRUE(finished(client.fetchAndActivate()));
    EXPECT_EQ(client.getString("k"), "v2");
    // The server was asked by fetch() and by the two fetchAndActivate() calls. activate() works on
    // what is already there and adds nothing.
    EXPECT_EQ(client.serverFetchCount(), 3);
}

TEST(RemoteConfigClientTest, MinimumFetchIntervalServesTheLastFetch)
{
    FakeClock clock;
    FakeRemoteConfigClient client;
    finished(client.setConfigSettings({.fetchTimeoutMs = 10000, .minimumFetchIntervalMs = 60000}));
    client.setServerValue("k", "v1");
    finished(client.fetchAndActivate());
    client.setServerValue("k", "v2");

    // One millisecond short of the interval the last fetch is served again, so "v2" stays unseen
    // and the count stays at 1.
    clock.advance(59999);
    EXPECT_FALSE(finished(client.fetchAndActivate()));
    EXPECT_EQ(client.getString("k"), "v1");
    EXPECT_EQ(client.serverFetchCount(), 1);

    // At exactly 60000 ms the interval has passed, so the limit itself already allows a new fetch.
    clock.advance(1);
    EXPECT_TRUE(finished(client.fetchAndActivate()));
    EXPECT_EQ(client.getString("k"), "v2");
    EXPECT_EQ(client.serverFetchCount(), 2);
}

TEST(RemoteConfigClientTest, FetchFailsWithTheServerErrorOrAfterTheFetchTimeOut)
{
    FakeClock clock;
    FakeRemoteConfigClient client;
    finished(client.setConfigSettings({.fetchTimeoutMs = 10000, .minimumFetchIntervalMs = 0}));
    client.setServerValue("k", "v");
    client.failNextFetches({"SocketException: Failed host lookup: 'config.example'"});
    auto failed = observe(client.fetch());
    ASSERT_TRUE(failed->done);
    EXPECT_EQ(errorText(failed->error), "SocketException: Failed host lookup: 'config.example'");

    // The answer takes 20000 ms against a time out of 10000 ms, so the call must fail at 10000 ms,
    // not at 9999.
    client.setFetchDelayMs(20000);
    auto slow = observe(client.fetchAndActivate());
    clock.advance(9999);
    EXPECT_FALSE(slow->done);
    clock.advance(1);
    ASSERT_TRUE(slow->done);
    EXPECT_TRUE(isErrorKind(slow->error, OrvaneError::Kind::Timeout));
    clock.advance(20000); // the late answer is dropped
    EXPECT_EQ(client.getValue("k").source(), RemoteConfigValueSource::none);
}

TEST(RemoteConfigClientTest, UpdateStreamNamesChangedKeysAndValuesFollowOnActivate)
{
    FakeClock clock;
    FakeRemoteConfigClient client;
    client.setServerValues({{"a", "1"}, {"b", "2"}});
    finished(client.fetchAndActivate());

    QList<QSet<QString>> events;
    QStringList errors;
    Subscription sub = client.onConfigUpdated([&](const RemoteConfigUpdate &u) { events << u.updatedKeys; },
                                              [&](const QString &e) { errors << e; });
    // "a" keeps its value, "b" goes from 2 to 3 and "c" is new, so the event names b and c. The
    // event only announces them: "b" still reads 2 until activate().
    client.pushUpdate({{"a", "1"}, {"b", "3"}, {"c", "4"}});
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0], (QSet<QString>{"b", "c"}));
    EXPECT_EQ(client.getString("b"), "2");
    EXPECT_TRUE(finished(client.activate()));
    EXPECT_EQ(client.getString("b"), "3");

    client.pushUpdate({{"a", "1"}, {"b", "3"}, {"c", "4"}}); // no change: no event
    client.pushStreamError("stream broke");
    EXPECT_EQ(events.size(), 1);
    EXPECT_EQ(errors, QStringList{"stream broke"});

    sub.cancel();
    // "a" changes from 1 to 9, which would raise an event if the subscription were still live.
    client.pushUpdate({{"a", "9"}});
    EXPECT_EQ(events.size(), 1);

    // A refused subscription is thrown by the call itself and does not go through an error
    // callback.
    client.failSubscribe("permission denied");
    EXPECT_THROW(client.onConfigUpdated([](const RemoteConfigUpdate &) {}), OrvaneError);
}

TEST(RemoteConfigClientTest, EmbeddedClientIsTheDefaultAndKeepsTheDefaults)
{
    FakeClock clock;
    // Removes whatever client was installed before, so that instance() has to fall back to the
    // embedded one.
    RemoteConfigClient::install(nullptr);
    auto embedded = RemoteConfigClient::instance();
    ASSERT_TRUE(std::dynamic_pointer_cast<EmbeddedRemoteConfigClient>(embedded));
    EXPECT_EQ(RemoteConfigClient::instance(), embedded);

    EmbeddedRemoteConfigClient client;
    finished(client.setConfigSettings({.fetchTimeoutMs = 10000, .minimumFetchIntervalMs = 0}));
    finished(client.setDefaults({{"k", "default"}}));
    // The embedded client brings no new values, so nothing is activated and the defaults remain
    // the source.
    EXPECT_FALSE(finished(client.fetchAndActivate()));
    EXPECT_EQ(client.getValue("k").source(), RemoteConfigValueSource::inAppDefault);
    EXPECT_EQ(client.getString("k"), "default");

    auto fake = std::make_shared<FakeRemoteConfigClient>();
    RemoteConfigClient::install(fake);
    EXPECT_EQ(RemoteConfigClient::instance(), fake);
    // Also leaves the default client in place for the tests that run after this one.
    RemoteConfigClient::install(nullptr);
    EXPECT_NE(RemoteConfigClient::instance(), fake);
}
