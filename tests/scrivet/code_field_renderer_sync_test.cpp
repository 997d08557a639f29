/*
 * Edits the document through the controller and checks that the renderer's layout map, caches and
 * layout requests follow. Edits are patched into the map or make it rebuild, and the rebuild
 * counter tells which; its value is compared with one taken after the renderer was built. Typed
 * keys wait in a buffer and some layouts are put off, so tests advance the clock to let either
 * happen before they compare again.
 */
#include "tests/scrivet/code_field_renderer_harness.h"

#include "scrivet/highlight/syntax_highlighter.h"

#include <QDir>

#include <random>

namespace orvane::test {
namespace {

class CodeFieldRendererSync : public RendererHarness {};

TEST_F(CodeFieldRendererSync, LineBreakRewritesOneEntryAndInsertsOne)
{
    makeRenderer(numberedLines(100));
    // Building the renderer may already have counted, so only the difference matters.
    const int rebuilds = renderer->stats().layoutMapRebuilds;
    const qint64 at = controller->getLineStartOffset(50) + 3; // "lin|e 50"
    controller->setSelectionSilently(EditorSelection::collapsed(at));
    controller->replaceRange(at, at, QStringLiteral("\n"));

    EXPECT_EQ(renderer->stats().layoutMapRebuilds, rebuilds);
    EXPECT_EQ(renderer->layoutMap().count(), 101);
    EXPECT_EQ(renderer->layoutMap().entry(50).length, 3u);
    EXPECT_EQ(renderer->layoutMap().entry(51).length, 4u); // "e 50"
    EXPECT_EQ(renderer->layoutMap().entry(52).length, 7u); // "line 51"
    // One line more is laid out at once, not deferred.
    EXPECT_FALSE(renderer->layoutDeferred());
    // Not deferred does not mean done: the layout is still due and waits for performLayout.
    EXPECT_TRUE(renderer->needsLayout());
    expectMapMatchesDocument("after the line break");
}

TEST_F(CodeFieldRendererSync, UpToFiveHundredPastedLinesArePatchedMoreRebuild)
{
    struct Case {
        int lines;
        bool rebuilt;
    };
    for (const Case c : {Case{500, false}, Case{501, true}}) {
        makeRenderer(numberedLines(20));
        const int rebuilds = renderer->stats().layoutMapRebuilds;
        const qint64 at = controller->getLineStartOffset(10);
        controller->replaceRange(at, at, numberedLines(c.lines, QStringLiteral("pasted ")) + QLatin1Char('\n'));
        EXPECT_EQ(renderer->stats().layoutMapRebuilds - rebuilds, c.rebuilt ? 1 : 0) << c.lines;
        // Patched or rebuilt, the map has to agree with the document, so the limit affects cost
        // and not the result.
        expectMapMatchesDocument(c.rebuilt ? "rebuilt" : "patched");
        renderer.reset();
    }
}

// Typing, Enter, pastes, deletes, undo and folds in a seeded random order:
// after each step (and the buffer's flush) the map is what a rebuild gives.
TEST_F(CodeFieldRendererSync, RandomEditingKeepsTheMapEqualToARebuild)
{
    makeRenderer(numberedLines(60) + QStringLiteral("\nsmile \U0001F600 end"));
    // A fixed seed, so a failing step can be met again in the next run.
    std::mt19937 random(20261219);
    // Gives 0 to n - 1, so n must be above zero.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int step = 0; step < 300; ++step) {
        const qint64 length = controller->length();
        // One more than the length, so that the end of the document can be chosen too.
        const qint64 caret = length == 0 ? 0 : pick(int(length) + 1);
        controller->setSelectionSilently(EditorSelection::collapsed(caret));
        switch (pick(6)) {
        case 0:
            type(pick(2) ? QStringLiteral("ab") : QStringLiteral("\U0001F600"));
            break;
        case 1:
            controller->insertAtCurrentCursor(QStringLiteral("\n"));
            break;
        case 2: {
            // One to eight lines without a closing break, so the paste adds up to seven lines and
            // its last one joins the text behind the caret.
            const QString paste = numberedLines(1 + pick(8), QStringLiteral("p"));
            controller->replaceRange(caret, caret, paste);
            break;
        }
        case 3: {
            // Removes up to 39 units, cut off at the document's end; an empty range is possible.
            const qint64 end = std::min(length, caret + pick(40));
            controller->replaceRange(caret, end, QString());
            break;
        }
        case 4:
            undo.undo();
            break;
        default: {
            const qint64 lines = controller->lineCount();
            // Keeps the fold inside the document: with 5 lines, start is 0 or 1 and the end at
            // most 1 + 1 + 2 = 4, the last line.
            if (lines > 4) {
                const qint64 start = pick(int(lines - 3));
                FoldMap folds;
                folds.emplace(start, FoldRange::make(start, start + 1 + pick(3), pick(2) == 0));
                renderer->replaceFoldRanges(folds);
            }
            break;
        }
        }
        // Typed text is still in the buffer until the delay has passed, and the map follows the
        // document, not the buffer.
        clock.advance(ScrivetController::kFlushDelayMs + 1);
        const std::string where = "step " + std::to_string(step);
        expectMapMatchesDocument(where.c_str());
        // The helper's ASSERT ends only the helper, so this stops the run at the first step that
        // differs.
        if (HasFatalFailure())
            return;
    }
}

TEST_F(CodeFieldRendererSync, FiveLinePasteIsEstimatedThenExactAfterTwentyFourMs)
{
    makeRenderer(numberedLines(100));
    const double before = renderer->contentHeight();
    const qint64 at = controller->getLineStartOffset(40);
    controller->replaceRange(at, at, numberedLines(5, QStringLiteral("x")) + QLatin1Char('\n'));
    EXPECT_TRUE(renderer->layoutDeferred());
    // A layout run during the delay adds five line heights to the old total and marks the height
    // as not exact.
    renderer->performLayout();
    EXPECT_DOUBLE_EQ(renderer->contentHeight(), before + 5 * renderer->lineHeight());
    EXPECT_FALSE(renderer->contentHeightExact());

    clock.advance(23);
    EXPECT_TRUE(renderer->layoutDeferred());
    // The 24th millisecond ends the delay, but it only makes a layout due; the exact height comes
    // from the performLayout that follows.
    clock.advance(1);
    EXPECT_FALSE(renderer->layoutDeferred());
    EXPECT_TRUE(renderer->needsLayout());
    renderer->performLayout();
    EXPECT_TRUE(renderer->contentHeightExact());
    // Without wrapping the exact height equals the estimate, so it is contentHeightExact that
    // tells the two layouts apart.
    EXPECT_DOUBLE_EQ(renderer->contentHeight(), 105 * renderer->lineHeight());
}

TEST_F(CodeFieldRendererSync, WholeReplaceByThirtyTwoCharactersEmptiesEveryCache)
{
    struct Case {
        int grownBy;
        bool emptied;
    };
    for (const Case c : {Case{32, true}, Case{31, false}}) {
        const QString text = numberedLines(30);
        makeRenderer(text);
        // Fills the width cache with one entry for each line, so that a cache emptied later can be
        // recognised.
        for (qint64 line = 0; line < 30; ++line)
            renderer->_getLineWidth(line);
        ASSERT_EQ(renderer->lineWidthCacheSize(), 30);
        // Same line count, the whole text set at once.
        controller->setText(text + QString(c.grownBy, QLatin1Char('z')));
        // With 31 characters the cache only has to keep something; the longer last line may lose
        // its own entry.
        EXPECT_EQ(renderer->lineWidthCacheSize() == 0, c.emptied) << c.grownBy;
        renderer.reset();
    }
}

TEST_F(CodeFieldRendererSync, BufferedKeyOnlyRepaintsItsLineUntilTheFlush)
{
    makeRenderer(numberedLines(40));
    (void)paintImage();
    (void)renderer->takeDirtyRegion();
    // Measured before the key, to compare with the width after the flush.
    const double width = renderer->_getLineWidth(5);
    const quint64 lengthBefore = renderer->layoutMap().entry(5).length;
    controller->setSelectionSilently(EditorSelection::collapsed(controller->getLineStartOffset(5) + 2));
    (void)renderer->takeDirtyRegion();
    // The caret move above has its own effects; from here the counters and the dirty region belong
    // to the key alone.
    renderer->resetStats();

    type(QStringLiteral("Q"));
    ASSERT_TRUE(controller->bufferedLineIndex().has_value());
    // The map still has the document's length, although the buffered line is already one character
    // longer on screen.
    EXPECT_EQ(renderer->layoutMap().entry(5).length, lengthBefore);
    EXPECT_EQ(renderer->stats().layoutRequests, 0);
    EXPECT_EQ(renderer->stats().layoutMapRebuilds, 0);
    EXPECT_TRUE(renderer->lineTextCached(5));
    // Only the buffered line is dirty.
    const QRect dirty = renderer->takeDirtyRegion().boundingRect();
    // The region may be rounded out to whole pixels: a line height of 16.8 allows 17 + 1 = 18.
    EXPECT_LE(dirty.height(), qCeil(renderer->lineHeight()) + 1);
    (void)paintImage(QRegion(dirty));
    EXPECT_EQ(renderer->stats().paintedLines, QList<qint64>{5});

    clock.advance(ScrivetController::kFlushDelayMs);
    EXPECT_FALSE(controller->bufferedLineIndex().has_value());
    // The flush is what carries the new length into the map.
    EXPECT_EQ(renderer->layoutMap().entry(5).length, lengthBefore + 1);
    EXPECT_GT(renderer->_getLineWidth(5), width);
}

// A document loaded before the view existed leaves its whole-text range
// behind, and a file bound then its binding change: the first edit must take
// neither for its own, so it drops no line above it and does not lay out
// every line again (which in a large file holds the window).
TEST_F(CodeFieldRendererSync, TheFirstEditAfterConstructionKeepsTheLinesAboveIt)
{
    for (const bool bound : {false, true}) {
        makeRenderer(numberedLines(100));
        // Drops only the renderer. The controller stays, so the changes below happen while no view
        // exists.
        renderer.reset();
        if (bound)
            controller->bindOpenedFile(QDir::temp().filePath(QStringLiteral("another.dart")));
        controller->setText(numberedLines(100)); // raises the whole-text range
        // Not makeRenderer, which would set the document again and so replace the very state this
        // test needs.
        buildRenderer();
        const int rebuilds = renderer->stats().layoutMapRebuilds;
        (void)paintImage();
        ASSERT_TRUE(renderer->lineTextCached(10)) << bound;
        controller->setSelectionSilently(EditorSelection::collapsed(controller->getLineStartOffset(40)));
        type(QStringLiteral("x"));
        clock.advance(200); // the typed key reaches the rope
        // Confirms that the key has left the buffer, so the checks below see the renderer after a
        // real document change.
        ASSERT_EQ(controller->getLineText(40), QStringLiteral("xline 40")) << bound;
        EXPECT_TRUE(renderer->lineTextCached(10)) << bound;
        EXPECT_EQ(renderer->stats().layoutMapRebuilds, rebuilds) << bound;
        expectMapMatchesDocument(bound ? "a file bound before" : "a text loaded before");
        renderer.reset();
    }
}

} // namespace
} // namespace orvane::test
