/*
 * Checks how AI turns are billed: the token arithmetic on its own, then the begin, debit and
 * recovery calls against back-end functions that the tests register. The shared fixture signs in a
 * fake user, puts a fake clock under the pauses and records when begin and recovery calls arrive,
 * so retry timing is compared in exact milliseconds without waiting. Most tests set an answer,
 * start the call, and let finish move the clock from one due timer to the next until the result is
 * there. The endpoint test works without the fixture and sends begin to a local HTTP server.
 */
#include "app/ai/activity/user_token_billing_helper.h"
#include "app/core/app_container.h"
#include "app/remote/controller_network.h"
#include "app/platform/app_settings.h"
#include "app/platform/auth_client.h"
#include "app/platform/name_resolver.h"
#include "app/remote/embedded_functions.h"
#include "app/remote/orvane_callable_exception.h"

#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/loopback_ports.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

// Rates are hundredths of a billing token per counted token, so 1,000 at 46 gives 1,000 * 46 / 100
// = 460. The arguments begin with two counts and their two rates; after these come further pairs
// of a count with its rate.
TEST(UserTokenBillingArithmeticTest, UsageAndDiscount)
{
    // 1,000 input at 46 and 250 output at 275: 460 + ceil(687.5) = 1,148.
    EXPECT_EQ(UserTokenBillingHelper::billingTokensForVertexUsage(1000, 250, 46, 275), 1148);
    // A kind without a rate is free; each kind is rounded up on its own.
    EXPECT_EQ(UserTokenBillingHelper::billingTokensForVertexUsage(0, 0, 46, 275, 500, 0), 0);
    // Each of the four counts costs 1 * 1 / 100 = 0.01, which rounds up to 1, so the sum is 4.
    // Rounding the total of 0.04 once would give 1.
    EXPECT_EQ(UserTokenBillingHelper::billingTokensForVertexUsage(1, 1, 1, 1, 1, 1, 1, 1), 4);
    // Counts past the range bill the most a balance holds instead of wrapping.
    const qint64 huge = std::numeric_limits<qint64>::max();
    EXPECT_EQ(UserTokenBillingHelper::billingTokensForVertexUsage(huge, huge, 1000, 1000), huge);

    // The percentage is limited before it is applied: 95 counts as 90, so 1,000 becomes 100, and
    // -5 counts as 0. A positive amount keeps at least one token, while an amount of zero or less
    // gives 0.
    struct Case {
        qint64 tokens;
        qint64 percent;
        qint64 expected;
    };
    const Case cases[] = {
        {1000, 95, 100}, // at most 90 % off
        {1, 50, 1},      // never below one token
        {5, 90, 1},
        {1000, 10, 900},
        {3, 33, 3}, // ceil(2.01) = 3
        {1000, 0, 1000},
        {1000, -5, 1000},
        {0, 50, 0},
        {-4, 50, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UserTokenBillingHelper::applyModelDiscount(c.tokens, c.percent), c.expected)
            << c.tokens << " at " << c.percent << " %";
}

// Strings must be whole integers without blanks or a fraction, while doubles are cut towards zero.
// A value with no qint64 counterpart, such as NaN, infinity or 1e30, gives nullopt and not a
// clamped number, and a bool is not taken for 0 or 1.
TEST(UserTokenBillingArithmeticTest, ReplyIntegers)
{
    struct Case {
        QVariant value;
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {QVariant(QStringLiteral("120")), 120},
        {QVariant(30.7), 30},
        {QVariant(-3.9), -3},
        {QVariant(qint64(42)), 42},
        {QVariant(QStringLiteral("x")), std::nullopt},
        {QVariant(QStringLiteral(" 12")), std::nullopt},
        {QVariant(QStringLiteral("1.5")), std::nullopt},
        {QVariant(1e30), std::nullopt},
        {QVariant(std::nan("")), std::nullopt},
        {QVariant(std::numeric_limits<double>::infinity()), std::nullopt},
        {QVariant(true), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UserTokenBillingHelper::readReplyInteger(c.value), c.expected) << c.value.toString().toStdString();
}

// The three back-end functions answered by the test, on the fake clock.
class UserTokenBillingCallsTest : public ::testing::Test {
protected:
    // The signed-in user and the recovery handler are in place before a test body runs. The begin
    // and report functions are left to the tests, since their answers differ from one test to the
    // next.
    UserTokenBillingCallsTest()
    {
        auth->setUser(test::FakeAuthClient::sampleUser(QStringLiteral("u1")));
        AuthClient::install(auth);
        EmbeddedFunctions::registerFunction(QStringLiteral("recoverAiTurns"),
                                            [this](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
                                                recoverCalls.append(clock.nowMs());
                                                co_return QVariantMap();
                                            });
    }
    ~UserTokenBillingCallsTest() override
    {
        // Registered handlers hold this, and some refer to a test's locals, so they are removed
        // here before the fixture's members go.
        EmbeddedFunctions::clear();
        AuthClient::install(nullptr);
    }

    // beginAiTurn answers with reply(call index), which may throw.
    void beginAnswers(std::function<QVariantMap(int)> reply)
    {
        EmbeddedFunctions::registerFunction(QStringLiteral("beginAiTurn"),
                                            [this, reply](QVariantMap request, QString) -> QCoro::Task<QVariantMap> {
                                                beginRequests.append(request);
                                                // The time is stored before reply runs, so a call
                                                // that throws is counted too, and the first call
                                                // gets index 0.
                                                beginCalls.append(clock.nowMs());
                                                co_return reply(int(beginCalls.size()) - 1);
                                            });
    }

    std::shared_ptr<test::Observed<UserTokenBillingResult>> startBegin(qint64 floor = 10)
    {
        // This is the zero point for measuring the retry limit, so it is read before the call can
        // start.
        startedMs = clock.nowMs();
        // The cancel callback reads the member each time it is asked, so a test can cancel a call
        // in progress by setting the flag.
        auto task = UserTokenBillingHelper::beginAiTurnSession(
            QStringLiteral("chat-1"), floor, false, [this] { return cancelled; }, QStringLiteral("m-1"),
            QStringLiteral("model"), std::nullopt, [this](const QString &text) { statuses.append(text); },
            QStringLiteral("p-1"));
        // The call may still be under way when this returns; it goes on as the test processes
        // events and moves the clock.
        return test::observe(std::move(task));
    }

    // Runs the fake clock until the call ends (or nothing is left to fire).
    template<typename T>
    void finish(const std::shared_ptr<test::Observed<T>> &call)
    {
        // Each round first lets ready work run, then jumps exactly to the next due timer, so
        // recorded times are exact. The guard bounds a call that keeps setting timers. A negative
        // nextDueIn means that no timer is left, and the assertion below then reports the
        // unfinished call.
        for (int guard = 0; !call->done && guard < 100000; ++guard) {
            test::processEvents(1);
            if (call->done || clock.nextDueIn() < 0)
                break;
            clock.advance(clock.nextDueIn());
        }
        // A failed ASSERT returns from this helper alone, not from the test that called it.
        ASSERT_TRUE(call->done);
    }

    test::FakeClock clock;
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
    QList<qint64> beginCalls;
    QList<QVariantMap> beginRequests;
    QList<qint64> recoverCalls;
    QStringList statuses;
    bool cancelled = false;
    qint64 startedMs = 0;
};

TEST_F(UserTokenBillingCallsTest, RetriesAfterGrowingPausesWithinTheLimit)
{
    const QString busy = QStringLiteral("Too many AI turns running. Wait for one to finish.");
    // This refusal shares its code with the one about another running turn, tested further down.
    // The message text makes the difference: this one is retried after pauses and starts no
    // recovery.
    beginAnswers([busy](int) -> QVariantMap { throw OrvaneCallableException(QStringLiteral("failed-precondition"), busy); });
    auto call = startBegin();
    finish(call);
    ASSERT_FALSE(call->error);
    EXPECT_FALSE(call->value->ok);
    EXPECT_EQ(call->value->message, busy);

    // Six calls give five pauses, enough to compare every entry of firstPauses.
    ASSERT_GE(beginCalls.size(), 6);
    const QList<qint64> firstPauses{3000, 6000, 12000, 20000, 20000};
    for (int i = 1; i < beginCalls.size(); ++i) {
        const qint64 pause = beginCalls.at(i) - beginCalls.at(i - 1);
        // Pause i lies before call i, hence at(i - 1). Doubling stops at a cap: after 12,000 the
        // next pause is 20,000 and not 24,000, and it stays there.
        EXPECT_EQ(pause, i <= firstPauses.size() ? firstPauses.at(i - 1) : 20000) << "pause " << i;
        // Traced in seconds: 3 + 6 + 12 = 21, and 43 further pauses of 20 put the last call at
        // 881. One more would come at 901, past the limit of 900.
        EXPECT_LE(beginCalls.at(i) - startedMs, UserTokenBillingHelper::beginRetryBudgetMs);
    }
    // It stopped because the next pause would pass 900 s, not earlier.
    EXPECT_GT(beginCalls.last() - startedMs + 20000, UserTokenBillingHelper::beginRetryBudgetMs);
    // Giving up is immediate: the last failure is returned without a further pause, and so without
    // a status, which leaves one status fewer than calls.
    EXPECT_EQ(clock.nowMs(), beginCalls.last());
    // Each pause was announced with the back end's message.
    EXPECT_EQ(statuses.size(), beginCalls.size() - 1);
    EXPECT_EQ(statuses.first(), busy);
    EXPECT_TRUE(recoverCalls.isEmpty());
}

TEST_F(UserTokenBillingCallsTest, AnotherTurnRunningRecoversOnceAndRetriesAtOnce)
{
    struct Case {
        bool secondSucceeds;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        // One fixture serves both cases, so the two lists that are counted are emptied for each.
        // The list of requests keeps growing, and just its last entry is read.
        beginCalls.clear();
        recoverCalls.clear();
        beginAnswers([c](int index) -> QVariantMap {
            // Index 1 is the retry after the recovery. Its reply leaves out reservedBillable, so
            // the reserved amount checked below comes from the floor that was sent.
            if (index == 1 && c.secondSucceeds)
                return {{QStringLiteral("turnId"), QStringLiteral("t-1")}, {QStringLiteral("runToken"), QStringLiteral("r")}};
            // The same refusal a second time ends the call: recovery is tried once, and the second
            // message becomes the result.
            throw OrvaneCallableException(QStringLiteral("failed-precondition"),
                                          QStringLiteral("Another AI turn is already running."));
        });
        auto call = startBegin(0);
        finish(call);
        // Checked before the value is read, as finish can return early on a failure of its own.
        ASSERT_TRUE(call->value);
        EXPECT_EQ(call->value->ok, c.secondSucceeds);
        EXPECT_EQ(beginCalls.size(), 2);
        EXPECT_EQ(recoverCalls.size(), 1);
        EXPECT_EQ(beginCalls.last(), beginCalls.first()) << "the retry follows the recovery without a pause";
        if (c.secondSucceeds) {
            EXPECT_EQ(call->value->reservedBillable, 1) << "a floor of 0 is sent as 1";
            EXPECT_EQ(beginRequests.last().value(QStringLiteral("estimateBillableFloor")).toLongLong(), 1);
        } else {
            EXPECT_EQ(call->value->message, QStringLiteral("Another AI turn is already running."));
        }
    }
}

TEST_F(UserTokenBillingCallsTest, CancelEndsThePauseWithinHalfASecond)
{
    // The message is empty, so the helper falls back on its own text for this code, in the
    // announced status as well as in the result.
    beginAnswers([](int) -> QVariantMap { throw OrvaneCallableException(QStringLiteral("resource-exhausted"), QString()); });
    auto call = startBegin();
    // One round of events carries the call to its first pause without moving the clock.
    test::processEvents(1);
    ASSERT_EQ(beginCalls.size(), 1);
    // 1,200 ms end inside the first pause: the call is not done, and no second beginAiTurn has
    // come.
    clock.advance(1200);
    EXPECT_FALSE(call->done);
    // The pause does not have to run out once the flag is set. The flag is polled during it, so
    // the call ends at most cancelPollMs later and makes no further attempt.
    cancelled = true;
    const qint64 cancelledAt = clock.nowMs();
    finish(call);
    EXPECT_LE(clock.nowMs() - cancelledAt, UserTokenBillingHelper::cancelPollMs);
    EXPECT_EQ(beginCalls.size(), 1);
    // A cancelled call reports the last refusal and not a text about cancelling.
    EXPECT_EQ(call->value->message, QStringLiteral("Too many AI requests. Please wait and try again."));
    EXPECT_EQ(statuses, QStringList{QStringLiteral("Too many AI requests. Please wait and try again.")});
}

TEST_F(UserTokenBillingCallsTest, BeginReadsItsReply)
{
    const QString startFailed = QStringLiteral("Could not start AI billing. Please try again.");
    struct Case {
        QVariantMap reply;
        bool ok;
        qint64 reserved;
    };
    const QString id = QStringLiteral("turnId");
    const QString token = QStringLiteral("runToken");
    const QString reserved = QStringLiteral("reservedBillable");
    // The first two rows fail for want of a turn id or a run token; an empty token counts as
    // missing, while a numeric id is accepted. An amount that is absent or unreadable, such as
    // 1e30, falls back on the floor of 77, but a readable 0 is kept as 0.
    const Case cases[] = {
        {{{token, QStringLiteral("r")}}, false, 0},
        {{{id, QStringLiteral("t")}, {token, QString()}}, false, 0},
        {{{id, QStringLiteral("t")}, {token, QStringLiteral("r")}}, true, 77},
        {{{id, QStringLiteral("t")}, {token, QStringLiteral("r")}, {reserved, QStringLiteral("120")}}, true, 120},
        {{{id, QStringLiteral("t")}, {token, QStringLiteral("r")}, {reserved, 30.7}}, true, 30},
        {{{id, QStringLiteral("t")}, {token, QStringLiteral("r")}, {reserved, QStringLiteral("x")}}, true, 77},
        {{{id, QStringLiteral("t")}, {token, QStringLiteral("r")}, {reserved, 1e30}}, true, 77},
        {{{id, 42}, {token, QStringLiteral("r")}, {reserved, 0}}, true, 0},
    };
    for (const Case &c : cases) {
        // Emptied for each row, so that the count of 1 below belongs to this reply alone.
        beginCalls.clear();
        beginAnswers([c](int) { return c.reply; });
        auto call = startBegin(77);
        finish(call);
        ASSERT_TRUE(call->value);
        EXPECT_EQ(call->value->ok, c.ok);
        EXPECT_EQ(beginCalls.size(), 1) << "a bad reply is not retried";
        if (c.ok)
            EXPECT_EQ(call->value->reservedBillable, c.reserved);
        else
            EXPECT_EQ(call->value->message, startFailed);
    }
}

TEST_F(UserTokenBillingCallsTest, DebitOutcomes)
{
    QList<QVariantMap> reports;
    std::function<QVariantMap()> answer;
    // The handler refers to both locals, so each step below can swap the answer without
    // registering again. This holds because runTask finishes each debit before it returns, while
    // the locals still exist.
    EmbeddedFunctions::registerFunction(QStringLiteral("reportAiTurnUsage"),
                                        [&](QVariantMap request, QString) -> QCoro::Task<QVariantMap> {
                                            reports.append(request);
                                            co_return answer();
                                        });
    // The turn id is passed with blanks around it; the request checked below carries it trimmed.
    const auto debit = [](qint64 billable, qint64 images, std::optional<QString> runToken) {
        return test::runTask(UserTokenBillingHelper::debitForAiTurn(QStringLiteral(" t-1 "), billable, 0, 0, 10,
                                                                    images, 0, 0, QStringLiteral("Orvane AI turn"),
                                                                    std::nullopt, runToken));
    };
    const QString token = QStringLiteral("run-token");

    answer = [] { return QVariantMap(); };
    // With neither tokens nor images a debit succeeds without a call, whereas a charge without a
    // run token fails before a call is made.
    EXPECT_TRUE(debit(0, 0, token).ok);
    EXPECT_TRUE(reports.isEmpty()) << "nothing to charge makes no call";
    EXPECT_EQ(debit(5, 0, std::nullopt).message, QStringLiteral("AI billing session is not ready. Retry your message."));
    EXPECT_TRUE(reports.isEmpty());

    answer = [] { return QVariantMap{{QStringLiteral("balanceAfter"), 500}}; };
    // Images alone are enough for a call, although the billable count is 0.
    const UserTokenBillingResult imagesOnly = debit(0, 2, token);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.last().value(QStringLiteral("imagenCount")).toLongLong(), 2);
    EXPECT_EQ(reports.last().value(QStringLiteral("turnId")).toString(), QStringLiteral("t-1"));
    EXPECT_TRUE(imagesOnly.ok);
    EXPECT_FALSE(imagesOnly.stopRun);
    EXPECT_EQ(imagesOnly.balanceAfter, 500);

    // A balance of 0 stops the run even though the reply says that it need not stop.
    answer = [] { return QVariantMap{{QStringLiteral("balanceAfter"), 0}, {QStringLiteral("stopRun"), false}}; };
    EXPECT_TRUE(debit(5, 0, token).stopRun);
    // This reply has neither a balance nor stopRun, so shortPaid alone is what stops the run.
    answer = [] { return QVariantMap{{QStringLiteral("shortPaid"), true}}; };
    const UserTokenBillingResult shortPaid = debit(5, 0, token);
    EXPECT_TRUE(shortPaid.shortPaid);
    EXPECT_TRUE(shortPaid.stopRun);
    // There is no balance here either, which shows that an unknown balance is not treated as 0.
    answer = [] { return QVariantMap{{QStringLiteral("stopRun"), QStringLiteral("true")}}; };
    EXPECT_FALSE(debit(5, 0, token).stopRun) << "only exactly true stops";

    // The code picks the text. Here an empty message gives the one about insufficient tokens; for
    // the internal error below, the back end's own "boom" is replaced by a general text.
    answer = []() -> QVariantMap { throw OrvaneCallableException(QStringLiteral("failed-precondition"), QString()); };
    EXPECT_EQ(debit(5, 0, token).message, QStringLiteral("Insufficient tokens. Add tokens to your account to continue."));
    answer = []() -> QVariantMap { throw OrvaneCallableException(QStringLiteral("internal"), QStringLiteral("boom")); };
    EXPECT_EQ(debit(5, 0, token).message, QStringLiteral("Could not charge tokens. Please try again."));
}

TEST_F(UserTokenBillingCallsTest, LogLinesCarryCodeAndMessageOnly)
{
    // Capturing starts before the first call, so the final loop covers the lines of both the begin
    // and the debit.
    test::LogCapture logs;
    const QString secret = QStringLiteral("run-token-that-must-stay-secret");
    // The blanks around this message are trimmed in the result and in the log line alike.
    beginAnswers([](int) -> QVariantMap {
        throw OrvaneCallableException(QStringLiteral("permission-denied"), QStringLiteral(" Account suspended. "));
    });
    auto call = startBegin();
    finish(call);
    EXPECT_EQ(call->value->message, QStringLiteral("Account suspended."));
    EXPECT_TRUE(logs.contains(
        QStringLiteral("UserTokenBillingHelper.beginAiTurnSession: permission-denied Account suspended.")));

    EmbeddedFunctions::registerFunction(QStringLiteral("reportAiTurnUsage"),
                                        [](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
                                            throw OrvaneCallableException(QStringLiteral("unavailable"), QString());
                                        });
    // The string that the loop below looks for is passed here as the run token.
    const UserTokenBillingResult debited = test::runTask(UserTokenBillingHelper::debitForAiTurn(
        QStringLiteral("t-1"), 5, 0, 0, 10, 0, 100, 0, QStringLiteral("Orvane AI turn"), QStringLiteral("run-1"), secret));
    EXPECT_FALSE(debited.ok);
    EXPECT_TRUE(logs.contains(QStringLiteral("UserTokenBillingHelper._debitViaCloudFunction: unavailable")));
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

TEST_F(UserTokenBillingCallsTest, ConcurrentRecoveriesShareOneCall)
{
    int calls = 0;
    EmbeddedFunctions::registerFunction(QStringLiteral("recoverAiTurns"),
                                        [&calls](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
                                            ++calls;
                                            // The delay keeps the first recovery open while the
                                            // second one starts; without it there would be no call
                                            // in progress to share.
                                            co_await Clock::delay(100);
                                            throw OrvaneCallableException(QStringLiteral("internal"), QStringLiteral("boom"));
                                        });
    test::LogCapture logs;
    // Both are started before the clock moves. Finishing the first carries the shared call past
    // its 100 ms, and its exception reaches the two callers as false, not as an error.
    auto first = test::observe(UserTokenBillingHelper::recoverAiTurnSessions());
    auto second = test::observe(UserTokenBillingHelper::recoverAiTurnSessions());
    finish(first);
    finish(second);
    EXPECT_FALSE(first->error);
    EXPECT_FALSE(second->error);
    // Both hear that the back end settled nothing.
    EXPECT_EQ(first->value, false);
    EXPECT_EQ(second->value, false);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(logs.contains(QStringLiteral("UserTokenBillingHelper.recoverAiTurnSessions: internal boom")));
    auto third = test::observe(UserTokenBillingHelper::recoverAiTurnSessions());
    finish(third);
    EXPECT_EQ(calls, 2) << "a recovery after the last one ended starts afresh";
}

TEST_F(UserTokenBillingCallsTest, RecoveryWaitsWhileKnownToBeOffline)
{
    // A connectivity controller that has measured: every probe is refused.
    AppSettings::setOverride(QStringLiteral("reachabilityResolverAddresses"), QStringLiteral("127.0.0.1"));
    // Nothing listens on this port, so a probe is refused on the loopback interface and needs no
    // outside network.
    AppSettings::setOverride(QStringLiteral("reachabilityProbePort"), QString::number(test::closedLoopbackPort()));
    // The overrides are set before the container is reset and the controller is read, so the
    // controller is used with them in place.
    appContainer().resetForTest();
    ControllerNetwork &network = appContainer().read<ControllerNetwork>();
    EXPECT_TRUE(test::runTask(UserTokenBillingHelper::recoverAiTurnSessions()))
        << "the back end answered: its open turns are settled";
    EXPECT_EQ(recoverCalls.size(), 1) << "an unknown status does not hold recovery back";
    test::runTask(network.initConnectivity());
    ASSERT_TRUE(network.statusKnown());
    ASSERT_FALSE(network.isConnected());
    // False is also what a failed call returns; the unchanged count below shows that no call was
    // made here.
    EXPECT_FALSE(test::runTask(UserTokenBillingHelper::recoverAiTurnSessions()));
    EXPECT_FALSE(test::runTask(UserTokenBillingHelper::recoverAiTurnSessions()));
    EXPECT_EQ(recoverCalls.size(), 1) << "offline: no call, and each recovery ends at once";
    // The stream is cancelled through the controller before the container is reset, and the
    // reference is not used after that. Clearing the overrides keeps these settings out of later
    // tests.
    test::runTask(network.cancelStreamNetwork());
    appContainer().resetForTest();
    AppSettings::clearOverrides();
}

// With an endpoint set, begin calls it over HTTP instead of the embedded
// ledger, and reads a reply whose result is not an object as a failure.
TEST(UserTokenBillingEndpointTest, BeginCallsTheConfiguredEndpoint)
{
    // Without the fixture, this test installs its own sign-in and name resolver, and it clears its
    // settings, functions and resolver at the end.
    test::InstalledFakeAuth auth;
    auth->setUser(test::FakeAuthClient::sampleUser());
    auto resolver = std::make_shared<test::FakeNameResolver>();
    NameResolver::install(resolver);
    test::FakeHttpServer server;
    AppSettings::setOverride(QStringLiteral("functionEndpoint.beginAiTurn"),
                             server.url(QStringLiteral("/beginAiTurn")).toString());
    // Both routes exist at once, so the test shows which one wins: a call that reached this
    // handler would be reported as a failure.
    EmbeddedFunctions::registerFunction(QStringLiteral("beginAiTurn"), [](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
        ADD_FAILURE() << "the embedded ledger answered although an endpoint is set";
        co_return QVariantMap();
    });
    struct Case {
        QByteArray body;
        bool ok;
    };
    // The status is 200 for all three rows, so the shape of the result decides: a string or an
    // array fails, and an object with an id and a token succeeds.
    const Case cases[] = {
        {R"({"result":"not a map"})", false},
        {R"({"result":["t-1","r"]})", false},
        {R"({"result":{"turnId":"t-1","runToken":"r","reservedBillable":"120","balanceAfter":900}})", true},
    };
    for (const Case &c : cases) {
        test::FakeResponse response;
        response.status = 200;
        response.body = c.body;
        // The reply is queued before the call, since runTask does not return until the call has
        // ended.
        server.enqueue(response);
        const UserTokenBillingResult result = test::runTask(UserTokenBillingHelper::beginAiTurnSession(
            QString(), 5, false, [] { return false; }, std::nullopt, QStringLiteral("model"), std::nullopt, {},
            QString()));
        EXPECT_EQ(result.ok, c.ok) << c.body.toStdString();
        if (c.ok) {
            // 120 is the figure from the reply and not the floor of 5 that was passed.
            EXPECT_EQ(result.reservedBillable, 120);
            EXPECT_EQ(result.balanceAfter, 900);
        } else {
            EXPECT_EQ(result.message, QStringLiteral("Could not start AI billing. Please try again."));
        }
    }
    // Three rows make three requests, so the malformed replies were not retried.
    EXPECT_EQ(server.requestCount(), 3);
    AppSettings::clearOverrides();
    EmbeddedFunctions::clear();
    NameResolver::install(nullptr);
}

} // namespace
} // namespace orvane
