/*
 * Covers both ends of prompt optimisation: composing the request from a draft and its workspace,
 * and cleaning the text that comes back. In between it tests the edit scope helper, whose
 * narrow-edit and target-file results also show up in the composed request. Expected texts are
 * compared literally, so changes to headings, blank lines or dashes must be repeated here. Both
 * helpers are reached through instance().
 */
#include "app/ai/composer/prompt_regeneration_helper.h"
#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(PromptRegenerationHelperTest, UserTextWithoutAndWithAProject)
{
    const PromptRegenerationHelper &helper = PromptRegenerationHelper::instance();
    // Without a project the path list is ignored, so a.dart does not appear in the user text. The
    // draft is trimmed.
    const PromptOptimizationRequest bare =
        helper.composeRequest(AiAgentMode::ask, false, QStringLiteral("  why?  "), {}, {QStringLiteral("a.dart")}, {});
    EXPECT_EQ(bare.userText, QStringLiteral("Mode: Ask\n\nDraft:\nwhy?\n"));
    EXPECT_TRUE(bare.systemText.startsWith(
        QStringLiteral("You optimize draft prompts for Orvane Vivodur, an AI-assisted Flutter IDE.\nImprove the user's "
                       "draft into a clear, specific prompt suited to Ask mode.\nAsk questions without changing the "
                       "project.\n")));
    // "project." has 8 characters, so this index points at the line break behind it. The 878
    // therefore includes that break, and changing the length of the rules text changes the number.
    const qsizetype rules = bare.systemText.indexOf(QStringLiteral("project.\n")) + 8;
    EXPECT_EQ(bare.systemText.size() - rules, 878);

    const PromptOptimizationRequest greenfield =
        helper.composeRequest(AiAgentMode::agent, true, QStringLiteral("make a game"), {}, {}, {});
    EXPECT_EQ(greenfield.userText,
              QString::fromUtf8("Mode: Agent\n\n## Workspace context for optimization\n\n## Project file index\n"
                                "(none \u2014 greenfield project)\n\n- Context mode: index-only (file bodies not "
                                "auto-loaded unless scoped above).\nDraft:\nmake a game\n"));
}

TEST(PromptRegenerationHelperTest, IndexShowsTargetAndActiveFileFirstAndAtMost120Paths)
{
    QStringList paths{QStringLiteral("web/index.html"), QStringLiteral("assets/home.png")};
    // Numbers are padded to three digits, giving lib/f000.dart to lib/f296.dart. With the two
    // paths before and the one after, that makes 2 + 297 + 1 = 300.
    for (int i = 0; i < 297; ++i)
        paths.append(QStringLiteral("lib/f%1.dart").arg(i, 3, 10, QLatin1Char('0')));
    paths.append(QStringLiteral("test/title_test.dart"));
    ASSERT_EQ(paths.size(), 300);
    // The draft names the title test, whose path is last in the list, so it can only be shown
    // within the limit by being moved forward.
    const PromptOptimizationRequest request = PromptRegenerationHelper::instance().composeRequest(
        AiAgentMode::debug, true, QStringLiteral("fix a typo in the title test"), {QStringLiteral("lib/f005.dart")},
        paths, QStringLiteral("web/index.html"));
    const QStringList lines = request.userText.split(QLatin1Char('\n'));
    const qsizetype index = lines.indexOf(QStringLiteral("## Project file index (300 total, 120 shown)"));
    ASSERT_GE(index, 0);
    EXPECT_EQ(lines.mid(0, 7), (QStringList{"Mode: Debug", "", "## Workspace context for optimization",
                                            "- Active editor file: web/index.html",
                                            "- Open editor tabs: lib/f005.dart",
                                            "- Resolved edit target: test/title_test.dart", ""}));
    // Target, active file and open tab lead. The fourth is lib/f000.dart although assets/home.png
    // comes earlier in the input, so the rest is not in plain input order.
    EXPECT_EQ(lines.mid(index + 2, 4), (QStringList{"- test/title_test.dart", "- web/index.html", "- lib/f005.dart",
                                                    "- lib/f000.dart"}));
    // Entries start two lines below the heading and fill 120 lines, so the note sits at index +
    // 122. It reports 300 - 120 = 180 paths.
    EXPECT_EQ(lines[index + 2 + 120], QStringLiteral("(180 more paths omitted)"));
    EXPECT_TRUE(request.userText.contains(
        QString::fromUtf8("- Narrow edit detected \u2014 optimized prompt should stay surgical and minimal.\nDraft:\n")));
}

TEST(AiEditScopeHelperTest, NarrowEditsAndTargets)
{
    const AiEditScopeHelper &scope = AiEditScopeHelper::instance();
    EXPECT_TRUE(scope.isNarrowEditRequest(QStringLiteral("fix a typo in the title")));
    EXPECT_TRUE(scope.isNarrowEditRequest(QStringLiteral("Just Change the label")));
    // "typography" contains "typo", yet it must not count as a narrow edit.
    EXPECT_FALSE(scope.isNarrowEditRequest(QStringLiteral("improve the typography")));
    EXPECT_FALSE(scope.isNarrowEditRequest(QStringLiteral("add a login screen")));

    const QStringList paths{QStringLiteral("lib/main.dart"), QStringLiteral("lib/screens/home_screen.dart")};
    // Case is ignored and "Home Screen" matches home_screen; the next check shows that the joined
    // "homescreen" matches too.
    EXPECT_EQ(scope.resolveTargetFilePath(paths, {}, QStringLiteral("Make the Home Screen blue")),
              QStringLiteral("lib/screens/home_screen.dart"));
    EXPECT_EQ(scope.resolveTargetFilePath(paths, {}, QStringLiteral("the homescreen header")),
              QStringLiteral("lib/screens/home_screen.dart"));
    // The active file wins over every other match, and stands in without one.
    EXPECT_EQ(scope.resolveTargetFilePath(paths, QStringLiteral("lib/main.dart"), QStringLiteral("main and home screen")),
              QStringLiteral("lib/main.dart"));
    // lib/x.dart is not in the path list, so the active file is returned without being looked up
    // there.
    EXPECT_EQ(scope.resolveTargetFilePath(paths, QStringLiteral("lib/x.dart"), QStringLiteral("nothing here")),
              QStringLiteral("lib/x.dart"));
    EXPECT_EQ(scope.resolveTargetFilePath(paths, {}, QStringLiteral("nothing here")), std::nullopt);
}

TEST(PromptRegenerationHelperTest, CleansTheAnswer)
{
    const PromptRegenerationHelper &helper = PromptRegenerationHelper::instance();
    struct Case {
        QString answer;
        std::optional<QString> cleaned;
    };
    // Fences come off before quotes, as the fenced "quoted" case shows, and space inside the
    // quotes is trimmed as well. An answer starting with "Error:" or with nothing left after
    // cleaning gives nullopt, so callers must handle a missing result. Backticks within a sentence
    // stay.
    const std::vector<Case> cases{
        {QStringLiteral("```markdown\nAdd a button.\n```"), QStringLiteral("Add a button.")},
        {QStringLiteral("  \"Add a button.\"  "), QStringLiteral("Add a button.")},
        {QStringLiteral("' Add it '"), QStringLiteral("Add it")},
        {QStringLiteral("```\n\"quoted\"\n```"), QStringLiteral("quoted")},
        {QStringLiteral(" Error: quota exceeded"), std::nullopt},
        {QStringLiteral("```\n```"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("Keep `lib/a.dart` as is."), QStringLiteral("Keep `lib/a.dart` as is.")},
    };
    for (const Case &c : cases) {
        // Adds the raw answer to a failure message, since the cases share one expectation.
        SCOPED_TRACE(c.answer.toStdString());
        EXPECT_EQ(helper.parseOptimizedResponse(c.answer), c.cleaned);
    }
}
