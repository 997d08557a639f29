/*
 * Checks what a configuration change costs the view and what ends up on screen. The first tests
 * alter the fixture's shared config, hand it to the view again and read the renderer's counters
 * and cache sizes, pumping the after-frame queue where work is postponed. The later ones set
 * highlights, selections, folds or diff decorations, grab the code field as an image and sample
 * pixels at positions worked out from the line height and caret geometry. A final test collects
 * paint regions to see how much one typed key repaints.
 */
#include "tests/scrivet/scrivet_view_harness.h"

#include <QPaintEvent>
#include <QtMath>

namespace orvane::test {
namespace {

class ScrivetComponentTest : public ScrivetViewHarness {};

TEST_F(ScrivetComponentTest, AnIdenticalConfigurationCostsNoLayoutPaintOrCache)
{
    makeView(numberedLines(50));
    (void)view->codeField()->grab();
    const qsizetype paragraphs = renderer().paragraphCacheSize();
    const qsizetype texts = renderer().lineTextCacheSize();
    ASSERT_GT(paragraphs, 0);
    // The counters start after one paint, so building and first drawing are not charged to the
    // second configuration.
    renderer().resetStats();

    view->setConfiguration(config);
    AfterFrame::pump();
    EXPECT_EQ(renderer().stats().layoutRequests, 0);
    EXPECT_EQ(renderer().stats().repaintRequests, 0);
    EXPECT_EQ(renderer().stats().layoutMapRebuilds, 0);
    EXPECT_EQ(renderer().paragraphCacheSize(), paragraphs);
    EXPECT_EQ(renderer().lineTextCacheSize(), texts);
}

TEST_F(ScrivetComponentTest, TextStyleAndThemeChangedTogetherRelayoutOnceAfterTheFrame)
{
    makeView(numberedLines(50));
    (void)view->codeField()->grab();
    renderer().resetStats();

    config.textStyle.fontSize = 16;
    auto next = std::make_shared<HighlightTheme>(*theme);
    (*next)[QStringLiteral("root")].color = QColor(0, 0, 200);
    config.editorTheme = next;
    view->setConfiguration(config);
    // The two changes are gathered into one layout request that the pump runs. The paragraph cache
    // is emptied at once all the same, so no text shaped in the old style is left to paint.
    EXPECT_EQ(renderer().stats().layoutRequests, 0) << "nothing before the frame ends";
    EXPECT_TRUE(renderer().appearanceUpdateScheduled());
    EXPECT_EQ(renderer().paragraphCacheSize(), 0);
    AfterFrame::pump();
    EXPECT_EQ(renderer().stats().layoutRequests, 1);
    EXPECT_DOUBLE_EQ(renderer().lineHeight(), 16 * 1.2);
    AfterFrame::pump();
    EXPECT_EQ(renderer().stats().layoutRequests, 1);
}

TEST_F(ScrivetComponentTest, ThemeChangedInPlaceIsPickedUpOnlyForColours)
{
    makeView(QStringLiteral("x"));
    // The view keeps its own copy to compare with, since config still points at the same theme
    // object and comparing those pointers would show no change. Equal pointers here mean that no
    // new copy was made.
    const auto firstCopy = view->editorThemeCopy();

    (*theme)[QStringLiteral("root")].weight = 700;
    view->setConfiguration(config);
    EXPECT_EQ(view->editorThemeCopy(), firstCopy) << "weight alone is not compared";

    (*theme)[QStringLiteral("root")].color = QColor(1, 2, 3);
    view->setConfiguration(config);
    ASSERT_NE(view->editorThemeCopy(), firstCopy);
    EXPECT_EQ(view->editorThemeCopy()->value(QStringLiteral("root")).color, QColor(1, 2, 3));
    EXPECT_EQ(renderer().config().editorTheme.value(QStringLiteral("root")).color, QColor(1, 2, 3));
}

TEST_F(ScrivetComponentTest, SettersInvalidateOnlyWhatTheirPropertyAffects)
{
    makeView(numberedLines(30));
    (void)view->codeField()->grab();
    // The expected counts cover one setConfiguration call and the frame after it. The cases run in
    // order on the same config and their changes add up: the equal ruler list costs nothing
    // because the case before it has already set 80.
    struct Case {
        const char *name;
        std::function<void()> change;
        int layouts;
        int paints;
        bool keepsWidths;
    };
    // Gutter styles are compared by object, so an equal one in a new object costs a repaint; the
    // ruler list is compared by value. Folding and wrapping decide which rows exist, hence the
    // layouts.
    const std::vector<Case> cases = {
        {"equal gutter style, new object", [this] { config.gutterStyle = std::make_shared<const GutterStyle>(*config.gutterStyle); }, 0, 1, true},
        {"same gutter style object", [] {}, 0, 0, true},
        {"guides off", [this] { config.enableGuideLines = false; }, 0, 1, true},
        {"ruler at 80", [this] { config.columnRulerColumns = {80}; }, 0, 1, true},
        {"equal ruler list", [this] { config.columnRulerColumns = QList<int>{80}; }, 0, 0, true},
        {"folding off", [this] { config.enableFolding = false; }, 1, 1, true},
        {"wrap on keeps widths", [this] { config.lineWrap = true; }, 1, 1, true},
        {"new caret colour", [this] { config.selectionStyle = std::make_shared<const CodeSelectionStyle>(CodeSelectionStyle{Qt::blue, Qt::transparent}); }, 0, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renderer().resetStats();
        const qsizetype widths = renderer().lineWidthCacheSize();
        c.change();
        view->setConfiguration(config);
        AfterFrame::pump();
        EXPECT_EQ(renderer().stats().layoutRequests, c.layouts);
        EXPECT_EQ(renderer().stats().repaintRequests, c.paints);
        if (c.keepsWidths) {
            EXPECT_EQ(renderer().lineWidthCacheSize(), widths);
        }
    }
    renderer().resetStats();
    // Wrap was switched on by the last but one case above, so this is a real change. No pump comes
    // before the check: the map is rebuilt inside setConfiguration.
    config.lineWrap = false;
    view->setConfiguration(config);
    EXPECT_EQ(renderer().stats().layoutMapRebuilds, 1) << "switching wrap off rebuilds the layout map";
}

TEST_F(ScrivetComponentTest, NarrowingThePaneRunsNoBuilderAndAHeightChangeDoes)
{
    makeView(numberedLines(10));
    view->resize(1200, 800);
    // The count stays put while the width goes from 1200 to 900 and rises by one when the height
    // goes from 800 to 600. The leaf's width is checked apart, since a skipped builder must not
    // leave it at 1200.
    const int runs = view->builderRuns();
    view->resize(900, 800);
    EXPECT_EQ(view->builderRuns(), runs);
    EXPECT_EQ(view->codeField()->width(), 900) << "the leaf still gets the current width";
    view->resize(900, 600);
    EXPECT_EQ(view->builderRuns(), runs + 1);
    view->setConfiguration(config);
    EXPECT_EQ(view->builderRuns(), runs + 2) << "a rebuild of the view itself runs it";
}

TEST_F(ScrivetComponentTest, SuggestionStyleComesFromTheRootEntryOrFallsBack)
{
    HighlightTheme dark;
    HighlightStyle root;
    root.color = QColor(0xD4, 0xD4, 0xD4);
    root.background = QColor(0x1E, 0x1E, 0x1E);
    dark[QStringLiteral("root")] = root;
    CodeFieldTextStyle text;
    text.fontSize = 13;
    const SuggestionStyle s = SuggestionStyle::fromTheme(dark, text);
    // The background is the root's with 0.03 added to its lightness: 30 / 255 is about 0.118, so
    // about 0.148 is expected. The tolerance covers one 8-bit step, about 0.004.
    EXPECT_NEAR(s.backgroundColor.toHsl().lightnessF(), QColor(0x1E, 0x1E, 0x1E).toHsl().lightnessF() + 0.03, 0.005);
    EXPECT_EQ(s.borderColor, QColor(0xD4, 0xD4, 0xD4, 50));
    EXPECT_EQ(s.textStyle.color, QColor(0xD4, 0xD4, 0xD4));
    EXPECT_EQ(s.labelTextStyle.fontSize, 13);
    EXPECT_EQ(s.focusColor.rgba(), 0x6C024281u);
    EXPECT_EQ(s.selectedBackgroundColor.rgba(), 0xFF094771u);
    EXPECT_EQ(s.hoverColor, QColor(0x9E, 0x9E, 0x9E, 15));
    EXPECT_EQ(s.splashColor, QColor(0x44, 0x8A, 0xFF, 50));
    EXPECT_EQ(s.itemHeight, 24);

    // A root entry that sets no colours has to fall back just like a missing one, so both go
    // through the same checks.
    for (const bool withEmptyRoot : {false, true}) {
        SCOPED_TRACE(withEmptyRoot ? "root without colours" : "no root");
        HighlightTheme bare;
        if (withEmptyRoot)
            bare[QStringLiteral("root")] = HighlightStyle();
        const SuggestionStyle f = SuggestionStyle::fromTheme(bare, CodeFieldTextStyle());
        EXPECT_EQ(f.backgroundColor, QColor(Qt::white));
        EXPECT_EQ(f.textStyle.color, QColor(Qt::black));
        EXPECT_EQ(f.borderColor.rgba(), 0xFFBDBDBDu);
        EXPECT_EQ(f.labelTextStyle.fontSize, 14);
    }
}

TEST_F(ScrivetComponentTest, AThemeWithoutRootStillBuildsAndPaints)
{
    config.editorTheme = std::make_shared<HighlightTheme>();
    makeView(QStringLiteral("plain"));
    const QImage image = view->codeField()->grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() - 5, image.height() - 5), QColor(Qt::white));
}

TEST_F(ScrivetComponentTest, ANewFilePathOnUpdateDoesNotReloadTheDocument)
{
    makeView(QStringLiteral("kept"));
    // The view reports the new path but leaves the controller's text alone, so text already in the
    // controller survives a change of path.
    config.filePath = QStringLiteral("/nonexistent/other.dart");
    view->setConfiguration(config);
    EXPECT_EQ(view->filePath(), config.filePath);
    EXPECT_EQ(controller->text(), QStringLiteral("kept"));
}

TEST_F(ScrivetComponentTest, ADisposedUndoStackOnUpdateIsIgnored)
{
    makeView(QStringLiteral("x"));
    UndoRedoController disposed;
    disposed.dispose();
    config.undoController = &disposed;
    view->setConfiguration(config);
    EXPECT_EQ(view->undoController(), &undo);
    EXPECT_EQ(controller->undoController(), &undo);
    UndoRedoController fresh;
    config.undoController = &fresh;
    view->setConfiguration(config);
    EXPECT_EQ(controller->undoController(), &fresh);
    // fresh is a local and is destroyed before the fixture's view, so the view goes back to the
    // fixture's stack first and fresh is disposed after that.
    config.undoController = &undo;
    view->setConfiguration(config);
    fresh.dispose();
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// ---------------------------------------------------------------- marks below the text

class ScrivetMarksPaintTest : public ScrivetViewHarness {
protected:
    // Coordinates are rounded to the nearest pixel of the grabbed image, which matches widget
    // coordinates at a device pixel ratio of 1.
    QColor pixel(const QImage &image, double x, double y) const { return image.pixelColor(qRound(x), qRound(y)); }
    double originX() const { return renderer().gutterWidth() + Scrivet::kInnerPaddingLeft; }
    static int distance(const QColor &a, const QColor &b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }
    QImage paint() { return view->codeField()->grab().toImage(); }
};

TEST_F(ScrivetMarksPaintTest, FindMatchesArePaintedInTheirColoursUnderTheText)
{
    makeView(QStringLiteral("alpha beta alpha\nnext"));
    // A range is start, end and whether it is the current match; the end is exclusive, so 0 to 5
    // is the first "alpha". The list and its flag are set before the listeners are told.
    controller->searchHighlights = {{0, 5, true}, {11, 16, false}};
    controller->searchHighlightsChanged = true;
    controller->notifyListeners();
    const QImage image = paint();
    const double lh = renderer().lineHeight();
    const double currentX = originX() + renderer()._getCaretInfoAtOffset(0).x + 3; // clear of the caret
    const double otherX = originX() + renderer()._getCaretInfoAtOffset(11).x + 1;
    EXPECT_EQ(pixel(image, currentX, 1).rgb(), QColor::fromRgba(0xFF01A2FF).rgb());
    // 0xA3 of the match colour over the root background.
    const QColor background = theme->value(QStringLiteral("root")).background.value();
    // 0xA3 is 163, so the mark covers about 0.64. On a white background the red channel would be
    // 72 * 0.64 + 255 * 0.36, about 138.
    const double a = 0xA3 / 255.0;
    const QColor expected(qRound(0x48 * a + background.red() * (1 - a)), qRound(0xD7 * a + background.green() * (1 - a)),
                          qRound(0xFF * a + background.blue() * (1 - a)));
    EXPECT_LE(distance(pixel(image, otherX, 1), expected), 6);
    EXPECT_EQ(pixel(image, originX() + renderer()._getCaretInfoAtOffset(7).x, 1).rgb(), background.rgb())
        << "no mark between the matches";
    // The glyphs are drawn over the mark: some pixel inside the current
    // match has the text's dark colour.
    int darkest = 255 * 3;
    for (double x = currentX; x < originX() + renderer()._getCaretInfoAtOffset(5).x; x += 1)
        for (double y = 0; y < lh; y += 1)
            darkest = std::min(darkest, distance(pixel(image, x, y), QColor(0, 0, 0)));
    // The mark itself is 1 + 162 + 255 = 418 from black, so some pixel has to come below 209. If
    // the opaque mark were painted over the text, no pixel would.
    EXPECT_LT(darkest, distance(QColor::fromRgba(0xFF01A2FF), QColor(0, 0, 0)) / 2);
}

TEST_F(ScrivetMarksPaintTest, EmptySelectedLinesGetAMarkerAndHandlesClearWithTheSelection)
{
    config.selectionStyle = std::make_shared<const CodeSelectionStyle>(CodeSelectionStyle{Qt::red, QColor(0, 200, 0)});
    makeView(QStringLiteral("ab\n\ncd"));
    controller->setSelection(EditorSelection(1, 6));
    QImage image = paint();
    const double lh = renderer().lineHeight();
    const QColor selection(0, 200, 0);
    EXPECT_EQ(pixel(image, originX() + 4, lh * 1.5).rgb(), selection.rgb()) << "the 8-wide marker";
    EXPECT_NE(pixel(image, originX() + 10, lh * 1.5).rgb(), selection.rgb());
    EXPECT_EQ(pixel(image, originX() + renderer()._getCaretInfoAtOffset(1).x + 1, 1).rgb(), selection.rgb());
    ASSERT_TRUE(renderer().selectionStartHandleRect().has_value());
    ASSERT_TRUE(renderer().selectionEndHandleRect().has_value());

    controller->setSelection(EditorSelection::collapsed(2));
    image = paint();
    EXPECT_FALSE(renderer().selectionStartHandleRect().has_value());
    EXPECT_FALSE(renderer().selectionEndHandleRect().has_value());
    EXPECT_NE(pixel(image, originX() + 4, lh * 1.5).rgb(), selection.rgb());
}

TEST_F(ScrivetMarksPaintTest, AFoldedHeaderGetsItsBand)
{
    makeView(QStringLiteral("head {\n  a\n}\ntail"));
    renderer().replaceFoldRanges({{0, FoldRange::make(0, 2, true)}});
    const QImage image = paint();
    const QColor background = theme->value(QStringLiteral("root")).background.value();
    const QColor band = pixel(image, view->width() - 20, renderer().lineHeight() / 2);
    EXPECT_LT(band.red(), background.red()) << "black at alpha 60 over the background";
    // 60 / 255 is about 0.235, which leaves 0.765 of the background: 255 would become 195.
    EXPECT_NEAR(band.red(), qRound(background.red() * (1 - 60 / 255.0)), 2);
    EXPECT_EQ(pixel(image, view->width() - 20, renderer().lineHeight() * 1.5).rgb(), background.rgb());
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// ---------------------------------------------------------------- gutter

class ScrivetGutterPaintTest : public ScrivetViewHarness {
protected:
    void SetUp() override
    {
        ScrivetViewHarness::SetUp();
        GutterStyle style;
        style.lineNumberStyle.fontFamily = QStringLiteral("DejaVu Sans Mono");
        style.lineNumberStyle.fontSize = 14;
        style.lineNumberStyle.color = QColor(200, 200, 200);
        style.backgroundColor = QColor(10, 10, 10);
        style.activeLineNumberColor = QColor(255, 255, 0);
        style.foldedIcon = ScrivetIcon{QStringLiteral("DejaVu Sans"), QChar(0x25B8)};
        style.unfoldedIcon = ScrivetIcon{QStringLiteral("DejaVu Sans"), QChar(0x25BE)};
        config.gutterStyle = std::make_shared<const GutterStyle>(style);
    }
    // Looks up a zero-based line among the numbers the renderer reports as painted. Null means
    // that no number was painted for it, as for a line hidden inside a fold.
    const CodeFieldRenderer::PaintedNumber *number(qint64 line) const
    {
        for (const CodeFieldRenderer::PaintedNumber &n : renderer().paintedLineNumbers())
            if (n.line == line)
                return &n;
        return nullptr;
    }
};

TEST_F(ScrivetGutterPaintTest, SelectedLinesAreActiveOthersFadedAndFoldsSkipNumbers)
{
    makeView(numberedLines(40));
    controller->setSelection(
        EditorSelection(controller->getLineStartOffset(3) + 1, controller->getLineStartOffset(7) + 2));
    auto fold = FoldRange::make(10, 14, true);
    renderer().replaceFoldRanges({{10, fold}});
    const QImage image = view->codeField()->grab().toImage();

    for (qint64 line = 0; line < 20; ++line) {
        SCOPED_TRACE(line);
        const CodeFieldRenderer::PaintedNumber *n = number(line);
        if (line > 10 && line <= 14) {
            EXPECT_EQ(n, nullptr) << "hidden by the fold";
            continue;
        }
        ASSERT_NE(n, nullptr);
        if (line >= 3 && line <= 7) {
            EXPECT_EQ(n->color, QColor(255, 255, 0));
        } else {
            EXPECT_EQ(n->color, QColor(200, 200, 200, 120));
        }
    }
    const double lh = renderer().lineHeight();
    ASSERT_NE(number(15), nullptr);
    EXPECT_DOUBLE_EQ(number(15)->rect.top(), number(10)->rect.top() + lh) << "number 16 follows number 11";
    // Centred in the gutter, shifted left by half the 14 px font size.
    const CodeFieldRenderer::PaintedNumber &nine = *number(8);
    EXPECT_NEAR(nine.rect.center().x(), renderer().gutterWidth() / 2 - 7, 0.01);
    // The gutter background is painted over what lies under it.
    EXPECT_EQ(image.pixelColor(1, qRound(lh * 2.5)), QColor(10, 10, 10));
    // The fold glyph sits at the right edge of the folded header's row.
    bool glyph = false;
    for (int x = int(renderer().gutterWidth()) - 16; x < int(renderer().gutterWidth()) - 1; ++x)
        for (int y = int(lh * 10); y < int(lh * 11); ++y)
            glyph = glyph || image.pixelColor(x, y).red() > 40;
    EXPECT_TRUE(glyph);
}

TEST_F(ScrivetGutterPaintTest, AddedLinesGetAGreenBar)
{
    makeView(numberedLines(10));
    // Both ends of the range count: rows 2 and 3 have the bar at x = 1, and row 4 shows the gutter
    // background there again.
    controller->setGitDiffDecorations({AddedLineRange{2, 3}}, {});
    controller->notifyListeners();
    const QImage image = view->codeField()->grab().toImage();
    const double lh = renderer().lineHeight();
    EXPECT_EQ(image.pixelColor(1, qRound(lh * 2.5)).rgb(), QColor::fromRgba(0xFF4CAF50).rgb());
    EXPECT_EQ(image.pixelColor(1, qRound(lh * 3.5)).rgb(), QColor::fromRgba(0xFF4CAF50).rgb());
    EXPECT_EQ(image.pixelColor(1, qRound(lh * 4.5)), QColor(10, 10, 10));
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// ---------------------------------------------------------------- removed lines

class ScrivetRemovedLinesPaintTest : public ScrivetViewHarness {};

TEST_F(ScrivetRemovedLinesPaintTest, RowsSitBetweenTheLinesAndAWrappedRowStaysInItsHeight)
{
    config.lineWrap = true;
    makeView(QStringLiteral("first\nsecond\nthird"));
    controller->setGitDiffDecorations({}, {RemovedLineBlock{0, QString(QStringLiteral("gone ")).repeated(400)}});
    controller->notifyListeners();
    const QImage image = view->codeField()->grab().toImage();
    const double lh = renderer().lineHeight();
    const QColor background = theme->value(QStringLiteral("root")).background.value();
    const auto reddish = [](const QColor &c) { return c.red() > c.green() + 40; };
    // The removed row takes line 1's place; "second" moves down one row.
    bool redInRow = false;
    for (int x = 90; x < 400; ++x)
        redInRow = redInRow || reddish(image.pixelColor(x, qRound(lh * 1.5)));
    EXPECT_TRUE(redInRow);
    EXPECT_NE(image.pixelColor(kWidth - 30, qRound(lh * 1.5)).rgb(), background.rgb()) << "the row's tint";
    // Nothing of the long removed row spills over the lines below it.
    for (int y = qRound(lh * 2) + 1; y < qRound(lh * 4); ++y)
        for (int x = 90; x < kWidth - 20; x += 3)
            ASSERT_FALSE(reddish(image.pixelColor(x, y))) << x << "," << y;
    EXPECT_EQ(image.pixelColor(kWidth - 30, qRound(lh * 2.5)).rgb(), background.rgb());
}

// Records the regions the leaf widget is asked to paint.
class ScrivetComponentPaintSpy : public QObject {
public:
    QRegion painted;
    // Adds up the region of each paint event and returns false, so the widget still receives the
    // event and paints as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

TEST_F(ScrivetComponentTest, ATypedKeyRepaintsItsLineNotTheWholeView)
{
    makeView(numberedLines(50), 3);
    focusView();
    // Paints left over from showing and focusing the view are handled before the filter goes in,
    // otherwise they would be counted as the key's.
    QApplication::processEvents();
    ScrivetComponentPaintSpy spy;
    view->codeField()->installEventFilter(&spy);
    QTest::keyClicks(view->codeField(), QStringLiteral("x"));
    QApplication::processEvents();
    view->codeField()->removeEventFilter(&spy);
    ASSERT_FALSE(spy.painted.isEmpty());
    // Allows two rows plus 2 pixels. With a line height of 16.8 the limit is 34 + 2 = 36, far
    // below the height of 50 lines.
    EXPECT_LE(spy.painted.boundingRect().height(), qCeil(2 * renderer().lineHeight()) + 2);
    EXPECT_EQ(controller->getLineText(0), QStringLiteral("linxe 0"));
}

} // namespace
} // namespace orvane::test
