/*
 * Builds the look of the suggestion list from a highlight theme. The card, border and label
 * colours derive from the theme's root entry, while the sizes, the selection fill and the pointer
 * inks are fixed. The caller's text style supplies the font.
 */
#include "scrivet/view/scrivet_style_records.h"

#include <algorithm>

namespace orvane {

SuggestionStyle SuggestionStyle::fromTheme(const HighlightTheme &theme, const CodeFieldTextStyle &textStyle)
{
    const auto root = theme.constFind(QStringLiteral("root"));
    const bool hasRoot = root != theme.cend();
    const std::optional<QColor> rootColor = hasRoot ? root->color : std::nullopt;
    const QColor rootBackground = hasRoot && root->background ? *root->background : QColor(Qt::white);
    const QColor textColor = rootColor.value_or(QColor(Qt::black));

    SuggestionStyle style;
    style.elevation = 8;
    // HSL lightness raised by 0.03, clamped, alpha kept.
    QColor hsl = rootBackground.toHsl();
    // The clamp matters for light themes: a white root has lightness 1.0, and 1.03 would be
    // outside the range setHslF accepts.
    const double lightness = std::clamp(double(hsl.lightnessF()) + 0.03, 0.0, 1.0);
    hsl.setHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), hsl.alphaF());
    style.backgroundColor = hsl.toRgb();
    style.focusColor = QColor::fromRgba(0x6C024281);
    style.hoverColor = QColor(0x9E, 0x9E, 0x9E, 15);
    style.splashColor = QColor(0x44, 0x8A, 0xFF, 50);
    style.cornerRadius = 6;
    if (rootColor) {
        style.borderColor = *rootColor;
        style.borderColor.setAlpha(50);
    } else {
        style.borderColor = QColor::fromRgba(0xFFBDBDBD);
    }
    style.textStyle = textStyle;
    // A colour set by the caller wins here and the root colour only fills a gap; the label style
    // below takes the root colour regardless.
    if (!style.textStyle.color)
        style.textStyle.color = textColor;
    style.selectedBackgroundColor = QColor::fromRgba(0xFF094771);
    style.itemHeight = 24;
    style.iconSize = 16;
    style.labelTextStyle.fontFamily = textStyle.fontFamily;
    style.labelTextStyle.fontSize = textStyle.fontSize.value_or(14);
    style.labelTextStyle.color = textColor;
    style.labelWeight = 500;
    return style;
}

} // namespace orvane
