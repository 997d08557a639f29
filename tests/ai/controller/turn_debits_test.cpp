#include "app/ai/activity/ai_turn_billing_intent_store.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/platform/app_settings.h"
#include "app/platform/name_resolver.h"
#include "app/remote/embedded_functions.h"
#include "app/remote/orvane_callable_exception.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/loopback_ports.h"
#include "tests/fixtures/task_runner.h"

#include <qcoro/qcorofuture.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kInsufficient = QStringLiteral("Insufficient tokens. Add tokens to your account to continue.");
const QString kChargeFailed = QStringLiteral("Could not charge tokens. Please try again.");

// Billed turns opened by a scripted begin, with rates of one billing token
// per model token so that usage amounts read as billing tokens; the debits
// reach the back-end function the test registers.
class TurnDebitsTest : public AssistantFixture {
public:
    TurnDebitsTest()
    {
        EmbeddedFunctions::registerFunction(QStringLiteral("beginAiTurn"),
                                            [this](QVariantMap request, QString) -> QCoro::Task<QVariantMap> {
                                                const QString chat = request.value(QStringLiteral("chatId")).toString();
                                                co_return QVariantMap{
                                                    {QStringLiteral("turnId"), QStringLiteral("t-") + chat},
                                                    {QStringLiteral("runToken"), QStringLiteral("rt-secret-") + chat},
                                                    {QStringLiteral("reservedBillable"), reserved},
                                                    {QStringLiteral("balanceAfter"), 50'000}};
                                            });
        answerReports([](const QVariantMap &) { return QVariantMap{{QStringLiteral("balanceAfter"), 40'000}}; });
    }

    void answerReports(std::function<QVariantMap(const QVariantMap &)> answer)
    {
        EmbeddedFunctions::registerFunction(QStringLiteral("reportAiTurnUsage"),
                                            [this, answer](QVariantMap request, QString) -> QCoro::Task<QVariantMap> {
                                                reports.append(request);
                                                co_return answer(request);
                                            });
    }

    // Opens the chat's billed turn with a floor of 1,000 and flat rates.
    TurnSession &openTurn(const QString &chatId)
    {
        EXPECT_TRUE(openBilledTurn(chatId));
        std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(chatId);
        turn->holdEstimateFloor(1000, turn->record().estimateContextTokens);
        turn->bindTokenRate(100);
        turn->bindInputTokenRate(100);
        turn->bindOutputTokenRate(100);
        turns.insert(chatId, turn);
        return *turn;
    }

    // Waits of up to a second pass on the clock; a request's own time limit
    // does not, so a loopback reply is waited for in real time.
    void bound(const QString &chatId, std::function<QCoro::Task<void>(TurnScope)> body)
    {
        auto out = observe(assistant().core()._runWithTurn<void>(chatId, std::move(body)));
        drain(out, 1000);
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
    }

    // Usage worth `input` + `output` billing tokens, as the runner bills it.
    std::shared_ptr<Observed<void>> startUsage(const QString &chatId, qint64 input, qint64 output, const QString &runId)
    {
        AiCursorUsage usage;
        usage.inputTokens = input;
        usage.outputTokens = output;
        AiAssistantBilling &billing = assistant().billing();
        return observe(assistant().core()._runWithTurn<void>(
            chatId, [&billing, usage, runId](TurnScope scope) { return billing._billCursorVertexUsage(scope, usage, runId); }));
    }
    void billUsage(const QString &chatId, qint64 input, qint64 output, const QString &runId)
    {
        auto out = startUsage(chatId, input, output, runId);
        drain(out, 1000);
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
    }

    // The floor check a stream event queues, run to its end.
    void checkFloor(const QString &chatId)
    {
        AiAssistantBilling &billing = assistant().billing();
        assistant().core()._runWithTurnSync(chatId, [&billing](const TurnScope &scope) {
            billing._enqueueBillableWorkFloorDebit(scope);
        });
        std::shared_ptr<TurnSession> turn = turns.value(chatId);
        bound(chatId, [turn](TurnScope) -> QCoro::Task<void> {
            QFuture<void> chain = turn->record().billingChain;
            co_await chain;
        });
    }

    std::optional<AiTurnBillingIntent> intentOf(const TurnSession &turn)
    {
        return AiTurnBillingIntentStore(intentStorage).read(turn.record().billingIntentId.value_or(QString()), kUserId);
    }

    QStringList reportNotes() const
    {
        QStringList notes;
        for (const QVariantMap &report : reports)
            notes << report.value(QStringLiteral("note")).toString();
        return notes;
    }

    qint64 reserved = 1000;
    QList<QVariantMap> reports;
    QHash<QString, std::shared_ptr<TurnSession>> turns;
};

} // namespace

TEST_F(TurnDebitsTest, UsageIsDebitedInFullOncePastWhatTheFloorAndEarlierDebitsCover)
{
    struct Case {
        const char *name;
        qint64 reserved;
        QStringList notes;
        qint64 billed;
    };
    const Case cases[] = {
        // The back end holds the floor: no floor debit; 300 and 900 each pass
        // what was debited before them.
        {"reserved", 1000, {QStringLiteral("Orvane AI turn · run-1"), QStringLiteral("Orvane AI turn · run-2")}, 1200},
        // Nothing held: the floor on the first work, then 300 is covered (accrued
        // 300 of 1,000) and 900 is not (accrued 1,200): billed 1,900.
        {"unreserved",
         0,
         {QStringLiteral("Orvane AI turn — estimate hold"), QStringLiteral("Orvane AI turn · run-2")},
         1900},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        reserved = c.reserved;
        const QString chat = QString::fromLatin1(c.name);
        TurnSession &turn = openTurn(chat);
        EXPECT_EQ(turn.record().estimateFloorSettled, c.reserved > 0);

        turn.apply(TurnToolCalled{});
        checkFloor(chat);
        billUsage(chat, 200, 100, QStringLiteral("run-1"));
        billUsage(chat, 600, 300, QStringLiteral("run-2"));
        // The same run reported again is not billed again.
        billUsage(chat, 600, 300, QStringLiteral("run-2"));
        checkFloor(chat);

        EXPECT_EQ(reportNotes(), c.notes);
        EXPECT_EQ(turn.record().turnBillingAccumulator.totalBilled(), c.billed);
        EXPECT_EQ(turn.record().usageBilledTokens, 1200);
        EXPECT_EQ(turn.record().billedUsageRunIds, QSet<QString>({QStringLiteral("run-1"), QStringLiteral("run-2")}));
        EXPECT_FALSE(turn.record().streamBillingHalted);
        EXPECT_EQ(reports.last().value(QStringLiteral("inputTokens")).toLongLong(), 600);
        EXPECT_EQ(reports.last().value(QStringLiteral("outputTokens")).toLongLong(), 300);
        EXPECT_EQ(reports.last().value(QStringLiteral("runId")).toString(), QStringLiteral("run-2"));
        EXPECT_EQ(reports.last().value(QStringLiteral("turnId")).toString(), QStringLiteral("t-") + chat);
        const std::optional<AiTurnBillingIntent> intent = intentOf(turn);
        ASSERT_TRUE(intent);
        EXPECT_EQ(intent->alreadyBilled, c.billed);
        EXPECT_TRUE(intent->hadBillableWork);
        EXPECT_EQ(assistant().billing().tokenBalance(), 40'000);
    }
}

TEST_F(TurnDebitsTest, ADebitThatAsksTheRunToStopHaltsTheTurnAndKeepsWhatWasCharged)
{
    struct Case {
        const char *name;
        QVariantMap reply;
        qint64 balance;
    };
    const Case cases[] = {
        {"stopRun", {{QStringLiteral("stopRun"), true}, {QStringLiteral("balanceAfter"), 700}}, 700},
        {"shortPaid", {{QStringLiteral("shortPaid"), true}, {QStringLiteral("balanceAfter"), 650}}, 650},
        {"emptied", {{QStringLiteral("balanceAfter"), 0}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const QString chat = QString::fromLatin1(c.name);
        TurnSession &turn = openTurn(chat);
        turn.setActiveTurn(true);
        const QVariantMap reply = c.reply;
        answerReports([reply](const QVariantMap &) { return reply; });

        billUsage(chat, 200, 100, QStringLiteral("run-1"));
        EXPECT_EQ(reports.size(), 1);
        EXPECT_TRUE(turn.record().streamBillingHalted);
        EXPECT_EQ(turn.record().composerError, kInsufficient);
        // The halt ended the turn as a failure, its work kept for the settlement.
        EXPECT_FALSE(turn.record().isActiveTurn);
        EXPECT_TRUE(turn.record().billingSettlementPending);
        EXPECT_TRUE(turn.record().billingWorkSnapshot.has_value());
        EXPECT_FALSE(assistant().core()._isUserAbortedTurn(chat));
        // The charge went through: it is counted, and the intent carries it.
        EXPECT_EQ(turn.record().turnBillingAccumulator.totalBilled(), 300);
        EXPECT_TRUE(turn.record().billedUsageRunIds.contains(QStringLiteral("run-1")));
        EXPECT_EQ(assistant().billing().tokenBalance(), c.balance);
        const std::optional<AiTurnBillingIntent> intent = intentOf(turn);
        ASSERT_TRUE(intent);
        EXPECT_EQ(intent->alreadyBilled, 300);
        EXPECT_EQ(intent->alreadyBilledContextTokens, 300);

        // Halted: later usage and floor checks of the turn charge nothing.
        billUsage(chat, 600, 300, QStringLiteral("run-2"));
        turn.apply(TurnToolCalled{});
        checkFloor(chat);
        EXPECT_EQ(reports.size(), 1);
        EXPECT_EQ(turn.record().turnBillingAccumulator.totalBilled(), 300);
    }
}

TEST_F(TurnDebitsTest, AFailedDebitHaltsTheTurnWithTheBackEndsSentenceOrTheStoppingOne)
{
    struct Case {
        const char *name;
        std::function<QVariantMap()> answer;
        QString shown;
    };
    const Case cases[] = {
        {"refused",
         []() -> QVariantMap {
             throw OrvaneCallableException(QStringLiteral("failed-precondition"), QStringLiteral("Balance is locked."));
         },
         QStringLiteral("Balance is locked.")},
        {"failed", []() -> QVariantMap { throw OrvaneCallableException(QStringLiteral("internal"), QString()); },
         kChargeFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chat = QString::fromLatin1(c.name);
        TurnSession &turn = openTurn(chat);
        const std::function<QVariantMap()> answer = c.answer;
        answerReports([answer](const QVariantMap &) { return answer(); });
        reports.clear();
        billUsage(chat, 200, 100, QStringLiteral("run-1"));
        // Sent once: the back end answered, so it may have charged.
        EXPECT_EQ(reports.size(), 1);
        EXPECT_TRUE(turn.record().streamBillingHalted);
        EXPECT_EQ(turn.record().composerError, c.shown);
        EXPECT_TRUE(turn.record().billedUsageRunIds.isEmpty());
        EXPECT_EQ(turn.record().turnBillingAccumulator.totalBilled(), 0);
    }
}

TEST_F(TurnDebitsTest, DebitsThatOweNothingMakeNoCallAndDoNotHalt)
{
    struct Case {
        const char *name;
        std::function<void(TurnDebitsTest &, const QString &)> setUp;
    };
    const Case cases[] = {
        {"account key",
         [](TurnDebitsTest &t, const QString &) { t.world.user->personalCursorApiKey = QStringLiteral("sk-own-77"); }},
        {"turn on key", [](TurnDebitsTest &t, const QString &chat) { t.turns.value(chat)->markPersonalKey(); }},
        {"finalized",
         [](TurnDebitsTest &t, const QString &chat) {
             AiTurnBillingSettlement &settlement = t.assistant().settlement();
             t.bound(chat, [&settlement](TurnScope scope) { return settlement._finalizeTurnBillingSettlement(scope); });
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chat = QString::fromLatin1(c.name);
        TurnSession &turn = openTurn(chat);
        turn.apply(TurnToolCalled{});
        reserved = 0;
        turn.reopenEstimateFloor();
        c.setUp(*this, chat);
        reports.clear();

        billUsage(chat, 200, 100, QStringLiteral("run-1"));
        EXPECT_TRUE(reports.isEmpty());
        EXPECT_FALSE(turn.record().streamBillingHalted);
        EXPECT_EQ(turn.record().composerError, std::nullopt);
        EXPECT_EQ(turn.record().turnBillingAccumulator.totalBilled(), 0);
        // The usage counts as billed: it is not charged later either.
        EXPECT_TRUE(turn.record().billedUsageRunIds.contains(QStringLiteral("run-1")));
        world.user->personalCursorApiKey.reset();
        reserved = 1000;
    }
}

TEST_F(TurnDebitsTest, TheModelDiscountComesLastAndNeverTakesAChargeBelowOne)
{
    struct Case {
        int discount;
        qint64 input;
        qint64 output;
        qint64 charged;
    };
    // 90 % of 5 is 1; 95 % is taken as 90 %; half of 5 rounds up to 3.
    const Case cases[] = {{90, 3, 2, 1}, {95, 600, 400, 100}, {50, 3, 2, 3}, {0, 3, 2, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.discount);
        world.user->aiModelDiscountPercent = c.discount;
        const QString chat = QStringLiteral("d") + QString::number(c.discount);
        TurnSession &turn = openTurn(chat);
        reports.clear();
        billUsage(chat, c.input, c.output, QStringLiteral("run-1"));
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(turn.record().turnBillingAccumulator.totalBilled(), c.charged);
        EXPECT_EQ(turn.record().usageBilledTokens, c.charged);
        // The back end gets the raw counts, not the client's figure.
        EXPECT_EQ(reports.first().value(QStringLiteral("inputTokens")).toLongLong(), c.input);
        EXPECT_FALSE(reports.first().contains(QStringLiteral("billableTokens")));
    }
}

// The chat's window closes while a debit of its turn is on its way to the
// back end, as when the run fails at once after its first work: the debit
// lands all the same, and the chain that waited on it ends without resuming
// into the controller that is gone.
TEST_F(TurnDebitsTest, ADebitLandingAfterItsControllerIsGoneEndsWithoutIt)
{
    struct Case {
        const char *name;
        // The floor check a stream event queues, else a run's usage.
        bool floor;
    };
    const Case cases[] = {{"floor", true}, {"usage", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto landing = std::make_shared<QPromise<void>>();
        landing->start();
        EmbeddedFunctions::registerFunction(
            QStringLiteral("reportAiTurnUsage"),
            [this, held = landing->future()](QVariantMap request, QString) mutable -> QCoro::Task<QVariantMap> {
                reports.append(request);
                co_await held;
                co_return QVariantMap{{QStringLiteral("balanceAfter"), 40'000}};
            });
        reports.clear();
        reserved = c.floor ? 0 : 1000;
        const QString chat = QString::fromLatin1(c.name);
        const std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(chat);
        openTurn(chat);
        turn->apply(TurnToolCalled{});
        std::shared_ptr<Observed<void>> usage;
        if (c.floor) {
            AiAssistantBilling &billing = assistant().billing();
            assistant().core()._runWithTurnSync(chat, [&billing](const TurnScope &scope) {
                billing._enqueueBillableWorkFloorDebit(scope);
            });
        } else {
            usage = startUsage(chat, 200, 100, QStringLiteral("run-1"));
        }
        ASSERT_TRUE(pumpUntil([&] { return reports.size() == 1; }));
        const QFuture<void> chain = turn->record().billingChain;

        destroyController(assistant());
        landing->finish();
        ASSERT_TRUE(pumpUntil([&] { return chain.isFinished() && (!usage || usage->done); }));
        if (usage) {
            EXPECT_FALSE(usage->error) << failureOf(usage).toStdString();
        }
        // It reached the back end: it is not sent again.
        EXPECT_EQ(reports.size(), 1);
        makeController();
    }
}

TEST_F(TurnDebitsTest, FinalizingSettlesATurnOnceAndOnlyWithItsCredentials)
{
    AiTurnBillingSettlement &settlement = assistant().settlement();
    const auto finalize = [this, &settlement](const QString &chat) {
        bound(chat, [&settlement](TurnScope scope) { return settlement._finalizeTurnBillingSettlement(scope); });
    };

    TurnSession &opened = openTurn(QStringLiteral("opened"));
    opened.keepLegVertexUsage(AiVertexUsage{});
    finalize(QStringLiteral("opened"));
    EXPECT_TRUE(opened.record().billingSettled);
    EXPECT_TRUE(opened.record().turnBillingFinalized);
    EXPECT_FALSE(opened.record().runToken);
    EXPECT_FALSE(opened.record().billingTurnId);
    EXPECT_FALSE(opened.record().pendingLegVertexUsage);
    EXPECT_FALSE(opened.record().streamBillingHalted);
    // Nothing is charged after it, and nothing halts.
    billUsage(QStringLiteral("opened"), 200, 100, QStringLiteral("late-run"));
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_FALSE(opened.record().streamBillingHalted);
    finalize(QStringLiteral("opened"));
    EXPECT_TRUE(opened.record().turnBillingFinalized);

    // A turn whose begin never answered has nothing to finalize.
    TurnSession &unopened = *assistant().core().ensureTurnSession(QStringLiteral("unopened"));
    finalize(QStringLiteral("unopened"));
    EXPECT_FALSE(unopened.record().turnBillingFinalized);
    EXPECT_FALSE(unopened.record().billingSettled);

    // A turn on the user's own key settles without any credential.
    TurnSession &own = *assistant().core().ensureTurnSession(QStringLiteral("own"));
    own.markPersonalKey();
    finalize(QStringLiteral("own"));
    EXPECT_TRUE(own.record().billingSettled);
    EXPECT_TRUE(own.record().turnBillingFinalized);

    // Its run token lost before it settled: halted, and left for the
    // settlement or the recovery.
    TurnSession &lost = openTurn(QStringLiteral("lost"));
    lost.bindRunToken(std::nullopt);
    finalize(QStringLiteral("lost"));
    EXPECT_TRUE(lost.record().streamBillingHalted);
    EXPECT_FALSE(lost.record().turnBillingFinalized);
    EXPECT_TRUE(logs.contains(
        QStringLiteral("ControllerAiAssistant._finalizeTurnBillingSettlement: missing run token for t-lost")));
    lost.markBillingClosed();
    finalize(QStringLiteral("lost"));
    EXPECT_TRUE(lost.record().turnBillingFinalized);
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("rt-secret-"))) << line.toStdString();
}

// The hosted road: the debit goes to a loopback functions endpoint.
class HostedTurnDebitsTest : public TurnDebitsTest {
public:
    HostedTurnDebitsTest()
    {
        NameResolver::install(resolver);
        setEndpoint(functions.url(QStringLiteral("/reportAiTurnUsage")).toString());
    }
    ~HostedTurnDebitsTest() override
    {
        functions.release();
        NameResolver::install(nullptr);
    }

    static void setEndpoint(const QString &endpoint)
    {
        AppSettings::setOverride(QStringLiteral("functionEndpoint.reportAiTurnUsage"), endpoint);
    }

    int logLinesWith(const QString &text) const
    {
        int count = 0;
        for (const QString &line : logs.lines())
            count += line.startsWith(QStringLiteral("UserTokenBillingHelper._debitViaCloudFunction: ")) &&
                     line.contains(text);
        return count;
    }

    std::shared_ptr<FakeNameResolver> resolver = std::make_shared<FakeNameResolver>();
    FakeHttpServer functions;
};

TEST_F(HostedTurnDebitsTest, ADebitIsSentAgainOnlyWhenItNeverReachedTheBackEnd)
{
    struct Case {
        const char *name;
        std::function<void(HostedTurnDebitsTest &)> setUp;
        int requests;
        QString logged;
        int attempts;
        bool timesOut = false;
    };
    const Case cases[] = {
        // The reply is dropped after the back end took the request: it may have
        // charged, so the debit is not sent again.
        {"dropped",
         [](HostedTurnDebitsTest &t) {
             FakeResponse dropped;
             dropped.dropConnection = true;
             t.functions.enqueue(dropped);
         },
         1, QStringLiteral("Connection closed"), 1},
        {"timed out",
         [](HostedTurnDebitsTest &t) {
             FakeResponse held;
             held.hold = true;
             t.functions.enqueue(held);
         },
         1, QStringLiteral("TimeoutException"), 1, true},
        // Nothing left the machine: tried three times.
        {"refused",
         [](HostedTurnDebitsTest &) {
             setEndpoint(QStringLiteral("http://127.0.0.1:%1/reportAiTurnUsage").arg(closedLoopbackPort()));
         },
         0, QStringLiteral("Connection refused"), 3},
        {"offline", [](HostedTurnDebitsTest &t) { t.resolver->setOnline(false); }, 0, QStringLiteral("offline"), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chat = QString::fromLatin1(c.name);
        TurnSession &turn = openTurn(chat);
        const int before = functions.requestCount();
        logs.clear();
        c.setUp(*this);

        auto out = startUsage(chat, 200, 100, QStringLiteral("run-1"));
        if (c.timesOut) {
            // Once the back end holds the request, its time limit passes.
            ASSERT_TRUE(pumpUntil([&] { return functions.requestCount() > before; }));
            drain(out, 60'000);
        } else {
            drain(out, 1000);
        }
        // Halted at once; the settlement the halt schedules later clears it.
        EXPECT_TRUE(turn.record().streamBillingHalted);
        // Time for any further try to have been made.
        clock.advance(5000);
        processEvents();
        EXPECT_EQ(functions.requestCount() - before, c.requests);
        EXPECT_EQ(logLinesWith(c.logged), c.attempts);
        EXPECT_EQ(turn.record().composerError, kChargeFailed);
        EXPECT_TRUE(turn.record().billedUsageRunIds.isEmpty());
        EXPECT_EQ(turn.record().turnBillingAccumulator.totalBilled(), 0);

        resolver->setOnline(true);
        setEndpoint(functions.url(QStringLiteral("/reportAiTurnUsage")).toString());
    }

    // Answered: charged once, with the back end's balance.
    FakeResponse charged;
    charged.body = R"({"result":{"balanceAfter":4321}})";
    functions.enqueue(charged);
    TurnSession &turn = openTurn(QStringLiteral("answered"));
    const int before = functions.requestCount();
    billUsage(QStringLiteral("answered"), 200, 100, QStringLiteral("run-1"));
    EXPECT_EQ(functions.requestCount() - before, 1);
    EXPECT_EQ(turn.record().turnBillingAccumulator.totalBilled(), 300);
    EXPECT_EQ(assistant().billing().tokenBalance(), 4321);
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("rt-secret-"))) << line.toStdString();
}

TEST_F(TurnDebitsTest, EveryBalanceTheBackEndReportsBecomesTheSignedInUsersBalance)
{
    // The account shows what the ledger holds after each charge, not only
    // after the first: later debits of a chat lower the shown balance too.
    qint64 ledger = 40'000;
    answerReports([&ledger](const QVariantMap &) {
        ledger -= 645;
        return QVariantMap{{QStringLiteral("balanceAfter"), ledger}};
    });
    const QString chat = QStringLiteral("chat-a");
    openTurn(chat).apply(TurnToolCalled{});
    EXPECT_EQ(world.user->tokenBalance, 50'000);
    for (const QString &run : {QStringLiteral("run-1"), QStringLiteral("run-2"), QStringLiteral("run-3")}) {
        SCOPED_TRACE(run.toStdString());
        billUsage(chat, 1200, 300, run);
        EXPECT_EQ(world.user->tokenBalance, ledger);
        EXPECT_EQ(assistant().billing().tokenBalance(), ledger);
    }
    EXPECT_EQ(reports.size(), 3);
}
