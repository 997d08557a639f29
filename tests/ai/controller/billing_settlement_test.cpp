/*
 * Runs billed assistant turns against an embedded ledger on a fake clock and compares three views
 * of the same money: the ledger balance, the turn's session record and the stored billing intent.
 * A turn opens with an intent and may queue a usage debit. Stopping or aborting it marks the
 * intent settling and appends a settlement to one chain, which waits for debits on their way and
 * then pauses before closing the turn. A recovery call to the back end clears intents left open.
 * Because time moves when a test drives it, futures and timestamps are taken before the clock
 * runs, and totals are read before settlement resets them.
 */
#include "app/ai/activity/ai_turn_billing_intent_store.h"
#include "app/ai/controller/ai_assistant_billing.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_assistant_turn_stop.h"
#include "app/ai/controller/ai_turn_billing_settlement.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/billing/ai_turn_ledger_functions.h"
#include "app/platform/app_settings.h"
#include "app/platform/name_resolver.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "app/remote/embedded_functions.h"
#include "app/remote/orvane_callable_exception.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/task_runner.h"

#include <qcoro/qcorofuture.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Billed turns opened on the embedded ledger; their settlements and the
// recovery of their intents, on the fake clock.
class BillingSettlementTest : public AssistantFixture {
public:
    // Returns a value, so the checks inside are EXPECT: a failed opening is reported but does not
    // end the test here.
    std::shared_ptr<TurnSession> openTurn(const QString &chatId)
    {
        EXPECT_TRUE(openBilledTurn(chatId));
        std::shared_ptr<TurnSession> turn = assistant().core().turnSession(chatId);
        EXPECT_TRUE(turn && turn->record().billingIntentId);
        return turn;
    }

    // The chat's usage as the runner queues it when a run ends.
    void queueUsage(const QString &chatId, const QString &runId, qint64 input, qint64 output)
    {
        AiCursorUsage usage;
        usage.inputTokens = input;
        usage.outputTokens = output;
        AiAssistantBilling &billing = assistant().billing();
        // The billing call needs a TurnScope, which this helper supplies for the chat's turn. It
        // just queues the debit; the caller must process events or run the clock before anything
        // reaches the ledger.
        assistant().core()._runWithTurnSync(chatId, [&billing, runId, usage](const TurnScope &scope) {
            billing._enqueueCursorRunBilling(scope, runId, usage);
        });
    }

    // What an abort with billable work does: the snapshot, once, into the
    // intent, and the settlement queued.
    // The abort captures the turn's work, marks its intent settling and
    // queues its one settlement, the tail of the chain.
    QFuture<void> abortAndSchedule(const QString &chatId)
    {
        AiTurnBillingSettlement &settlement = assistant().settlement();
        // Ended as a failure, as a halted debit ends it: no cloud cancel.
        AiAbortOptions failure;
        failure.asUserInterrupt = false;
        assistant().turnStop()._abortActiveTurn(chatId, true, failure);
        // The future stands for the chain as it is at this moment. Aborting A and then B gives two
        // futures, and A's can finish while B's is still pending.
        return settlement.settlementsDone();
    }

    // Runs the clock until `done`, passing the settlement's pause and the
    // test's slow back end.
    void runUntil(const std::function<bool()> &done) { ASSERT_TRUE(driveUntil(done, 3000)); }

    // Builds a new store over the fixture's storage, so it sees what was persisted and not what a
    // controller holds in memory. Intents already marked settling still count as open here.
    QList<AiTurnBillingIntent> openIntents() { return AiTurnBillingIntentStore(intentStorage).listOpenForUid(kUserId); }
    std::optional<AiTurnBillingIntent> intentOf(const TurnSession &turn)
    {
        return AiTurnBillingIntentStore(intentStorage).read(turn.record().billingIntentId.value_or(QString()), kUserId);
    }

    // Counts the back end's recoveries and answers them as the ledger does.
    void countRecoveries()
    {
        // Registering under the same name takes the place of the ledger's own handler, so this
        // must run before the recovery it is meant to count.
        EmbeddedFunctions::registerFunction(QStringLiteral("recoverAiTurns"),
                                            [this](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
                                                recoveriesAt.append(clock.nowMs());
                                                co_return QVariantMap{{QStringLiteral("recovered"), 0}};
                                            });
    }

    // Fake-clock milliseconds, one entry per recovery call in call order, so both the number of
    // calls and their time can be checked.
    QList<qint64> recoveriesAt;
};

} // namespace

// Holds a debit on the wire, stops the turn meanwhile, then checks two moments: when the debit
// lands and when the settlement ends. The charge must show up once at the first and stay unchanged
// at the second.
TEST_F(BillingSettlementTest, AStopDuringAnInFlightDebitLetsItLandOnceThenSettlesOnce)
{
    const QString chat = QStringLiteral("A");
    std::shared_ptr<TurnSession> turn = openTurn(chat);
    turn->setStreaming(true);
    turn->setActiveTurn(true);
    // Read after the turn is opened, so whatever opening does to the balance is not mistaken for
    // the debit.
    const qint64 startBalance = ledgerBalance();
    // The ledger takes the report only after 3 s on the wire.
    int reports = 0;
    EmbeddedFunctions::registerFunction(QStringLiteral("reportAiTurnUsage"),
                                        [&reports](QVariantMap request, QString) -> QCoro::Task<QVariantMap> {
                                            // Counts on arrival, before the delay, so the test can
                                            // tell that the report has started while its effect on
                                            // the ledger is still to come.
                                            ++reports;
                                            co_await Clock::delay(3000);
                                            // Puts the ledger's own handlers back, replacing this
                                            // one, so the invoke below reaches the ledger and does
                                            // not call itself again. The replaced closure may be
                                            // gone from here on, so the rest uses just the
                                            // parameter and locals kept in the coroutine frame. A
                                            // later report would no longer raise the counter; the
                                            // balance check at the end covers that.
                                            AiTurnLedgerFunctions::install();
                                            QCoro::Task<QVariantMap> landing =
                                                EmbeddedFunctions::invoke(QStringLiteral("reportAiTurnUsage"), request);
                                            const QVariantMap answer = co_await std::move(landing);
                                            co_return answer;
                                        });
    queueUsage(chat, QStringLiteral("run-1"), 40'000, 10'000);
    // Lets the queued report start without moving the clock. The three second delay therefore
    // begins at the same instant as the stop, which is why the landing can be compared with
    // exactly 3000.
    processEvents();
    ASSERT_EQ(reports, 1);

    // The panel's stop button.
    const qint64 stoppedAt = clock.nowMs();
    // The stop takes no chat argument, so the chat has to be selected first.
    selectChat(assistant(), chat);
    assistant().stopStreaming();
    QFuture<void> settled = assistant().settlement().settlementsDone();
    EXPECT_FALSE(turn->record().isStreaming);
    const std::optional<AiTurnBillingIntent> marked = intentOf(*turn);
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->status, AiTurnBillingIntentStatus::settling);
    // The debit is still on the wire when the stop takes its snapshot, so nothing counts as billed
    // yet.
    EXPECT_EQ(marked->alreadyBilled, 0);

    runUntil([&] { return turn->record().turnBillingAccumulator.totalBilled() > 0; });
    const qint64 landedAt = clock.nowMs();
    // Must be read now: the settlement resets the accumulator to zero, as checked further down.
    const qint64 charged = turn->record().turnBillingAccumulator.totalBilled();
    EXPECT_EQ(landedAt - stoppedAt, 3000);
    // A landed debit does not end the settlement, which still has its pause ahead.
    EXPECT_FALSE(settled.isFinished());
    // The debit that landed reached the intent before the settlement.
    const std::optional<AiTurnBillingIntent> landed = intentOf(*turn);
    ASSERT_TRUE(landed);
    EXPECT_EQ(landed->alreadyBilled, charged);
    EXPECT_EQ(ledgerBalance(), startBalance - charged);

    runUntil([&] { return settled.isFinished(); });
    // The pause is counted from the landing and not from the stop. With the debit landing at 3000
    // ms, the settlement may end at 5000 ms at the earliest.
    EXPECT_GE(clock.nowMs() - landedAt, 2000);
    EXPECT_EQ(reports, 1);
    // Same balance as at the landing, so the settlement added no charge of its own on top of the
    // debit.
    EXPECT_EQ(ledgerBalance(), startBalance - charged);
    EXPECT_TRUE(turn->record().billingSettled);
    EXPECT_TRUE(turn->record().turnBillingFinalized);
    EXPECT_FALSE(turn->record().runToken);
    EXPECT_FALSE(turn->record().billingSettlementPending);
    // Its pending billing forgotten, the idle session leaves the table.
    EXPECT_FALSE(turn->record().pendingTurnTokenPerCent);
    EXPECT_EQ(turn->record().turnBillingAccumulator.totalBilled(), 0);
    // The table has let go of the session; the test can still read the record because it holds its
    // own shared pointer.
    EXPECT_EQ(assistant().core().turnSession(chat), nullptr);
    EXPECT_TRUE(openIntents().isEmpty());
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("_runTurnBillingSettlement"))) << line.toStdString();
}

TEST_F(BillingSettlementTest, TwoChatsSettleOneAfterTheOtherEachTwoSecondsOrMoreAfterItsScheduling)
{
    std::shared_ptr<TurnSession> a = openTurn(QStringLiteral("A"));
    std::shared_ptr<TurnSession> b = openTurn(QStringLiteral("B"));
    ASSERT_EQ(openIntents().size(), 2);

    const qint64 aScheduled = clock.nowMs();
    QFuture<void> aSettled = abortAndSchedule(QStringLiteral("A"));
    // Separates the two schedulings so that serial and parallel pauses give different times. With
    // A queued at 0 and B at 500, parallel pauses would end near 2000 and 2500, a gap of 500,
    // while a chain ends B at 4000 or later.
    clock.advance(500);
    const qint64 bScheduled = clock.nowMs();
    QFuture<void> bSettled = abortAndSchedule(QStringLiteral("B"));

    // Minus one means not finished yet. The predicate runs repeatedly, and the guard keeps the
    // first time each future was seen finished.
    qint64 aAt = -1;
    qint64 bAt = -1;
    runUntil([&] {
        if (aSettled.isFinished() && aAt < 0)
            aAt = clock.nowMs();
        if (bSettled.isFinished() && bAt < 0)
            bAt = clock.nowMs();
        return aAt >= 0 && bAt >= 0;
    });
    EXPECT_GE(aAt - aScheduled, 2000);
    EXPECT_GE(bAt - bScheduled, 2000);
    // One at a time: B's pause starts when A is done.
    EXPECT_GE(bAt - aAt, 2000);
    for (const std::shared_ptr<TurnSession> &turn : {a, b}) {
        EXPECT_TRUE(turn->record().billingSettled);
        EXPECT_EQ(assistant().core().turnSession(turn->record().chatId), nullptr);
    }
    EXPECT_TRUE(openIntents().isEmpty());
}

// Takes away first the run token and then the signed-in user. Both turns must leave the session
// table, but they differ in the settled flag and in what happens to the stored intent.
TEST_F(BillingSettlementTest, ASettlementWithoutCredentialsOrUserStillEndsTheTurn)
{
    std::shared_ptr<TurnSession> lost = openTurn(QStringLiteral("lost"));
    std::shared_ptr<TurnSession> out = openTurn(QStringLiteral("out"));
    // Both ids are saved before the aborts, so the store can be asked about them afterwards
    // without relying on the records.
    const QString lostIntent = lost->record().billingIntentId.value_or(QString());
    const QString outIntent = out->record().billingIntentId.value_or(QString());
    selectChat(assistant(), QStringLiteral("lost"));
    // The baseline is taken with the chat "lost" selected. Its settlement moves the revision by
    // one; the later settlement of "out", which is not selected, leaves it there.
    const qint64 revision = assistant().transcript().transcriptRevision();

    // Its run token went before the turn settled: the intent is dropped
    // for the back end's recovery to settle.
    lost->bindRunToken(std::nullopt);
    QFuture<void> lostSettled = abortAndSchedule(QStringLiteral("lost"));
    runUntil([&] { return lostSettled.isFinished(); });
    // Without credentials the turn ends but is not marked settled, since the settling is left to
    // the back end.
    EXPECT_FALSE(lost->record().billingSettled);
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAiAssistant._settleDurableBillingIntent: dropping intent ") +
                              lostIntent +
                              QStringLiteral(" without billing credentials (server recover will settle the reserved "
                                             "floor)")));
    EXPECT_FALSE(AiTurnBillingIntentStore(intentStorage).read(lostIntent, kUserId));
    EXPECT_EQ(assistant().core().turnSession(QStringLiteral("lost")), nullptr);
    EXPECT_EQ(assistant().transcript().transcriptRevision(), revision + 1);

    // Signed out: the session settles, the user's records are not touched.
    world.signedInUserId.clear();
    QFuture<void> outSettled = abortAndSchedule(QStringLiteral("out"));
    runUntil([&] { return outSettled.isFinished(); });
    EXPECT_TRUE(out->record().billingSettled);
    // The read names the user explicitly, so it still finds the record after the sign-out. Here
    // the intent stays, while the one without a token was removed.
    EXPECT_TRUE(AiTurnBillingIntentStore(intentStorage).read(outIntent, kUserId));
    EXPECT_EQ(assistant().core().turnSession(QStringLiteral("out")), nullptr);
    EXPECT_EQ(assistant().transcript().transcriptRevision(), revision + 1);
}

TEST_F(BillingSettlementTest, BeforeAReloadBusyTurnsRecordTheirWorkAndTheRecoveryWaitsForQueuedSettlements)
{
    // A streaming turn with a debit, a busy one the balance check never
    // recorded, an idle one without intent and a finished one whose intent
    // is still open.
    std::shared_ptr<TurnSession> streaming = openTurn(QStringLiteral("streaming"));
    streaming->setStreaming(true);
    streaming->apply(TurnToolCalled{});
    queueUsage(QStringLiteral("streaming"), QStringLiteral("run-1"), 4000, 1000);
    // Waits for the debit to land so the intent below has a total above zero to match.
    runUntil([&] { return streaming->record().turnBillingAccumulator.totalBilled() > 0; });
    const qint64 charged = streaming->record().turnBillingAccumulator.totalBilled();

    // Creates a session without opening a billed turn, so it has no intent until the call before
    // the reload writes one.
    std::shared_ptr<TurnSession> unrecorded = assistant().core().ensureTurnSession(QStringLiteral("unrecorded"));
    unrecorded->setActiveTurn(true);
    // These figures come back from the stored intent below: 500 as the billable floor, 900 as the
    // context tokens, and the rate of 50 as the tokens per cent.
    unrecorded->holdEstimateFloor(500, 900);
    unrecorded->bindTokenRate(50);
    std::shared_ptr<TurnSession> idle = assistant().core().ensureTurnSession(QStringLiteral("idle"));
    // Changes the floor and passes the context tokens back as they were. A floor alone, on a turn
    // that is not active, must not produce an intent.
    idle->holdEstimateFloor(500, idle->record().estimateContextTokens);
    std::shared_ptr<TurnSession> finished = openTurn(QStringLiteral("finished"));

    // The project id is handed in because an intent created here has to carry one, as the check on
    // the "unrecorded" chat shows.
    assistant().settlement()._persistOpenTurnBillingIntentsBeforeReload(kProjectId);

    const std::optional<AiTurnBillingIntent> streamingIntent = intentOf(*streaming);
    ASSERT_TRUE(streamingIntent);
    EXPECT_EQ(streamingIntent->status, AiTurnBillingIntentStatus::settling);
    EXPECT_EQ(streamingIntent->alreadyBilled, charged);
    EXPECT_TRUE(streamingIntent->hadBillableWork);
    EXPECT_EQ(streaming->record().billingWorkSnapshot->alreadyBilled, charged);

    const std::optional<AiTurnBillingIntent> opened = intentOf(*unrecorded);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->status, AiTurnBillingIntentStatus::settling);
    EXPECT_EQ(opened->projectId, kProjectId);
    EXPECT_EQ(opened->chatId, QStringLiteral("unrecorded"));
    EXPECT_EQ(opened->estimateBillableFloor, 500);
    EXPECT_EQ(opened->estimateContextTokens, 900);
    EXPECT_EQ(opened->tokenPerCent, 50);

    EXPECT_FALSE(idle->record().billingIntentId);
    EXPECT_FALSE(idle->record().billingWorkSnapshot);
    EXPECT_EQ(intentOf(*finished)->status, AiTurnBillingIntentStatus::settling);
    // Three are open: streaming, unrecorded and finished. The idle chat adds none.
    EXPECT_EQ(openIntents().size(), 3);

    // A settlement is queued; the recovery, asked for twice, runs once and
    // after it.
    countRecoveries();
    QFuture<void> settled = abortAndSchedule(QStringLiteral("finished"));
    AiTurnBillingSettlement &settlement = assistant().settlement();
    // Called while the settlement of "finished" is still pending, so the recovery has something to
    // wait for.
    settlement._scheduleOpenBillingIntentRecovery();
    settlement._scheduleOpenBillingIntentRecovery();
    qint64 settledAt = -1;
    // Notes the settlement's end on the way and stops once the recovery is no longer running, so
    // both times come from one run of the clock.
    runUntil([&] {
        if (settled.isFinished() && settledAt < 0)
            settledAt = clock.nowMs();
        return !settlement.isOpenBillingIntentRecoveryRunning();
    });
    ASSERT_EQ(recoveriesAt.size(), 1);
    // Equal times are allowed, because the recovery may start in the same fake millisecond in
    // which the settlement ends.
    EXPECT_GE(recoveriesAt.first(), settledAt);
    // Gives the comparison above its meaning: had the settlement never been seen to finish,
    // settledAt would still be -1 and any recovery time would pass.
    EXPECT_GE(settledAt, 0);
    // The recovery also clears the intents of the streaming and unrecorded chats, for which this
    // test queued no settlement.
    EXPECT_TRUE(openIntents().isEmpty());
}

// Runs one recovery per kind of failure over the same two intents. Each must end without an error
// and leave both intents in place, so that the last recovery, which is answered, still finds them.
TEST_F(BillingSettlementTest, OfflineAndFailedRecoveriesKeepTheIntents)
{
    openTurn(QStringLiteral("A"));
    openTurn(QStringLiteral("B"));
    auto resolver = std::make_shared<FakeNameResolver>();
    // The resolver is installed process-wide, so it is removed again at the end of the test.
    NameResolver::install(resolver);
    FakeHttpServer functions;

    struct Case {
        const char *name;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"offline",
         [&] {
             // The override sends the call over HTTP to the local server instead of to the
             // embedded function. Setting it in the offline case too lets the request count show
             // that nothing was sent while offline.
             AppSettings::setOverride(QStringLiteral("functionEndpoint.recoverAiTurns"),
                                      functions.url(QStringLiteral("/recoverAiTurns")).toString());
             resolver->setOnline(false);
         }},
        {"reply dropped",
         [&] {
             AppSettings::setOverride(QStringLiteral("functionEndpoint.recoverAiTurns"),
                                      functions.url(QStringLiteral("/recoverAiTurns")).toString());
             FakeResponse dropped;
             dropped.dropConnection = true;
             functions.enqueue(dropped);
         }},
        {"unavailable",
         [] {
             EmbeddedFunctions::registerFunction(QStringLiteral("recoverAiTurns"),
                                                 [](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
                                                     // With no co_await or co_return in its body this
                                                     // lambda is an ordinary function, so the exception
                                                     // leaves the call itself and not an awaited task.
                                                     // The recovery has to cope with that as well.
                                                     throw OrvaneCallableException(QStringLiteral("unavailable"),
                                                                                   QString());
                                                 });
         }},
        {"failed",
         [] {
             EmbeddedFunctions::registerFunction(QStringLiteral("recoverAiTurns"),
                                                 [](QVariantMap, QString) -> QCoro::Task<QVariantMap> {
                                                     throw OrvaneCallableException(QStringLiteral("internal"),
                                                                                   QStringLiteral("boom"));
                                                 });
         }},
    };
    AiTurnBillingSettlement &settlement = assistant().settlement();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        auto recovery = observe(settlement.recoverOpenBillingIntents());
        // Real time for the loopback reply; the request's own limit never passes.
        ASSERT_TRUE(driveUntil([&] { return recovery->done; }, 1000));
        EXPECT_FALSE(recovery->error) << failureOf(recovery).toStdString();
        EXPECT_EQ(openIntents().size(), 2);
        // Undone after each case: with the override left in place, the next cases would go to the
        // HTTP server and miss the functions they register.
        AppSettings::clearOverrides();
        resolver->setOnline(true);
    }
    // Two cases point at the server but one request arrived, the one whose reply was dropped. The
    // offline case sent none and the dropped one was not repeated.
    EXPECT_EQ(functions.requestCount(), 1);

    // Answered: the back end settled every open turn; the intents go.
    AiTurnLedgerFunctions::install();
    // Uses the same settlement object as the failures before it, so it also shows that a failed
    // recovery does not block a later one.
    auto recovery = observe(settlement.recoverOpenBillingIntents());
    ASSERT_TRUE(driveUntil([&] { return recovery->done; }, 1000));
    EXPECT_TRUE(openIntents().isEmpty());
    NameResolver::install(nullptr);
}

// Plays a whole scripted run through the turn runner, then recovers. The debit made at the end of
// the run must be the sole charge, even though its intent is still open when the recovery starts.
TEST_F(BillingSettlementTest, ARecoveryAfterAFinishedTurnLeavesTheBalanceAtWhatWasDebited)
{
    MessageModel prompt;
    prompt.uid = QStringLiteral("u1");
    prompt.projectId = kProjectId;
    prompt.chatId = QStringLiteral("A");
    prompt.role = MessageRole::user;
    prompt.content = QStringLiteral("Keep the header on top");
    prompt.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
    // The prompt is cached and bound to the turn by its uid before the run starts, so the runner
    // finds both in place.
    AiChatMessageSnapshotCache::instance().put(QStringLiteral("A"), {prompt});
    std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(QStringLiteral("A"));
    turn->bindPrompt(prompt.uid);
    // The usage in the done event, 30000 input and 9000 output tokens, is what this run reports
    // for billing.
    scriptRun(QStringLiteral("run-A1"),
              {
                  R"({"seq":1,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"Done."}]}}})",
                  R"({"seq":2,"event":"done","payload":{"status":"finished","runId":"run-A1","usage":{"inputTokens":30000,"outputTokens":9000}}})",
              });
    // No billed turn has been opened yet, so the ledger may still read zero; 1,000,000 is then
    // taken as the balance the run starts from. A wrong figure would show below, where the amount
    // billed must equal the intent's total.
    const qint64 startBalance = ledgerBalance() > 0 ? ledgerBalance() : 1'000'000;
    auto run = observe(assistant().turnRunner().startAgentStream(
        QStringLiteral("A"), {AiChatContent::user(prompt.content)}, {}, kProjectId));
    // The clock stands still while a loopback call is on its way: run
    // past the run's short waits alone, a loaded machine saw its
    // delivery time out before the reply, and nothing billed.
    ASSERT_TRUE(driveUntil([&] { return run->done; }, 1000));
    ASSERT_FALSE(run->error) << failureOf(run).toStdString();

    // The finish forgets the turn's pending billing; the ledger keeps what
    // was debited.
    const qint64 billed = startBalance - ledgerBalance();
    // A charge of zero would let the balance checks after the recovery pass without proving
    // anything.
    ASSERT_GT(billed, 0);
    EXPECT_EQ(turn->record().turnBillingAccumulator.totalBilled(), 0);
    EXPECT_EQ(turn->record().composerError, std::nullopt);
    EXPECT_TRUE(turn->record().billingSettled);
    EXPECT_TRUE(turn->record().turnBillingFinalized);
    EXPECT_FALSE(turn->record().runToken);
    // The finished turn's intent stays open with its totals until a recovery.
    const QList<AiTurnBillingIntent> open = openIntents();
    ASSERT_EQ(open.size(), 1);
    // The same amount seen from two sides: what the ledger lost and what the intent recorded.
    EXPECT_EQ(open.first().alreadyBilled, billed);
    EXPECT_TRUE(open.first().hadBillableWork);

    auto recovery = observe(assistant().settlement().recoverOpenBillingIntents());
    ASSERT_TRUE(driveUntil([&] { return recovery->done; }, 1000));
    EXPECT_FALSE(recovery->error) << failureOf(recovery).toStdString();
    EXPECT_TRUE(openIntents().isEmpty());
    EXPECT_EQ(ledgerBalance(), startBalance - billed);
    // The recovery works on the turn the run opened and adds no second one to the ledger.
    EXPECT_EQ(ledgerTurnCount(), 1);
}

// The chat's window closes while its settlement waits on a debit still on
// its way: the debit lands all the same, and the settlement then ends
// without resuming into the controller that is gone.
TEST_F(BillingSettlementTest, ASettlementWaitingOnADebitWhenItsControllerGoesEndsWithoutIt)
{
    std::shared_ptr<TurnSession> turn = openTurn(QStringLiteral("A"));
    // Stands for the debit's reply. The chained debit stays suspended until finish is called, so
    // the test picks the moment of landing.
    auto landing = std::make_shared<QPromise<void>>();
    landing->start();
    bool landed = false;
    // The flag is captured by reference, so the test waits for the settlement, and with it the
    // debit, before the flag goes out of scope.
    turn->chainBillingDebit([held = landing->future(), &landed]() mutable -> QCoro::Task<void> {
        co_await held;
        landed = true;
    });
    QFuture<void> settled = abortAndSchedule(QStringLiteral("A"));
    // A few frames give the settlement the chance to run as far as its wait on the debit; it must
    // still be pending afterwards.
    pumpFrames(3);
    ASSERT_FALSE(settled.isFinished());

    // The controller has to go before the promise finishes. In the reverse order the settlement
    // could resume while the controller still exists, and the case would not be tested.
    destroyController(assistant());
    landing->finish();
    // The test holds its own copy of the future, so it can still see the settlement end after the
    // controller is destroyed.
    ASSERT_TRUE(pumpUntil([&] { return settled.isFinished(); }));
    EXPECT_TRUE(landed);
}
