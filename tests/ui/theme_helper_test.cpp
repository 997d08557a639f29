/*
 * Pins the dark look to exact numbers: colours are compared as 0xAARRGGBB values, and margins,
 * radii and cursors by equality. The state tests build a style or decoration, ask it for a
 * property under a set of WidgetState flags, and so also fix which flag wins when several are set.
 * The alpha fractions of the first test come back in the expected colours further on, such as 0.35
 * as 0x59. The last two tests need a running QApplication, because they apply the theme to it and
 * lay out real buttons.
 */
#include "app/core/after_frame.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_font_service.h"
#include "app/ui/orvane_scrollbar_theme.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_helper.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyle>

#include <gtest/gtest.h>

using namespace orvane;
using WS = WidgetState;

namespace {

// rgba() keeps the alpha byte, which rgb() would replace with 0xFF, so a faded colour and its
// opaque form compare as different.
QRgb argb(const QColor &c) { return c.rgba(); }

} // namespace

TEST(OrvaneColorsTest, AlphaIsReplacedAndRoundedHalfAwayFromZero)
{
    struct Case {
        QRgb color;
        double alpha;
        QRgb expected;
    };
    // Some inputs are already see-through, to show that the old alpha is dropped and not
    // multiplied in: 0x59242736 at 0.45 becomes 0x73 (114.75 rounds to 115), the byte an opaque
    // input would get too.
    const Case cases[] = {
        {0xFFF26623, 0.35, 0x59F26623}, {0x59242736, 0.45, 0x73242736}, {0xFFF2F2F2, 0.7, 0xB3F2F2F2},
        {0xFFF26623, 0.6, 0x99F26623},  {0xFFF26623, 0.55, 0x8CF26623}, {0xFFF26623, 0.12, 0x1FF26623},
        {0xFF242736, 0.9, 0xE6242736},  {0xFFF26623, 0.28, 0x47F26623}, {0xFFF2F2F2, 0.08, 0x14F2F2F2},
        {0x99D5D2D0, 0.85, 0xD9D5D2D0}, {0x2BD5D2D0, 0.45, 0x73D5D2D0}, {0x99D5D2D0, 0.35, 0x59D5D2D0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(withAlpha(c.color, c.alpha), c.expected) << std::hex << c.color << " @ " << c.alpha;
    // Channels are mixed and rounded one by one: red is 26 + 10 × 0.18 = 27.8, so 28 (0x1C), and
    // blue is 38 + 16 × 0.18 = 40.88, so 41 (0x29). The search field fill for (true, true) is
    // expected to be this same colour.
    EXPECT_EQ(lerpRgb(0xFF1A1A26, 0xFF242736, 0.18), 0xFF1C1C29u);
}

TEST(ThemeHelperTest, FilledButtonDerivesDisabledColoursFromItsBackground)
{
    // The disabled fill is the caller's own background at alpha 0.35 (0x59), so a red button fades
    // as red and does not fall back to the default orange.
    const ButtonStyle red = ThemeHelper::orvaneFilledButtonStyle({.backgroundColor = QColor::fromRgba(0xFFEF4444)});
    EXPECT_EQ(argb(red.background({})), 0xFFEF4444u);
    EXPECT_EQ(argb(red.background(WS::Disabled)), 0x59EF4444u);

    const ButtonStyle plain = ThemeHelper::orvaneFilledButtonStyle();
    EXPECT_EQ(argb(plain.background({})), 0xFFF26623u);
    EXPECT_EQ(argb(plain.background(WS::Disabled)), 0x59F26623u);
    EXPECT_EQ(argb(plain.foreground({})), 0xFF000000u);
    EXPECT_EQ(argb(plain.foreground(WS::Disabled)), 0xB3F2F2F2u);
    EXPECT_EQ(plain.padding, QMarginsF(16, 10, 16, 10));
    EXPECT_EQ(plain.shape.radius, 8.0);
    // The text style is optional, so it has to be present before the two lines below dereference
    // it.
    ASSERT_TRUE(plain.textStyle.has_value());
    EXPECT_EQ(plain.textStyle->size, 13.0);
    EXPECT_EQ(plain.textStyle->weight, 600);

    // Options left out keep their defaults. The disabled foreground given here is used as it is,
    // with its full 0xFF alpha, and is not faded to the 0xB3 of the default one.
    const ButtonStyle custom = ThemeHelper::orvaneFilledButtonStyle(
        {.disabledForegroundColor = QColor::fromRgba(0xFF112233), .padding = QMarginsF(12, 0, 12, 0)});
    EXPECT_EQ(argb(custom.foreground(WS::Disabled)), 0xFF112233u);
    EXPECT_EQ(custom.padding, QMarginsF(12, 0, 12, 0));
}

TEST(ThemeHelperTest, FieldBorderStatesOfThemeAndDialogFields)
{
    const FieldDecoration dialog = ThemeHelper::orvaneDialogFieldDecoration({.hintText = QStringLiteral("Name")});
    struct Case {
        WidgetStates states;
        QRgb themeField;
        QRgb dialogField;
    };
    // The rows fix the order of precedence: Error beats Focused and Disabled, and Focused beats
    // Hovered. The two kinds of field differ just when idle and when disabled; the disabled sides
    // share alpha 0x73 (0.45) over different base colours.
    const Case cases[] = {
        {{}, 0x59242736, 0x2BD5D2D0},
        {WS::Hovered, 0x8CF26623, 0x8CF26623},
        {WS::Focused, 0x99F26623, 0x99F26623},
        {WS::Focused | WS::Hovered, 0x99F26623, 0x99F26623},
        {WS::Disabled, 0x73242736, 0x73D5D2D0},
        {WS::Error, 0xFFF26623, 0xFFF26623},
        {WS::Error | WS::Focused, 0xFFF26623, 0xFFF26623},
        {WS::Error | WS::Disabled, 0xFFF26623, 0xFFF26623},
    };
    for (const Case &c : cases) {
        const BorderSide theme = ThemeHelper::orvaneFieldBorderSideForStates(c.states);
        // The flags are printed as a number, which tells the failing row apart from the others in
        // the loop.
        EXPECT_EQ(argb(theme.color), c.themeField) << int(c.states);
        EXPECT_EQ(theme.width, 2.0);
        const auto side = dialog.sideFor(c.states);
        // A decoration may return no side at all, so this is checked before the side is read.
        ASSERT_TRUE(side.has_value());
        EXPECT_EQ(argb(side->color), c.dialogField) << int(c.states);
        EXPECT_EQ(side->width, 2.0);
    }
    EXPECT_EQ(dialog.hintText, QStringLiteral("Name"));
    EXPECT_FALSE(dialog.labelText.has_value());
    EXPECT_EQ(argb(dialog.fillColor), 0xFF1A1A26u);
    EXPECT_EQ(dialog.contentPadding, QMarginsF(14, 12, 14, 12));
    EXPECT_EQ(ThemeHelper::orvaneFieldOutlineBorder(BorderSide{}).radius, 8.0);

    // The application theme's own field decoration uses the same state rule.
    const FieldDecoration &themeField = ThemeHelper::instance().darkTheme().inputDecoration;
    // Error again outranks Focused: the side is the opaque accent, not the 0x99 one that focus
    // alone gives.
    EXPECT_EQ(argb(themeField.sideFor(WS::Focused | WS::Error)->color), 0xFFF26623u);
    EXPECT_EQ(argb(themeField.fillColor), 0xFF242736u);
}

TEST(ThemeHelperTest, ButtonStateRules)
{
    const ButtonStyle outlined = ThemeHelper::orvaneOutlinedButtonStyle();
    struct OutlinedCase {
        WidgetStates states;
        QRgb background, label, side;
    };
    // Pressed wins over Hovered, and Disabled wins over Hovered, so a pointer resting on a
    // disabled button changes nothing. The side keeps its width of 2 in each row and changes
    // colour alone, so the content has no reason to shift.
    const OutlinedCase outlinedCases[] = {
        {{}, 0xFF1A1A26, 0xFFF2F2F2, 0x80242736},
        {WS::Hovered, 0xFF323848, 0xFFF2F2F2, 0x2BD5D2D0},
        {WS::Pressed, 0xFF2A2D37, 0xFFF2F2F2, 0x2BD5D2D0},
        {WS::Hovered | WS::Pressed, 0xFF2A2D37, 0xFFF2F2F2, 0x2BD5D2D0},
        {WS::Disabled | WS::Hovered, 0xFF1A1A26, 0x99D5D2D0, 0x59242736},
    };
    for (const auto &c : outlinedCases) {
        EXPECT_EQ(argb(outlined.background(c.states)), c.background) << int(c.states);
        EXPECT_EQ(argb(outlined.foreground(c.states)), c.label) << int(c.states);
        EXPECT_EQ(argb(outlined.borderSide(c.states)->color), c.side) << int(c.states);
        EXPECT_EQ(outlined.borderSide(c.states)->width, 2.0);
    }

    const ButtonStyle cancel = ThemeHelper::orvaneDialogCancelButtonStyle();
    // 0 is fully transparent: the cancel button has no fill of its own until it is pressed.
    EXPECT_EQ(argb(cancel.background({})), 0u);
    EXPECT_EQ(argb(cancel.foreground({})), 0xCCD5D2D0u);
    EXPECT_EQ(argb(cancel.background(WS::Pressed)), 0xFF323848u);
    EXPECT_EQ(argb(cancel.foreground(WS::Hovered)), 0xFFF2F2F2u);
    EXPECT_EQ(argb(cancel.foreground(WS::Disabled | WS::Hovered)), 0x99D5D2D0u);
    EXPECT_EQ(cancel.padding, QMarginsF(12, 10, 12, 10));

    const ButtonStyle segmented = ThemeHelper::orvaneSegmentedButtonStyle();
    // Selection and hover add up in the fill, 0x47 (0.28) against 0x1A (0.1) for hover alone. In
    // the label, Selected beats Disabled, so a chosen segment that is disabled stays in the full
    // accent colour.
    EXPECT_EQ(argb(segmented.background(WS::Selected | WS::Hovered)), 0x47F26623u);
    EXPECT_EQ(argb(segmented.background(WS::Hovered)), 0x1AF26623u);
    EXPECT_EQ(argb(segmented.foreground(WS::Selected | WS::Disabled)), 0xFFF26623u);
    EXPECT_EQ(argb(segmented.foreground(WS::Disabled)), 0x99D5D2D0u);
    // Pressed outranks Hovered in the overlay as well: 0.16 × 255 = 40.8 gives 0x29, against 0x14
    // for 0.08.
    EXPECT_EQ(argb(segmented.overlay(WS::Pressed | WS::Hovered)), 0x29F26623u);
    EXPECT_EQ(argb(segmented.overlay(WS::Hovered)), 0x14F26623u);
    EXPECT_EQ(argb(segmented.borderSide({})->color), 0x8CF26623u);
    EXPECT_TRUE(segmented.shape.stadium);

    // A chip built disabled keeps its colours whatever the pointer does.
    const ButtonStyle off =
        ThemeHelper::orvaneToolbarChipButtonStyle(QMarginsF(10, 6, 10, 6), QColor::fromRgba(0xFFF26623), {.enabled = false});
    // None of these states carries WS::Disabled; the muted look comes from the enabled option
    // fixed when the style was built. The orange passed in does not show either, whereas the
    // enabled chip below uses its colour argument as the foreground.
    for (WidgetStates s : {WidgetStates{}, WidgetStates{WS::Hovered}, WidgetStates{WS::Pressed}}) {
        EXPECT_EQ(argb(off.background(s)), 0xFF242736u);
        EXPECT_EQ(argb(off.foreground(s)), 0x99D5D2D0u);
        EXPECT_EQ(argb(off.borderSide(s)->color), 0x59242736u);
    }
    const ButtonStyle on = ThemeHelper::orvaneToolbarChipButtonStyle(QMarginsF(10, 6, 10, 6), QColor::fromRgba(0xFF00AA00));
    EXPECT_EQ(argb(on.foreground({})), 0xFF00AA00u);
    EXPECT_EQ(argb(on.background(WS::Hovered)), 0xE6242736u);
    EXPECT_EQ(argb(on.borderSide(WS::Hovered)->color), 0x2BD5D2D0u);

    const ButtonStyle header = ThemeHelper::orvaneDialogHeaderIconButtonStyle(18, 32);
    EXPECT_EQ(argb(header.foreground(WS::Disabled | WS::Hovered)), 0x59D5D2D0u);
    // Disabled removes the border altogether instead of fading it, so the optional side is empty
    // even under the pointer.
    EXPECT_FALSE(header.borderSide(WS::Disabled | WS::Hovered).has_value());
    EXPECT_EQ(argb(header.borderSide(WS::Hovered)->color), 0x59242736u);
    EXPECT_EQ(argb(header.foreground({})), 0x99D5D2D0u);
    // The second argument, 32, becomes both the width and the height of the smallest size.
    EXPECT_EQ(header.minimumSize, QSizeF(32, 32));

    const ButtonStyle windowBar = ThemeHelper::orvaneWindowBarButtonStyle(true);
    EXPECT_EQ(argb(windowBar.background({})), 0xFFF26623u);
    EXPECT_EQ(windowBar.padding, QMarginsF(12, 0, 12, 0));
    EXPECT_EQ(windowBar.maximumSize->height(), 28.0);
    // Pressing adds no overlay here; the expected value is fully transparent.
    EXPECT_EQ(argb(windowBar.overlay(WS::Pressed)), 0u);
}

TEST(ThemeHelperTest, ShapesCursorsAndSearchFields)
{
    EXPECT_EQ(ThemeHelper::orvanePopupShape(12).radius, 12.0);
    EXPECT_EQ(ThemeHelper::orvanePopupShape(12).side->width, 2.0);
    EXPECT_EQ(argb(ThemeHelper::orvanePopupShape().side->color), 0x2BD5D2D0u);
    // The theme's own pop-up menu has a border of 1, while the shape handed out by
    // orvanePopupShape() has 2, so the two must not be merged.
    EXPECT_EQ(ThemeHelper::instance().darkTheme().popupMenu.shape.side->width, 1.0);
    EXPECT_EQ(ThemeHelper::orvaneDialogShape().radius, 12.0);
    EXPECT_FALSE(ThemeHelper::orvaneListTileShape().side.has_value());

    // Disabled is tested before Hovered, or a disabled control under the pointer would show the
    // hand.
    EXPECT_EQ(ThemeHelper::orvaneClickableMouseCursor(WS::Disabled | WS::Hovered), Qt::ForbiddenCursor);
    EXPECT_EQ(ThemeHelper::orvaneClickableMouseCursor(WS::Hovered), Qt::PointingHandCursor);
    EXPECT_EQ(ThemeHelper::orvaneOutlinedButtonStyle().cursor(WS::Disabled), Qt::ForbiddenCursor);

    EXPECT_EQ(argb(ThemeHelper::orvaneSearchFieldFillColor(true, true)), 0xFF1C1C29u);
    EXPECT_EQ(argb(ThemeHelper::orvaneSearchFieldFillColor(true, false)), 0xFF2D3244u);
    EXPECT_EQ(argb(ThemeHelper::orvaneSearchFieldFillColor(false, true)), 0xFF1A1A26u);
    EXPECT_EQ(argb(ThemeHelper::orvaneSearchFieldFillColor(false, false)), 0xFF242736u);
    EXPECT_EQ(argb(ThemeHelper::orvaneSearchFieldBorderSide(true, true).color), 0x99F26623u);
    EXPECT_EQ(argb(ThemeHelper::orvaneSearchFieldBorderSide(false, true).color), 0x8CF26623u);
    EXPECT_EQ(argb(ThemeHelper::orvaneSearchFieldBorderSide().color), 0x33242736u);

    // The flags given at build time count even when no state is set: the idle side has the 0x8C
    // accent that (false, true) gives above. WS::Focused still outranks it with 0x99.
    const FieldDecoration search = ThemeHelper::orvaneSearchFieldDecoration(QStringLiteral("Search"), true, false);
    EXPECT_EQ(argb(search.sideFor({})->color), 0x8CF26623u);
    EXPECT_EQ(argb(search.sideFor(WS::Focused)->color), 0x99F26623u);
    EXPECT_EQ(search.borderRadius, 10.0);
    EXPECT_EQ(search.prefixIcon->name, QStringLiteral("search"));

    // Dragged wins over Hovered although it is the fainter of the two, 0xCC against 0xD9, so the
    // order cannot be replaced by taking the strongest alpha.
    EXPECT_EQ(argb(OrvaneScrollbarTheme::thumbColorFor(WS::Dragged | WS::Hovered)), 0xCCD5D2D0u);
    EXPECT_EQ(argb(OrvaneScrollbarTheme::thumbColorFor(WS::Hovered)), 0xD9D5D2D0u);
    EXPECT_EQ(argb(OrvaneScrollbarTheme::thumbColorFor({})), 0x8CD5D2D0u);
}

TEST(ThemeHelperTest, DarkThemeIsBuiltOnceAndFontsPreload)
{
    ThemeHelper &helper = ThemeHelper::instance();
    // The address is kept to show later that neither loading the fonts nor applying the theme
    // builds a second one. Code that holds a reference to the theme depends on this.
    const DarkTheme *first = &helper.darkTheme();
    EXPECT_TRUE(helper.isThemeBuilt());
    // The task is run to its end before going on, so no font may still be pending at the checks
    // below.
    test::runTask(helper.preloadFonts());
    EXPECT_EQ(&helper.darkTheme(), first);
    EXPECT_EQ(OrvaneFontService::instance().pendingCount(), 0);
    EXPECT_TRUE(OrvaneFontService::instance().isAvailable(QStringLiteral("Inter")));

    const DarkTheme &theme = *first;
    EXPECT_EQ(argb(theme.scaffoldBackground), 0xFF1A1A26u);
    EXPECT_EQ(argb(theme.colorScheme.primary), 0xFFF26623u);
    EXPECT_EQ(argb(theme.colorScheme.error), 0xFFF26623u);
    EXPECT_EQ(argb(theme.hoverColor), 0x0AFFFFFFu);
    EXPECT_EQ(theme.tooltip.waitDurationMs, 400);
    EXPECT_EQ(argb(theme.checkbox.overlayColor(WS::Hovered).value()), 0x14F2F2F2u);
    // An unchecked box has no fill of its own, which is expressed as an empty optional and not as
    // a transparent colour.
    EXPECT_FALSE(theme.checkbox.fillColor({}).has_value());
    EXPECT_EQ(theme.palette().color(QPalette::Window).rgba(), 0xFF1A1A26u);

    // Palette, tooltip delay and font take effect within this call; the style sheet does not. No
    // frame may be pumped before the EXPECT_NE below, or the sheet would already be in place.
    helper.applyTo(*qApp);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(), 0xFF1A1A26u);
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Inter"));
    // The pop-ups' sheet waits for the first frame, so the first screen is
    // assembled without re-styling every widget at each reparenting.
    EXPECT_NE(qApp->styleSheet(), theme.styleSheet());
    AfterFrame::pump();
    EXPECT_EQ(qApp->styleSheet(), theme.styleSheet());
    EXPECT_EQ(&helper.darkTheme(), first);
}

TEST(OrvaneButtonTest, ABusyMarkTakesTheIconsPlaceAndSize)
{
    OrvaneButton button(QStringLiteral("Save"), ThemeHelper::orvaneFilledButtonStyle());
    button.setIconName(QStringLiteral("save"));
    // The hint is taken before the button turns busy and serves as the yardstick, so the icon has
    // to be set first.
    const QSize withIcon = button.sizeHint();
    button.resize(withIcon);
    // The button must be shown, because isVisible() on the mark is false as long as its parent is
    // hidden.
    button.show();

    button.setBusy(true);
    EXPECT_EQ(button.sizeHint(), withIcon) << "the label must not jump when the icon turns busy";
    // repaint() paints at once, without a turn of the event loop, so the geometry read below is
    // the one after a paint.
    button.repaint();
    auto *mark = button.findChild<OrvaneBusyMark *>();
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    // The icon slot opens the centred content: left of the label, centred vertically.
    EXPECT_NEAR(mark->geometry().center().y(), button.rect().center().y(), 1);
    EXPECT_GE(mark->x(), int(button.buttonStyle().padding.left()));
    EXPECT_LT(mark->geometry().right(), button.width() / 2);

    button.setBusy(false);
    // The mark is hidden and not deleted when work ends: the pointer found above is still used
    // here.
    EXPECT_FALSE(mark->isVisible());

    // A label-only button makes room for the mark while busy.
    OrvaneButton plain(QStringLiteral("Discard all"), ThemeHelper::orvaneOutlinedButtonStyle());
    // The button is never shown; sizeHint() has to answer correctly without that. With no icon
    // slot to reuse, the busy mark must widen it.
    const int bare = plain.sizeHint().width();
    plain.setBusy(true);
    EXPECT_GT(plain.sizeHint().width(), bare);
}
