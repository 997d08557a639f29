/*
 * Checks how many tokens a turn's context is estimated to take and how a budget is divided among
 * its parts. The estimator keeps its token counter, MCP hook and per-root cache as static state,
 * so tests that install a hook have to remove it again. Project files are written to a temporary
 * directory and a fake clock drives cache expiry, which makes the expected counts plain sums of
 * file lengths. The last tests work on numbers alone.
 */
#include "app/ai/activity/ai_cursor_context_estimator.h"
#include "app/ai/activity/ai_cursor_mode_contract.h"
#include "app/ai/composer/ai_context_budget_helper.h"
#include "app/ai/model/ai_token_estimator.h"
#include "app/firebase/integrations/integration_mcp_attach_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::FakeClock;
using orvane::test::writeTestFile;

namespace {

// One token per character keeps the expected counts readable.
class ContextEstimateTest : public ::testing::Test {
protected:
    // Installs both hooks before each test. The MCP hook counts its calls, which lets a test tell
    // a cached answer from a fresh one.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path();
        AiCursorContextEstimator::setTokenCounterForTest([](const QString &text) { return qint64(text.size()); });
        AiCursorContextEstimator::setMcpEstimator([this](const QString &) {
            ++m_mcpCalls;
            return m_mcpTokens;
        });
    }
    // The MCP hook captures this, so leaving it installed would let a later estimate call into a
    // destroyed fixture.
    void TearDown() override
    {
        AiCursorContextEstimator::setTokenCounterForTest({});
        AiCursorContextEstimator::setMcpEstimator({});
    }

    // A failed ASSERT here returns from this helper only; the calling test records the failure but
    // keeps running.
    void write(const QString &relative, const QByteArray &bytes)
    {
        ASSERT_TRUE(writeTestFile(m_root + '/' + relative, bytes));
    }
    // Goes through estimate and therefore through the per-root cache, unlike the direct calls to
    // _estimateProjectRulesTokens in other tests.
    qint64 rulesOf(const QString &root)
    {
        return AiCursorContextEstimator::estimate(0, {"a"}, 0, false, 0, root, 0).rulesTokens;
    }

    FakeClock m_clock;
    QTemporaryDir m_dir;
    QString m_root;
    qint64 m_mcpTokens = 7;
    int m_mcpCalls = 0;
};

TEST_F(ContextEstimateTest, FixedPartsAndPassedCounts)
{
    // The distinct values 1 to 4 show which argument lands in which field.
    const AiCursorContextBreakdown none = AiCursorContextEstimator::estimate(1, {}, 2, false, 3, "", 4);
    EXPECT_EQ(none.systemTokens, QString("## User request").size() + 480);
    // No tool list does not mean zero: a fixed 8,800 is assumed. Named tools cost 110 each, so the
    // three further down come to 330.
    EXPECT_EQ(none.toolDefinitionTokens, 8800);
    EXPECT_EQ(none.rulesTokens, 0);
    EXPECT_EQ(none.mcpTokens, 0);
    EXPECT_EQ(none.subagentTokens, 0);
    EXPECT_EQ(none.skillTokens, 3);
    EXPECT_EQ(none.summaryTokens, 4);
    EXPECT_EQ(none.conversationTokens, 1);
    EXPECT_EQ(none.draftTokens, 2);
    EXPECT_EQ(m_mcpCalls, 0);

    const AiCursorContextBreakdown three = AiCursorContextEstimator::estimate(0, {"a", "b", "c"}, 0, true, 0, "", 0);
    EXPECT_EQ(three.toolDefinitionTokens, 330);
    EXPECT_EQ(three.subagentTokens,
              qint64(jsonToQString(AiCursorModeContract::cursorSubagentDefinitions()).size()));
    // The fixed overhead leaves out conversation, draft and summary, and adds the 5 passed for
    // skills.
    EXPECT_EQ(AiCursorContextEstimator::estimateFixedOverheadTokens({"a", "b", "c"}, 5, "", true),
              three.systemTokens + 330 + three.subagentTokens + 5);
}

// A cloud root has no local directory, so it must cause neither an MCP call nor a cache entry.
TEST_F(ContextEstimateTest, CloudRootReadsNothing)
{
    const AiCursorContextBreakdown cloud =
        AiCursorContextEstimator::estimate(0, {"a"}, 0, false, 0, "cloud://p1", 0);
    EXPECT_EQ(cloud.rulesTokens, 0);
    EXPECT_EQ(cloud.mcpTokens, 0);
    EXPECT_EQ(m_mcpCalls, 0);
    EXPECT_TRUE(AiCursorContextEstimator::_diskOverheadCacheRoots().isEmpty());
    EXPECT_EQ(AiCursorContextEstimator::_estimateProjectRulesTokens("cloud:/p1"), 0);
}

// Rules and MCP counts for a root are cached together and expire together.
TEST_F(ContextEstimateTest, RootCountsAreReusedForTwentySeconds)
{
    write("AGENTS.md", "12345");
    write(".cursorrules", "abc");
    const AiCursorContextBreakdown first = AiCursorContextEstimator::estimate(0, {"a"}, 0, false, 0, m_root, 0);
    EXPECT_EQ(first.rulesTokens, 8);
    EXPECT_EQ(first.mcpTokens, 7);

    write("AGENTS.md", "1234567890");
    m_mcpTokens = 9;
    // At 19 seconds the old sum of 5 + 3 = 8 still holds although the file has grown. One more
    // second reaches the limit exactly and both values are recomputed, giving 10 + 3 = 13.
    m_clock.advance(19000);
    EXPECT_EQ(rulesOf(m_root), 8);
    EXPECT_EQ(m_mcpCalls, 1);
    m_clock.advance(1000);
    const AiCursorContextBreakdown later = AiCursorContextEstimator::estimate(0, {"a"}, 0, false, 0, m_root, 0);
    EXPECT_EQ(later.rulesTokens, 13);
    EXPECT_EQ(later.mcpTokens, 9);
    EXPECT_EQ(m_mcpCalls, 2);
}

// The cache holds nine roots and evicts by insertion order, not by last use.
TEST_F(ContextEstimateTest, TenthRootEvictsTheFirstInsertedEvenWhenRefreshed)
{
    QStringList roots;
    for (int i = 0; i < 10; ++i)
        roots << QStringLiteral("%1/root%2").arg(m_root).arg(i);
    for (int i = 0; i < 8; ++i)
        rulesOf(roots[i]);
    // Makes the first eight entries stale, so the next call for roots[0] recomputes it instead of
    // answering from the cache.
    m_clock.advance(20000);
    rulesOf(roots[0]); // refreshed: keeps its place
    EXPECT_EQ(AiCursorContextEstimator::_diskOverheadCacheRoots().first(), roots[0]);
    rulesOf(roots[8]);
    EXPECT_EQ(AiCursorContextEstimator::_diskOverheadCacheRoots().size(), 9);
    // The tenth root pushes out roots[0], even though that entry was refreshed more recently than
    // roots[1] to roots[7].
    rulesOf(roots[9]);
    const QStringList kept = AiCursorContextEstimator::_diskOverheadCacheRoots();
    EXPECT_EQ(kept.size(), 9);
    EXPECT_FALSE(kept.contains(roots[0]));
    EXPECT_EQ(kept.first(), roots[1]);
    EXPECT_EQ(kept.last(), roots[9]);
}

// Only certain endings count, in any case, and subfolders are included: 2 + 3 + 1 = 6. The yaml
// file is ignored, and the file that is not valid UTF-8 adds nothing.
TEST_F(ContextEstimateTest, RuleFilesByEndingAndStrictUtf8)
{
    write(".cursor/rules/style.MDC", "aa");
    write(".cursor/rules/style.yaml", "bbbbbbb");
    write(".cursor/rules/deep/more.json", "ccc");
    write(".cursor/rules/notes.txt", "d");
    // The explicit length covers the two invalid bytes and the five characters after them.
    write(".cursor/rules/bad.md", QByteArray("\xff\xfe oops", 7));
    EXPECT_EQ(AiCursorContextEstimator::_estimateProjectRulesTokens(m_root), 6);

    const QString fingerprint = AiCursorContextEstimator::_projectRulesFingerprint(m_root);
    // The undecodable file still appears in the fingerprint, and the paths are sorted, which keeps
    // the result independent of directory listing order.
    EXPECT_TRUE(fingerprint.startsWith(m_root + "|" + m_root + "/.cursor/rules/bad.md:"));
    EXPECT_FALSE(fingerprint.contains("style.yaml"));
    EXPECT_LT(fingerprint.indexOf("deep/more.json"), fingerprint.indexOf("notes.txt"));

    // A link is neither listed nor followed.
    QTemporaryDir outside;
    ASSERT_TRUE(writeTestFile(outside.path() + "/big.md", QByteArray(50, 'x')));
    ASSERT_TRUE(QFile::link(outside.path(), m_root + "/.cursor/rules/linked"));
    ASSERT_TRUE(QFile::link(outside.path() + "/big.md", m_root + "/.cursor/rules/big.md"));
    // Following either link would add the 50 characters of big.md to the count.
    EXPECT_EQ(AiCursorContextEstimator::_estimateProjectRulesTokens(m_root), 6);
}

// The clock does not move here: the new file changes the fingerprint, and that alone brings a
// fresh count of 4 + 2 = 6.
TEST_F(ContextEstimateTest, RulesCountFollowsTheFingerprint)
{
    write("AGENTS.md", "1234");
    EXPECT_EQ(AiCursorContextEstimator::_estimateProjectRulesTokens(m_root), 4);
    write(".cursor/rules/a.md", "12");
    EXPECT_EQ(AiCursorContextEstimator::_estimateProjectRulesTokens(m_root), 6);
}

// Backslashes become slashes, outer blanks go, and the parts meet in exactly one slash; without a
// second part no slash is left at the end.
TEST_F(ContextEstimateTest, PosixJoin)
{
    EXPECT_EQ(AiCursorContextEstimator::_posixJoin(" C:\\work\\app\\ ", "\\lib\\a.dart"), "C:/work/app/lib/a.dart");
    EXPECT_EQ(AiCursorContextEstimator::_posixJoin("/p//", ""), "/p");
    EXPECT_EQ(AiCursorContextEstimator::_posixJoin("/p", "//x"), "/p/x");
}

// Servers are merged from two files. A replaced name keeps its original position, so docs stays
// second with the later command.
TEST_F(ContextEstimateTest, McpServersOfTheProject)
{
    EXPECT_EQ(IntegrationMcpAttachHelper::estimateMcpContextTokens(m_root), 0);
    write(".cursor/mcp.json", R"({"mcpServers":{"orvane-figma":{"command":"npx"},"docs":{"command":"a"}}})");
    write("mcp.json", R"({"mcpServers":{"docs":{"command":"b"},"extra":{"command":"c"}}})");
    const Json merged = IntegrationMcpAttachHelper::mergedMcpServersForEstimate(m_root);
    // The top-level file replaces a name both declare.
    EXPECT_EQ(jsonToQString(merged),
              R"({"orvane-figma":{"command":"npx"},"docs":{"command":"b"},"extra":{"command":"c"}})");
    // The expected count uses AiTokenEstimator on the merged JSON, not the fixture's counter, plus
    // a surcharge of 28 * 110 = 3,080.
    EXPECT_EQ(IntegrationMcpAttachHelper::estimateMcpContextTokens(m_root),
              AiTokenEstimator::instance().estimate(jsonToQString(merged), QString()) + 28 * 110);
    EXPECT_EQ(IntegrationMcpAttachHelper::estimateMcpContextTokens("cloud://p1"), 0);

    // A file that cannot be parsed is skipped without spoiling the other, so docs returns to the
    // command from .cursor/mcp.json.
    write("mcp.json", "{broken");
    EXPECT_EQ(jsonToQString(IntegrationMcpAttachHelper::mergedMcpServersForEstimate(m_root)),
              R"({"orvane-figma":{"command":"npx"},"docs":{"command":"a"}})");
}

// Fixed parts are never cut. Of 1,000, they take 400, the summary keeps its 300, the conversation
// gets the remaining 300 of its 500, and the draft gets none.
TEST(ContextBreakdownTest, FittedToBudget)
{
    const AiCursorContextBreakdown b{100, 100, 50, 50, 50, 50, 300, 500, 100};
    const AiCursorContextBreakdown fitted = b.fittedToBudget(1000);
    EXPECT_EQ(fitted.fixedTokens(), 400);
    EXPECT_EQ(fitted.summaryTokens, 300);
    EXPECT_EQ(fitted.conversationTokens, 300);
    EXPECT_EQ(fitted.draftTokens, 0);

    // The fixed parts alone exceed the budget here, so they stay at 150 and all the rest drops to
    // zero.
    const AiCursorContextBreakdown heavy{100, 50, 0, 0, 0, 0, 10, 20, 30};
    const AiCursorContextBreakdown squeezed = heavy.fittedToBudget(100);
    EXPECT_EQ(squeezed.fixedTokens(), 150);
    EXPECT_EQ(squeezed.summaryTokens + squeezed.conversationTokens + squeezed.draftTokens, 0);

    // A budget of 0 means no limit, and one equal to the total of 1,300 changes nothing.
    EXPECT_EQ(b.fittedToBudget(0), b);
    EXPECT_EQ(b.fittedToBudget(1300), b);
}

// Every text counts 7,520 tokens here, so with 200 tools the baseline is
// 7,520 + 480 + 22,000 = 30,000.
TEST(ContextBudgetTest, SkillBudgetAndReserve)
{
    AiCursorContextEstimator::setTokenCounterForTest([](const QString &) { return qint64(7520); });
    QStringList tools;
    for (int i = 0; i < 200; ++i)
        tools << QStringLiteral("t%1").arg(i);
    EXPECT_EQ(AiContextBudgetHelper::baselineOverheadTokens(tools, ""), 30000);
    // Skills get what is left after the 30,000 baseline and the 18,000 message reserve, capped at
    // 12,000, or 16,000 when the flag is true. So 50,002 leaves 2,002, and 40,000 leaves nothing
    // instead of a negative number.
    EXPECT_EQ(AiContextBudgetHelper::orvaneSkillBudgetForTurn(100000, tools, false, ""), 12000);
    EXPECT_EQ(AiContextBudgetHelper::orvaneSkillBudgetForTurn(100000, tools, true, ""), 16000);
    EXPECT_EQ(AiContextBudgetHelper::orvaneSkillBudgetForTurn(40000, tools, true, ""), 0);
    EXPECT_EQ(AiContextBudgetHelper::orvaneSkillBudgetForTurn(60000, tools, false, ""), 12000);
    EXPECT_EQ(AiContextBudgetHelper::orvaneSkillBudgetForTurn(50002, tools, false, ""), 2002);
    EXPECT_EQ(AiContextBudgetHelper::orvaneSkillBudgetForTurn(0, tools, true, ""), 0);
    // The reserve is the smaller of the budget and 18,000.
    EXPECT_EQ(AiContextBudgetHelper::messageReserveTokens(10000), 10000);
    EXPECT_EQ(AiContextBudgetHelper::messageReserveTokens(100000), 18000);
    EXPECT_EQ(AiContextBudgetHelper::messageReserveTokens(0), 0);
    // A budget of 0 is never exceeded, while a baseline that exactly fills the budget already
    // counts as exceeding it, since no room is left for a message.
    EXPECT_FALSE(AiContextBudgetHelper::baselineExceedsBudget(0, tools, ""));
    EXPECT_TRUE(AiContextBudgetHelper::baselineExceedsBudget(30000, tools, ""));
    EXPECT_FALSE(AiContextBudgetHelper::baselineExceedsBudget(30001, tools, ""));
    // There is no fixture to do this here, so the static counter is reset by hand for the tests
    // that follow.
    AiCursorContextEstimator::setTokenCounterForTest({});
}

} // namespace
