/*
 * Draws small documents into an image and checks fold guides, the column ruler, bracket boxes and
 * text under composition. Each test builds a renderer through the harness, sets caret, focus,
 * scroll or clock, paints, then reads what the last paint left in the stats or measures dark
 * pixels. Guide tests need the fold ranges known before the paint they look at, so they paint
 * twice or ask for the range first. The composition tests share one comparison that measures glyph
 * overhang before it judges where the ink ends.
 */
#include "tests/scrivet/code_field_renderer_harness.h"

#include <cmath>

namespace orvane::test {
namespace {

class CodeFieldRendererGuides : public RendererHarness {
protected:
    // Paint computes the fold ranges of what it shows; guides read them on
    // the next paint.
    void paintTwice()
    {
        (void)paintImage();
        (void)paintImage();
    }
    // Returns a copy out of the last paint's stats, so the result does not depend on what a later
    // paint does to that list; nullopt means the paint drew no guide from that line.
    std::optional<CodeFieldRenderer::Stats::Guide> guideStartingAt(qint64 line) const
    {
        for (const CodeFieldRenderer::Stats::Guide &g : renderer->stats().paintedGuides)
            if (g.guide.startLine == line)
                return g;
        return std::nullopt;
    }
    // Rightmost column holding dark ink in a line's row.
    int rightmostInk(const QImage &image, qint64 line) const
    {
        const double lh = renderer->lineHeight();
        int right = -1;
        for (int y = int(line * lh) + 1; y < int((line + 1) * lh) - 1; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128 && qAlpha(image.pixel(x, y)) > 128)
                    right = std::max(right, x);
        return right;
    }
    // Sums darkness instead of counting pixels, so antialiased edges weigh by their share: greys 0
    // and 127 give 255 + 128 = 383, which divides to 1. There is no alpha test, so the background
    // must have been painted opaque. The range excludes toX and is clipped to the image.
    int inkIn(const QImage &image, qint64 line, int fromX, int toX) const
    {
        const double lh = renderer->lineHeight();
        int ink = 0;
        for (int y = int(line * lh) + 1; y < int((line + 1) * lh) - 1; ++y)
            for (int x = std::max(0, fromX); x < std::min(image.width(), toX); ++x)
                ink += 255 - qGray(image.pixel(x, y));
        return ink / 255;
    }
    // Composes "XYZ" into "abcdef" at `at`: what stood right of the
    // insertion point moves right by the composition's width.
    void composeAndCompare(qint64 at)
    {
        // The ink of a line ends where its last glyph's outline ends, short of
        // that glyph's advance or past it by the glyph's right bearing. The
        // bearings of "f" and "Z" in the font this machine draws with bound
        // how far the two pictures' ink may end from the advances.
        makeRenderer(QStringLiteral("abcdefXYZ\nnext"));
        const double originX = renderer->gutterWidth() + 12;
        // Painted while the caret still stands at offset 0. The harness draws it red, whose qGray
        // is 87, dark enough to pass for ink.
        const double zInk = rightmostInk(paintImage(), 0);
        const double zBearing = originX + caretXAt(9) - zInk;
        makeRenderer(QStringLiteral("abcdef\nnext"));
        const QImage plain = paintImage();
        const double fBearing = originX + caretXAt(6) - rightmostInk(plain, 0);
        const int from = int(originX + caretXAt(at));
        const int to = int(originX + caretXAt(6)) + 2;
        compose(at, QStringLiteral("XYZ"));
        // Text under composition is drawn but is not part of the line the controller returns.
        EXPECT_EQ(controller->getLineText(0), QStringLiteral("abcdef"));
        const QImage composed = paintImage();
        // Let the plain ink end at A minus the bearing of "f". Composing at 6 puts "Z" last, so
        // the ink ends at A + width minus the bearing of "Z", and the difference from width is at
        // most the two bearings together. Composing at 3 leaves "f" last.
        const double width = renderer->imeCompositionWidth();
        EXPECT_GT(width, 10);
        EXPECT_DOUBLE_EQ(renderer->imeCompositionCaretX(), width);
        // Pixel columns are whole while the width may not be, so the shifted text can be smoothed
        // differently; the ink comparison below therefore allows a fifth of the ink plus 2.
        const int shift = int(std::lround(width));
        if (at < 6) {
            const int moved = inkIn(composed, 0, from + shift, to + shift);
            const int before = inkIn(plain, 0, from, to);
            // Without ink in the range, the comparison after this would hold for two blank areas.
            EXPECT_GT(before, 5);
            EXPECT_NEAR(moved, before, 0.2 * before + 2);
        }
        // Two pixels for the rounding of the two edges.
        EXPECT_NEAR(rightmostInk(composed, 0), rightmostInk(plain, 0) + width,
                    std::abs(fBearing) + std::abs(zBearing) + 2.0)
            << "bearings of f " << fBearing << " and Z " << zBearing;
    }
    // Where the caret stands before `offset`, once the pictures that measure
    // ink are taken: a caret drawn at the line's end would be ink too.
    double caretXAt(qint64 offset)
    {
        controller->setSelectionSilently(EditorSelection::collapsed(offset));
        return renderer->getCaretOffset().x();
    }
    void compose(qint64 at, const QString &text)
    {
        controller->setSelectionSilently(EditorSelection::collapsed(at));
        TextEditingDelta d = insertion(text);
        // The composing range covers exactly the inserted text, which is what leaves a composition
        // open after the update.
        d.composing = EditorRange(d.insertionOffset, d.insertionOffset + text.size());
        controller->updateEditingValueWithDeltas({d});
        ASSERT_TRUE(controller->imeComposition().has_value());
    }
};

TEST_F(CodeFieldRendererGuides, AGuideEndsALineEarlierAfterAnOpeningBracket)
{
    struct Case {
        const char *name;
        const char *text;
        qint64 endLine;
        // Spaces before the header's text; the guide stands at the width of that many columns.
        int leadingColumns;
    };
    const Case cases[] = {
        {"opened by a parenthesis", "call(\n  a\n  b\n) end\nz", 3, 0},
        {"opened by a line ending in a letter", "call(a\n  b\n  c\n) end\nz", 4, 0},
        {"trailing spaces after the brace are ignored", "f {   \n  a\n  b\n}\nz", 3, 0},
        {"never shorter than two lines", "f {\n}\nz", 2, 0},
        {"indented header", "  call(\n  a\n  b\n  )\nz", 3, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeRenderer(QString::fromUtf8(c.text));
        paintTwice();
        const auto guide = guideStartingAt(0);
        ASSERT_TRUE(guide);
        EXPECT_EQ(guide->guide.endLine, c.endLine);
        EXPECT_GE(guide->guide.endLine, guide->guide.startLine + 2);
        EXPECT_DOUBLE_EQ(guide->guide.guideX, renderer->_measureTextColumnWidth(c.leadingColumns));
        // Drawn from below the header to the top of its end line.
        const double lh = renderer->lineHeight();
        EXPECT_DOUBLE_EQ(guide->line.y1(), lh);
        EXPECT_DOUBLE_EQ(guide->line.y2(), double(c.endLine) * lh);
        // Dropped here so that the old renderer is gone when the next case sets its document.
        renderer.reset();
    }
}

TEST_F(CodeFieldRendererGuides, OnlyTheInnermostGuideAroundTheCaretIsActive)
{
    struct Case {
        qint64 caretLine;
        qint64 activeStart; // -1: none
    };
    const Case cases[] = {{2, 1}, {1, 1}, {3, 0}, {0, 0}, {5, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caretLine);
        makeRenderer(QStringLiteral("outer(\n  inner(\n    x\n  )\n)\nz"));
        controller->setSelectionSilently(EditorSelection::collapsed(controller->getLineStartOffset(c.caretLine)));
        paintTwice();
        ASSERT_TRUE(guideStartingAt(0));
        ASSERT_TRUE(guideStartingAt(1));
        int active = 0;
        for (const CodeFieldRenderer::Stats::Guide &g : renderer->stats().paintedGuides) {
            if (!g.active)
                continue;
            ++active;
            // With activeStart at -1 an active guide fails here as well as in the count.
            EXPECT_EQ(g.guide.startLine, c.activeStart);
        }
        EXPECT_EQ(active, c.activeStart < 0 ? 0 : 1);
        renderer.reset();
    }
}

TEST_F(CodeFieldRendererGuides, AGuideFromAboveTheViewStartsAtItsTopEdge)
{
    QStringList lines{QStringLiteral("call(")};
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("  x");
    lines << QStringLiteral(")");
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("z");
    makeRenderer(lines.join(QLatin1Char('\n')));
    (void)renderer->_getFoldRangeAtLine(0);
    vscroll.jumpTo(renderer->lineHeight() * 10);
    (void)paintImage();
    const auto guide = guideStartingAt(0);
    ASSERT_TRUE(guide);
    EXPECT_DOUBLE_EQ(guide->line.y1(), 0);
    EXPECT_DOUBLE_EQ(guide->line.y2(), 41 * renderer->lineHeight() - vscroll.ruruvPixels());
}

TEST_F(CodeFieldRendererGuides, TheRulerSpansTheBoxUntilScrolledPast)
{
    makeRenderer(QString(300, QLatin1Char('a')));
    renderer->setColumnRulerColumns({80});
    (void)paintImage();
    ASSERT_EQ(renderer->stats().paintedRulers.size(), 1);
    const double gutterAndPadding = renderer->gutterWidth() + 12;
    EXPECT_DOUBLE_EQ(renderer->stats().paintedRulers.front(),
                     gutterAndPadding + renderer->_measureTextColumnWidth(80));
    // Scrolled by 81 columns, the ruler at column 80 would lie one column left of where the text
    // begins, and it is dropped.
    hscroll.jumpTo(renderer->_measureTextColumnWidth(81));
    (void)paintImage();
    EXPECT_TRUE(renderer->stats().paintedRulers.isEmpty());
}

TEST_F(CodeFieldRendererGuides, BracketBoxesOnlyAfterABracketWithACollapsedFocusedCaret)
{
    // A bracket counts when it stands just before the caret, or just after it if it is an opening
    // one. The offsets are "(" 1, ")" 3, "[" 7 and "]" 9, so a caret at 1, 2 or 4 finds the first
    // pair, while at 3 or 9 it only faces a closing bracket.
    struct Case {
        const char *name;
        EditorSelection selection;
        bool focus;
        int boxes;
    };
    // "f(x) + [y]"
    const Case cases[] = {
        {"after )", EditorSelection::collapsed(4), true, 2},
        {"before )", EditorSelection::collapsed(3), true, 0},
        {"before (", EditorSelection::collapsed(1), true, 2},
        {"after ( with its partner", EditorSelection::collapsed(2), true, 2},
        {"before ] only", EditorSelection::collapsed(9), true, 0},
        {"selected", EditorSelection(1, 4), true, 0},
        {"unfocused", EditorSelection::collapsed(4), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeRenderer(QStringLiteral("f(x) + [y]"));
        // Focus is read through a callback, so setting it after the renderer is built still takes
        // effect in the paint.
        focused = c.focus;
        controller->setSelectionSilently(c.selection);
        (void)paintImage();
        EXPECT_EQ(renderer->stats().paintedBracketBoxes.size(), c.boxes);
        renderer.reset();
    }
}

TEST_F(CodeFieldRendererGuides, NoBracketBoxWithin500MsOfTyping)
{
    makeRenderer(QStringLiteral("f(x)\n"), false, QSizeF(kViewWidth, kViewHeight), 4);
    type(QStringLiteral(" "));
    // Typing moved the caret past the new space; this puts it back right behind ")", where boxes
    // are due once the wait is over.
    controller->setSelectionSilently(EditorSelection::collapsed(4));
    clock.advance(499);
    (void)paintImage();
    EXPECT_TRUE(renderer->stats().paintedBracketBoxes.isEmpty());
    // The limit itself is already free: nothing at 499 ms, both boxes at 500.
    clock.advance(1);
    (void)paintImage();
    EXPECT_EQ(renderer->stats().paintedBracketBoxes.size(), 2);
}

TEST_F(CodeFieldRendererGuides, ABracketWhosePartnerIsFoldedAwayIsOutlinedAlone)
{
    makeRenderer(QStringLiteral("a {\n  b\n}\nz"), false, QSizeF(kViewWidth, kViewHeight), 3);
    renderer->replaceFoldRanges({{0, FoldRange::make(0, 2, true)}});
    controller->setSelectionSilently(EditorSelection::collapsed(3));
    (void)paintImage();
    EXPECT_EQ(renderer->stats().paintedBracketBoxes.size(), 1);
}

// The line is drawn as "abcXYZdef", so the ink of "def" is looked for one composition width
// further right.
TEST_F(CodeFieldRendererGuides, ComposingMidLineShiftsTheRestRight) { composeAndCompare(3); }

// Nothing stands right of offset 6, so the ink comparison is skipped and only the right end of the
// line is checked.
TEST_F(CodeFieldRendererGuides, ComposingAtTheEndDrawsNoRemainder) { composeAndCompare(6); }

TEST_F(CodeFieldRendererGuides, ACompositionScrolledOutOfViewDrawsNothing)
{
    makeRenderer(numberedLines(200));
    compose(2, QStringLiteral("XYZ"));
    vscroll.jumpTo(renderer->lineHeight() * 100);
    (void)paintImage();
    EXPECT_EQ(renderer->imeCompositionWidth(), 0);
    EXPECT_EQ(renderer->imeCompositionCaretX(), 0);
}

} // namespace
} // namespace orvane::test
