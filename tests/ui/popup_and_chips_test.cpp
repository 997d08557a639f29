/*
 * Checks the look and the measured size of menu rows, a popup panel and option chips. Widgets that
 * must be laid out go into a shown window, through the Shown helper or one built in the test;
 * others are only asked for their state or size hint. Hover is sent to the row or chip itself,
 * while presses go to its ink well, from which the outer widget takes its pressed state and taps.
 * The sizing tests compare the space a widget asks for or gets with the text advance computed from
 * font metrics.
 */
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_popup_menu_row.h"
#include "app/ui/orvane_popup_panel.h"
#include "app/ui/theme_values.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/ui/ui_test_helpers.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;
using namespace orvane::test;

namespace {

// Keeps one widget in a shown window for as long as the object lives. Adding it to the layout
// hands it to the window, which deletes it, so content has to come from new and must not be
// deleted by the test. The stretch takes spare height, leaving the content at the top.
struct Shown {
    explicit Shown(QWidget *content, QSize size = QSize(320, 120))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(content);
        layout->addStretch(1);
        window.resize(size);
        showAndActivate(&window);
    }
    QWidget window;
};

} // namespace

TEST(PopupMenuRowTest, BackgroundPriorityIsPressedSelectedHoveredEmphasized)
{
    int taps = 0;
    // Selected but not emphasized; the second row is the reverse, so the ranks can be told apart.
    // The callback refers to taps, which is therefore declared before the window that owns the
    // row.
    auto *selected = new OrvanePopupMenuRow({QStringLiteral("check"), QStringLiteral("main"), QStringLiteral("3 ahead"),
                                             true, false, nullptr, nullptr},
                                            [&taps] { ++taps; });
    auto *emphasized = new OrvanePopupMenuRow(
        {QStringLiteral("check"), QStringLiteral("default"), std::nullopt, false, true, nullptr, nullptr}, [] {});
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->addWidget(selected);
    layout->addWidget(emphasized);
    Shown shown(column);

    EXPECT_EQ(selected->backgroundColor().rgba(), withAlpha(OrvaneColors::accent, 0.12));
    sendEnter(selected);
    EXPECT_EQ(selected->backgroundColor().rgba(), withAlpha(OrvaneColors::accent, 0.12));
    QTest::mousePress(selected->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(selected->isPressed());
    EXPECT_EQ(selected->backgroundColor().rgba(), 0x14FFFFFFu);
    QTest::mouseRelease(selected->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(taps, 1);
    // Leaving clears a press as well as the hover.
    QTest::mousePress(selected->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    // The button is never released here: the leave alone has to clear the press, or the row would
    // stay drawn as pressed after the pointer has gone.
    sendLeave(selected);
    EXPECT_FALSE(selected->isPressed());
    EXPECT_FALSE(selected->isHovered());

    // Emphasis has the lowest rank: its tint shows at rest and gives way to the hover tint on
    // enter.
    EXPECT_EQ(emphasized->backgroundColor().rgba(), 0x55242736u);
    EXPECT_EQ(emphasized->iconColor().rgba(), OrvaneColors::accent);
    EXPECT_EQ(emphasized->labelWeight(), 600);
    sendEnter(emphasized);
    EXPECT_EQ(emphasized->backgroundColor().rgba(), OrvaneColors::hoverTint);
    EXPECT_EQ(emphasized->inkWell()->cursor().shape(), Qt::PointingHandCursor);
    renderIfAsked(&shown.window, QStringLiteral("popup_menu_rows"));
}

TEST(PopupMenuRowTest, CheckMarkOnlyOnSelectedRowsWithoutTrailingControls)
{
    auto *plain = new OrvanePopupMenuRow({QStringLiteral("check"), QStringLiteral("a"), {}, true, false, nullptr, nullptr},
                                         [] {});
    auto *withActions = new OrvanePopupMenuRow(
        {QStringLiteral("check"), QStringLiteral("b"), {}, true, false, new QLabel(QStringLiteral("x")), nullptr},
        [] {});
    auto *unselected = new OrvanePopupMenuRow(
        {QStringLiteral("check"), QStringLiteral("c"), {}, false, false, nullptr, nullptr}, [] {});
    auto *action = new OrvanePopupMenuActionRow(QStringLiteral("add"), QStringLiteral("New branch…"), [] {});
    EXPECT_TRUE(plain->showsCheckMark());
    EXPECT_FALSE(withActions->showsCheckMark());
    EXPECT_FALSE(unselected->showsCheckMark());
    EXPECT_EQ(unselected->labelWeight(), 500);
    EXPECT_EQ(unselected->iconColor().rgba(), OrvaneColors::faintText);
    EXPECT_FALSE(action->showsCheckMark());
    EXPECT_EQ(action->backgroundColor().rgba(), 0x00000000u);
    // These rows never get a parent, so nothing else would delete them. The casts give the braced
    // list a single element type.
    for (QWidget *w : {static_cast<QWidget *>(plain), static_cast<QWidget *>(withActions),
                       static_cast<QWidget *>(unselected), static_cast<QWidget *>(action)})
        delete w;
}

TEST(PopupMenuRowTest, AGlyphlessRowGivesItsLabelTheGlyphsPlace)
{
    OrvanePopupMenuRow withGlyph({QStringLiteral("edit"), QStringLiteral("Rename"), {}, false, false, nullptr, nullptr},
                                 [] {});
    // An empty icon name means no glyph. The row gives up the width kept for it, while its height
    // stays that of a row with one.
    OrvanePopupMenuRow bare({QString(), QStringLiteral("Rename"), {}, false, false, nullptr, nullptr}, [] {});
    EXPECT_LT(bare.sizeHint().width(), withGlyph.sizeHint().width());
    EXPECT_EQ(bare.sizeHint().height(), withGlyph.sizeHint().height());
    EXPECT_EQ(bare.labelColor().rgba(), OrvaneColors::text);
    OrvanePopupMenuRow::Options red{QString(), QStringLiteral("Delete")};
    red.labelColor = QColor::fromRgba(OrvaneColors::accent);
    EXPECT_EQ(OrvanePopupMenuRow(red, [] {}).labelColor().rgba(), OrvaneColors::accent);
}

TEST(PopupMenuRowTest, ALongSubtitleWidensTheRowSoItIsNotCut)
{
    OrvanePopupMenuRow brief({QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("Can edit"), false, false,
                              nullptr, nullptr},
                             [] {});
    const QString description = QStringLiteral("Can change files, run builds and publish new versions of the project");
    OrvanePopupMenuRow described({QStringLiteral("edit"), QStringLiteral("Edit"), description, false, false, nullptr,
                                  nullptr},
                                 [] {});
    EXPECT_GT(described.sizeHint().width(), brief.sizeHint().width());
    EXPECT_GT(described.sizeHint().width(), QFontMetricsF(orvaneFont(10)).horizontalAdvance(description));
}

TEST(PopupPanelTest, FixedWidthAndShapeChangesEaseOver200Ms)
{
    FakeClock clock;
    auto *panel = new OrvanePopupPanel(new QLabel(QStringLiteral("menu")), 300.0, 8.0, 8.0);
    Shown shown(panel, QSize(500, 200));
    EXPECT_EQ(panel->width(), 300);
    EXPECT_EQ(panel->radius(), 8.0);
    EXPECT_EQ(panel->color().rgba(), 0xFF242736u);

    panel->setShape(12.0, 10.0);
    EXPECT_EQ(panel->radius(), 8.0);
    clock.advance(100);
    // Strict bounds at the halfway point do not tie the test to one easing curve; the end values
    // must be reached exactly at 200 ms.
    EXPECT_GT(panel->radius(), 8.0);
    EXPECT_LT(panel->radius(), 12.0);
    EXPECT_GT(panel->elevation(), 8.0);
    clock.advance(100);
    EXPECT_EQ(panel->radius(), 12.0);
    EXPECT_EQ(panel->elevation(), 10.0);
}

TEST(OptionChipTest, ColoursByStateAndHoverOnlyWhileEnabled)
{
    struct Case {
        bool enabled, selected;
        QRgb surface, hoveredSurface, content, border;
    };
    using namespace OrvaneColors;
    // Only the enabled, unselected row has a hovered surface that differs, 0xFF323848 against
    // 0xFF2A2D37: being selected or disabled each cancels the hover tint.
    const Case cases[] = {
        {true, false, 0xFF2A2D37, 0xFF323848, text, transparent},
        {true, true, withAlpha(accent, 0.28), withAlpha(accent, 0.28), accent, withAlpha(accent, 0.55)},
        {false, false, 0xFF232630, 0xFF232630, faintText, transparent},
        {false, true, withAlpha(accent, 0.16), withAlpha(accent, 0.16), withAlpha(accent, 0.72),
         withAlpha(accent, 0.4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.selected);
        int taps = 0;
        OrvaneOptionChip::Options options;
        options.selected = c.selected;
        options.enabled = c.enabled;
        options.label = QStringLiteral("Auto");
        auto *chip = new OrvaneOptionChip(options, [&taps] { ++taps; });
        Shown shown(chip);
        EXPECT_EQ(chip->surfaceColor().rgba(), c.surface);
        EXPECT_EQ(chip->contentColor().rgba(), c.content);
        EXPECT_EQ(chip->borderColor().rgba(), c.border);
        EXPECT_EQ(chip->labelWeight(), c.selected ? 700 : 600);
        sendEnter(chip);
        EXPECT_EQ(chip->surfaceColor().rgba(), c.hoveredSurface);
        EXPECT_EQ(chip->inkWell()->cursor().shape(), c.enabled ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
        QTest::mouseClick(chip->inkWell(), Qt::LeftButton, {}, QPoint(3, 3));
        EXPECT_EQ(taps, c.enabled ? 1 : 0);
    }
}

// A chip laid out at its own width shows its whole label: the room left for
// the label is never a fraction of a pixel short of the label's advance,
// whatever fraction the font gives it. Labels of many widths, both weights.
TEST(OptionChipTest, AChipAtItsOwnWidthHasRoomForItsWholeLabel)
{
    // Counts labels whose advance is not a whole number. Without one, rounding would never be put
    // to the test and the loop would pass for nothing; the check after the loops rules that out.
    int fractional = 0;
    for (const bool selected : {false, true}) {
        for (int n = 1; n <= 60; ++n) {
            OrvaneOptionChip::Options options;
            options.selected = selected;
            options.label = QStringLiteral("Changes (") + QString::number(n) + QLatin1Char(')');
            OrvaneOptionChip chip(options, [] {});
            const QFontMetricsF metrics(orvaneFont(chip.labelSize(), chip.labelWeight()));
            const double advance = metrics.horizontalAdvance(options.label);
            fractional += std::floor(advance) != advance ? 1 : 0;
            // The chip's 2 px border sits inside its insets.
            const QMarginsF pad = options.insets + QMarginsF(2, 2, 2, 2);
            // Every term is a whole number of pixels, so the room must reach the advance rounded
            // up. With an advance of 61.3 the chip has to leave 62; 61 would be too little.
            const double room =
                chip.sizeHint().width() - std::lround(pad.left()) - std::lround(pad.right());
            EXPECT_GE(room, advance) << options.label.toStdString() << (selected ? " selected" : "");
        }
    }
    EXPECT_GT(fractional, 0) << "the font gave no label a fractional width to round";
}

TEST(OptionChipTest, IconOnlyChipIsSquareAndTooltipEqualToLabelIsDropped)
{
    OrvaneOptionChip::Options iconOnly;
    iconOnly.icon = QStringLiteral("edit");
    // Qt can show tool tip text that looks like HTML as rich text, and a word in angle brackets
    // could then vanish. The tip must therefore equal what orvanePlainToolTip makes of it.
    iconOnly.tooltip = QStringLiteral("Edit <name>");
    auto *square = new OrvaneOptionChip(iconOnly, [] {});
    Shown shown(square);
    EXPECT_TRUE(square->isIconOnly());
    EXPECT_EQ(square->size(), QSize(39, 39));
    EXPECT_EQ(square->toolTip(), orvanePlainToolTip(QStringLiteral("Edit <name>")));

    OrvaneOptionChip::Options labelled;
    labelled.label = QStringLiteral("Light");
    labelled.tooltip = QStringLiteral("Light");
    OrvaneOptionChip same(labelled, [] {});
    EXPECT_TRUE(same.toolTip().isEmpty());
}

TEST(OptionChipTest, BooleanRowReportsEitherChoiceAgain)
{
    QList<bool> reported;
    auto *row = new OrvaneBooleanChipRow(true, [&reported](bool v) { reported << v; });
    Shown shown(row, QSize(300, 80));
    EXPECT_FALSE(row->offChip()->options().selected);
    EXPECT_TRUE(row->onChip()->options().selected);
    EXPECT_EQ(row->offChip()->options().label, QStringLiteral("Off"));
    EXPECT_LT(row->offChip()->x(), row->onChip()->x());
    // Equal shares of the width with 10 between them.
    EXPECT_EQ(row->offChip()->width(), row->onChip()->width());
    // In a row 280 wide, for example, each chip gets (280 - 10) / 2 = 135 and the second starts at
    // 145, so 145 - (0 + 135) = 10.
    EXPECT_EQ(row->onChip()->x() - (row->offChip()->x() + row->offChip()->width()), 10);

    // On is already the choice, and clicking it still reports true. The row does not filter
    // repeats, so its receiver has to accept the same value again.
    QTest::mouseClick(row->onChip()->inkWell(), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(row->offChip()->inkWell(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(reported, (QList<bool>{true, false}));
    renderIfAsked(&shown.window, QStringLiteral("boolean_chip_row"));
}

TEST(OptionChipTest, RowWithOneChildHasNoGaps)
{
    OrvaneOptionChip::Options options;
    options.label = QStringLiteral("Only");
    auto *chip = new OrvaneOptionChip(options, [] {});
    // The 10.0 gap goes between neighbours, so a single chip gets none: it starts at 0 and fills
    // the row.
    auto *row = new OrvaneOptionChipRow({chip}, 10.0, false, true);
    Shown shown(row, QSize(300, 80));
    EXPECT_EQ(chip->x(), 0);
    EXPECT_EQ(chip->width(), row->width());
}

// A chip's text size follows its window's height. In a plain row, where it
// gets the width it asks for, it asks again whenever that size changes: it
// was made before it joined the window, or the window was resized after it
// was laid out. Whatever the font, the label has its room.
TEST(OptionChipTest, AChipInAPlainRowAsksForItsLabelsRoomAtEveryTextSize)
{
    // Measures the width the layout really gave, not the size hint, and returns it with the
    // label's advance. resolve() takes from the widget's font only what the label font leaves
    // unset.
    const auto roomAndAdvance = [](const OrvaneOptionChip *chip) {
        // Drawn with the chip's own letter spacing, which an earlier test may
        // have given the application's font.
        const QFontMetricsF metrics(orvaneFont(chip->labelSize(), chip->labelWeight()).resolve(chip->font()));
        const QMarginsF pad = chip->options().insets + QMarginsF(2, 2, 2, 2);
        return std::pair<double, double>{chip->width() - std::lround(pad.left()) - std::lround(pad.right()),
                                         metrics.horizontalAdvance(chip->options().label)};
    };
    OrvaneOptionChip::Options options;
    options.label = QStringLiteral("I already have a domain");
    // Made and measured before it has a window: the size it asks for then
    // comes from whichever window is shown, or none.
    auto *early = new OrvaneOptionChip(options, [] {});
    // The result is not used. The call makes the chip measure itself before it joins its window,
    // so an answer kept from here would show up as a wrong width later.
    early->sizeHint();
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->addWidget(early);
    row->addStretch(1);
    window.resize(900, 400);
    showAndActivate(&window);
    // Layout requests are posted events, so chip widths can be relied on only once those are
    // processed. The same holds after the insert and each resize below.
    QCoreApplication::processEvents();
    options.label = QStringLiteral(".com  $15 / yr");
    auto *late = new OrvaneOptionChip(options, [] {});
    row->insertWidget(1, late);
    QCoreApplication::processEvents();

    // The heights go up and then down, so a chip has to follow the text size both ways. The first,
    // 400, is the height the window already has.
    for (const int height : {400, 1000, 600}) {
        window.resize(900, height);
        QCoreApplication::processEvents();
        for (const OrvaneOptionChip *chip : {early, late}) {
            ASSERT_EQ(chip->labelSize(), CustomTextSize::size11(&window));
            const auto [room, advance] = roomAndAdvance(chip);
            EXPECT_GE(room, advance) << chip->options().label.toStdString() << " at " << height;
            // The upper bound catches a chip that kept its width from a larger text size. For an
            // advance of 140.4, a room of 141 or 142 passes and 143 does not.
            EXPECT_LT(room, advance + 2) << chip->options().label.toStdString() << " at " << height;
        }
    }
}

// The program's font carries letter spacing that the chip's own label font
// leaves open, so the label is drawn with it: it is measured with it too.
TEST(OptionChipTest, AChipMeasuresItsLabelWithTheSpacingItIsDrawnWith)
{
    QWidget window;
    // A font set on the window reaches its children for whatever their own font leaves unset,
    // which is how the spacing gets to the chip.
    QFont spaced = window.font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    window.setFont(spaced);
    auto *row = new QHBoxLayout(&window);
    OrvaneOptionChip::Options options;
    options.label = QStringLiteral("I already have a domain");
    auto *chip = new OrvaneOptionChip(options, [] {});
    row->addWidget(chip);
    row->addStretch(1);
    window.resize(900, 400);
    showAndActivate(&window);
    QCoreApplication::processEvents();

    // The spacing is written out here, not read from the chip, so a chip that lost it cannot agree
    // with itself. The label has 23 characters, so 2 px each add about 46 px.
    QFont drawn = orvaneFont(chip->labelSize(), chip->labelWeight());
    drawn.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    const QMarginsF pad = options.insets + QMarginsF(2, 2, 2, 2);
    EXPECT_GE(chip->width() - std::lround(pad.left()) - std::lround(pad.right()),
              QFontMetricsF(drawn).horizontalAdvance(options.label));
}

// A menu sizes itself to its rows before it opens: a row measures its label
// and subtitle with the letter spacing they are drawn with, or the menu comes
// out too narrow and the subtitle's end is cut.
TEST(PopupMenuRowTest, ARowMeasuresItsTextsWithTheSpacingTheyAreDrawnWith)
{
    QWidget window;
    QFont spaced = window.font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    window.setFont(spaced);
    auto *column = new QVBoxLayout(&window);
    OrvanePopupMenuRow::Options options;
    options.icon = QStringLiteral("check");
    options.label = QStringLiteral("Owner");
    options.subtitle = QStringLiteral("Takes ownership when they accept. You keep Edit access.");
    auto *row = new OrvanePopupMenuRow(options, [] {});
    // Adding the row to the window's layout makes it a child and so gives it the spaced font;
    // measuring has to wait until then. The window is never shown: the size hint alone must be
    // right.
    column->addWidget(row);

    // The text size is asked for the row itself, so it is the one in force where the row sits. The
    // subtitle's 55 characters at 2 px each add about 110 px to its advance.
    QFont subtitle = orvaneFont(CustomTextSize::size10(row));
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    EXPECT_GE(row->sizeHint().width(), QFontMetricsF(subtitle).horizontalAdvance(*options.subtitle));
}
