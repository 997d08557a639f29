/*
 * Checks how a chat's working memory is built after a turn and turned back into prompt text. Small
 * merge and extraction helpers are tested first, then updateFromTurn, which combines them with the
 * previous memory, the plan and the user's message. The last parts cover the printed section and
 * how a tool call becomes a record of the last edit. Several expectations sit right at a length or
 * count limit, so changing a cap means changing the numbers here.
 */
#include "app/ai/composer/ai_context_working_memory_helper.h"

#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::FakeClock;

namespace {

// Both ends are included: 1 and 3 give p1, p2, p3.
QStringList pathsFrom(int first, int last)
{
    QStringList out;
    for (int i = first; i <= last; ++i)
        out.append(QStringLiteral("p%1").arg(i));
    return out;
}

} // namespace

TEST(AiContextWorkingMemoryHelperTest, MergesListsKeepingFirstPlacesAndTheirCaps)
{
    // The repeated p1 keeps its first place, so the merged list is p1 to p9 with " p9 " trimmed.
    // Nine entries against a cap of eight drop the oldest, p1. Had the repeat moved to the end, p1
    // would have stayed and p2 gone.
    EXPECT_EQ(AiContextWorkingMemoryHelper::_mergeTail(pathsFrom(1, 8), {QStringLiteral("p1"), QStringLiteral(" p9 ")}, 8),
              pathsFrom(2, 9));
    // A cap of zero must give an empty list, not an uncapped one.
    EXPECT_TRUE(AiContextWorkingMemoryHelper::_mergeTail(pathsFrom(1, 3), {}, 0).isEmpty());
    QList<AiContextLastTouch> touches;
    // Path and tool are the same throughout and only the detail differs, which is enough to make
    // fourteen separate touches, d0 to d13.
    for (int i = 0; i < 14; ++i)
        touches.append({QStringLiteral("lib/a.dart"), QStringLiteral("edit"), QStringLiteral("d%1").arg(i)});
    touches.append({QStringLiteral("  "), QStringLiteral("edit"), QStringLiteral("no path")});
    // The first two touches arrive twice and the one with a blank path is dropped. Fourteen
    // distinct ones remain, and the cap of twelve removes d0 and d1 from the front.
    const auto merged = AiContextWorkingMemoryHelper::_mergeTouches(touches.mid(0, 2), touches);
    ASSERT_EQ(merged.size(), 12);
    EXPECT_EQ(merged.front().detail, QStringLiteral("d2"));
    EXPECT_EQ(merged.back().detail, QStringLiteral("d13"));
}

TEST(AiContextWorkingMemoryHelperTest, ConstraintsGoalsAndTheMemoryAfterATurn)
{
    FakeClock clock;
    // The whole trimmed sentence is kept as the constraint, not just the words after "Never".
    EXPECT_EQ(AiContextWorkingMemoryHelper::_extractConstraints(QStringLiteral(" Never touch the login screen ")),
              QStringList{QStringLiteral("Never touch the login screen")});
    EXPECT_TRUE(AiContextWorkingMemoryHelper::_extractConstraints(QStringLiteral("Please add a login screen")).isEmpty());
    const QString longLine = QString(200, QLatin1Char('g'));
    // Only the first line is considered, and its 200 characters are cut to 157 plus an ellipsis,
    // 158 in total.
    EXPECT_EQ(AiContextWorkingMemoryHelper::_inferGoalFromUserMessage(longLine + QStringLiteral("\nsecond")),
              QString(157, QLatin1Char('g')) + QChar(0x2026));

    AiContextWorkingMemory previous;
    previous.facts = {QStringLiteral("Uses Riverpod")};
    AiComposerContextChip chip;
    chip.label = QStringLiteral("@home.dart");
    chip.path = QStringLiteral("lib/home.dart");
    // A chip with a path is remembered by that path; one without falls back to its label, as the
    // composer targets below show.
    AiComposerContextChip labelOnly;
    labelOnly.label = QStringLiteral("this project");
    AiTurnPlan plan = AiTurnPlan::empty();
    plan.goal = QStringLiteral(" Add a settings page ");
    const auto memory = AiContextWorkingMemoryHelper::instance().updateFromTurn(
        QStringLiteral("Added the page."), {chip, labelOnly}, {QStringLiteral("lib/settings.dart")}, previous,
        QStringLiteral(" lib/main.dart "), plan, {{QStringLiteral("lib/settings.dart"), QStringLiteral("write"), QString()}},
        QStringLiteral("Keep the theme"));
    // The plan's goal, trimmed, wins over the user message. That message still counts, but as a
    // constraint.
    EXPECT_EQ(memory.activeGoal, QStringLiteral("Add a settings page"));
    // Order is part of the result: facts carried over come first, then the summary of the reply,
    // then the plan's goal with its prefix.
    EXPECT_EQ(memory.facts, (QStringList{QStringLiteral("Uses Riverpod"), QStringLiteral("Added the page."),
                                         QStringLiteral("Turn goal: Add a settings page")}));
    EXPECT_EQ(memory.constraints, QStringList{QStringLiteral("Keep the theme")});
    EXPECT_EQ(memory.composerTargets, (QStringList{QStringLiteral("lib/home.dart"), QStringLiteral("this project")}));
    EXPECT_EQ(memory.openFilePath, QStringLiteral("lib/main.dart"));
    EXPECT_EQ(memory.updatedAtMs, clock.nowMs());

    // Without a plan or an earlier goal the message's first line is the goal.
    const auto inferred = AiContextWorkingMemoryHelper::instance().updateFromTurn(
        QString(), {}, {}, {}, std::nullopt, std::nullopt, {}, QStringLiteral("Make the button blue\nthanks"));
    EXPECT_EQ(inferred.activeGoal, QStringLiteral("Make the button blue"));
}

TEST(AiContextWorkingMemoryHelperTest, MemoryLineOfAReply)
{
    // The text under the user-facing heading is used and the work log above it skipped; the
    // repeated paragraph appears once.
    const auto &helper = AiContextWorkingMemoryHelper::instance();
    EXPECT_EQ(helper.summarizeAssistantForMemory(
                  QStringLiteral("Work log\n\n### User-facing summary\n\nDone: the page.\n\nDone: the page.")),
              QStringLiteral("Done: the page."));
    const QString paragraph = QString(300, QLatin1Char('w'));
    const QString line = helper.summarizeAssistantForMemory(paragraph + QStringLiteral("\n \nsecond paragraph"));
    // The cut leaves 237 characters plus the ellipsis, so the mark is counted within the limit of
    // 238.
    EXPECT_EQ(line, QString(237, QLatin1Char('w')) + QChar(0x2026));
    EXPECT_LE(line.size(), 238);
    EXPECT_EQ(helper.summarizeAssistantForMemory(QStringLiteral("   ")), QString());
}

TEST(AiContextWorkingMemoryHelperTest, PromptSection)
{
    const auto &helper = AiContextWorkingMemoryHelper::instance();
    // An empty memory gives no section at all, not a heading with nothing beneath it.
    EXPECT_EQ(helper.formatPromptSection({}), QString());
    AiContextWorkingMemory openOnly;
    openOnly.openFilePath = QStringLiteral("lib/main.dart");
    // The open file follows the introduction after a single newline, while the other parts in the
    // fuller example are set off by blank lines.
    EXPECT_EQ(helper.formatPromptSection(openOnly),
              QStringLiteral("## Working memory (this Orvane chat — binding)\n"
                             "Carry these facts forward. Follow-ups refer to this thread.\n"
                             "Open file: lib/main.dart"));

    AiContextWorkingMemory full;
    full.activeGoal = QStringLiteral("Ship it");
    full.editedPaths = {QStringLiteral("lib/a.dart")};
    // The touch with a blank path must not leave an empty bullet. The tool name is stored but not
    // printed: the line shows path and detail only.
    full.lastTouches = {{QStringLiteral("lib/a.dart"), QStringLiteral("edit"), QStringLiteral("color: blue")},
                        {QStringLiteral(" "), QStringLiteral("edit"), QString()}};
    full.constraints = {QStringLiteral("Never touch login")};
    full.facts = {QStringLiteral("Uses Riverpod")};
    EXPECT_EQ(helper.formatPromptSection(full),
              QStringLiteral("## Working memory (this Orvane chat — binding)\n"
                             "Carry these facts forward. Follow-ups refer to this thread.\n\n"
                             "Active goal: Ship it\n\n"
                             "Recently edited in this chat:\n- lib/a.dart\n\n"
                             "Last edits (structured — prefer for follow-ups):\n- lib/a.dart — color: blue\n\n"
                             "User constraints:\n- Never touch login\n\n"
                             "Decisions / facts:\n- Uses Riverpod"));
}

TEST(AiContextWorkingMemoryHelperTest, LastTouchOfAToolCall)
{
    // When a description and a tool name are passed in, both are used as they are, and only the
    // path comes from the arguments.
    EXPECT_EQ(AiContextLastTouchHelper::fromToolCall(Json{{"path", "lib/home.dart"}}, std::nullopt,
                                                     QStringLiteral("lib/home.dart (replace 3 lines)"),
                                                     QStringLiteral("StrReplace")),
              (AiContextLastTouch{QStringLiteral("lib/home.dart"), QStringLiteral("StrReplace"),
                                  QStringLiteral("lib/home.dart (replace 3 lines)")}));
    // Without a description the detail is built from the arguments. Each value is shortened on its
    // own: 100 characters become 77 plus an ellipsis, while "new" stays whole. The missing tool
    // name defaults to edit.
    const std::string oldString(100, 'o');
    const auto touch = AiContextLastTouchHelper::fromToolCall(
        Json{{"path", "lib/home.dart"}, {"old_string", oldString}, {"new_string", "new"}}, std::nullopt, std::nullopt,
        std::nullopt);
    ASSERT_TRUE(touch);
    EXPECT_EQ(touch->tool, QStringLiteral("edit"));
    EXPECT_EQ(touch->detail, QStringLiteral("old_string: ") + QString(77, QLatin1Char('o')) + QChar(0x2026)
                                 + QStringLiteral("; new_string: new"));
    // A call without a path touched no file that could be recorded, so a search gives nothing.
    EXPECT_FALSE(AiContextLastTouchHelper::fromToolCall(Json{{"query", "x"}}, std::nullopt, std::nullopt,
                                                        QStringLiteral("grep")));

    // Assignments in the map's text form, path keys skipped; JSON text works.
    EXPECT_EQ(AiContextLastTouchHelper::extractDetail(
                  Json(std::string(R"({"file_path":"lib/a.dart","color":"blue","size":{"w":3}})")), std::nullopt),
              QStringLiteral("color: blue; size: {w: 3}}"));
    // A string is tried as JSON text first; when it does not parse to a map, the detail is empty
    // and nothing is thrown.
    EXPECT_EQ(AiContextLastTouchHelper::extractDetail(Json("not a map"), std::nullopt), QString());
    // The text form has no quotes around keys or strings, spells null out, and applies the same
    // rules inside nested lists.
    EXPECT_EQ(AiContextLastTouchHelper::textForm(Json{{"a", nullptr}, {"b", Json::array({1, true, "x"})}}),
              QStringLiteral("{a: null, b: [1, true, x]}"));
}
