/*
 * Checks two helpers that keep a conversation within a model's token window: one picks the
 * messages to send and reports usage, the other folds turns into a running summary. The first
 * group injects an estimator that counts characters, so the expected token numbers follow from
 * string lengths. The second group injects a fake model call that records its request and returns
 * a preset answer, so a test sees both what was asked and how the reply was used. Summary calls
 * are coroutines and go through test::runTask before their result is inspected.
 */
#include "app/ai/markup/ai_conversation_summary_helper.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// One token per character: budgets in the tests read as lengths.
ConversationContextHelper lengthHelper()
{
    // The second callback rewrites assistant replies. Its 7-character prefix shows up as 7 extra
    // tokens wherever a reply has gone through it.
    return ConversationContextHelper([](const QString &text, const QString &) { return qint64(text.size()); },
                                     [](const QString &reply) { return QStringLiteral("[note] ") + reply; });
}

MessageModel message(const QString &id, MessageRole role, const QString &content)
{
    MessageModel m;
    m.uid = id;
    m.role = role;
    m.content = content;
    return m;
}

// Keeps the list order, so a comparison checks the sequence of the messages as well as which ones
// were picked.
QStringList ids(const QList<MessageModel> &messages)
{
    QStringList out;
    for (const auto &m : messages)
        out << m.uid;
    return out;
}

} // namespace

TEST(ConversationContextHelperTest, BudgetLeavesRoomForFixedDraftSummaryAndReserve)
{
    const ConversationContextHelper helper = lengthHelper();
    // 10,000 - 1,000 - 500 - 2,000 - 512 = 5,988 for the history.
    const QString draft(500, QLatin1Char('d'));
    // A message costs its length plus 8, so these two take 2 * 2,990 = 5,980 and fit.
    const QList<MessageModel> fits{message("a", MessageRole::user, QString(2982, 'a')),
                                   message("b", MessageRole::user, QString(2982, 'b'))};
    auto window = helper.compute(2000, {}, fits, draft, 10000, 1000);
    // The extra parentheses are needed: the preprocessor does not see braces as grouping and would
    // split the list at its comma into a third macro argument.
    EXPECT_EQ(ids(window.messages), (QStringList{"a", "b"}));
    // The total holds the last argument (1,000), the draft (500) and the messages. The 2,000
    // passed first narrows the budget but is not counted as used.
    EXPECT_EQ(window.usedTokens, 1000 + 500 + 2 * 2990);
    // "a" now costs 2,999, and 2,999 + 2,990 = 5,989 is one token over the budget. The newer
    // message has priority, so "b" stays.
    const QList<MessageModel> tooMuch{message("a", MessageRole::user, QString(2991, 'a')),
                                      message("b", MessageRole::user, QString(2982, 'b'))};
    window = helper.compute(2000, {}, tooMuch, draft, 10000, 1000);
    EXPECT_EQ(ids(window.messages), QStringList{"b"});
    EXPECT_EQ(window.droppedCount, 1);
}

TEST(ConversationContextHelperTest, TheNewestEligibleMessageIsAlwaysSent)
{
    const ConversationContextHelper helper = lengthHelper();
    // "new" counts as 5,500 after the cap, which leaves 10,000 - 512 - 5,500 = 3,988. That is too
    // little for "huge", also capped at 5,500, and for "old" at 4,008.
    const QList<MessageModel> history{message("old", MessageRole::user, QString(4000, 'o')),
                                      message("huge", MessageRole::user, QString(20000, 'h')),
                                      message("new", MessageRole::user, QString(9000, 'n'))};
    auto window = helper.compute(0, {}, history, QString(), 10000, 0);
    EXPECT_EQ(ids(window.messages), QStringList{"new"});
    EXPECT_EQ(window.usedTokens, 5500); // capped per message at 55 %
    EXPECT_EQ(window.droppedCount, 2);

    // A negative budget still sends the newest eligible message.
    window = helper.compute(50000, {}, history, QString(), 10000, 0);
    EXPECT_EQ(ids(window.messages), QStringList{"new"});
    // The budget is below zero here, yet the reported use must stay within the window.
    EXPECT_LE(window.usedTokens, window.windowTokens);

    // Excluding it makes the next one the message always sent; excluded
    // messages are not counted as dropped.
    window = helper.compute(0, {"new"}, history, QString(), 10000, 0);
    EXPECT_EQ(ids(window.messages), QStringList{"huge"});
    // The dropped one is "old": its 4,008 tokens do not fit in the 3,988 left beside "huge".
    EXPECT_EQ(window.droppedCount, 1);
    // The last argument alone is far larger than the window of 600. The used count is clamped to
    // the window, so the ratio stops at 1.0 instead of going past 166.
    window = helper.compute(0, {}, history, QString(), 600, 100000);
    EXPECT_EQ(window.usedTokens, 600);
    EXPECT_DOUBLE_EQ(window.usageRatio(), 1.0);
    EXPECT_TRUE(window.isNearLimit());
    // A default-constructed window reports 0, so the ratio can be read before anything has been
    // computed.
    EXPECT_DOUBLE_EQ(ConversationContextWindow().usageRatio(), 0.0);
}

TEST(ConversationContextHelperTest, MessageEstimates)
{
    ConversationContextHelper helper = lengthHelper();
    // One character past 2,000 switches to a cheaper estimate: the injected callbacks would have
    // given 2,001 + 7 + 8 = 2,016.
    EXPECT_EQ(helper.estimateMessageTokensForBudget(message("a", MessageRole::assistant, QString(2001, 'x')), 100000),
              580);
    // Exactly 2,000 characters go through the estimator and the sanitizer.
    EXPECT_EQ(helper.estimateMessageTokensForBudget(message("a", MessageRole::assistant, QString(2000, 'x')), 100000),
              2000 + 7 + 8);
    // User text gets no "[note] " prefix, so this is 5 + 8. The next check shows that its outer
    // spaces are kept too.
    EXPECT_EQ(helper.estimateMessageTokens(message("u", MessageRole::user, "hello")), 13);
    EXPECT_EQ(helper.contentForContextEstimate(message("u", MessageRole::user, " hi ")), QStringLiteral(" hi "));
    // 55 % of 500 is 275, so the floor of 512 applies. At 200,000 the share itself, 110,000, is
    // the cap.
    EXPECT_EQ(ConversationContextHelper::perMessageTokenCap(500), 512);
    EXPECT_EQ(ConversationContextHelper::perMessageTokenCap(200000), 110000);
    // The id is trimmed before it is bound, and one that is blank after trimming leaves no model
    // bound.
    helper.bindModelId(QStringLiteral("  "));
    EXPECT_FALSE(helper.boundModelId());
    helper.bindModelId(QStringLiteral(" claude "));
    EXPECT_EQ(helper.boundModelId(), QStringLiteral("claude"));
}

TEST(ConversationContextHelperTest, ManualExclusionsThatChangeWhatIsSent)
{
    const ConversationContextHelper helper = lengthHelper();
    // A window of 1,000 leaves 488 after the 512 reserve. "near" takes 108 of that, and "far",
    // capped at 550, does not fit in the remaining 380 even with nothing excluded.
    const QList<MessageModel> history{message("far", MessageRole::user, QString(5000, 'f')),
                                      message("near", MessageRole::user, QString(100, 'n'))};
    EXPECT_TRUE(helper.manualExclusions(0, history, QString(), {}, 1000, 0).isEmpty());
    // Excluding "far" therefore changes nothing and it is not reported, while "near" would have
    // been sent.
    EXPECT_EQ(helper.manualExclusions(0, history, QString(), {"far", "near"}, 1000, 0), QSet<QString>{"near"});
}

TEST(ConversationContextHelperTest, UsageReportCutsTheDraftFirst)
{
    // system, tools, rules, skills, mcp, subagents, summarized, conversation, draft
    const std::array<qint64, 9> breakdown{100, 100, 100, 100, 100, 100, 200, 300, 400};
    // The parts add up to 1,500, which is 200 over the window. The draft alone absorbs this and
    // goes from 400 to 200.
    auto report = ConversationContextHelper::buildCursorUsageReport(breakdown, 1300, 3);
    // Captures by reference, so the same lambda reads the new report after the reassignment below.
    const auto tokensOf = [&report](const char *id) {
        for (const auto &segment : report.segments) {
            if (segment.id == QLatin1String(id))
                return segment.tokens;
        }
        // -1 tells a missing segment from one that is present with zero tokens. The cast matters
        // because a lambda with a deduced return type needs the same type in both returns.
        return qint64(-1);
    };
    EXPECT_EQ(tokensOf("summarized"), 200);
    EXPECT_EQ(tokensOf("conversation"), 300);
    EXPECT_EQ(tokensOf("draft"), 200);
    // 600 for the six fixed parts + 200 + 300: the draft is not part of the context tokens.
    EXPECT_EQ(report.contextTokens, 1100);
    EXPECT_EQ(report.droppedMessageCount, 3);
    // The fixed parts are never cut, even beyond the window.
    report = ConversationContextHelper::buildCursorUsageReport(breakdown, 500, 0);
    EXPECT_EQ(tokensOf("system"), 100);
    // A conversation cut to zero keeps its segment, whereas a draft cut to zero disappears from
    // the list.
    EXPECT_EQ(tokensOf("conversation"), 0);
    EXPECT_EQ(tokensOf("draft"), -1);
    EXPECT_EQ(report.contextTokens, 600);
    report = ConversationContextHelper::emptyCursorUsageReport(8000);
    EXPECT_EQ(report.contextTokens, 0);
    EXPECT_EQ(report.windowTokens, 8000);
}

TEST(ConversationContextHelperTest, TokenCountFormats)
{
    // The unit is chosen before rounding, so 999,999 gives "1000K" and not "1M". A decimal of zero
    // is dropped: 99,960 is 99.96K, rounds to 100.0 and prints as "100K". A half rounds up, as in
    // 1,250, and the sign is kept.
    const std::vector<std::pair<qint64, const char *>> compact{
        {0, "0"},       {999, "999"},    {1000, "1K"},      {1250, "1.3K"}, {99960, "100K"},
        {250000, "250K"}, {1500000, "1.5M"}, {2000000000, "2B"}, {-1500, "-1.5K"}, {999999, "1000K"},
    };
    for (const auto &[count, text] : compact) {
        // All rows fail on the same source line, so the trace adds the row's count to the message.
        SCOPED_TRACE(count);
        EXPECT_EQ(ConversationContextHelper::_formatCompactNumber(count), QString::fromLatin1(text));
    }
    EXPECT_EQ(ConversationContextHelper::formatTokenCountPrecise(1250), QStringLiteral("~1.3K"));
    EXPECT_EQ(ConversationContextHelper::_formatGroupedNumber(1234567), QStringLiteral("1 234 567"));
    EXPECT_EQ(ConversationContextHelper::_formatGroupedNumber(123), QStringLiteral("123"));
    // The sign does not count as a digit when the groups are formed.
    EXPECT_EQ(ConversationContextHelper::_formatGroupedNumber(-1000), QStringLiteral("-1 000"));
}

// --- Conversation summary -----------------------------------------------------

namespace {

// Fake model call. Requests are kept in call order, and an unset answer plays a model that
// returned no text.
struct RecordingMeta {
    QList<AiConversationSummaryMetaCall> calls;
    std::optional<QString> answer;

    AiConversationSummaryHelper::MetaGenerate generate()
    {
        // The closure holds this object's address, so the RecordingMeta must outlive the helper it
        // is given to and must not be moved meanwhile.
        return [this](AiConversationSummaryMetaCall call) -> QCoro::Task<AiConversationSummaryMetaAnswer> {
            calls << call;
            AiConversationSummaryMetaAnswer reply{answer, AiVertexUsage{}};
            co_return reply;
        };
    }
};

AiConversationSummaryHelper summaryHelper(RecordingMeta &meta)
{
    return AiConversationSummaryHelper([](const QString &reply) { return QStringLiteral("[Wrote a.dart] ") + reply; },
                                       meta.generate());
}

} // namespace

TEST(AiConversationSummaryHelperTest, FoldsNewTurnsThroughTheModelWithTheTurnsCredentials)
{
    // Has to exist before the helper runs, or lines logged during the call would be missed.
    test::LogCapture logs;
    RecordingMeta meta;
    meta.answer = QStringLiteral("  The user wants a login screen.  ");
    AiConversationSummaryHelper helper = summaryHelper(meta);
    const QList<MessageModel> turns{message("u1", MessageRole::user, " Add login "),
                                    message("a1", MessageRole::assistant, "Done.")};
    const QString secret = QStringLiteral("run-token-secret-123");
    const auto result = test::runTask(helper.summarizeIncrementally(
        QStringLiteral(" \n "), turns, QStringLiteral("model-x"), QStringLiteral("/work/p"), std::nullopt,
        AiMetaCallCredentials{secret, std::nullopt}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->summary, QStringLiteral("The user wants a login screen."));
    // Names the last turn the summary covers.
    EXPECT_EQ(result->throughMessageId, QStringLiteral("a1"));
    EXPECT_TRUE(result->usage);
    ASSERT_EQ(meta.calls.size(), 1);
    const AiConversationSummaryMetaCall &call = meta.calls.first();
    EXPECT_EQ(call.mode, QStringLiteral("ask"));
    EXPECT_EQ(call.modelId, QStringLiteral("model-x"));
    EXPECT_EQ(call.projectRoot, QStringLiteral("/work/p"));
    EXPECT_EQ(call.timeLimitMs, 20000);
    // The token must reach the call through its credentials, while the loop below checks that it
    // stays out of the log.
    EXPECT_EQ(call.credentials.runToken, secret);
    EXPECT_EQ(call.instructions, AiConversationSummaryHelper::systemPrompt());
    // The blank earlier summary produces no section of its own. User text is trimmed, and the
    // assistant text has passed through the reply callback.
    EXPECT_EQ(call.userMessage,
              QStringLiteral("## New turns to fold in\nUser:\nAdd login\n\nAssistant:\n[Wrote a.dart] Done."));
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(secret));

    // With an existing summary it leads the message.
    test::runTask(helper.summarizeIncrementally(QStringLiteral("Earlier: set up routing."), turns, "m", "/w",
                                                std::nullopt, {}));
    EXPECT_TRUE(meta.calls.last().userMessage.startsWith(
        QStringLiteral("## Existing summary\nEarlier: set up routing.\n\n## New turns to fold in\n")));
}

TEST(AiConversationSummaryHelperTest, EmptyAnswersFallBackToTheDeterministicFold)
{
    test::LogCapture logs;
    RecordingMeta meta;
    // meta.answer is left unset, which is what triggers the fallback.
    AiConversationSummaryHelper helper = summaryHelper(meta);
    const QList<MessageModel> turns{message("u1", MessageRole::user, "Add login"),
                                    message("a1", MessageRole::assistant, "Done.")};
    const auto result = test::runTask(
        helper.summarizeIncrementally(QStringLiteral("Earlier work."), turns, "m", "/w", std::nullopt, {}));
    ASSERT_TRUE(result);
    // The earlier summary is kept as it was, and each turn is appended as one bullet line.
    EXPECT_EQ(result->summary, QStringLiteral("Earlier work.\n- User: Add login\n- Assistant: [Wrote a.dart] Done."));
    EXPECT_TRUE(logs.contains(
        QStringLiteral("AiConversationSummaryHelper: LLM summary empty — using deterministic fallback")));

    // Only blank messages: nothing to fold.
    const QList<MessageModel> blank{message("u2", MessageRole::user, "  \n ")};
    EXPECT_FALSE(test::runTask(helper.summarizeIncrementally("s", blank, "m", "/w", std::nullopt, {})));
    EXPECT_FALSE(test::runTask(helper.summarizeIncrementally("s", {}, "m", "/w", std::nullopt, {})));
    // Still the single call from the first fold: both empty inputs return before the model is
    // asked.
    EXPECT_EQ(meta.calls.size(), 1);

    // No model call installed at all: the deterministic fold as well.
    AiConversationSummaryHelper offline([](const QString &reply) { return reply; }, {});
    const auto folded = test::runTask(offline.summarizeIncrementally("", turns, "m", "/w", std::nullopt, {}));
    ASSERT_TRUE(folded);
    // With no earlier summary the text starts at the first bullet, without a leading line break.
    EXPECT_EQ(folded->summary, QStringLiteral("- User: Add login\n- Assistant: Done."));
}

TEST(AiConversationSummaryHelperTest, CapsSummariesAndMessages)
{
    RecordingMeta meta;
    // 11,998 + 1 + 2 = 12,001 characters. The expected result keeps every "s" and adds the
    // ellipsis, so the space next to the cut must be gone as well.
    meta.answer = QString(11998, QLatin1Char('s')) + QStringLiteral(" ") + QStringLiteral("xx");
    AiConversationSummaryHelper helper = summaryHelper(meta);
    const QList<MessageModel> turns{message("u1", MessageRole::user, "hi")};
    const auto capped = test::runTask(helper.summarizeIncrementally("", turns, "m", "/w", std::nullopt, {}));
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->summary.size(), 11998 + 1);
    EXPECT_TRUE(capped->summary.endsWith(QStringLiteral("s…")));

    // Not a coroutine, so it is called without runTask. 401 characters become 399 plus the
    // ellipsis, 400 in all, while a text of exactly 400 is left alone.
    const auto det = helper.compactDeterministic(
        QString(), {message("long", MessageRole::user, QString(401, 'a')), message("ok", MessageRole::user, QString(400, 'b')),
                    message("blank", MessageRole::user, " ")});
    const QStringList lines = det.summary.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral("- User: ") + QString(399, 'a') + QStringLiteral("…"));
    EXPECT_EQ(lines.at(1), QStringLiteral("- User: ") + QString(400, 'b'));
    // A blank message adds no line but still moves the covered position forward.
    EXPECT_EQ(det.throughMessageId, QStringLiteral("blank"));
    // No model was called, so there is no usage to report.
    EXPECT_FALSE(det.usage);
}

TEST(AiConversationSummaryHelperTest, SystemPromptIsExact)
{
    const QString prompt = AiConversationSummaryHelper::systemPrompt();
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("You are Orvane Vivodur's conversation compactor. Output ONLY plain "
                                                 "prose (no markdown fences).\n\nSummarize earlier chat turns")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("- user goals, decisions, and constraints (\"don't use X\", \"pick "
                                               "option 2\")\n")));
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("merge new turns into it — do not repeat verbatim.\n")));
    // The count catches a line added or removed in the stretches that the checks above do not
    // read.
    EXPECT_EQ(prompt.count(QLatin1Char('\n')), 10);
}
