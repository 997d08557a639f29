/*
 * Checks how the renderer finds fold ranges and what folding does to hidden lines, caret moves,
 * scrolling and decorations. Small documents are scanned when a line's range is asked for, while
 * the large one waits for a background result. Folds are mostly made by a simulated click in the
 * gutter, after which the renderer, the controller and the layout map are compared, because they
 * hold the hidden lines separately and have to agree. Part of a fold's work is put off until after
 * the frame, so AfterFrame::pump() must run before the final state is read.
 */
#include "app/core/after_frame.h"
#include "tests/fixtures/task_runner.h"
#include "tests/scrivet/code_field_renderer_harness.h"

#include <QCoreApplication>

namespace orvane::test {
namespace {

class CodeFieldRendererFolding : public RendererHarness {
protected:
    struct Span {
        qint64 start;
        qint64 end;
    };
    // Turns a null range into an empty optional, so a case can expect that a line has no range.
    static std::optional<Span> spanOf(const FoldRange::Ptr &range)
    {
        if (!range)
            return std::nullopt;
        return Span{range->startLine, range->endLine};
    }
    // Asks the renderer line by line. A folded header is not in the list, as it stays visible.
    QList<qint64> hiddenLines()
    {
        QList<qint64> hidden;
        for (qint64 line = 0; line < controller->lineCount(); ++line)
            if (renderer->_isLineFolded(line))
                hidden << line;
        return hidden;
    }
    // What the controller hides, which caret moves and deletes follow.
    QList<qint64> controllerHiddenLines() const
    {
        QList<qint64> hidden;
        for (qint64 line = 0; line < controller->lineCount(); ++line)
            if (controller->isLineInFoldedRegion(line))
                hidden << line;
        return hidden;
    }
    // The user's click on the line's fold marker in the gutter, which the
    // pointer shows as clickable first.
    void toggle(qint64 line)
    {
        // The layout map counts from the top of the content and the pointer from the top of the
        // view, so the scroll position is taken off. Half a line height further down is the middle
        // of the row.
        const double top = renderer->layoutMap().topOf(quint64(line)) - vscroll.ruruvPixels();
        const QPointF marker(renderer->gutterWidth() / 2, top + renderer->lineHeight() / 2);
        renderer->handlePointerHover(marker);
        ASSERT_EQ(renderer->cursor(), CodeFieldRenderer::PointerCursor::Click) << line;
        renderer->handlePointerDown(marker, Qt::LeftButton, Qt::NoModifier);
        renderer->handlePointerUp(marker);
        // Runs the work that folding left for after the frame; without it the fold operation would
        // still count as in progress.
        AfterFrame::pump();
    }
    // Lets the background computation answer.
    void finishNativeFolds()
    {
        ASSERT_TRUE(pumpUntil([this] { return !renderer->isComputingFolds(); }));
    }
};

TEST_F(CodeFieldRendererFolding, LineScanFindsTheRangeOfEachKindOfHeader)
{
    struct Case {
        const char *name;
        const char *text;
        qint64 line;
        std::optional<Span> expected;
    };
    const Case cases[] = {
        {"brace four lines below", "a {\n1\n2\n3\n}\nz", 0, Span{0, 4}},
        {"parenthesis then brace, one closer line", "f(a, {\n1\n})\nz", 0, Span{0, 2}},
        {"brace closes before the parenthesis", "f(a, {\n1\n2\n3\n}\n)\nz", 0, Span{0, 4}},
        {"a call's own parentheses record nothing", "if (x) {\n1\n2\n}\nz", 0, Span{0, 3}},
        {"brackets closed on the line", "f(x); g[1];\na {\n}", 0, std::nullopt},
        {"colon block ends at its last indented line", "def f(a):\n    x\n\n    y\n\nz", 0, Span{0, 3}},
        {"a tab counts one column", "\tif a:\n\t\tb\n  c\n d\ne", 0, Span{0, 2}},
        {"colon without an indented body", "a:\nb", 0, std::nullopt},
        {"tag with a braced attribute and a nested tag", "<div a={1}>\n<div>\n</div>\n</div>\nz", 0, Span{0, 3}},
        {"self-closing tag keeps the depth", "<div a={1}>\n<div />\n<div>\n</div>\n</div>", 0, Span{0, 4}},
        {"an opening tag alone never folds", "<div>\n<p>\n</div>", 0, std::nullopt},
        {"self-closing header", "<div a={1} />\n</div>", 0, std::nullopt},
        {"comment header", "<!-- {x} -->\n</x>", 0, std::nullopt},
        {"plain line", "hello\nworld", 0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeRenderer(QString::fromUtf8(c.text));
        const std::optional<Span> got = spanOf(renderer->_getFoldRangeAtLine(c.line));
        // Asserted rather than expected, because the block below reads the expected value whenever
        // a range was found.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->start, c.expected->start);
            EXPECT_EQ(got->end, c.expected->end);
        }
        // The answer is remembered, a null one included.
        EXPECT_EQ(renderer->foldRangeCache().count(c.line), 1u);
        renderer.reset();
    }
}

TEST_F(CodeFieldRendererFolding, AScanStoresTheRangesOfLaterLinesItPasses)
{
    makeRenderer(QStringLiteral("f(x);\nclass A {\n  m() {\n  }\n}\nz"));
    EXPECT_FALSE(renderer->_getFoldRangeAtLine(0));
    const FoldMap &cache = renderer->foldRangeCache();
    // A line can be stored with a null range, so both the key and the pointer are checked before
    // the pointer is used.
    ASSERT_TRUE(cache.count(1) && cache.at(1));
    EXPECT_EQ(cache.at(1)->endLine, 4);
    ASSERT_TRUE(cache.count(2) && cache.at(2));
    EXPECT_EQ(cache.at(2)->endLine, 3);
}

TEST_F(CodeFieldRendererFolding, FoldingHidesTheBodyAndTheClosingLine)
{
    makeRenderer(QStringLiteral("a {\n1\n2\n3\n}\nz"));
    toggle(0);
    EXPECT_EQ(hiddenLines(), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(controllerHiddenLines(), (QList<qint64>{1, 2, 3, 4}));
    expectMapMatchesDocument("folded");
    EXPECT_DOUBLE_EQ(renderer->_getLineYOffset(5, true), renderer->lineHeight());
    EXPECT_FALSE(renderer->foldOperationInProgress());
}

TEST_F(CodeFieldRendererFolding, FoldWithChildrenAndBack)
{
    makeRenderer(QStringLiteral("outer {\n  inner {\n    x\n  }\n  y\n}\nz"));
    toggle(1);
    EXPECT_EQ(hiddenLines(), (QList<qint64>{2, 3}));
    toggle(0);
    // Keeps the inner range itself across the next toggle. Folding the outer block clears the
    // inner flag and notes the child in the outer range; unfolding must set the flag again on this
    // same object and empty the note.
    const FoldRange::Ptr inner = renderer->foldRangeCache().at(1);
    EXPECT_FALSE(inner->isFolded);
    EXPECT_EQ(hiddenLines(), (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(renderer->foldRangeCache().at(0)->originallyFoldedChildren->size(), 1);
    toggle(0);
    EXPECT_TRUE(inner->isFolded);
    EXPECT_EQ(hiddenLines(), (QList<qint64>{2, 3}));
    EXPECT_EQ(controllerHiddenLines(), (QList<qint64>{2, 3}));
    EXPECT_TRUE(renderer->foldRangeCache().at(0)->originallyFoldedChildren->isEmpty());
}

TEST_F(CodeFieldRendererFolding, LinesInsertedAboveAFoldedRangeShiftIt)
{
    makeRenderer(QStringLiteral("top\na {\n1\n2\n}\nz"));
    toggle(1);
    controller->setSelection(EditorSelection::collapsed(3)); // end of "top"
    // Two new lines go in above the header, so the range 1 to 4 becomes 3 to 6 and its key in the
    // map moves along.
    controller->replaceRange(3, 3, QStringLiteral("\nnew\nnew"));
    // Lets work that was delayed by the edit run before the folds are read.
    clock.advance(200);
    ASSERT_EQ(controller->foldings().size(), 1u);
    const FoldRange::Ptr moved = controller->foldings().begin()->second;
    EXPECT_EQ(moved->startLine, 3);
    EXPECT_EQ(moved->endLine, 6);
    EXPECT_TRUE(moved->isFolded);
    EXPECT_EQ(hiddenLines(), (QList<qint64>{4, 5, 6}));
    expectMapMatchesDocument("after insert");
}

// Typing on a folded header recomputes its range: the view, the controller
// and the layout map must keep agreeing on what is hidden.
TEST_F(CodeFieldRendererFolding, EditingAFoldedHeaderKeepsOrDropsTheFoldEverywhere)
{
    struct Case {
        const char *name;
        qint64 caret; // on the header "a {"
        const char *inserted;
        QList<qint64> hidden;
    };
    const Case cases[] = {
        {"the header still opens a block", 1, "b", {1, 2, 3, 4}},
        {"the header's brace closes on the line", 3, "}", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeRenderer(QStringLiteral("a {\n  b {\n  }\n  c\n}\nz"));
        // The inner block goes first, as its header is hidden once the outer one is folded.
        toggle(1);
        toggle(0);
        controller->setSelection(EditorSelection::collapsed(c.caret));
        type(QString::fromUtf8(c.inserted));
        clock.advance(200);
        (void)paintImage();
        EXPECT_EQ(hiddenLines(), c.hidden);
        EXPECT_EQ(controllerHiddenLines(), c.hidden);
        expectMapMatchesDocument(c.name);
        // Once the header opens no block, the cache may lack the line or hold null for it; both
        // end up as null here.
        const FoldRange::Ptr header = renderer->foldRangeCache().count(0) ? renderer->foldRangeCache().at(0) : nullptr;
        if (!c.hidden.isEmpty()) {
            ASSERT_TRUE(header);
            EXPECT_TRUE(header->isFolded);
            // Its children come back when it opens.
            toggle(0);
            EXPECT_EQ(hiddenLines(), (QList<qint64>{2}));
        } else {
            // The caret moves into what the user sees.
            controller->setSelection(EditorSelection::collapsed(0));
            controller->pressDownArrowKey();
            EXPECT_EQ(controller->getLineAtOffset(controller->selection().extentOffset), 1);
        }
        renderer.reset();
    }
}

TEST_F(CodeFieldRendererFolding, LargeDocumentsTakeRangesOnlyFromTheNativeResult)
{
    QStringList lines;
    lines << QStringLiteral("a {") << QStringLiteral("1") << QStringLiteral("}");
    while (lines.size() < 10001)
        lines << QStringLiteral("x");
    makeRenderer(lines.join(QLatin1Char('\n')));
    // The controller still holds line 0 folded, as after an edit of it.
    controller->setFoldings({{0, FoldRange::make(0, 2, true)}});
    // No result is there yet, so the answer is null even though the controller holds a fold. The
    // question starts a wait of 300 ms, and the next one, 299 ms later, starts it again: after 598
    // ms in all nothing has been computed, and one more millisecond sets it off.
    EXPECT_FALSE(renderer->_getFoldRangeAtLine(0));
    clock.advance(299);
    EXPECT_FALSE(renderer->_getFoldRangeAtLine(1)); // restarts the wait
    clock.advance(299);
    QCoreApplication::processEvents();
    EXPECT_FALSE(renderer->isComputingFolds());
    // The null answers given while waiting are not remembered here, unlike those of a line scan;
    // otherwise the later result could be masked by them.
    EXPECT_TRUE(renderer->foldRangeCache().empty());
    clock.advance(1);
    finishNativeFolds();
    const FoldRange::Ptr range = renderer->_getFoldRangeAtLine(0);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->endLine, 2);
    EXPECT_TRUE(range->isFolded);
    EXPECT_EQ(hiddenLines(), (QList<qint64>{1, 2}));
}

TEST_F(CodeFieldRendererFolding, FoldingOffReportsNothing)
{
    makeRenderer(QStringLiteral("a {\n1\n}"));
    renderer->setEnableFolding(false);
    EXPECT_FALSE(renderer->_getFoldRangeAtLine(0));
    // Asked directly as well, so that the switch is checked in the computation and not just in the
    // lookup.
    EXPECT_FALSE(renderer->_computeFoldRangeForLine(0));
}

TEST_F(CodeFieldRendererFolding, FoldingAtTheBottomPullsTheScrollBackAfterTheFrame)
{
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("x");
    lines << QStringLiteral("tail {");
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("  y");
    lines << QStringLiteral("}");
    makeRenderer(lines.join(QLatin1Char('\n')));
    const double bottom = vscroll.ruruvMaxScrollExtent();
    vscroll.jumpTo(bottom);
    const FoldRange::Ptr range = renderer->_getFoldRangeAtLine(100);
    ASSERT_TRUE(range);
    // Called directly because toggle() would pump at once, and the state in between could not be
    // seen.
    renderer->_toggleFold(range);
    EXPECT_TRUE(renderer->foldOperationInProgress());
    renderer->performLayout();
    // The order matters: layout gives the smaller height, the scroll range is then set from it by
    // hand, and the pump moves the position to the new end. Folding hides 61 of the 162 lines, so
    // the old bottom lies beyond that end.
    vscroll.setMaxScrollExtent(std::max(0.0, renderer->size().height() - kViewHeight));
    AfterFrame::pump();
    EXPECT_FALSE(renderer->foldOperationInProgress());
    EXPECT_DOUBLE_EQ(vscroll.ruruvPixels(), vscroll.ruruvMaxScrollExtent());
    EXPECT_LT(vscroll.ruruvPixels(), bottom);
}

TEST_F(CodeFieldRendererFolding, ADecorationSkipsTheLineAFoldHides)
{
    makeRenderer(numberedLines(30));
    LineDecoration decoration;
    decoration.id = QStringLiteral("added");
    decoration.startLine = 10;
    decoration.endLine = 12;
    decoration.color = QColor(0, 200, 0);
    controller->addLineDecoration(decoration);
    renderer->replaceFoldRanges({{10, FoldRange::make(10, 11, true)}});
    const QImage image = paintImage();
    const double lh = renderer->lineHeight();
    EXPECT_DOUBLE_EQ(renderer->_getLineYOffset(12, true), 11 * lh);
    const int x = 1200; // right of every text
    // Rows are counted as painted, not as document lines, and the pixel is taken from the middle
    // of the row.
    auto colourAtRow = [&](int row) { return image.pixelColor(x, int(row * lh + lh / 2)); };
    // Line 10 carries the folded header band over its decoration.
    EXPECT_GT(colourAtRow(10).green(), 100);
    EXPECT_EQ(colourAtRow(11), decoration.color); // line 12, right below line 10
    EXPECT_NE(colourAtRow(12), decoration.color);
    EXPECT_NE(colourAtRow(9), decoration.color);
}

} // namespace
} // namespace orvane::test
