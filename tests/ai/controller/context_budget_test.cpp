/*
 * Drives the assistant's context budget end to end: a tier is chosen, its token budget is stamped
 * on the chat after the frame, messages outside the window are recorded as exclusions, and a send
 * is let through or stopped. Two fixtures carry the tests: the first puts one chat both in the
 * fake store and in the controller's list, and the second narrows it to an 8000-token tier with a
 * project root on disk. Tests often read both copies, because a change reaches the list and the
 * store by separate steps. Private fields are set directly to reach a starting state, and flush()
 * must follow before results are read, since store deliveries and zero-delay waits are queued. The
 * token counter, the MCP estimator and the model catalogue are process-wide overrides, which the
 * base fixture sets and takes back.
 */
#include "app/ai/activity/ai_cursor_context_estimator.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_assistant_send.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_context_budget.h"
#include "app/ai/controller/ai_conversation_compaction.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/model/ai_model_catalog.h"
#include "app/core/after_frame.h"
#include "app/remote/ai_chat_message_snapshot_cache.h"
#include "tests/ai/controller/chat_sessions_fixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kBudgetChat = QStringLiteral("A");
const QString kBudgetSonnet = QStringLiteral("claude-sonnet-5");
// Tiers of 8K, 16K and 32K; and a model that offers no choice.
const QString kBudgetEightK = QStringLiteral("test-budget-8k");
const QString kBudgetOnePreset = QStringLiteral("test-budget-one");
// The figures tie this text to the send-check fixture: ~12.3K is the 12300 tokens that
// writeRulesToTwelvePointThreeK() builds up, and 8K is that fixture's low tier. Changing either
// number there means changing this string too.
const QString kBudgetRulesError = QStringLiteral("Project rules and tools use ~12.3K of 8K tokens before chat history. "
                                           "Raise the context budget or trim AGENTS.md / project rules.");
const QString kBudgetContextFullError = QStringLiteral("Context is full. Older chat was summarized to stay within 8K "
                                                 "tokens. Shorten the prompt or raise the context budget before "
                                                 "sending.");
const QStringList kBudgetThreeTools{QStringLiteral("read_file"), QStringLiteral("edit_file"), QStringLiteral("run")};

// The three prices are the same for each test model; only the window and the presets differ. Both
// callers pass a window equal to the largest preset, so the top tier and the whole window are the
// same figure.
AiModelOption contextBudgetTestModel(const QString &id, qint64 maxTokens, QList<qint64> presets)
{
    AiModelOption model;
    model.id = id;
    model.label = id;
    model.firebaseModelId = id;
    model.inputUsdPerMillion = 1.0;
    model.outputUsdPerMillion = 5.0;
    model.cacheReadUsdPerMillion = 0.1;
    model.maxContextTokens = maxTokens;
    model.contextBudgetPresets = std::move(presets);
    return model;
}

MessageModel contextBudgetMessage(int index, const QString &content)
{
    MessageModel message;
    message.uid = QStringLiteral("m%1").arg(index);
    message.projectId = AssistantFixture::kProjectId;
    message.chatId = kBudgetChat;
    // Even indexes are the user's and odd ones the assistant's, so m0, m1, m2 read as an
    // alternating conversation that starts with a prompt.
    message.role = index % 2 == 0 ? MessageRole::user : MessageRole::assistant;
    message.content = content;
    // Messages lie one millisecond apart, so the index is also the age order and m0 is the oldest.
    // The base is in milliseconds, hence the factor of 1000: index 3 becomes 1700000000003 ms, or
    // 1700000000003000 microseconds.
    message.createdAt = PreciseDateTime::fromMicrosecondsSinceEpoch((1'700'000'000'000LL + index) * 1000);
    return message;
}

// Words that do not repeat, so that the tokenizer cannot fold them.
QString contextBudgetWords(int count, int seed)
{
    // Count 2 with seed 5 gives "w5x0 w5x1". The seed keeps words apart between messages, the
    // counter keeps them apart within one.
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << QStringLiteral("w%1x%2").arg(seed).arg(i);
    return words.join(QLatin1Char(' '));
}

// Project P's chat A in the store and in the list, selected, on Sonnet with
// no tier chosen; the agent's fixed context counted one token per character
// and without MCP servers; the catalogue with two test models added.
class ChatContextBudgetTest : public ChatSessionsFixture {
public:
    ChatContextBudgetTest()
    {
        // The test models are appended to a copy of the current catalogue, so the built-in models
        // stay available to the tests that use them.
        QList<AiModelOption> models = AiModelCatalog::models();
        models << contextBudgetTestModel(kBudgetEightK, 32000, {8000, 16000, 32000})
               << contextBudgetTestModel(kBudgetOnePreset, 64000, {64000});
        AiModelCatalog::setModelsForTest(models);
        AiCursorContextEstimator::setTokenCounterForTest([](const QString &text) { return qint64(text.size()); });
        AiCursorContextEstimator::setMcpEstimator([](const QString &) { return qint64(0); });
        // The model is selected and the chat stored before the assistant is bound, so that its
        // first listing already finds both.
        chats().setSelectedModelId(kBudgetSonnet);
        storeChat(chatRecord());
        bindFresh(assistant());
        // Opened by the user, so that snapshots keep it selected.
        assistant().selectChat(kBudgetChat);
        flush();
    }
    ~ChatContextBudgetTest() override
    {
        // Background work has to end before the overrides go: a task still running would otherwise
        // count with the real estimators halfway through. The overrides are static and outlive
        // this object, so leaving them set would carry them into the next test.
        settleBackgroundWork();
        AiCursorContextEstimator::setTokenCounterForTest({});
        AiCursorContextEstimator::setMcpEstimator({});
        AiModelCatalog::setModelsForTest(std::nullopt);
    }

    AiAssistantToolsCore &tools() { return assistant().toolsCore(); }
    AiContextBudget &contextBudget() { return assistant().toolsCore().contextBudget(); }
    QString chatPath() const { return chatsPathOf(kProjectId) + QStringLiteral("/") + kBudgetChat; }

    static ChatSessionModel chatRecord() { return chatModel(kBudgetChat, 1000); }
    void storeChat(const ChatSessionModel &chat) { store.put(chatPath(), chat.toMap(false)); }
    // The chat as the controller holds it, and as the store holds it.
    ChatSessionModel listed() { return listedChat(kBudgetChat).value_or(ChatSessionModel()); }
    // A missing document is read as an empty map, so the result is then a chat with default fields
    // and not an error. A test that expects an empty or zero value here does not prove that the
    // document exists.
    ChatSessionModel stored() { return ChatSessionModel::fromMap(store.read(chatPath()).value_or(QVariantMap()), false); }
    // Replaces the listed copy of the chat (what a snapshot would bring).
    void setListed(const ChatSessionModel &chat)
    {
        // Only a chat already in the list is replaced; an unknown uid adds nothing. The store is
        // left as it was, so a test that needs both copies equal calls storeChat() as well.
        for (ChatSessionModel &known : chats()._chats) {
            if (known.uid == chat.uid)
                known = chat;
        }
    }

    // Deliveries, frames and the zero-delay waits they queue.
    void flush()
    {
        // One round is not enough, because a zero-delay wait that fires can queue another
        // delivery, which in turn can queue another wait. Four rounds are the fixed limit: a
        // longer chain would need a higher count here.
        for (int i = 0; i < 4; ++i) {
            settle();
            clock.advance(0);
        }
    }
    template<typename T>
    void run(QCoro::Task<T> &&task)
    {
        // A fatal assertion returns from this helper only, not from the calling test. After a
        // failed task the flush is skipped and the test goes on with its next line.
        auto out = observe(std::move(task));
        drain(out);
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
        flush();
    }
    bool finalize()
    {
        // EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value. A task that ends without a value counts as false, the same as a stopped send.
        auto out = observe(tools().finalizeContextBudgetForCursorSend(kBudgetChat));
        drain(out);
        EXPECT_FALSE(out->error) << failureOf(out).toStdString();
        flush();
        return out->value.value_or(false);
    }
    // The summary slot held for the chat: folding it is left out, so that
    // what the exclusions do shows alone.
    void holdSummarySlot()
    {
        // Nothing in these tests releases the slot again, so it stays held for the rest of the
        // test.
        AiConversationCompaction &compaction = assistant().compaction();
        compaction._summaryInFlight = true;
        compaction._summaryChatId = kBudgetChat;
        compaction._summaryChatIdsInFlight.insert(kBudgetChat);
    }

    void showMessages(int count, int wordsEach)
    {
        // The list is written straight into the transcript and replaces what was there; the store
        // never sees these messages. The message index doubles as the word seed, so no two
        // messages share words.
        QList<MessageModel> messages;
        for (int i = 0; i < count; ++i)
            messages << contextBudgetMessage(i, contextBudgetWords(wordsEach, i));
        assistant().transcript()._messages = messages;
    }
    QStringList visibleIds()
    {
        QStringList ids;
        for (const MessageModel &message : assistant().transcript().messages())
            ids << message.uid;
        return ids;
    }
};

TEST_F(ChatContextBudgetTest, TheBudgetFollowsTheTierTheModelAndMaxMode)
{
    // The tier column is what was restored, and selectedTier is what the budget reports after
    // resolving it, which is why "max" comes back as "high" and "ultra" as "low".
    struct Case {
        const char *name;
        QString model;
        bool maxMode;
        QString tier;
        qint64 budget;
        QString selectedTier;
        bool configurable;
    };
    // Tier names are relative to the model's presets: 200000 is "medium" on a model with 32000,
    // 200000 and 1000000, but "high" on composer-2.5, where it is the largest. With a single
    // preset the tier reads "high" even though "low" was restored, and the choice is reported as
    // not configurable.
    const Case cases[] = {
        {"no tier: the smallest preset", kBudgetSonnet, false, "", 32000, "low", true},
        {"medium", kBudgetSonnet, false, "medium", 200000, "medium", true},
        {"a stored max reads as high", kBudgetSonnet, false, "max", 1000000, "high", true},
        {"a stored easy reads as low", kBudgetSonnet, false, "easy", 32000, "low", true},
        {"a tier of no model: the default", kBudgetSonnet, false, "ultra", 32000, "low", true},
        {"the largest preset is the default of composer", QStringLiteral("composer-2.5"), false, "", 200000, "high",
         true},
        {"MAX: the whole window whatever the tier", kBudgetSonnet, true, "low", 1000000, "high", true},
        {"one preset: no choice", kBudgetOnePreset, false, "low", 64000, "high", false},
    };
    // Each case sets the model, MAX mode and the tier anew, so no row depends on the one before
    // it. MAX mode in particular must be switched off again for the last row.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chats().setSelectedModelId(c.model);
        chats().setMaxMode(c.maxMode);
        contextBudget().restoreContextBudgetTierId(c.tier);
        EXPECT_EQ(contextBudget().contextTokenBudget(), c.budget);
        EXPECT_EQ(assistant().contextTokenBudget(), c.budget);
        EXPECT_EQ(contextBudget().selectedContextBudgetTierId(), std::optional<QString>(c.selectedTier));
        EXPECT_EQ(contextBudget().canConfigureContextBudget(), c.configurable);
        EXPECT_EQ(contextBudget().contextBudgetPresets(), AiModelCatalog::contextBudgetPresetsFor(false, c.model));
    }
}

TEST_F(ChatContextBudgetTest, AChosenTierIsRememberedAndItsBudgetStampedOnTheChatAfterTheFrame)
{
    QSignalSpy changed(&assistant(), &ChangeNotifier::changed);
    // Later checks compare with this starting value, because the fixture's own set-up may already
    // have moved the revision.
    const qint64 revision = tools().contextConfigRevision();

    // Two choices before the frame: only the later one is applied.
    contextBudget().setContextBudgetTier(QStringLiteral("low"));
    contextBudget().setContextBudgetTier(QStringLiteral("medium"));
    // The tier and the per-model config change at once and each call notifies, hence two signals,
    // while the chat's budget is still 0. Only the revision and the stamp wait for the frame.
    EXPECT_EQ(contextBudget().contextBudgetTierId(), QStringLiteral("medium"));
    EXPECT_EQ(chats().modelComposerConfigs().value(kBudgetSonnet).contextBudgetTierId, QStringLiteral("medium"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(listed().contextTokenBudget, 0);

    // The pump runs the work put off until after the frame, and the flush then delivers the store
    // write it started. The revision rises by one, not two, since both choices fall into one
    // frame.
    AfterFrame::pump();
    flush();
    EXPECT_EQ(tools().contextConfigRevision(), revision + 1);
    EXPECT_EQ(listed().contextTokenBudget, 200000);
    EXPECT_EQ(stored().contextTokenBudget, 200000);
    EXPECT_EQ(tools().usageChipSnapshot().budgetTokens, 200000);

    // A tier the model lacks changes nothing.
    contextBudget().setContextBudgetTier(QStringLiteral("ultra"));
    AfterFrame::pump();
    flush();
    EXPECT_EQ(contextBudget().contextBudgetTierId(), QStringLiteral("medium"));

    // The same tier again only stamps the chat that lost the budget.
    ChatSessionModel other = listed();
    // Only the listed copy is altered, which stands for a chat whose stamp differs from the chosen
    // tier. The revision must stay where it was because the configuration itself is the same, yet
    // the stamp returns to 200000.
    other.contextTokenBudget = 32000;
    setListed(other);
    clock.advance(1000);
    contextBudget().setContextBudgetTier(QStringLiteral("medium"));
    AfterFrame::pump();
    flush();
    EXPECT_EQ(tools().contextConfigRevision(), revision + 1);
    EXPECT_EQ(listed().contextTokenBudget, 200000);
}

TEST_F(ChatContextBudgetTest, SettingABudgetSnapsToAPresetAndAModelWithoutChoiceIgnoresIt)
{
    struct Case {
        const char *name;
        QString model;
        qint64 requested;
        QString tierAfter;
        qint64 stamped;
    };
    // 150000 lies 118000 above the 32000 preset and 50000 below the 200000 one, so it snaps to
    // "medium". The single-preset row asks for exactly its preset and still leaves the tier empty
    // and the chat unstamped.
    const Case cases[] = {
        {"snapped to the nearest preset", kBudgetSonnet, 150000, "medium", 200000},
        {"above the maximum: the largest", kBudgetSonnet, 5000000, "high", 1000000},
        {"one preset: nothing", kBudgetOnePreset, 64000, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chats().setSelectedModelId(c.model);
        // Each row starts with no tier and a budget of 0 in both copies. Otherwise the stamp left
        // by the row before would make the last row, which expects 0, fail.
        contextBudget().restoreContextBudgetTierId(QString());
        ChatSessionModel reset = listed();
        reset.contextTokenBudget = 0;
        setListed(reset);
        storeChat(reset);
        flush();
        clock.advance(1000);
        const qint64 revision = tools().contextConfigRevision();

        auto out = observe(contextBudget().setContextTokenBudget(c.requested));
        // The caller does not wait for the stamp and the sync.
        ASSERT_TRUE(out->done);
        flush();
        // Moves the test clock on so that delayed work left behind by the call comes due before
        // the checks.
        clock.advance(350);
        flush();

        EXPECT_EQ(contextBudget().contextBudgetTierId(), c.tierAfter);
        // A stamped value of 0 marks a row that must change nothing, so the revision is expected
        // to rise only for the others.
        EXPECT_EQ(tools().contextConfigRevision(), revision + (c.stamped > 0 ? 1 : 0));
        EXPECT_EQ(listed().contextTokenBudget, c.stamped);
        EXPECT_EQ(stored().contextTokenBudget, c.stamped);
    }
}

TEST_F(ChatContextBudgetTest, UsageFiguresOfListedChatsAreTakenOverAndATierMigratesOnlyWhenNoneWasChosen)
{
    ChatSessionModel used = chatModel(QStringLiteral("U"), 2000, std::nullopt, 64000);
    // The five figures are, in order, input, output, cache reads, cache writes and reasoning.
    used.lastCursorUsage = AiCursorUsage{1200, 300, 50, 10, 0};
    used.lastCursorToolNames = kBudgetThreeTools;
    used.lastOrvaneSkillPromptTokens = 900;
    store.put(chatsPathOf(kProjectId) + QStringLiteral("/U"), used.toMap(false));
    ChatSessionModel reasoningOnly = chatModel(QStringLiteral("R"), 3000);
    // Only the reasoning figure is set. That does not count as usage to take over, so chat R must
    // get no entry at all, as opposed to an entry of zeros.
    reasoningOnly.lastCursorUsage = AiCursorUsage{0, 0, 0, 0, 400};
    store.put(chatsPathOf(kProjectId) + QStringLiteral("/R"), reasoningOnly.toMap(false));
    flush();

    EXPECT_EQ(tools().cursorUsageByChatId().value(QStringLiteral("U")), *used.lastCursorUsage);
    EXPECT_EQ(tools().cursorToolNamesByChatId().value(QStringLiteral("U")), kBudgetThreeTools);
    EXPECT_EQ(tools().skillPromptTokensByChatId().value(QStringLiteral("U")), 900);
    EXPECT_FALSE(tools().cursorUsageByChatId().contains(QStringLiteral("R")));
    EXPECT_FALSE(tools().skillPromptTokensByChatId().contains(QStringLiteral("R")));
    // The listing brought a chat stamped with 64000 while no tier was chosen.
    EXPECT_EQ(contextBudget().contextBudgetTierId(), QStringLiteral("low"));

    struct Case {
        const char *name;
        QString tierBefore;
        qint64 chatBudget;
        QString tierAfter;
    };
    // 64000 is 32000 away from the low preset and 136000 away from the medium one, so it migrates
    // to "low". The migration needs both an empty tier and a stamped chat; if either is lacking
    // the tier stays as it is.
    const Case cases[] = {
        {"no tier: the nearest one", "", 64000, "low"},
        {"no tier: an exact one", "", 200000, "medium"},
        {"a chosen tier stays", "high", 64000, "high"},
        {"an unstamped chat changes nothing", "", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        contextBudget().restoreContextBudgetTierId(c.tierBefore);
        // The configs are emptied for each row, since an entry written by an earlier migration
        // would make the contains() check below pass or fail for the wrong reason.
        chats()._modelComposerConfigs.clear();
        tools()._hydrateContextUsageFromChat(chatModel(QStringLiteral("M"), 4000, std::nullopt, c.chatBudget));
        EXPECT_EQ(contextBudget().contextBudgetTierId(), c.tierAfter);
        EXPECT_EQ(chats().modelComposerConfigs().contains(kBudgetSonnet), c.tierBefore.isEmpty() && c.chatBudget > 0);
    }
}

TEST_F(ChatContextBudgetTest, ABudgetStampedLocallyIsKeptAgainstAnOlderServerCopy)
{
    struct Case {
        const char *name;
        qint64 localBudget;
        qint64 localUpdatedMs;
        qint64 incomingBudget;
        qint64 incomingUpdatedMs;
        qint64 expected;
    };
    // The local budget wins when its chat is at least as new as the incoming one, so a tie at 5000
    // keeps 200000. At 3000 against 4000 the local stamp is older and the server's 32000 is taken.
    const Case cases[] = {
        {"newer local budget kept", 200000, 5000, 32000, 4000, 200000},
        {"as new as the server's: kept", 200000, 5000, 32000, 5000, 200000},
        {"older local budget gives way", 200000, 3000, 32000, 4000, 32000},
        {"same budget", 32000, 5000, 32000, 4000, 32000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setListed(chatModel(kBudgetChat, c.localUpdatedMs, std::nullopt, c.localBudget));
        const ChatSessionModel incoming = chatModel(kBudgetChat, c.incomingUpdatedMs, std::nullopt, c.incomingBudget);
        const ChatSessionModel merged = contextBudget()._preserveNewerLocalContextBudget(incoming);
        EXPECT_EQ(merged.contextTokenBudget, c.expected);
        // Only the budget is carried over from the local copy. The merged chat keeps the incoming
        // time, so it does not pose as newer than the server's version.
        EXPECT_EQ(merged.updatedAt, incoming.updatedAt);
    }
    // No loaded copy: the incoming chat as it is.
    const ChatSessionModel unknown = chatModel(QStringLiteral("Z"), 1, std::nullopt, 32000);
    EXPECT_EQ(contextBudget()._preserveNewerLocalContextBudget(unknown), unknown);

    // Through the live list: a snapshot with the older server copy.
    setListed(chatModel(kBudgetChat, 9000, std::nullopt, 200000));
    // The stored copy is older, 8000 against 9000, so the snapshot brings its own time but not its
    // 32000: the list ends up with the local 200000 and the time 8000.
    storeChat(chatModel(kBudgetChat, 8000, std::nullopt, 32000));
    flush();
    EXPECT_EQ(listed().contextTokenBudget, 200000);
    EXPECT_EQ(listed().updatedAt, chatModel(kBudgetChat, 8000).updatedAt);
}

TEST_F(ChatContextBudgetTest, SyncRecordsEveryMessageOutsideTheWindowAndKeepsThemOutWhenTheBudgetGrows)
{
    // Twelve long messages on a 32K budget: the oldest no longer fit.
    showMessages(12, 900);
    holdSummarySlot();
    ChatSessionModel chat = listed();
    // m10 is among the newest messages, so its exclusion comes from the user's choice and not from
    // a lack of room. It tells whether the sync merges with the existing list or overwrites it.
    chat.excludedFromContextMessageIds = {QStringLiteral("m10")};
    setListed(chat);
    storeChat(chat);
    flush();

    run(tools().syncContextExclusionsToWindow());
    const QStringList excluded = listed().excludedFromContextMessageIds;
    QStringList windowIds;
    for (const MessageModel &message : tools().contextWindow().messages)
        windowIds << message.uid;
    // More than one entry proves that the window dropped messages besides the manual m10; without
    // this the checks below could pass with nothing dropped.
    ASSERT_GT(excluded.size(), 1);
    ASSERT_FALSE(windowIds.isEmpty());
    // Dropped and manually excluded alike, in message order; together with
    // the window they are the whole conversation.
    EXPECT_TRUE(excluded.contains(QStringLiteral("m10")));
    EXPECT_EQ(excluded.constFirst(), QStringLiteral("m0"));
    // The two lists are joined out of conversation order, so both sides are sorted before they are
    // compared. The sort is by text, with m10 before m2, which does no harm because both sides get
    // the same one. A message in both lists, or in neither, makes them differ.
    QStringList all = excluded + windowIds;
    std::sort(all.begin(), all.end());
    QStringList expectedAll = visibleIds();
    std::sort(expectedAll.begin(), expectedAll.end());
    EXPECT_EQ(all, expectedAll);
    QStringList inOrder;
    for (const QString &id : visibleIds()) {
        if (excluded.contains(id))
            inOrder << id;
    }
    EXPECT_EQ(excluded, inOrder);
    EXPECT_EQ(stored().excludedFromContextMessageIds, excluded);

    // A larger budget does not bring the messages back.
    contextBudget().restoreContextBudgetTierId(QStringLiteral("high"));
    // Without this the second sync could reuse the window computed for 32000 tokens, and the test
    // would not show what the larger budget does.
    tools()._invalidateContextCaches();
    run(tools().syncContextExclusionsToWindow());
    EXPECT_EQ(listed().excludedFromContextMessageIds, excluded);
    EXPECT_TRUE(assistant().isMessageExcludedFromContext(QStringLiteral("m0")));
    EXPECT_FALSE(assistant().isMessageExcludedFromContext(QStringLiteral("m11")));
}

TEST_F(ChatContextBudgetTest, ExcludingKeepsTheSummaryWhileReincludingAndClearingDropIt)
{
    ChatSessionModel chat = listed();
    chat.conversationSummary = QStringLiteral("The user wants a sticky header.");
    chat.conversationSummaryThroughMessageId = QStringLiteral("m3");
    setListed(chat);
    storeChat(chat);

    // Toggling adds a message that is in the context and removes one that is excluded, so m1 and
    // m2 are both added here and the second toggle of m1 below takes it back.
    run(assistant().toggleMessageInContext(QStringLiteral("m1")));
    run(assistant().toggleMessageInContext(QStringLiteral("m2")));
    EXPECT_EQ(stored().excludedFromContextMessageIds, (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));
    EXPECT_EQ(stored().conversationSummary, chat.conversationSummary);
    EXPECT_TRUE(assistant().isMessageExcludedFromContext(QStringLiteral("m1")));

    // Bringing a message back clears the summary text together with the id it reaches through;
    // keeping one without the other would leave a mark with no summary behind it. Both copies are
    // checked.
    run(assistant().toggleMessageInContext(QStringLiteral("m1")));
    for (const ChatSessionModel &copy : {listed(), stored()}) {
        EXPECT_EQ(copy.excludedFromContextMessageIds, QStringList{QStringLiteral("m2")});
        EXPECT_EQ(copy.conversationSummary, QString());
        EXPECT_EQ(copy.conversationSummaryThroughMessageId, QString());
    }
    EXPECT_FALSE(assistant().isMessageExcludedFromContext(QStringLiteral("m1")));

    chat = listed();
    // The re-inclusion above emptied the summary, so the listed chat is given one again for the
    // clearing to drop.
    chat.conversationSummary = QStringLiteral("Folded again.");
    setListed(chat);
    run(assistant().clearContextExclusions());
    EXPECT_EQ(stored().excludedFromContextMessageIds, QStringList());
    EXPECT_EQ(stored().conversationSummary, QString());
    EXPECT_FALSE(assistant().isMessageExcludedFromContext(QStringLiteral("m2")));

    // Without a selected chat nothing is excluded.
    selectChat(assistant(), std::nullopt);
    EXPECT_FALSE(assistant().isMessageExcludedFromContext(QStringLiteral("m2")));
}

TEST_F(ChatContextBudgetTest, AViewerChangesNeitherExclusionsNorTheStampedBudget)
{
    showMessages(12, 900);
    holdSummarySlot();
    ChatSessionModel chat = listed();
    chat.excludedFromContextMessageIds = {QStringLiteral("m4")};
    chat.conversationSummary = QStringLiteral("Kept.");
    setListed(chat);
    storeChat(chat);
    flush();
    // Read again after the flush, so that the comparison uses the chat as the list holds it once
    // the snapshot has arrived, its update time included.
    chat = listed();
    // Giving up the lock turns the member into a viewer. It happens after the set-up, and the
    // assertion below makes sure that the actions really run without the right to change the
    // workspace.
    world.ide.lockMemberId.reset();
    ASSERT_FALSE(assistant().canMutateProjectWorkspace());

    struct Case {
        const char *name;
        std::function<QCoro::Task<void>()> action;
    };
    // The actions are kept as functions, not as tasks, so that each one starts only when its row
    // runs. Every one must finish without an error and leave both copies as they were, including
    // the update time.
    const Case cases[] = {
        {"exclude", [this] { return assistant().toggleMessageInContext(QStringLiteral("m5")); }},
        {"re-include", [this] { return assistant().toggleMessageInContext(QStringLiteral("m4")); }},
        {"clear", [this] { return assistant().clearContextExclusions(); }},
        {"stamp", [this] { return contextBudget()._stampSelectedChatContextBudget(200000); }},
        {"budget", [this] { return assistant().setContextTokenBudget(200000); }},
        {"sync", [this] { return tools().syncContextExclusionsToWindow(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        run(c.action());
        clock.advance(350);
        flush();
        for (const ChatSessionModel &copy : {listed(), stored()}) {
            EXPECT_EQ(copy.excludedFromContextMessageIds, chat.excludedFromContextMessageIds);
            EXPECT_EQ(copy.conversationSummary, chat.conversationSummary);
            EXPECT_EQ(copy.contextTokenBudget, chat.contextTokenBudget);
            EXPECT_EQ(copy.updatedAt, chat.updatedAt);
        }
    }
}

// The 8K tier of the test model, an Ask turn (no sub-agent definitions) and a
// project root whose AGENTS.md the estimate reads.
class ChatContextBudgetSendCheckTest : public ChatContextBudgetTest {
public:
    ChatContextBudgetSendCheckTest()
    {
        chats().setSelectedModelId(kBudgetEightK);
        chats().setAgentMode(AiAgentMode::ask);
        contextBudget().restoreContextBudgetTierId(QStringLiteral("low"));
        world.codebaseIndexRoot = root.path();
        showMessages(4, 20);
    }

    // Rules that bring the fixed part with the default tools to 12,300.
    void writeRulesToTwelvePointThreeK()
    {
        // Measured with an empty root path, so an AGENTS.md already on disk does not count towards
        // the base. One character is one token, so the file fills the rest: a base of 4300, for
        // example, would take 8000 letters to reach 12300.
        const qint64 base = AiCursorContextEstimator::estimateFixedOverheadTokens({}, 0, QString(), false);
        // Keeps the letter count below positive, should the fixed part ever grow past 12300.
        ASSERT_LT(base, 12300);
        QFile rules(QDir(root.path()).filePath(QStringLiteral("AGENTS.md")));
        ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
        // The file is closed when the object leaves the scope at the end of this function, so the
        // text is on disk before a caller's next estimate reads it.
        rules.write(QByteArray(12300 - base, 'r'));
    }

    QTemporaryDir root;
};

TEST_F(ChatContextBudgetSendCheckTest, RulesAndToolsOverTheBudgetStopTheSendWhileSkillsAloneGiveWay)
{
    ASSERT_EQ(contextBudget().contextTokenBudget(), 8000);
    struct Case {
        const char *name;
        bool rulesOverBudget;
        QStringList tools;
        qint64 skills;
        bool allowed;
        QString error;
        qint64 skillsAfter;
    };
    // The low tier holds 8000. With rules and tools at 12300 the send stops, and the 500 skill
    // tokens are dropped all the same. With 9000 skill tokens and no rules, dropping the skills is
    // enough and the send goes on; with 1000 they are kept.
    const Case cases[] = {
        {"rules and tools fill the budget", true, {}, 500, false, kBudgetRulesError, 0},
        {"skills alone over the budget: the turn goes without them", false, kBudgetThreeTools, 9000, true, "", 0},
        {"everything fits", false, kBudgetThreeTools, 1000, true, "", 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QDir(root.path()).filePath(QStringLiteral("AGENTS.md")));
        // The rules file changes between rows, so estimates cached from the previous row must go.
        AiCursorContextEstimator::resetCaches();
        if (c.rulesOverBudget)
            writeRulesToTwelvePointThreeK();
        tools()._cursorToolNamesByChatId.insert(kBudgetChat, c.tools);
        tools()._skillPromptTokensByChatId.insert(kBudgetChat, c.skills);
        // The error lives in the turn session's record. Removing the session keeps one row's error
        // out of the next, and finalize() has to create a new one for the checks below.
        assistant().core()._removeTurnSession(kBudgetChat);

        EXPECT_EQ(finalize(), c.allowed);
        const std::shared_ptr<TurnSession> turn = assistant().core().turnSession(kBudgetChat);
        ASSERT_TRUE(turn);
        EXPECT_EQ(turn->record().composerError.value_or(QString()), c.error);
        EXPECT_EQ(tools().skillPromptTokensByChatId().value(kBudgetChat), c.skillsAfter);
    }

    // The chip agrees: the fixed part alone fills the budget, the messages
    // get nothing rather than a negative share.
    writeRulesToTwelvePointThreeK();
    // An empty tool list matches the one the rules file was measured with; the three tools left by
    // the last row would move the fixed part away from 12300.
    tools()._cursorToolNamesByChatId.insert(kBudgetChat, {});
    tools()._invalidateContextCaches();
    const AiContextUsageReport report = tools().buildContextUsageReport();
    EXPECT_EQ(report.windowTokens, 8000);
    EXPECT_EQ(report.percentFull(), 100);
    for (const AiContextSegment &segment : report.segments) {
        if (segment.id == QStringLiteral("conversation")) {
            EXPECT_EQ(segment.tokens, 0);
        }
    }
}

// Trimming the skills to fit takes only the chat's skill context out of
// its budget and always lets the send go on.
TEST_F(ChatContextBudgetSendCheckTest, TrimmingTheSkillsToFitZeroesOnlyThatChatsSkillContext)
{
    // More skill tokens than the whole 8000 budget, so they can't fit whatever else is counted.
    // The second chat is there to show that its 700 are left alone.
    tools()._skillPromptTokensByChatId.insert(kBudgetChat, 9000);
    tools()._skillPromptTokensByChatId.insert(QStringLiteral("other"), 700);
    tools()._cursorToolNamesByChatId.insert(kBudgetChat, kBudgetThreeTools);

    auto out = observe(tools()._trimOrvaneSkillsToFitBudget(kBudgetChat));
    drain(out, 100);

    EXPECT_EQ(out->value, std::optional<bool>(true));
    // The fallback of -1 tells an entry set to 0 from one that was removed.
    EXPECT_EQ(tools().skillPromptTokensByChatId().value(kBudgetChat, -1), 0);
    EXPECT_EQ(tools().skillPromptTokensByChatId().value(QStringLiteral("other")), 700);
    EXPECT_EQ(tools().cursorToolNamesByChatId().value(kBudgetChat), kBudgetThreeTools);
}

TEST_F(ChatContextBudgetSendCheckTest, AReportOverTheWindowStopsTheSendOnceTheExclusionsAreSynced)
{
    // The turn runs in Ask while the composer shows Agent: the report counts
    // the sub-agent definitions that the turn's own overhead leaves out, and
    // the skills fill the budget up to one token below it.
    chats()._agentMode = AiAgentMode::agent;
    holdSummarySlot();
    tools()._cursorToolNamesByChatId.insert(kBudgetChat, kBudgetThreeTools);
    const qint64 base =
        AiCursorContextEstimator::estimateFixedOverheadTokens(kBudgetThreeTools, 0, root.path(), false);
    ASSERT_LT(base, 7999);
    // The definitions must add at least two tokens: 7999 + 2 is 8001, over the budget, whereas one
    // more token would only fill it.
    ASSERT_GT(AiCursorContextEstimator::_estimateSubagentDefinitionTokens(), 1);
    // Brings the turn's own overhead to exactly 7999 of 8000, so the first check, on rules, tools
    // and skills, passes and the refusal has to come from the full report.
    tools()._skillPromptTokensByChatId.insert(kBudgetChat, 7999 - base);

    EXPECT_FALSE(finalize());
    EXPECT_EQ(assistant().core().turnSession(kBudgetChat)->record().composerError.value_or(QString()),
              kBudgetContextFullError);
    // The sync ran first: the older messages have no room left.
    const QStringList excluded = stored().excludedFromContextMessageIds;
    ASSERT_FALSE(excluded.isEmpty());
    EXPECT_EQ(excluded.constFirst(), QStringLiteral("m0"));
    // The skills keep their tokens, because they fit the turn's own overhead and trimming applies
    // only when they don't.
    EXPECT_EQ(tools().skillPromptTokensByChatId().value(kBudgetChat), 7999 - base);
}

TEST_F(ChatContextBudgetSendCheckTest, TheRunnerFailsANewPromptOverTheBudgetBeforeHoldingTokensButRestartsTheSame)
{
    writeRulesToTwelvePointThreeK();
    // Index 0 makes this a user message. It is put in the snapshot cache under its own uid, which
    // the turn session is bound to below.
    MessageModel user = contextBudgetMessage(0, QStringLiteral("Keep the header on top"));
    user.uid = QStringLiteral("u1");
    user.assistantDeliveryStatus = MessageAssistantDeliveryStatus::pending;
    AiChatMessageSnapshotCache::instance().put(kBudgetChat, {user});
    // The first event names the tools and the last one carries the usage; the checks at the end of
    // the test look for both on the chat.
    scriptRun(QStringLiteral("run-A1"),
              {R"({"seq":1,"event":"message","payload":{"type":"system","tools":["read_file","edit_file"]}})",
               R"({"seq":2,"event":"message","payload":{"type":"assistant","message":{"content":[{"type":"text","text":"Done."}]}}})",
               R"({"seq":3,"event":"done","payload":{"status":"finished","runId":"run-A1","usage":{"inputTokens":1200,"outputTokens":300}}})"});

    struct Case {
        const char *name;
        bool restartSamePrompt;
        bool started;
    };
    // The order matters: requests are counted over the whole test, so the expected 1 for the
    // restart holds only because the new prompt before it started none.
    const Case cases[] = {{"a new prompt", false, false}, {"the same prompt restarted", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        assistant().core().ensureTurnSession(kBudgetChat)->bindPrompt(user.uid);
        assistant().send()._restartSamePrompt = c.restartSamePrompt;
        // The ledger is compared by difference, so turns recorded earlier do not count. No new
        // turn for the refused prompt shows that it was stopped before any tokens were held.
        const int turnsBefore = ledgerTurnCount();
        // The refusal of the first row is kept under the same message id, and would be mistaken
        // for an error of the restart.
        assistant().delivery()._deliveryErrorsByUserMessageId.remove(user.uid);
        auto out = observe(assistant().turnRunner().startAgentStream(
            kBudgetChat, {AiChatContent::user(user.content)}, {}, kProjectId));
        drain(out, 1000);
        ASSERT_FALSE(out->error) << failureOf(out).toStdString();
        flush();
        assistant().send()._restartSamePrompt = false;

        int turnStarts = 0;
        for (const FakeRequest &request : server.requests()) {
            if (request.headers.value("x-orvane-workspace-path") == "/v1/turns")
                ++turnStarts;
        }
        EXPECT_EQ(turnStarts, c.started ? 1 : 0);
        EXPECT_EQ(ledgerTurnCount() - turnsBefore, c.started ? 1 : 0);
        EXPECT_EQ(assistant().delivery().deliveryErrorForUserMessage(user.uid),
                  c.started ? std::nullopt : std::optional<QString>(kBudgetRulesError));
    }

    // The run's report was kept for the estimates and stored on the chat.
    EXPECT_EQ(tools().cursorToolNamesByChatId().value(kBudgetChat),
              (QStringList{QStringLiteral("read_file"), QStringLiteral("edit_file")}));
    EXPECT_EQ(tools().cursorUsageByChatId().value(kBudgetChat).inputTokens, 1200);
    EXPECT_EQ(stored().lastCursorUsage, std::optional<AiCursorUsage>(AiCursorUsage{1200, 300, 0, 0, 0}));
    EXPECT_EQ(stored().lastCursorToolNames, tools().cursorToolNamesByChatId().value(kBudgetChat));
    // One sample, from the restarted run: the refused prompt never produced a usage to learn from.
    EXPECT_EQ(calibration.sampleCountFor(kBudgetEightK), 1);
}

TEST_F(ChatContextBudgetTest, UsageIsStoredOnTheChatOnlyWhenItChanged)
{
    const AiCursorUsage usage{1200, 300, 40, 20, 5};
    struct Case {
        const char *name;
        AiCursorUsage usage;
        QStringList tools;
        qint64 skills;
        bool writes;
    };
    // The rows build on each other. The second repeats the first and so has nothing to write; the
    // third changes only the tools; the last changes tools and skills, while its usage has only a
    // reasoning figure and the document keeps the one stored before.
    const Case cases[] = {
        {"a new usage", usage, kBudgetThreeTools, 700, true},
        {"identical: nothing", usage, kBudgetThreeTools, 700, false},
        {"new tools", usage, {QStringLiteral("run")}, 700, true},
        {"reasoning only: the usage is left out", AiCursorUsage{0, 0, 0, 0, 90}, kBudgetThreeTools, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tools()._cursorUsageByChatId.insert(kBudgetChat, c.usage);
        tools()._cursorToolNamesByChatId.insert(kBudgetChat, c.tools);
        tools()._skillPromptTokensByChatId.insert(kBudgetChat, c.skills);
        // A write would take this planned failure.
        if (!c.writes)
            store.store().faults().failNext(StoreOperation::Set, chatPath(), StoreCode::Unavailable);
        run(tools()._persistContextUsageForChat(kBudgetChat));
        // A failure still pending means that no write reached the chat's document; one that was
        // used up would bring the count to 0.
        EXPECT_EQ(store.store().faults().pendingCount(), c.writes ? 0 : 1);
        // Takes away the unused failure, which would otherwise hit the write of the next row.
        store.store().faults().clear();

        const ChatSessionModel doc = stored();
        EXPECT_EQ(doc.lastCursorToolNames, c.tools);
        EXPECT_EQ(doc.lastOrvaneSkillPromptTokens, c.skills);
        // A usage without input, output or cache counts is not stored.
        EXPECT_EQ(doc.lastCursorUsage, std::optional<AiCursorUsage>(usage));
        EXPECT_EQ(listed().lastCursorToolNames, c.tools);
        EXPECT_EQ(listed().lastOrvaneSkillPromptTokens, c.skills);
    }
}

TEST_F(ChatContextBudgetTest, AFailedUsageWriteIsLoggedAndTriedAgainWithTheNextReport)
{
    tools()._skillPromptTokensByChatId.insert(kBudgetChat, 300);
    store.store().faults().failNext(StoreOperation::Set, chatPath(), StoreCode::Unavailable);
    run(tools()._persistContextUsageForChat(kBudgetChat));
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAiAssistant._persistContextUsageForChat: ")));
    // The listed copy keeps its old value after a failed write, while the 300 stays in the map by
    // chat id. That difference is what lets the next call see something to store.
    EXPECT_EQ(listed().lastOrvaneSkillPromptTokens, 0);
    EXPECT_EQ(tools().skillPromptTokensByChatId().value(kBudgetChat), 300);

    run(tools()._persistContextUsageForChat(kBudgetChat));
    EXPECT_EQ(stored().lastOrvaneSkillPromptTokens, 300);
    EXPECT_EQ(listed().lastOrvaneSkillPromptTokens, 300);

    // With no project open there is no chats path to write to.
    tools()._skillPromptTokensByChatId.insert(kBudgetChat, 400);
    // Both the open project and the id the chat list holds are cleared, so neither can supply a
    // path. The call ends without an error and the stored figure stays at 300, not 400.
    world.openProjectId.reset();
    chats()._projectId.reset();
    run(tools()._persistContextUsageForChat(kBudgetChat));
    EXPECT_EQ(stored().lastOrvaneSkillPromptTokens, 300);
}

TEST_F(ChatContextBudgetTest, OnlyUsageWithInputOrCacheWritesCalibratesTheEstimate)
{
    showMessages(4, 40);
    struct Case {
        const char *name;
        AiCursorUsage usage;
        int samples;
    };
    // The sample count runs on from row to row: 0 after the first, then 1, then 2. Output, cache
    // reads and reasoning add nothing; a non-zero input or cache-write figure adds one sample each
    // time.
    const Case cases[] = {
        {"output and cache reads only", AiCursorUsage{0, 900, 400, 0, 50}, 0},
        {"input", AiCursorUsage{5000, 900, 0, 0, 0}, 1},
        {"cache writes", AiCursorUsage{0, 0, 0, 3000, 0}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tools()._calibrateContextEstimateFromCursorUsage(c.usage);
        EXPECT_EQ(calibration.sampleCountFor(kBudgetSonnet), c.samples);
    }
}

} // namespace
