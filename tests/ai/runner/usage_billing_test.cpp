#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/remote/embedded_functions.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <qcoro/qcorofuture.h>

using namespace orvane;
using namespace orvane::test;

namespace {

AiCursorUsage usageBillingOf(qint64 input, qint64 output, qint64 cacheRead = 0, qint64 reasoning = 0)
{
    AiCursorUsage usage;
    usage.inputTokens = input;
    usage.outputTokens = output;
    usage.cacheReadTokens = cacheRead;
    usage.reasoningTokens = reasoning;
    return usage;
}

// Chat A's billed turn, held by the back end; the usage debits reach the
// function the test registers.
class UsageBillingTest : public AssistantFixture {
public:
    UsageBillingTest()
    {
        EmbeddedFunctions::registerFunction(QStringLiteral("beginAiTurn"),
                                            [](QVariantMap request, QString) -> QCoro::Task<QVariantMap> {
                                                const QString chat = request.value(QStringLiteral("chatId")).toString();
                                                co_return QVariantMap{
                                                    {QStringLiteral("turnId"), QStringLiteral("t-") + chat},
                                                    {QStringLiteral("runToken"), QStringLiteral("rt-") + chat},
                                                    {QStringLiteral("reservedBillable"), 1000},
                                                    {QStringLiteral("balanceAfter"), 50'000}};
                                            });
        EmbeddedFunctions::registerFunction(QStringLiteral("reportAiTurnUsage"),
                                            [this](QVariantMap request, QString) -> QCoro::Task<QVariantMap> {
                                                reports.append(request);
                                                co_return QVariantMap{{QStringLiteral("balanceAfter"), 40'000}};
                                            });
        EXPECT_TRUE(openBilledTurn(QStringLiteral("A")));
        turn = assistant().core().ensureTurnSession(QStringLiteral("A"));
        turn->pinProjectId(kProjectId);
        // Output costs twice what input does, so that the billed amount
        // tells which count was adjusted.
        turn->bindTokenRate(100);
        turn->bindInputTokenRate(100);
        turn->bindOutputTokenRate(200);
        // Cache reads have a price of their own; here they cost nothing.
        turn->bindCacheReadTokenRate(0);
        assistant().core().ensureTurnSession(QStringLiteral("B"));
        selectChat(assistant(), QStringLiteral("B"));
    }

    AiAssistantCursorStream &runner() { return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()); }

    // A usage report of the run, applied as the run's event loop applies it,
    // then the chat's billing queue run to its end.
    void report(const AiCursorUsage &usage, const std::optional<QString> &runId, bool done = false)
    {
        CursorStreamEvent event = CursorStreamEvent::make(done ? CursorStreamEventKind::done
                                                               : CursorStreamEventKind::message);
        if (!done)
            event.messageType = QStringLiteral("usage");
        else
            event.runStatus = QStringLiteral("finished");
        event.usage = usage;
        event.runId = runId;
        std::function<QCoro::Task<void>(TurnScope)> body = [this, event](TurnScope scope) -> QCoro::Task<void> {
            runner()._applyCursorStreamEvent(scope, event, kProjectId);
            QFuture<void> queued = assistant().core()._turn(scope).record().billingChain;
            co_await queued;
        };
        auto out = observe(assistant().core()._runWithTurn<void>(QStringLiteral("A"), std::move(body)));
        drain(out, 1000);
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
    }

    QList<QVariantMap> reports;
    std::shared_ptr<TurnSession> turn;
};

} // namespace

TEST_F(UsageBillingTest, EachRunIsBilledOnceOnItsFirstReportAtTheCachedAndReasoningAdjustedCounts)
{
    const struct {
        const char *name;
        AiCursorUsage usage;
        std::optional<QString> runId;
        bool done;
        int reports;
        qint64 liveInput;
        qint64 billed;
    } steps[] = {
        // Cache reads are not billed as input (600); reasoning above the
        // output counts as output (60, at twice the rate).
        {"FirstReportOfRun1", usageBillingOf(1000, 10, 400, 50), QStringLiteral("run-1"), false, 1, 1000, 720},
        {"SecondReportOfRun1", usageBillingOf(1200, 80, 400, 50), QStringLiteral("run-1"), false, 1, 1200, 720},
        {"DoneOfRun1", usageBillingOf(1300, 90), QStringLiteral(" run-1 "), true, 1, 1300, 720},
        {"OnlyReasoning", usageBillingOf(0, 0, 0, 500), QStringLiteral("run-9"), false, 1, 1300, 720},
        // Output already above the reasoning count stays as it is.
        {"AnotherRun", usageBillingOf(500, 60, 0, 50), QStringLiteral("run-2"), false, 2, 500, 720 + 620},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        report(step.usage, step.runId, step.done);
        ASSERT_EQ(reports.size(), step.reports);
        EXPECT_EQ(turn->record().usageBilledTokens, step.billed);
        EXPECT_EQ(turn->liveUsage().inputTokens, step.liveInput);
        EXPECT_EQ(assistant().toolsCore()._cursorUsageByChatId.value(QStringLiteral("A")).inputTokens,
                  step.liveInput);
    }
    // The back end gets the run's own counts with its id, once per run.
    EXPECT_EQ(reports.at(0).value(QStringLiteral("inputTokens")).toLongLong(), 1000);
    EXPECT_EQ(reports.at(0).value(QStringLiteral("runId")).toString(), QStringLiteral("run-1"));
    EXPECT_EQ(reports.at(1).value(QStringLiteral("runId")).toString(), QStringLiteral("run-2"));
    EXPECT_EQ(turn->record().mergedUsageRunIds, QSet<QString>({QStringLiteral("run-1"), QStringLiteral("run-2")}));
}

TEST_F(UsageBillingTest, ReportsWithoutARunIdAreBilledOncePerLegAlsoWhenTheRunsIdComesLater)
{
    report(usageBillingOf(300, 20), std::nullopt);
    report(usageBillingOf(400, 30), std::nullopt);
    // The leg's done event names its run: the same run, already billed.
    report(usageBillingOf(400, 30), QStringLiteral("run-1"), true);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.at(0).value(QStringLiteral("inputTokens")).toLongLong(), 300);
    EXPECT_TRUE(turn->record().mergedUsageWithoutRunId);
}
