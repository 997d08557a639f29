#include "tests/scrivet/code_field_renderer_harness.h"

namespace orvane::test {
namespace {

class CodeFieldRendererGeometry : public RendererHarness {
protected:
    // Lines of different lengths, so wrapped heights differ line to line.
    static QString mixedLines(int count)
    {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << QString(10 + (i * 37) % 300, QChar(u'a' + i % 26));
        return lines.join(QLatin1Char('\n'));
    }
    // The line a click in the text at content height `y` puts the caret on;
    // a second apart, so that no two clicks make a double click.
    qint64 lineClickedAt(double y)
    {
        clock.advance(1000);
        const QPointF at(renderer->gutterWidth() + 12 + 2, y - vscroll.ruruvPixels());
        renderer->handlePointerDown(at, Qt::LeftButton, Qt::NoModifier);
        renderer->handlePointerUp(at);
        return controller->getLineAtOffset(controller->selection().extentOffset);
    }
    // Where the caret stands at the start of the line, in content height.
    double caretTopAt(qint64 line)
    {
        controller->setSelection(EditorSelection::collapsed(controller->getLineStartOffset(line)));
        return renderer->getCaretOffset().y();
    }
};

TEST_F(CodeFieldRendererGeometry, WrappedHeightIsSummedUpTo512LinesAndEstimatedAbove)
{
    struct Case {
        int lines;
        qsizetype measured;
    };
    // 513 lines: 64 samples every ceil(513 / 64) = 9 lines, 57 before the end.
    for (const Case c : {Case{512, 512}, Case{513, 57}}) {
        makeRenderer(mixedLines(c.lines), true, QSizeF(400, 800));
        EXPECT_EQ(renderer->lineHeightCacheSize(), c.measured) << c.lines;
        double sampled = 0;
        int n = 0;
        for (qint64 line = 0; line < c.lines; line += (c.lines == 512 ? 1 : 9), ++n)
            sampled += renderer->_getWrappedLineHeight(line);
        const double expected = c.lines == 512 ? sampled : sampled / n * c.lines;
        EXPECT_NEAR(renderer->contentHeight(), expected, 1e-6) << c.lines;
        EXPECT_GT(renderer->contentHeight(), c.lines * renderer->lineHeight()) << "lines wrap";
        renderer.reset();
    }
}

TEST_F(CodeFieldRendererGeometry, WrapWidthHasAFloorAndFollowsTheViewAfter150Ms)
{
    makeRenderer(mixedLines(20), true, QSizeF(150, 400));
    EXPECT_DOUBLE_EQ(renderer->wrapWidth(), 100);

    viewSize = QSizeF(600, 400);
    renderer->performLayout();
    EXPECT_DOUBLE_EQ(renderer->wrapWidth(), 100);
    clock.advance(149);
    EXPECT_DOUBLE_EQ(renderer->wrapWidth(), 100);
    clock.advance(1);
    EXPECT_DOUBLE_EQ(renderer->wrapWidth(), 600 - 72 - 12);
    EXPECT_EQ(renderer->paragraphCacheSize(), 0);
    EXPECT_TRUE(renderer->needsLayout());
}

TEST_F(CodeFieldRendererGeometry, FoldedRangeHidesItsBody)
{
    for (const bool wrap : {false, true}) {
        makeRenderer(numberedLines(40), wrap);
        const double h = renderer->lineHeight();
        FoldMap folds;
        folds.emplace(10, FoldRange::make(10, 20, true));
        renderer->replaceFoldRanges(folds);
        EXPECT_NEAR(caretTopAt(21), 11 * h, 1e-3) << wrap;
        EXPECT_NEAR(renderer->_getLineYOffset(21, false), 21 * h, 1e-3) << wrap;
        EXPECT_EQ(lineClickedAt(11 * h - 0.5), 10) << wrap;
        EXPECT_EQ(lineClickedAt(11 * h + 0.5), 21) << wrap;
        EXPECT_TRUE(renderer->layoutMap().entry(15).folded);
        renderer.reset();
    }
}

TEST_F(CodeFieldRendererGeometry, RemovedLinesBlockMovesLaterLinesDown)
{
    for (const bool wrap : {false, true}) {
        makeRenderer(numberedLines(20), wrap);
        const double h = renderer->lineHeight();
        controller->setGitDiffDecorations({}, {RemovedLineBlock{4, QStringLiteral("a\nb\nc")}});
        EXPECT_NEAR(caretTopAt(5), 8 * h, 1e-3) << wrap;
        EXPECT_NEAR(caretTopAt(4), 4 * h, 1e-3) << wrap;
        // Inside the block's three lines: the line after the block.
        EXPECT_EQ(lineClickedAt(6.5 * h), 5) << wrap;
        EXPECT_EQ(lineClickedAt(4.5 * h), 4) << wrap;
        EXPECT_EQ(lineClickedAt(8.5 * h), 5) << wrap;
        EXPECT_EQ(lineClickedAt(9.5 * h), 6) << wrap;
        renderer->performLayout();
        EXPECT_NEAR(renderer->contentHeight(), 20 * h, 1e-3);
        renderer.reset();
    }
}

TEST_F(CodeFieldRendererGeometry, PruningKeepsFourHundredLinesAroundThePaintedRange)
{
    makeRenderer(numberedLines(5000));
    for (qint64 line = 0; line <= 3001; ++line)
        renderer->_getLineWidth(line);
    ASSERT_EQ(renderer->lineTextCacheSize(), 3002);
    renderer->_pruneViewportCaches(2000, 2040);
    EXPECT_EQ(renderer->lineTextCacheSize(), 2440 - 1600 + 1);
    EXPECT_TRUE(renderer->lineTextCached(1600));
    EXPECT_FALSE(renderer->lineTextCached(1599));
    EXPECT_TRUE(renderer->lineTextCached(2440));
    // At 3,000 entries or fewer nothing is dropped.
    renderer->_pruneViewportCaches(0, 0);
    EXPECT_EQ(renderer->lineTextCacheSize(), 841);
}

TEST_F(CodeFieldRendererGeometry, ContentNeverEndsNarrowerThanALine)
{
    makeRenderer(numberedLines(50));
    const double measured = renderer->maxLineWidth();
    ASSERT_GT(measured, 0);
    // A pasted long line widens the content at once.
    const qint64 at = controller->getLineStartOffset(20);
    controller->replaceRange(at, at, QString(400, QLatin1Char('w')) + QStringLiteral("\nshort\n"));
    const double wide = renderer->maxLineWidth();
    EXPECT_GT(wide, measured * 5);
    renderer->performLayout();
    EXPECT_GE(renderer->size().width(), wide + 72 + 12);
    // A one-line edit that leaves a line wider than the view but narrower
    // than the widest keeps the widest.
    const qint64 other = controller->getLineStartOffset(30);
    controller->replaceRange(other, other, QString(300, QLatin1Char('n')));
    clock.advance(ScrivetController::kFlushDelayMs + 1);
    EXPECT_DOUBLE_EQ(renderer->maxLineWidth(), wide);
}

} // namespace
} // namespace orvane::test
