#include "app/ai/blocks/ai_commentary_block_widget.h"
#include "app/ai/blocks/ai_prose_cut_helper.h"
#include "app/ai/blocks/ai_thinking_block_widget.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Each emoji here is two UTF-16 units: a high and a low surrogate.
const QString kGrin = QStringLiteral("😀");

} // namespace

// A cut never leaves half of a surrogate pair before the ellipsis: it falls
// back to the whole character before it.
TEST(ProseCutTest, ACutKeepsWholeCharacters)
{
    struct Row {
        const char *name;
        QString text;
        qsizetype limit;
        QString expected;
    };
    const Row rows[] = {
        {"inside the third of five emoji", kGrin.repeated(5), 3, kGrin + QStringLiteral("…")},
        {"after the second of five emoji", kGrin.repeated(5), 4, kGrin.repeated(2) + QStringLiteral("…")},
        {"inside the first emoji", kGrin.repeated(5), 1, QStringLiteral("…")},
        {"inside an emoji after a space", QStringLiteral("a ") + kGrin.repeated(2), 3, QStringLiteral("a…")},
        {"text that fits", QStringLiteral("  ") + kGrin.repeated(2) + QStringLiteral(" "), 4, kGrin.repeated(2)},
        {"plain text", QStringLiteral("abcdef"), 3, QStringLiteral("abc…")},
        {"before white space", QStringLiteral("ab   cd"), 4, QStringLiteral("ab…")},
    };
    for (const Row &row : rows) {
        const QString cut = AiProseCutHelper::cut(row.text, row.limit);
        EXPECT_EQ(cut, row.expected) << row.name;
        EXPECT_TRUE(cut.isValidUtf16()) << row.name;
    }
}

// The agent's commentary and thinking are cut by the same rule at their own
// limits: what the blocks show ends in whole characters.
TEST(ProseCutTest, CommentaryAndThinkingShowWholeCharactersAtTheirLimits)
{
    test::FakeClock clock;
    const qsizetype commentaryLimit = AiCommentaryBlockWidget::kMaxCharacters;
    AiCommentaryBlockWidget commentary(QString(commentaryLimit - 1, QLatin1Char('c')) + kGrin.repeated(4), false);
    EXPECT_EQ(commentary.shownText(), QString(commentaryLimit - 1, QLatin1Char('c')) + QStringLiteral("…"));

    AiThinkingBlockInputs inputs;
    inputs.text = QString(AiThinkingBlockWidget::kMaxCharacters - 1, QLatin1Char('t')) + kGrin.repeated(4);
    inputs.durationMs = 4000;
    AiThinkingBlockWidget thinking(inputs);
    EXPECT_TRUE(thinking.prose().isValidUtf16());
    EXPECT_TRUE(thinking.prose().endsWith(QStringLiteral("t…"))) << thinking.prose().right(4).toStdString();
}
