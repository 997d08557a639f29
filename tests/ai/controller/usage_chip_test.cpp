/*
 * Exercises the context usage chip on a controlled clock: the snapshot it displays, the cached
 * report behind it and the number of redraws. Tests plant values straight into the tools core, run
 * one operation and read the outcome back through its accessors. Refreshes are asynchronous, so
 * their effect shows only once the clock has been advanced and frames pumped. Counts are
 * meaningful only from the point where a test resets them, after its own setup.
 */
#include "app/ai/activity/ai_cursor_context_estimator.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_composer.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/core/spawn.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "tests/fixtures/assistant_fixture.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// One id serves as the cache key, the selected chat and the key of the per-chat skill tokens; the
// tests rely on all three being the same.
const QString kChipChat = QStringLiteral("A");

// Yields -1 for a missing segment, so a check for exactly 0 also proves that the segment is still
// in the report.
qint64 usageChipSegmentTokens(const AiContextUsageReport &report, const QString &id)
{
    for (const AiContextSegment &segment : report.segments) {
        if (segment.id == id)
            return segment.tokens;
    }
    return -1;
}

// Chat A selected with a short transcript, its texts counted one token per
// character by the context estimator, chip redraws counted.
class UsageChipTest : public AssistantFixture {
public:
    UsageChipTest()
    {
        // Both hooks are static and outlive this object, so the destructor has to replace them.
        // Size counts UTF-16 units: "Add a" costs 5 tokens.
        AiCursorContextEstimator::setTokenCounterForTest([](const QString &text) { return qint64(text.size()); });
        AiCursorContextEstimator::setMcpEstimator([](const QString &) { return qint64(0); });
        assistant().chat().setAutoModel(true);
        // The listener is the connection's context object: once it is destroyed Qt drops the
        // connection, and the lambda can no longer touch the counter.
        QObject::connect(&assistant().usageChipSurface(), &ChangeNotifier::changed, &chipListener,
                         [this] { ++chipRedraws; });
    }
    ~UsageChipTest() override
    {
        // Without this, tests that run later in the same process would inherit the
        // one-per-character count.
        AiCursorContextEstimator::setTokenCounterForTest({});
        AiCursorContextEstimator::setMcpEstimator({});
    }

    AiAssistantToolsCore &tools() { return assistant().toolsCore(); }

    // Returns void because ASSERT needs it. A failed ASSERT leaves only this helper, and the
    // calling test carries on.
    void showChatWithMessages()
    {
        QList<MessageModel> messages;
        for (int i = 0; i < 3; ++i) {
            MessageModel message;
            message.uid = QStringLiteral("m%1").arg(i);
            message.projectId = kProjectId;
            message.chatId = kChipChat;
            message.role = i % 2 == 0 ? MessageRole::user : MessageRole::assistant;
            // These 48 characters make 48 tokens under the test counter, so the three messages
            // hold 144 between them.
            message.content = QStringLiteral("Make the header sticky on small screens, please.");
            messages.append(message);
        }
        // Shown from the chat's copy in memory, as after an earlier visit.
        AiChatMessageSnapshotCache::instance().put(kChipChat, messages);
        // The cache must be filled before this call, because the next check expects the messages
        // without any advance of the clock.
        assistant().selectChat(kChipChat);
        ASSERT_EQ(assistant().transcript().messages().size(), messages.size());
    }

    // Declared before the listener so that it is destroyed after it; the lambda writes here for as
    // long as the connection lives.
    int chipRedraws = 0;
    // Goes before the fixture settles: later redraws reach no counter.
    QObject chipListener;
};

TEST_F(UsageChipTest, WithoutASelectedChatTheChipAndPanelShowTheEmptyBudget)
{
    selectChat(assistant(), std::nullopt);
    const qint64 budget = assistant().contextTokenBudget();
    ASSERT_GT(budget, 0);
    // Starting from non-zero fields makes the zeros below prove that the refresh overwrote them.
    tools()._usageChipSnapshot = AiUsageChipSnapshot{1, 2, 3, 4};
    chipRedraws = 0;

    tools().ensureUsageChipFresh();

    EXPECT_EQ(chipRedraws, 1);
    EXPECT_EQ(tools().usageChipSnapshot().budgetTokens, budget);
    EXPECT_EQ(tools().usageChipSnapshot().droppedMessageCount, 0);
    EXPECT_EQ(tools().usageChipSnapshot().percentFull, 0);
    EXPECT_EQ(tools().usageChipSnapshot().sentTokens, 0);
    const AiContextUsageReport panel = tools().usagePanelFallbackReport();
    EXPECT_EQ(panel.segments, ConversationContextHelper::emptyCursorUsageReport(budget).segments);
    EXPECT_EQ(panel.windowTokens, budget);
    EXPECT_EQ(panel.contextTokens, 0);
}

TEST_F(UsageChipTest, TwoRefreshesInOneEventComputeAndNotifyOnce)
{
    showChatWithMessages();
    // Work begun by selecting the chat has to finish first, or its redraw could be counted with
    // those of this test.
    settleBackgroundWork();
    // With the report gone the refresh has to compute one, and its absence below shows that
    // nothing ran inside the two calls.
    tools().dropCachedUsageReport();
    chipRedraws = 0;
    const qint64 generation = tools().usageChipRefreshGeneration();

    spawn(tools()._refreshUsageChipSnapshotAsync(false));
    spawn(tools()._refreshUsageChipSnapshotAsync(false));
    EXPECT_EQ(chipRedraws, 0);
    EXPECT_FALSE(tools().contextCaches().usageReport);
    // A step of zero runs what is due now without using up any debounce time.
    clock.advance(0);
    pumpFrames();

    EXPECT_EQ(chipRedraws, 1);
    // Both requests raise the generation, yet just one redraw may follow, so only one of them gets
    // to publish.
    EXPECT_EQ(tools().usageChipRefreshGeneration(), generation + 2);
    ASSERT_TRUE(tools().usageChipReport());
    EXPECT_EQ(tools().usageChipSnapshot().budgetTokens, assistant().contextTokenBudget());
    EXPECT_GT(tools().usageChipSnapshot().sentTokens, 0);
    EXPECT_EQ(tools().usageChipSnapshot().sentTokens, tools().usageChipReport()->displaySentTokens());

    // Debounced requests collapse into one refresh after 350 ms.
    chipRedraws = 0;
    tools()._scheduleUsageChipRefresh();
    tools()._scheduleUsageChipRefresh();
    // One millisecond short of the delay, nothing may have been drawn. The next step reaches 350,
    // and the zero step after it lets the refresh itself run.
    clock.advance(349);
    pumpFrames();
    EXPECT_EQ(chipRedraws, 0);
    clock.advance(1);
    clock.advance(0);
    pumpFrames();
    EXPECT_EQ(chipRedraws, 1);
}

TEST_F(UsageChipTest, OverheadAboveTheBudgetLeavesNoRoomForMessages)
{
    showChatWithMessages();
    const qint64 budget = assistant().contextTokenBudget();
    ASSERT_GT(budget, 0);

    AiContextUsageReport report = tools().buildContextUsageReport();
    EXPECT_GT(usageChipSegmentTokens(report, QStringLiteral("conversation")), 0);

    // Twice the budget guarantees that overhead alone overflows it. No cache is dropped by hand,
    // so the next build must notice the changed tokens by itself.
    tools()._skillPromptTokensByChatId.insert(kChipChat, budget * 2);
    report = tools().buildContextUsageReport();
    EXPECT_EQ(usageChipSegmentTokens(report, QStringLiteral("conversation")), 0);
    EXPECT_EQ(report.windowTokens, budget);
    // The percentage is capped: overhead of twice the budget would otherwise read as 200 or more.
    EXPECT_EQ(report.percentFull(), 100);
}

TEST_F(UsageChipTest, TypingChangesTheKeysAndTheSameTextReusesBothCaches)
{
    showChatWithMessages();
    // Keystrokes reach the composer as the text field sends them, once the
    // chat's first frame is drawn.
    pumpFrames();
    AiAssistantComposer &composer = assistant().composer();
    composer.setPromptText(QStringLiteral("Add a"), false);
    ASSERT_EQ(composer.promptText(), QStringLiteral("Add a"));
    tools().contextWindow();
    tools().buildContextUsageReport();
    // Keys are taken after both reads, since earlier ones might belong to values computed before
    // the text was typed.
    const qint64 windowKey = tools().contextCaches().contextWindowKey;
    const qint64 reportKey = tools().contextCaches().usageReportKey;

    // Marks on the cached values show whether the next read recomputed.
    tools()._contextCaches.contextWindow->usedTokens = -7;
    tools()._contextCaches.usageReport->droppedMessageCount = -7;
    EXPECT_EQ(tools().contextWindow().usedTokens, -7);
    EXPECT_EQ(tools().buildContextUsageReport().droppedMessageCount, -7);

    // Longer text must force a recomputation, which replaces the -7 marks with values of zero or
    // more.
    composer.setPromptText(QStringLiteral("Add a login screen"), false);
    EXPECT_GE(tools().contextWindow().usedTokens, 0);
    EXPECT_GE(tools().buildContextUsageReport().droppedMessageCount, 0);
    EXPECT_NE(tools().contextCaches().contextWindowKey, windowKey);
    EXPECT_NE(tools().contextCaches().usageReportKey, reportKey);

    // The full-discovery flag is part of the report's key only.
    const qint64 typedWindowKey = tools().contextCaches().contextWindowKey;
    const qint64 typedReportKey = tools().contextCaches().usageReportKey;
    tools().buildContextUsageReport(true);
    EXPECT_EQ(tools().contextCaches().contextWindowKey, typedWindowKey);
    EXPECT_NE(tools().contextCaches().usageReportKey, typedReportKey);
}

TEST_F(UsageChipTest, AssumedOutputFollowsTheBillingRatio)
{
    struct Case {
        int ratio;
        qint64 input;
        qint64 output;
    };
    // Fractions round up: 50% of 3 is 1.5 and gives 2, and 25% of 1 is 0.25 and gives 1, where
    // rounding to nearest would give 0.
    const Case cases[] = {{100, 1000, 1000}, {100, 0, 0}, {50, 3, 2}, {25, 1, 1}, {0, 500, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1%% of %2").arg(c.ratio).arg(c.input).toStdString());
        // The setting changes between calls with no refresh, so the ratio must be read anew on
        // each call.
        world.billingSettings.assumedOutputRatioPercent = c.ratio;
        EXPECT_EQ(tools()._assumedOutputContextTokens(c.input), c.output);
    }
}

TEST_F(UsageChipTest, AChatLeftAndShownAgainGetsItsChipBack)
{
    showChatWithMessages();
    // The figures agree with each other: 26880 is 42 percent of 64000.
    tools()._usageChipSnapshot = AiUsageChipSnapshot{64000, 1, 42, 26880};
    tools()._usageChipReport = ConversationContextHelper::emptyCursorUsageReport(64000);
    tools().stashUsageChip(kChipChat);
    // An empty id stashes nothing, which is why the count stays at one.
    tools().stashUsageChip(QString());
    EXPECT_EQ(tools().stashedUsageChipCount(), 1);

    // Clearing the live values means that what is read below can come only from the stash.
    tools()._usageChipSnapshot = AiUsageChipSnapshot{};
    tools()._usageChipReport.reset();
    chipRedraws = 0;
    tools().restoreUsageChip(kChipChat);
    EXPECT_EQ(chipRedraws, 1);
    EXPECT_EQ(tools().usageChipSnapshot().percentFull, 42);
    EXPECT_EQ(tools().usageChipSnapshot().sentTokens, 26880);
    ASSERT_TRUE(tools().usageChipReport());
    EXPECT_EQ(tools().usageChipReport()->windowTokens, 64000);
    // The restored values are shown until the debounced refresh recomputes them.
    EXPECT_EQ(clock.nextDueIn(), 350);

    // Leaving every chat (its only tab closed) shows the idle chip at once.
    ASSERT_EQ(assistant().chat().openChatTabIds(), QStringList{kChipChat});
    assistant().closeChatTab(kChipChat);
    EXPECT_EQ(tools().usageChipSnapshot().sentTokens, 0);
    EXPECT_EQ(tools().usageChipSnapshot().budgetTokens, assistant().contextTokenBudget());
}

} // namespace

namespace {

TEST_F(UsageChipTest, DroppedCachesRefreshTheChipOnlyOnceTheTranscriptIsPainted)
{
    showChatWithMessages();
    settleBackgroundWork();
    AiAssistantTranscript &transcript = assistant().transcript();

    transcript._beginTranscriptHydrate();
    tools()._invalidateContextCaches();
    EXPECT_FALSE(tools().isUsageChipRefreshScheduled());

    // An empty snapshot ensures that the tokens found at the end come from the refresh that the
    // end of hydration scheduled.
    tools()._usageChipSnapshot = AiUsageChipSnapshot{};
    chipRedraws = 0;
    transcript._endTranscriptHydrate();
    EXPECT_TRUE(tools().isUsageChipRefreshScheduled());
    clock.advance(350);
    clock.advance(0);
    pumpFrames();
    EXPECT_EQ(chipRedraws, 1);
    EXPECT_GT(tools().usageChipSnapshot().sentTokens, 0);
    // The outgoing estimate is the chip's sent tokens plus those of the draft, so it is compared
    // only after the refresh has filled the chip.
    EXPECT_EQ(tools().estimateOutgoingContextTokens(QStringLiteral("Add a login screen")),
              tools().usageChipSnapshot().sentTokens +
                  ConversationContextHelper::instance().estimateTokens(QStringLiteral("Add a login screen")));
}

} // namespace
