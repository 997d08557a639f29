/*
 * Checks how thoughts, activity groups and running commentary become one ordered timeline, and how
 * thinking text is tidied before display. Small builders make single items that go straight into
 * the compaction step, which merges neighbours, while other tests pass a whole reply through the
 * full build. The streaming flag matters there, because the same reply gives different items while
 * it is live and once it has settled. Sealing then turns a live timeline into a settled one
 * without building it again.
 */
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_chat_timeline_helper.h"

#include "tests/ai/markup/display_dump.h"
#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

AiChatTimelineItemPtr thought(const QString &text, std::optional<qint64> ms = std::nullopt, bool open = false)
{
    return makeTimelineItem(AiChatTimelineThinking{text, ms, open});
}

// The label reads the same for every kind, so two groups made here for one target differ in kind
// alone.
AiChatTimelineItemPtr exploreGroup(const QString &target, AiExploreKind kind = AiExploreKind::fileRead)
{
    AiExploreActivity explore;
    explore.label = QStringLiteral("Read ") + target;
    explore.target = target;
    explore.kind = kind;
    return makeTimelineItem(AiChatTimelineActivities{{AiActivityItem::ofExplore(explore)}});
}

AiChatTimelineItemPtr commentary(const QString &text, bool live = false)
{
    return makeTimelineItem(AiChatTimelineCommentary{text, live});
}

// The remaining sources are passed empty, so the items can come only from the reply text.
AiChatTimeline buildTimeline(const QString &text, bool streaming)
{
    return AiChatTimelineHelper::build({}, {}, {}, nullptr, streaming, text);
}

QString kindNames(const AiChatTimeline &timeline)
{
    QStringList out;
    for (const auto &item : timeline) {
        // The enum value is used as the index, so the names must stay in the order of the enum,
        // and a kind added there needs a name here.
        static const char *names[] = {"thinking", "activities", "commentary", "mermaid"};
        out << QString::fromLatin1(names[static_cast<int>(item->kind())]);
    }
    return out.join(QLatin1Char(','));
}

} // namespace

TEST(AiChatThinkingProseTest, CleanUpAndReflow)
{
    // A paragraph that stops without ending its sentence is joined to the next one, even across a
    // blank line: "the config file" runs on into "first.", whose full stop then keeps the
    // following break.
    EXPECT_EQ(AiChatDisplayHelper::flowThinkingProseForDisplay(
                  QStringLiteral("I will read\nthe config file\n\nfirst.\n\nThen more.")),
              QStringLiteral("I will read the config file first.\n\nThen more."));
    const QString thirty = QStringLiteral("a fragment of thirty character");
    ASSERT_EQ(thirty.size(), 30);
    EXPECT_EQ(AiChatDisplayHelper::flowThinkingProseForDisplay(thirty + QStringLiteral("\n\nnext")),
              thirty + QStringLiteral(" next"));
    // Length decides too. The 30-unit fragment above is joined to what follows, but 72 units
    // without a full stop stand as a paragraph of their own, so the limit lies between the two.
    const QString seventyTwo = QString(72, QLatin1Char('w'));
    EXPECT_EQ(AiChatDisplayHelper::flowThinkingProseForDisplay(seventyTwo + QStringLiteral("\n\nnext")),
              seventyTwo + QStringLiteral("\n\nnext"));
    EXPECT_EQ(AiChatDisplayHelper::flowThinkingProseForDisplay(QStringLiteral("Intro\n- item\n## Head\nmore")),
              QStringLiteral("Intro\n\n- item\n\n## Head\n\nmore"));

    EXPECT_EQ(AiChatDisplayHelper::_sanitizeThinkingProse(QStringLiteral(
                  "Plan the cart.\nduration_ms: 4200\n<!-- orvane-cursor-explore -->\nstatus: done\nimport 'x';\n"
                  "Waiting for the TEST result now\n```dart\nfinal x = 1;\n```\nThen verify.")),
              QStringLiteral("Plan the cart.\n\nThen verify."));
    // A code fence that is never closed hides everything after it, so half-arrived code does not
    // show up as prose.
    EXPECT_EQ(AiChatDisplayHelper::_sanitizeThinkingProse(QStringLiteral("Keep this.\n```dart\nvoid main() {}")),
              QStringLiteral("Keep this."));
    EXPECT_EQ(AiChatDisplayHelper::_sanitizeThinkingProse(
                  QStringLiteral("class A {\n  int x;\n  void f();\n}\nreturn a;")),
              QString());
    EXPECT_EQ(AiChatDisplayHelper::_sanitizeThinkingProse(QStringLiteral("One.\n\n\n\nTwo.")),
              QStringLiteral("One.\n\nTwo."));
}

TEST(AiChatTimelineTest, ThinkingMergesAndVisibility)
{
    // Duration-only thoughts: 3.4 s stays, 1.2 s goes.
    EXPECT_EQ(kindNames(buildTimeline(QStringLiteral("```orvane-thinking\nduration_ms: 3400\n```\n"), false)), "thinking");
    EXPECT_EQ(buildTimeline(QStringLiteral("```orvane-thinking\nduration_ms: 3400\n```\n"), false)
                  .first()->as<AiChatTimelineThinking>()->durationMs,
              3400);
    EXPECT_TRUE(buildTimeline(QStringLiteral("```orvane-thinking\nduration_ms: 1200\n```\n"), false).isEmpty());

    const QString head = QStringLiteral("Thinking about the layout.....");
    ASSERT_EQ(head.size(), 30);
    // The second text begins with the whole first one, so both count as the same thought in two
    // stages. The longer text stays, and the duration is 5000 and not the sum of 6000.
    const auto same = AiChatTimelineHelper::_compactTimeline(
        {thought(head, 1000), thought(head + QStringLiteral(" And more."), 5000)});
    ASSERT_EQ(same.size(), 1);
    EXPECT_EQ(same[0]->as<AiChatTimelineThinking>()->text, head + QStringLiteral(" And more."));
    EXPECT_EQ(same[0]->as<AiChatTimelineThinking>()->durationMs, 5000);
    // The later stage brings no duration, so the known 1000 must survive the merge.
    const auto firstKept = AiChatTimelineHelper::_compactTimeline({thought(head, 1000), thought(head + "!")});
    EXPECT_EQ(firstKept[0]->as<AiChatTimelineThinking>()->durationMs, 1000);
    // Neither text continues the other, so these are separate thoughts and their times add up to
    // 3000.
    const auto summed = AiChatTimelineHelper::_compactTimeline({thought("alpha", 1000), thought("beta", 2000)});
    EXPECT_EQ(summed[0]->as<AiChatTimelineThinking>()->durationMs, 3000);

    const QString overlap30 = QStringLiteral("shared tail of thirty units!!!");
    ASSERT_EQ(overlap30.size(), 30);
    // Thirty shared units at the seam are taken as a repeat and written once. Twenty, tested next,
    // could be chance, so both copies stay with a blank line between them.
    EXPECT_EQ(AiChatTimelineHelper::joinThinkingText(QStringLiteral("First ") + overlap30,
                                                     overlap30 + QStringLiteral(" then")),
              QStringLiteral("First ") + overlap30 + QStringLiteral(" then"));
    const QString overlap20 = overlap30.left(20);
    EXPECT_EQ(AiChatTimelineHelper::joinThinkingText(QStringLiteral("First ") + overlap20,
                                                     overlap20 + QStringLiteral(" then")),
              QStringLiteral("First ") + overlap20 + QStringLiteral("\n\n") + overlap20 + QStringLiteral(" then"));
}

TEST(AiChatTimelineTest, ExploreGroupsAndCommentary)
{
    // A thought with no text and only 500 ms is too short to show, so it must not keep the two
    // explore groups apart.
    const auto acrossInvisible = AiChatTimelineHelper::_compactTimeline(
        {exploreGroup("a"), thought(QString(), 500), exploreGroup("b")});
    ASSERT_EQ(acrossInvisible.size(), 1);
    EXPECT_EQ(acrossInvisible[0]->as<AiChatTimelineActivities>()->items.size(), 2);
    EXPECT_EQ(kindNames(AiChatTimelineHelper::_compactTimeline({exploreGroup("a"), commentary("Now b."), exploreGroup("b")})),
              "activities,commentary,activities");
    // A task is an explore item too, but it stays in a group of its own and also separates the
    // groups around it.
    EXPECT_EQ(kindNames(AiChatTimelineHelper::_compactTimeline(
                  {exploreGroup("a"), exploreGroup("t", AiExploreKind::task), exploreGroup("b")})),
              "activities,activities,activities");
    // Joined commentary is live as soon as its later part is, since that is the part still
    // growing.
    const auto joined = AiChatTimelineHelper::_compactTimeline({commentary("One."), commentary("Two.", true)});
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(joined[0]->as<AiChatTimelineCommentary>()->text, QStringLiteral("One.\n\nTwo."));
    EXPECT_TRUE(joined[0]->as<AiChatTimelineCommentary>()->isLive);

    const QString reply = QStringLiteral(
        "```orvane-thinking\nI will look at the cart first.\n```\n"
        "```orvane-command\n<!-- orvane-cursor-shell -->\nid: c1\nrun: ls\nexit code: 0\n```\n"
        "The cart is stored now and survives restarts.");
    // In a settled reply the closing prose is the answer itself and gets no timeline item. While
    // streaming, the same prose is shown as live commentary, because more work may still follow
    // it.
    EXPECT_EQ(kindNames(buildTimeline(reply, false)), "thinking,activities");
    const auto live = buildTimeline(reply, true);
    EXPECT_EQ(kindNames(live), "thinking,activities,commentary");
    EXPECT_TRUE(live.last()->as<AiChatTimelineCommentary>()->isLive);
    EXPECT_EQ(kindNames(buildTimeline(reply + QStringLiteral("\n## User-facing summary\nAll good and stored."), true)),
              "thinking,activities,commentary");
    // Text under the summary heading is the answer even while streaming, and the heading counts
    // without its leading hash marks.
    const auto summaryProse = buildTimeline(QStringLiteral("```orvane-thinking\nplan it.\n```\nUser-facing summary\n"
                                                   "Never commentary here."),
                                    true);
    EXPECT_EQ(kindNames(summaryProse), "thinking");

    const auto sealed = AiChatTimelineHelper::sealLiveItems(live);
    EXPECT_FALSE(sealed.last()->as<AiChatTimelineCommentary>()->isLive);
    // The activities item was not live, so it must come back equal to the one passed in.
    EXPECT_EQ(sealed[1], live[1]);

    EXPECT_EQ(AiChatTimelineHelper::liveTrailingCommentary(reply, false),
              QStringLiteral("The cart is stored now and survives restarts."));
    EXPECT_EQ(AiChatTimelineHelper::liveTrailingCommentary(reply, true), QString());
    // Once another block has opened after the prose, even an unclosed one, the prose is no longer
    // trailing and nothing is returned.
    EXPECT_EQ(AiChatTimelineHelper::liveTrailingCommentary(
                  reply + QStringLiteral("\n```orvane-command\n<!-- orvane-cursor-shell -->\nrun: ls\n"), false),
              QString());
}
