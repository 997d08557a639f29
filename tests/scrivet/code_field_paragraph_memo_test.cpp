/*
 * Checks the memo that hands back a paragraph laid out earlier when text, span and shape are the
 * same. Two tests call the memo directly, with find() setting the shape before insert() adds
 * entries. The others go through a renderer: they paint, change the document or theme and paint
 * again, then compare the picture with a new renderer's or count the paragraphs that had to be
 * shaped.
 */
#include "scrivet/view/code_field_paragraph_memo.h"
#include "tests/scrivet/code_field_renderer_harness.h"

namespace orvane::test {
namespace {

// Makes a new object at each call, so a hit in the tests shows that spans are compared by value
// and not by pointer.
HighlightSpanPtr memoTestSpan(const QString &text, QColor color)
{
    HighlightSpan span;
    span.text = text;
    HighlightStyle style;
    style.color = color;
    span.style = style;
    return std::make_shared<const HighlightSpan>(std::move(span));
}

CodeFieldParagraphMemo::Paragraph memoTestLayout(const QString &text)
{
    // The layout is never laid out, as the tests compare only the pointer or ask whether there is
    // one.
    return std::make_shared<QTextLayout>(text);
}

TEST(CodeFieldParagraphMemo, ReusesOnlyTheSameTextSpanAndShape)
{
    const CodeFieldParagraphMemo::Shape shape{QStringLiteral("DejaVu Sans Mono"), 14, 16.8, std::nullopt};
    const QString text = QStringLiteral("final a = 1;");
    struct Case {
        const char *name;
        CodeFieldParagraphMemo::Shape shape;
        QString text;
        HighlightSpanPtr span;
        bool reused;
    };
    const Case cases[] = {
        {"an equal span made again", shape, text, memoTestSpan(text, Qt::blue), true},
        {"another colour", shape, text, memoTestSpan(text, Qt::red), false},
        {"no span", shape, text, nullptr, false},
        {"another text", shape, QStringLiteral("final a = 2;"), memoTestSpan(text, Qt::blue), false},
        {"a wrap width", {shape.fontFamily, 14, 16.8, 300.0}, text, memoTestSpan(text, Qt::blue), false},
        {"another font size", {shape.fontFamily, 15, 16.8, std::nullopt}, text, memoTestSpan(text, Qt::blue), false},
    };
    for (const Case &c : cases) {
        CodeFieldParagraphMemo memo;
        // insert() takes no shape, so this find() has to come first: it misses on the empty memo
        // but tells it which shape the coming entry belongs to.
        ASSERT_EQ(memo.find(shape, text, memoTestSpan(text, Qt::blue)), nullptr) << c.name;
        const CodeFieldParagraphMemo::Paragraph kept = memoTestLayout(text);
        memo.insert(text, memoTestSpan(text, Qt::blue), kept);
        EXPECT_EQ(memo.find(c.shape, c.text, c.span) == kept, c.reused) << c.name;
    }
}

TEST(CodeFieldParagraphMemo, AnotherShapeForgetsEverythingAndTheOldestGoFirst)
{
    const CodeFieldParagraphMemo::Shape narrow{QStringLiteral("DejaVu Sans Mono"), 14, 16.8, 300.0};
    const CodeFieldParagraphMemo::Shape wide{QStringLiteral("DejaVu Sans Mono"), 14, 16.8, 900.0};
    CodeFieldParagraphMemo memo;
    (void)memo.find(narrow, QString(), nullptr);
    // The loop runs one past the capacity, from "0" to kCapacity, so the last insert pushes out
    // "0" and leaves "1" as the oldest.
    for (qsizetype i = 0; i <= CodeFieldParagraphMemo::kCapacity; ++i)
        memo.insert(QString::number(i), nullptr, memoTestLayout(QString::number(i)));
    EXPECT_EQ(memo.size(), CodeFieldParagraphMemo::kCapacity);
    EXPECT_EQ(memo.find(narrow, QStringLiteral("0"), nullptr), nullptr) << "the oldest made room";
    EXPECT_NE(memo.find(narrow, QStringLiteral("1"), nullptr), nullptr);
    // The text "1" was found just above; asking with another wrap width misses and empties the
    // memo, as entries of two shapes are not kept together.
    EXPECT_EQ(memo.find(wide, QStringLiteral("1"), nullptr), nullptr);
    EXPECT_EQ(memo.size(), 0);
}

class CodeFieldRendererMemo : public RendererHarness {
protected:
    // What a renderer that never painted before shows for the document now.
    QImage freshPaint()
    {
        // Builds a new renderer for the same document, so counts wanted from the earlier one must
        // be read before this call.
        buildRenderer();
        return paintImage();
    }
};

// Every edit empties the per-line caches; the lines around the edited one
// are taken from the memo, and the picture is what a fresh renderer paints.
TEST_F(CodeFieldRendererMemo, AnEditLaysOutOnlyTheEditedLine)
{
    focused = false; // no caret or bracket boxes to compare
    makeRenderer(numberedLines(60));
    (void)paintImage();
    const int visible = int(renderer->stats().paintedLines.size());
    ASSERT_GT(visible, 40);
    const qint64 at = controller->getLineStartOffset(7) + 2;
    controller->replaceRange(at, at, QStringLiteral("WIDE \U0001F600"));
    // Reset between the edit and the paint, so that the counts cover this one paint.
    renderer->resetStats();
    const QImage edited = paintImage();
    EXPECT_EQ(renderer->stats().paintedLines.size(), visible);
    EXPECT_EQ(renderer->stats().shapedParagraphs, 1);
    EXPECT_EQ(edited, freshPaint());
}

TEST_F(CodeFieldRendererMemo, AnEditThatMovesLinesShowsTheirNewTexts)
{
    focused = false;
    makeRenderer(numberedLines(60));
    (void)paintImage();
    const qint64 at = controller->getLineStartOffset(3);
    controller->replaceRange(at, controller->getLineStartOffset(5), QStringLiteral("joined "));
    const QImage afterDelete = paintImage();
    EXPECT_EQ(afterDelete, freshPaint());
    controller->replaceRange(at, at, QStringLiteral("a\nb\nc\n"));
    const QImage afterInsert = paintImage();
    EXPECT_EQ(afterInsert, freshPaint());
}

// Lines without a span are laid out in the highlighter's base style, so a
// new highlighter keeps none of the old layouts.
TEST_F(CodeFieldRendererMemo, ANewThemeLaysEveryLineOutAgain)
{
    focused = false;
    makeRenderer(QStringLiteral("alpha\n\nbeta"));
    (void)paintImage();
    HighlightTheme red;
    HighlightStyle root;
    root.color = QColor(200, 0, 0);
    red.insert(QStringLiteral("root"), root);
    // A line without a span is looked up by its text and a null span, which are the same under
    // both themes. Only dropping the old layouts brings in the new base colour.
    renderer->setEditorTheme(std::make_shared<const HighlightTheme>(red));
    renderer->resetStats();
    (void)paintImage();
    // Three lines, the empty one included.
    EXPECT_EQ(renderer->stats().shapedParagraphs, 3);
}

} // namespace
} // namespace orvane::test
