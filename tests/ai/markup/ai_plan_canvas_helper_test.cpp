#include "app/ai/markup/ai_plan_canvas_helper.h"

#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiPlanCanvasHelperTest, TogglesOnlyTheChecklistLineAtTheIndex)
{
    struct Case {
        const char *text;
        qsizetype line;
        const char *expected;
    };
    const Case cases[] = {
        {"- [ ] a", 0, "- [x] a"},
        {"2) [X] b", 0, "2) [ ] b"},
        {"- [x] a", 0, "- [ ] a"},
        {"* [ ]  spaced item", 0, "* [x] spaced item"},
        {"+\t[x]\tall done", 0, "+ [ ] all done"},
        {"10. [ ] tenth", 0, "10. [x] tenth"},
        {"# Plan\n\n  - [ ] nested\n- [ ] other", 2, "# Plan\n\n  - [x] nested\n- [ ] other"},
        {"# Plan\n- [ ] step\n- [ ] next", 2, "# Plan\n- [ ] step\n- [x] next"},
        // Lines that are no checklist lines stay as they are.
        {"# Plan\n- [ ] step", 0, "# Plan\n- [ ] step"},
        {"plain line", 0, "plain line"},
        {"- plain bullet", 0, "- plain bullet"},
        {"- [y] odd mark", 0, "- [y] odd mark"},
        {"-[ ] glued", 0, "-[ ] glued"},
        {"a) [ ] letter", 0, "a) [ ] letter"},
        // Indexes outside the lines change nothing.
        {"- [ ] a", 1, "- [ ] a"},
        {"- [ ] a", -1, "- [ ] a"},
        {"", 0, ""},
        // CRLF text keeps its endings.
        {"- [ ] a\r\n- [ ] b\r\n", 1, "- [ ] a\r\n- [x] b\r\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AiPlanCanvasHelper::toggleChecklistAt(QString::fromUtf8(c.text), c.line), QString::fromUtf8(c.expected))
            << c.text << " @" << c.line;
    }
}

TEST(AiPlanCanvasHelperTest, TogglingTwiceRestoresTheMarkAndLeavesOtherLines)
{
    const QString plan = QStringLiteral("1. [ ] first\n2. [x] second\n\nNotes stay.");
    const QString once = AiPlanCanvasHelper::toggleChecklistAt(plan, 1);
    EXPECT_EQ(once, QStringLiteral("1. [ ] first\n2. [ ] second\n\nNotes stay."));
    EXPECT_EQ(AiPlanCanvasHelper::toggleChecklistAt(once, 1), plan);
    EXPECT_EQ(AiPlanCanvasHelper::toggleChecklistAt(AiPlanCanvasHelper::toggleChecklistAt(plan, 0), 0), plan);
}
