#include "app/ai/model/text_diff_helper.h"

#include "tests/ai/numbered_lines.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/held_thread_pool.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;

using orvane::test::linesWithChangeAt;
using orvane::test::numberedLines;

TEST(TextDiffFullEditorTest, EveryLineOfTheDiffInOneHunk)
{
    // Changes far apart would be two hunks with any ordinary context.
    const QString oldText = numberedLines(200);
    const QString newText = linesWithChangeAt(200, {3, 190});
    const TextDiffResult full = TextDiffHelper::computeFullEditor(newText, oldText);
    EXPECT_EQ(full.hunkCount, 1);
    EXPECT_EQ(full.additions, 2);
    EXPECT_EQ(full.deletions, 2);
    EXPECT_EQ(full.remainingLineCount, 0);
    ASSERT_EQ(full.lines.size(), 202);
    EXPECT_EQ(full.lines.front(), (AiDiffLine{AiDiffLineType::context, QStringLiteral("line 1"), 1, 1}));
    EXPECT_EQ(full.lines.back(), (AiDiffLine{AiDiffLineType::context, QStringLiteral("line 200"), 200, 200}));
    for (const AiDiffLine &line : full.lines)
        EXPECT_NE(line.text, TextDiffHelper::hunkSeparator());

    EXPECT_EQ(TextDiffHelper::computeFullEditor(oldText, oldText), TextDiffResult{});
    // A shorter new text: the context follows the longer side.
    const TextDiffResult shrunk = TextDiffHelper::computeFullEditor(QStringLiteral("a"), QStringLiteral("x\ny\nz\na\nb"));
    EXPECT_EQ(shrunk.hunkCount, 1);
    EXPECT_EQ(shrunk.lines.size(), 5);
}

namespace {

// Texts whose lengths add up to `total` UTF-16 units, differing in one line.
std::pair<QString, QString> textDiffPayloadPair(qsizetype total)
{
    QString oldText = numberedLines(400);
    QString newText = linesWithChangeAt(400, {200});
    const qsizetype missing = total - oldText.size() - newText.size();
    EXPECT_GE(missing, 0);
    newText.append(QString(missing, QLatin1Char('x')));
    return {newText, oldText};
}

} // namespace

TEST(TextDiffFullEditorTest, AsyncFormsRunInlineBelowThePayloadThresholdAndOnAWorkerFromIt)
{
    struct Case {
        qsizetype payload;
        bool inline_;
    };
    for (const Case c : {Case{24575, true}, Case{24576, false}}) {
        SCOPED_TRACE(testing::Message() << "payload " << c.payload);
        const auto [newText, oldText] = textDiffPayloadPair(c.payload);
        // An inline run finishes before the call returns. The workers wait
        // behind a held pool thread, so a worker's result cannot be there
        // yet however fast it would be.
        test::HeldThreadPool pool;
        auto plain = test::observe(TextDiffHelper::computeAsync(newText, oldText));
        auto editor = test::observe(TextDiffHelper::computeFullEditorAsync(newText, oldText));
        EXPECT_EQ(plain->done, c.inline_);
        EXPECT_EQ(editor->done, c.inline_);
        pool.release();
        ASSERT_TRUE(test::pumpUntil([&] { return plain->done && editor->done; }));
        EXPECT_EQ(*plain->value, TextDiffHelper::compute(newText, oldText, 3, 0));
        EXPECT_EQ(*editor->value, TextDiffHelper::computeFullEditor(newText, oldText));
        EXPECT_EQ(editor->value->hunkCount, 1);
    }
    // A missing old text counts nothing.
    auto added = test::observe(TextDiffHelper::computeAsync(QString(24575, QLatin1Char('a')), std::nullopt));
    EXPECT_TRUE(added->done);
}
