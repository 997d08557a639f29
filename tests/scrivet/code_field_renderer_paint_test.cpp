/*
 * Checks which lines, carets and fold markers a paint produces, which pixels result, and how
 * little is repainted after a change. Most tests paint the whole view and read the stats; some
 * compare two whole images or search one for the caret's red. The repaint test instead takes the
 * dirty region after each change and paints just that, so every region left from an earlier step
 * has to be taken first.
 */
#include "tests/scrivet/code_field_renderer_harness.h"

namespace orvane::test {
namespace {

class CodeFieldRendererPaint : public RendererHarness {
protected:
    // Needs an exact match, so a pixel blended at an antialiased edge does not count.
    bool hasColor(const QImage &image, QColor color) const
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == color)
                    return true;
        return false;
    }
};

TEST_F(CodeFieldRendererPaint, NativeFrameRangeEqualsTheScan)
{
    makeRenderer(numberedLines(3000));
    for (const double top : {0.0, 1.0, 16.8, 1000.3, 25000.0, 49600.0}) {
        vscroll.jumpTo(top);
        const CodeFieldRenderer::VisibleRange native = renderer->visibleRange();
        // The scan takes its window explicitly; 800 is the harness's view height, so both methods
        // look at the same stretch.
        const CodeFieldRenderer::VisibleRange scan = renderer->scanVisibleRange(vscroll.ruruvPixels(),
                                                                                vscroll.ruruvPixels() + 800);
        EXPECT_EQ(native.first, scan.first) << top;
        // The native map sums 32-bit heights.
        EXPECT_NEAR(native.top, scan.top, 0.01) << top;
        // Every line meeting the viewport lies in the native range.
        EXPECT_GE(native.last, scan.last) << top;
        // One extra line at the lower edge is allowed: if the scan ends at 47, the native range
        // may end at 47 or 48.
        EXPECT_LE(native.last, scan.last + 1) << top;
    }
}

// A line too long to draw whole is drawn from its visible part: the window
// shows the same pixels as for a line holding only that part.
TEST_F(CodeFieldRendererPaint, AVeryLongLineShowsTheSamePixelsAsItsVisibleStart)
{
    // The pattern is 15 characters long, so the loop stops at 20010.
    QString longLine;
    while (longLine.size() < 20000)
        longLine += QStringLiteral("let a = b + 1; ");
    makeRenderer(QStringLiteral("first\n") + longLine + QStringLiteral("\nlast"));
    const QImage drawnFromPart = paintImage();
    renderer.reset();
    // The 400 characters kept have to reach past the right edge of the view; a line ending inside
    // it would give a different picture.
    makeRenderer(QStringLiteral("first\n") + longLine.left(400) + QStringLiteral("\nlast"));
    const QImage drawnWhole = paintImage();
    ASSERT_EQ(drawnFromPart.size(), drawnWhole.size());
    EXPECT_TRUE(drawnFromPart == drawnWhole);
    EXPECT_TRUE(renderer->stats().paintedLines.contains(1));
}

TEST_F(CodeFieldRendererPaint, FoldMarkerOnlyOnFoldedRangesThatSpanLines)
{
    makeRenderer(numberedLines(40));
    FoldMap folds;
    folds.emplace(2, FoldRange::make(2, 5, true));   // folded
    folds.emplace(10, FoldRange::make(10, 14, false)); // open
    folds.emplace(20, FoldRange::make(20, 20, true));  // no body
    renderer->replaceFoldRanges(folds);
    (void)paintImage();
    // Only the range at 2 is both folded and longer than its header. The one at 10 is open, and
    // the one at 20 ends where it starts, so it hides nothing.
    EXPECT_EQ(renderer->stats().paintedFoldMarkers, QList<qint64>{2});
    const QList<qint64> painted = renderer->stats().paintedLines;
    for (qint64 hidden = 3; hidden <= 5; ++hidden)
        EXPECT_FALSE(painted.contains(hidden)) << hidden;
    EXPECT_TRUE(painted.contains(6));
}

TEST_F(CodeFieldRendererPaint, CaretOnlyWhileFocusedVisibleAndNotComposing)
{
    struct Case {
        const char *name;
        bool focused;
        double blink;
        bool carets;
    };
    // Exactly half already hides the caret, so it shows only above 0.5 and is not faded in
    // between.
    const Case cases[] = {
        {"focused", true, 1.0, true},
        {"unfocused", false, 1.0, false},
        {"blink at half", true, 0.5, false},
        {"blink off", true, 0.0, false},
    };
    for (const Case &c : cases) {
        makeRenderer(numberedLines(10));
        controller->setSelectionSilently(EditorSelection::collapsed(3));
        // Focus and blink belong to the fixture and outlive the renderer, so each case sets both.
        focused = c.focused;
        blink.setValue(c.blink);
        const QImage image = paintImage();
        EXPECT_EQ(renderer->stats().paintedCarets.size(), c.carets ? 1 : 0) << c.name;
        // The stats say what was meant to be drawn, the red pixel that it arrived in the image.
        EXPECT_EQ(hasColor(image, QColor(255, 0, 0)), c.carets) << c.name;
        renderer.reset();
    }
}

TEST_F(CodeFieldRendererPaint, ComposingHidesTheCaret)
{
    makeRenderer(numberedLines(10));
    controller->setSelectionSilently(EditorSelection::collapsed(2));
    TextEditingDelta d = insertion(QStringLiteral("k"));
    // Focus and blink still have the fixture's defaults, which would show a caret, so the open
    // composition alone must hide it.
    d.composing = EditorRange(d.insertionOffset, d.insertionOffset + 1);
    controller->updateEditingValueWithDeltas({d});
    ASSERT_TRUE(controller->imeComposition().has_value());
    (void)paintImage();
    EXPECT_TRUE(renderer->stats().paintedCarets.isEmpty());
}

TEST_F(CodeFieldRendererPaint, BackgroundIsTheRootColourOrWhite)
{
    makeRenderer(QStringLiteral("x"));
    // The bottom right pixel of the view, far from the single letter, shows nothing but
    // background.
    EXPECT_EQ(paintImage().pixelColor(1279, 799), QColor(Qt::white));
    renderer.reset();
    // The theme is handed over when the renderer is built, so the entry goes in before
    // makeRenderer. The black differs from the expected colour, so mixing up the two would be
    // noticed.
    theme.insert(QStringLiteral("root"), HighlightStyle{QColor(Qt::black), std::nullopt, std::nullopt,
                                                        QColor(10, 20, 30)});
    makeRenderer(QStringLiteral("x"));
    EXPECT_EQ(paintImage().pixelColor(1279, 799), QColor(10, 20, 30));
}

TEST_F(CodeFieldRendererPaint, BufferedLineShowsTheBuffer)
{
    makeRenderer(QStringLiteral("ab\ncd \U0001F600\nef"));
    const QImage before = paintImage();
    controller->setSelectionSilently(EditorSelection::collapsed(controller->getLineStartOffset(1) + 4));
    type(QStringLiteral("WWW"));
    ASSERT_EQ(controller->bufferedLineIndex(), std::optional<qint64>(1));
    focused = false; // the caret's place is not what is compared
    const QImage buffered = paintImage();
    // Once the flush delay has passed, the typed text moves from the buffer into the document, and
    // the same line is then drawn from there.
    clock.advance(ScrivetController::kFlushDelayMs);
    ASSERT_FALSE(controller->bufferedLineIndex().has_value());
    const QImage flushed = paintImage();
    // Shows that the typed letters were visible at all; otherwise the next check could hold for
    // two unchanged pictures.
    EXPECT_NE(buffered, before);
    EXPECT_EQ(buffered, flushed);
}

TEST_F(CodeFieldRendererPaint, ChangesRepaintOnlyWhatTheyDirtied)
{
    makeRenderer(numberedLines(2000));
    controller->setSelectionSilently(EditorSelection::collapsed(controller->getLineStartOffset(10)));
    (void)paintImage();
    (void)renderer->takeDirtyRegion();
    // Moves past the time in which the editor counts as active, and the region taken next removes
    // whatever that dirtied, so the blink below is measured alone.
    clock.advance(ScrivetController::kActiveEditingMs + 1);
    (void)renderer->takeDirtyRegion();
    // An empty region is also paintImage's default, with which the other tests paint everything,
    // so the lambda has to return early when nothing is dirty.
    const auto repaint = [&] {
        const QRegion dirty = renderer->takeDirtyRegion();
        if (dirty.isEmpty())
            return QList<qint64>();
        (void)paintImage(dirty);
        return renderer->stats().paintedLines;
    };

    // Going from 1.0 to 0.2 crosses the half at which the caret disappears.
    blink.setValue(0.2);
    EXPECT_EQ(repaint(), QList<qint64>{10}) << "a blink: the caret's line";

    controller->setSelectionSilently(EditorSelection::collapsed(controller->getLineStartOffset(20)));
    EXPECT_EQ(repaint(), (QList<qint64>{10, 20})) << "a selection: old and new lines";

    vscroll.jumpTo(3 * renderer->lineHeight());
    const QList<qint64> strip = repaint();
    // Three lines come into view; the two spare ones cover lines cut by the strip's edges.
    EXPECT_LE(strip.size(), 5) << "a scroll: the new strip";
    EXPECT_TRUE(strip.contains(3 + 47)) << "the line that came into view";
    EXPECT_DOUBLE_EQ(renderer->takeScrollShift(), 3 * renderer->lineHeight()) << "the pixels to move";

    const qint64 at = controller->getLineStartOffset(30);
    controller->replaceRange(at, at, QStringLiteral("\n"));
    const QList<qint64> fromEdit = repaint();
    ASSERT_FALSE(fromEdit.isEmpty());
    EXPECT_EQ(fromEdit.first(), 29) << "a line-count change: from the edit down";
    EXPECT_EQ(fromEdit.last(), qint64((vscroll.ruruvPixels() + 800) / renderer->lineHeight()));
}

// A caret far below the view is not placed while the top is painted: under
// wrapping that would measure every line above it. In view, it is drawn.
TEST_F(CodeFieldRendererPaint, CaretBelowTheViewMeasuresNoLinesAboveIt)
{
    const QString text = numberedLines(5000);
    makeRenderer(text, true, QSizeF(kViewWidth, kViewHeight), text.size());
    (void)paintImage();
    EXPECT_TRUE(renderer->stats().paintedCarets.isEmpty());
    EXPECT_FALSE(renderer->lineHeightCached(4000));
    // Some lines are measured for the layout and the view, so the bound only rules out a walk
    // through all 5000.
    EXPECT_LT(renderer->lineHeightCacheSize(), 1000);

    controller->setSelectionSilently(EditorSelection::collapsed(text.indexOf(QStringLiteral("line 20\n")) + 4));
    const QImage image = paintImage();
    EXPECT_EQ(renderer->stats().paintedCarets.size(), 1);
    EXPECT_TRUE(hasColor(image, QColor(255, 0, 0)));
}

TEST_F(CodeFieldRendererPaint, ScrolledPastAWrappedDocumentPaintsNoLineAbove)
{
    makeRenderer(numberedLines(600), true);
    // The wrapped height above 512 lines is an estimate; scroll well past it.
    vscroll.setMaxScrollExtent(1e7);
    // The lines are short and take one row each, so four times the unwrapped height lies far below
    // the last of them.
    vscroll.jumpTo(600 * renderer->lineHeight() * 4);
    const CodeFieldRenderer::VisibleRange range = renderer->visibleRange();
    // The range stops at the last line and does not become empty, so the paint itself has to leave
    // out a line that does not meet the view.
    EXPECT_EQ(range.first, 599);
    EXPECT_EQ(range.last, 599);
    (void)paintImage();
    EXPECT_TRUE(renderer->stats().paintedLines.isEmpty());
}

} // namespace
} // namespace orvane::test
