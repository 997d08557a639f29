#include "app/ui/theme_helper.h"

#include "app/core/after_frame.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_font_service.h"
#include "app/ui/orvane_proxy_style.h"

#include <QApplication>

#include <limits>

namespace orvane {

using namespace OrvaneColors;

namespace {

TextStyleSpec buttonText(double size, int weight)
{
    TextStyleSpec t;
    t.size = size;
    t.weight = weight;
    return t;
}

// The toolkit's own press and hover layers of filled and elevated buttons.
StateProperty<QColor> pressAndHoverLayers(QRgb over)
{
    return [over](WidgetStates st) {
        if (st.testFlag(WidgetState::Pressed) || st.testFlag(WidgetState::Focused))
            return withAlphaColor(over, 0.1);
        if (st.testFlag(WidgetState::Hovered))
            return withAlphaColor(over, 0.08);
        return QColor(Qt::transparent);
    };
}

StateProperty<Qt::CursorShape> clickableCursor() { return &ThemeHelper::orvaneClickableMouseCursor; }

// The standard dark type scale; colours come from the caller.
TextStyleSpec typeScale(double size, int weight, double lineHeightPx, double letterSpacing, QRgb color)
{
    TextStyleSpec t;
    t.size = size;
    t.weight = weight;
    t.lineHeight = lineHeightPx / size;
    t.letterSpacing = letterSpacing;
    t.color = rgba(color);
    return t;
}

} // namespace

ThemeHelper &ThemeHelper::instance()
{
    static ThemeHelper helper;
    return helper;
}

const DarkTheme &ThemeHelper::darkTheme()
{
    if (!m_theme)
        m_theme = buildDarkTheme();
    return *m_theme;
}

QCoro::Task<void> ThemeHelper::preloadFonts()
{
    darkTheme();
    auto &fonts = OrvaneFontService::instance();
    fonts.request(orvaneInterfaceFamily(), QStringLiteral("Regular"));
    co_await fonts.whenPendingLoaded();
}

void ThemeHelper::applyTo(QApplication &app)
{
    const DarkTheme &theme = darkTheme();
    QApplication::setStyle(new OrvaneProxyStyle(theme));
    QApplication::setPalette(theme.palette());
    QApplication::setFont(theme.textTheme.bodyMedium.font());
    // Only pop-ups (tool tips, menus) read the sheet, and none opens before
    // the first frame. Set earlier, an application-wide sheet would re-style
    // every widget of the first screen each time a part of it is reparented
    // while the screen is assembled.
    afterFrame(&app, [&app, sheet = theme.styleSheet()] { app.setStyleSheet(sheet); });
}

DarkTheme ThemeHelper::buildDarkTheme()
{
    DarkTheme t;
    t.dark = true;
    t.hoverColor = rgba(hoverTint);
    t.inkSplashes = false;
    t.splashColor = QColor(Qt::transparent);
    t.highlightColor = QColor(Qt::transparent);
    t.scaffoldBackground = rgba(baseSurface);
    t.dividerColor = rgba(line);

    t.colorScheme = ColorScheme{rgba(accent), rgba(black),        rgba(amber),      rgba(black),
                                rgba(accent), rgba(black),        rgba(baseSurface), rgba(text),
                                rgba(faintText), rgba(0xFF121212), rgba(0xFFFFFFFF)};

    t.textTheme = TextTheme{
        typeScale(57, 400, 64, -0.25, text), typeScale(45, 400, 52, 0, text), typeScale(36, 400, 44, 0, text),
        typeScale(32, 400, 40, 0, text),     typeScale(28, 400, 36, 0, text), typeScale(24, 400, 32, 0, text),
        typeScale(22, 400, 28, 0, text),     typeScale(16, 500, 24, 0.15, text), typeScale(14, 500, 20, 0.1, text),
        typeScale(16, 400, 24, 0.5, text),   typeScale(14, 400, 20, 0.25, text), typeScale(12, 400, 16, 0.4, text),
        typeScale(14, 500, 20, 0.1, text),   typeScale(12, 500, 16, 0.5, text), typeScale(11, 500, 16, 0.5, text),
    };

    t.textSelection = OrvaneSelectionTheme::data();

    t.tooltip.background = rgba(raisedSurface);
    t.tooltip.border = BorderSide{rgba(line), 1.0};
    t.tooltip.radius = 8.0;
    t.tooltip.textStyle = buttonText(12, 400).withColor(rgba(text));
    t.tooltip.waitDurationMs = 400;

    FieldDecoration &field = t.inputDecoration;
    field.labelColor = rgba(faintText);
    field.floatingLabelColor = rgba(mutedText);
    field.floatingLabelSize = 12.0;
    field.hintColor = rgba(faintText);
    field.floatingLabelAuto = true;
    field.dense = false;
    field.collapsed = false;
    field.contentPadding = symmetricInsets(14, 12);
    field.filled = true;
    field.fillColor = rgba(raisedSurface);
    field.borderSide = &ThemeHelper::orvaneFieldBorderSideForStates;
    field.borderRadius = orvaneFieldOutlineBorder(BorderSide{}).radius;

    t.card = CardTheme{rgba(baseSurface), 0.0, RoundedShape{12.0, false, BorderSide{rgba(line), 1.0}}};
    t.popupMenu = PopupMenuTheme{rgba(raisedSurface), RoundedShape{8.0, false, BorderSide{rgba(hairline), 1.0}},
                                 false, clickableCursor()};
    t.menu = MenuTheme{rgba(raisedSurface), 8.0, orvanePopupShape(), clickableCursor()};
    t.dialog = DialogTheme{rgba(raisedSurface), orvaneDialogShape()};
    t.icon = IconTheme{20.0, rgba(mutedText)};
    t.scrollbar = OrvaneScrollbarTheme::data();

    t.snackBar.background = rgba(raisedSurface);
    t.snackBar.actionTextColor = rgba(accent);
    t.snackBar.contentTextStyle = buttonText(14, 400).withColor(rgba(text));
    t.snackBar.shape = RoundedShape{8.0, false, BorderSide{rgba(line), 1.0}};
    t.snackBar.floating = true;

    t.segmentedButton = orvaneSegmentedButtonStyle();
    t.outlinedButton = orvaneOutlinedButtonStyle();
    t.filledButton = orvaneFilledButtonStyle();
    t.elevatedButton = orvaneElevatedButtonStyle();

    t.listTile = ListTileTheme{orvaneListTileShape(), clickableCursor()};

    t.checkbox.radius = 4.0;
    t.checkbox.side = BorderSide{rgba(faintText), 1.25};
    t.checkbox.fillColor = [](WidgetStates s) -> std::optional<QColor> {
        if (s.testFlag(WidgetState::Selected))
            return rgba(accent);
        return std::nullopt;
    };
    t.checkbox.checkColor = rgba(text);
    t.checkbox.overlayColor = [](WidgetStates s) -> std::optional<QColor> {
        if (hoveredOrPressed(s))
            return withAlphaColor(text, 0.08);
        return std::nullopt;
    };
    t.checkbox.mouseCursor = clickableCursor();
    t.clickableCursor = clickableCursor();
    return t;
}

// ---- Buttons -------------------------------------------------------------

ButtonStyle ThemeHelper::orvaneFilledButtonStyle(const FilledButtonOptions &options)
{
    const QColor background = options.backgroundColor.value_or(rgba(accent));
    const QColor disabledBackground =
        options.disabledBackgroundColor.value_or(withAlphaColor(background.rgba(), 0.35));
    const QColor disabledForeground = options.disabledForegroundColor.value_or(withAlphaColor(text, 0.7));
    const QColor onPrimary = rgba(black);

    ButtonStyle s;
    s.padding = options.padding.value_or(symmetricInsets(16, 10));
    s.shape = RoundedShape{8.0};
    s.textStyle = buttonText(13, 600);
    s.elevation = 0.0;
    s.backgroundColor = [=](WidgetStates st) {
        return st.testFlag(WidgetState::Disabled) ? disabledBackground : background;
    };
    s.foregroundColor = [=](WidgetStates st) {
        return st.testFlag(WidgetState::Disabled) ? disabledForeground : onPrimary;
    };
    s.overlayColor = pressAndHoverLayers(onPrimary.rgba());
    s.mouseCursor = clickableCursor();
    return s;
}

ButtonStyle ThemeHelper::orvaneElevatedButtonStyle()
{
    // The filled look with a light label.
    ButtonStyle s = orvaneFilledButtonStyle();
    s.foregroundColor = [](WidgetStates st) {
        return st.testFlag(WidgetState::Disabled) ? withAlphaColor(text, 0.7) : rgba(text);
    };
    s.overlayColor = pressAndHoverLayers(text);
    return s;
}

ButtonStyle ThemeHelper::orvaneOutlinedButtonStyle()
{
    ButtonStyle s;
    s.padding = symmetricInsets(14, 12);
    s.shape = RoundedShape{8.0};
    s.textStyle = buttonText(13, 600);
    s.elevation = 0.0;
    s.backgroundColor = [](WidgetStates st) {
        if (st.testFlag(WidgetState::Disabled))
            return rgba(baseSurface);
        if (st.testFlag(WidgetState::Pressed))
            return rgba(pressedSurface);
        if (st.testFlag(WidgetState::Hovered))
            return rgba(hoverSurface);
        return rgba(baseSurface);
    };
    s.foregroundColor = [](WidgetStates st) {
        return st.testFlag(WidgetState::Disabled) ? rgba(faintText) : rgba(text);
    };
    s.side = [](WidgetStates st) -> std::optional<BorderSide> {
        if (st.testFlag(WidgetState::Disabled))
            return orvaneControlBorderSide(rgba(line));
        if (hoveredOrPressed(st))
            return orvaneControlBorderSide(rgba(hairline));
        return orvaneControlBorderSide(rgba(strongLine));
    };
    s.overlayColor = allStates(QColor(Qt::transparent));
    s.mouseCursor = clickableCursor();
    return s;
}

ButtonStyle ThemeHelper::orvaneDialogCancelButtonStyle()
{
    ButtonStyle s;
    s.padding = symmetricInsets(12, 10);
    s.shape = RoundedShape{8.0};
    s.textStyle = buttonText(13, 600);
    s.backgroundColor = [](WidgetStates st) {
        if (st.testFlag(WidgetState::Disabled))
            return QColor(Qt::transparent);
        if (hoveredOrPressed(st))
            return rgba(hoverSurface);
        return QColor(Qt::transparent);
    };
    s.foregroundColor = [](WidgetStates st) {
        if (st.testFlag(WidgetState::Disabled))
            return rgba(faintText);
        if (hoveredOrPressed(st))
            return rgba(text);
        return rgba(mutedText);
    };
    s.overlayColor = allStates(QColor(Qt::transparent));
    s.mouseCursor = clickableCursor();
    return s;
}

ButtonStyle ThemeHelper::orvaneSegmentedButtonStyle()
{
    ButtonStyle s;
    s.padding = symmetricInsets(14, 10);
    s.shape = RoundedShape{0.0, true, std::nullopt};
    s.textStyle = buttonText(13, 600);
    s.side = allStates(std::optional<BorderSide>(BorderSide{withAlphaColor(accent, 0.55), 2.0}));
    s.backgroundColor = [](WidgetStates st) {
        if (st.testFlag(WidgetState::Selected))
            return withAlphaColor(accent, 0.28);
        if (st.testFlag(WidgetState::Hovered))
            return withAlphaColor(accent, 0.1);
        return QColor(Qt::transparent);
    };
    s.foregroundColor = [](WidgetStates st) {
        if (st.testFlag(WidgetState::Selected))
            return rgba(accent);
        if (st.testFlag(WidgetState::Disabled))
            return rgba(faintText);
        return rgba(text);
    };
    s.overlayColor = [](WidgetStates st) {
        if (st.testFlag(WidgetState::Pressed))
            return withAlphaColor(accent, 0.16);
        if (st.testFlag(WidgetState::Hovered))
            return withAlphaColor(accent, 0.08);
        return QColor(Qt::transparent);
    };
    s.density = VisualDensity::Standard;
    s.shrinkTapTarget = false;
    s.mouseCursor = clickableCursor();
    return s;
}

ButtonStyle ThemeHelper::orvaneWindowBarButtonStyle(bool filled)
{
    ButtonStyle s = filled ? orvaneFilledButtonStyle({.padding = symmetricInsets(12, 0)}) : orvaneOutlinedButtonStyle();
    s.alignment = Qt::AlignCenter;
    s.minimumSize = QSizeF(0, 28);
    s.maximumSize = QSizeF(std::numeric_limits<double>::infinity(), 28);
    s.shrinkTapTarget = true;
    s.density = VisualDensity::Standard;
    s.padding = symmetricInsets(12, 0);
    s.iconSize = 16.0;
    s.overlayColor = allStates(QColor(Qt::transparent));
    TextStyleSpec label = buttonText(13, 600);
    label.lineHeight = 1.0;
    s.textStyle = label;
    return s;
}

ButtonStyle ThemeHelper::orvaneToolbarChipButtonStyle(const QMarginsF &padding, const QColor &accentColor,
                                                      const ToolbarChipOptions &options)
{
    const bool enabled = options.enabled;
    const QColor resting = options.restingBorderColor;
    ButtonStyle s;
    s.padding = padding;
    s.shape = RoundedShape{8.0};
    s.textStyle = buttonText(12, 600);
    s.side = [=](WidgetStates st) -> std::optional<BorderSide> {
        if (!enabled)
            return orvaneControlBorderSide(rgba(line));
        if (hoveredOrPressed(st))
            return orvaneControlBorderSide(rgba(hairline));
        return orvaneControlBorderSide(resting);
    };
    s.backgroundColor = [=](WidgetStates st) {
        if (enabled && hoveredOrPressed(st))
            return withAlphaColor(raisedSurface, 0.9);
        return rgba(raisedSurface);
    };
    s.foregroundColor = [=](WidgetStates st) {
        if (!enabled)
            return rgba(faintText);
        if (hoveredOrPressed(st))
            return rgba(text);
        return accentColor;
    };
    s.overlayColor = allStates(QColor(Qt::transparent));
    s.density = VisualDensity::Compact;
    s.shrinkTapTarget = true;
    s.mouseCursor = clickableCursor();
    return s;
}

ButtonStyle ThemeHelper::orvaneToolbarGhostChipButtonStyle(const QMarginsF &padding)
{
    ButtonStyle s;
    s.padding = padding;
    s.shape = RoundedShape{8.0};
    s.textStyle = buttonText(13, 500);
    s.side = allStates(std::optional<BorderSide>());
    s.backgroundColor = [](WidgetStates st) {
        return hoveredOrPressed(st) ? QColor::fromRgba(0x1A242736) : QColor(Qt::transparent);
    };
    s.foregroundColor = [](WidgetStates st) { return hoveredOrPressed(st) ? rgba(text) : rgba(mutedText); };
    s.overlayColor = allStates(QColor(Qt::transparent));
    s.density = VisualDensity::Compact;
    s.shrinkTapTarget = true;
    s.mouseCursor = clickableCursor();
    return s;
}

ButtonStyle ThemeHelper::orvaneDialogHeaderIconButtonStyle(double iconSize, double boxSize)
{
    ButtonStyle s;
    s.padding = QMarginsF();
    s.shape = RoundedShape{8.0};
    s.textStyle = std::nullopt;
    s.minimumSize = QSizeF(boxSize, boxSize);
    s.maximumSize = QSizeF(boxSize, boxSize);
    s.iconSize = iconSize;
    s.backgroundColor = [](WidgetStates st) {
        if (!st.testFlag(WidgetState::Disabled) && hoveredOrPressed(st))
            return rgba(raisedSurface);
        return QColor(Qt::transparent);
    };
    s.side = [](WidgetStates st) -> std::optional<BorderSide> {
        if (!st.testFlag(WidgetState::Disabled) && hoveredOrPressed(st))
            return orvaneControlBorderSide(rgba(line));
        return std::nullopt;
    };
    s.foregroundColor = [](WidgetStates st) {
        if (st.testFlag(WidgetState::Disabled))
            return withAlphaColor(faintText, 0.35);
        if (hoveredOrPressed(st))
            return rgba(text);
        return rgba(faintText);
    };
    s.overlayColor = allStates(QColor(Qt::transparent));
    s.shrinkTapTarget = true;
    s.mouseCursor = clickableCursor();
    return s;
}

// ---- Shapes, borders, cursor ----------------------------------------------

RoundedShape ThemeHelper::orvaneListTileShape() { return RoundedShape{8.0, false, std::nullopt}; }

RoundedShape ThemeHelper::orvaneDialogShape()
{
    return RoundedShape{12.0, false, orvaneControlBorderSide(rgba(hairline))};
}

RoundedShape ThemeHelper::orvanePopupShape(double borderRadius)
{
    return RoundedShape{borderRadius, false, orvaneControlBorderSide(rgba(hairline))};
}

BorderSide ThemeHelper::orvaneControlBorderSide(const QColor &color) { return BorderSide{color, 2.0}; }

BoxBorder ThemeHelper::orvaneControlBorder(const QColor &color)
{
    const BorderSide side = orvaneControlBorderSide(color);
    return BoxBorder{side, side, side, side};
}

OutlineFieldBorder ThemeHelper::orvaneFieldOutlineBorder(const BorderSide &side) { return OutlineFieldBorder{8.0, side}; }

BorderSide ThemeHelper::orvaneFieldBorderSideForStates(WidgetStates states)
{
    if (states.testFlag(WidgetState::Error))
        return BorderSide{rgba(accent), 2.0};
    if (states.testFlag(WidgetState::Focused))
        return BorderSide{withAlphaColor(accent, 0.6), 2.0};
    if (states.testFlag(WidgetState::Hovered))
        return BorderSide{withAlphaColor(accent, 0.55), 2.0};
    if (states.testFlag(WidgetState::Disabled))
        return BorderSide{withAlphaColor(line, 0.45), 2.0};
    return BorderSide{rgba(line), 2.0};
}

Qt::CursorShape ThemeHelper::orvaneClickableMouseCursor(WidgetStates states)
{
    return states.testFlag(WidgetState::Disabled) ? Qt::ForbiddenCursor : Qt::PointingHandCursor;
}

// ---- Field decorations -----------------------------------------------------

FieldDecoration ThemeHelper::orvaneDialogFieldDecoration(const DialogFieldOptions &options)
{
    FieldDecoration d;
    static_cast<FieldTexts &>(d) = options;
    d.labelColor = rgba(faintText);
    d.floatingLabelColor = rgba(mutedText);
    d.floatingLabelSize = 12.0;
    d.hintColor = rgba(faintText);
    d.contentPadding = symmetricInsets(14, 12);
    d.filled = true;
    d.fillColor = rgba(baseSurface);
    d.borderRadius = 8.0;
    d.borderSide = [](WidgetStates st) {
        if (st.testFlag(WidgetState::Error))
            return BorderSide{rgba(accent), 2.0};
        if (st.testFlag(WidgetState::Focused))
            return BorderSide{withAlphaColor(accent, 0.6), 2.0};
        if (st.testFlag(WidgetState::Hovered))
            return BorderSide{withAlphaColor(accent, 0.55), 2.0};
        if (st.testFlag(WidgetState::Disabled))
            return BorderSide{withAlphaColor(hairline, 0.45), 2.0};
        return BorderSide{rgba(hairline), 2.0};
    };
    return d;
}

BorderSide ThemeHelper::orvaneSearchFieldBorderSide(bool focused, bool hovered)
{
    if (focused)
        return BorderSide{withAlphaColor(accent, 0.6), 2.0};
    if (hovered)
        return BorderSide{withAlphaColor(accent, 0.55), 2.0};
    return BorderSide{rgba(softLine), 2.0};
}

QColor ThemeHelper::orvaneSearchFieldFillColor(bool hovered, bool onRaisedSurface)
{
    if (!hovered)
        return onRaisedSurface ? rgba(baseSurface) : rgba(raisedSurface);
    return onRaisedSurface ? rgba(lerpRgb(baseSurface, raisedSurface, 0.18)) : rgba(hoveredSearchFill);
}

FieldDecoration ThemeHelper::orvaneSearchFieldDecoration(const QString &hintText, bool hovered, bool onRaisedSurface,
                                                         QWidget *suffixIcon)
{
    FieldDecoration d;
    d.hintText = hintText;
    d.hintColor = rgba(faintText);
    d.hintSize = 13.0;
    d.hintLineHeight = 1.2;
    d.labelColor = rgba(faintText);
    d.floatingLabelColor = rgba(mutedText);
    d.dense = true;
    d.contentPadding = QMarginsF(0, 0, 10, 0);
    d.prefixIcon = FieldIcon{QStringLiteral("search"), 18.0, rgba(faintText), 10.0, 6.0, QSizeF(34, 36)};
    d.suffixWidget = suffixIcon;
    d.suffixMinimumArea = QSizeF(32, 36);
    d.filled = true;
    d.fillColor = orvaneSearchFieldFillColor(hovered, onRaisedSurface);
    d.borderRadius = 10.0;
    d.borderSide = [hovered](WidgetStates st) {
        return orvaneSearchFieldBorderSide(st.testFlag(WidgetState::Focused), hovered);
    };
    return d;
}

} // namespace orvane
