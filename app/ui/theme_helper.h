#pragma once

#include "app/ui/button_style.h"
#include "app/ui/dark_theme.h"
#include "app/ui/field_decoration.h"
#include "app/ui/theme_values.h"
#include "app/ui/widget_state.h"

#include <QColor>
#include <QMarginsF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QApplication;
class QWidget;

namespace orvane {

struct FilledButtonOptions {
    std::optional<QColor> backgroundColor;         // default: the accent
    std::optional<QColor> disabledBackgroundColor; // default: the background at alpha 0.35
    std::optional<QColor> disabledForegroundColor; // default: 0xB3F2F2F2
    std::optional<QMarginsF> padding;              // default: 16 x 10
};

struct ToolbarChipOptions {
    bool enabled = true;
    QColor restingBorderColor = QColor::fromRgba(0x59242736);
};

using DialogFieldOptions = FieldTexts;

// Owner of the system's one look: the dark theme, built once per process, and
// the style factories screens call for controls in the standard looks. The
// factories build a fresh value on every call.
class ThemeHelper {
public:
    static ThemeHelper &instance();

    // Built on first access; the same theme afterwards.
    const DarkTheme &darkTheme();
    bool isThemeBuilt() const { return m_theme.has_value(); }

    // Builds the theme if needed, requests the interface family in its
    // regular style and completes when every font load then pending is done.
    QCoro::Task<void> preloadFonts();

    // Gives Qt's own widgets the theme: palette, interface font, tooltip and
    // menu looks, the 400 ms tooltip wait and the scrollbar look.
    void applyTo(QApplication &app);

    static ButtonStyle orvaneFilledButtonStyle(const FilledButtonOptions &options = {});
    static ButtonStyle orvaneElevatedButtonStyle();
    static ButtonStyle orvaneOutlinedButtonStyle();
    static ButtonStyle orvaneDialogCancelButtonStyle();
    static ButtonStyle orvaneSegmentedButtonStyle();
    static ButtonStyle orvaneWindowBarButtonStyle(bool filled = false);
    static ButtonStyle orvaneToolbarChipButtonStyle(const QMarginsF &padding, const QColor &accentColor,
                                                    const ToolbarChipOptions &options = {});
    static ButtonStyle orvaneToolbarGhostChipButtonStyle(const QMarginsF &padding);
    static ButtonStyle orvaneDialogHeaderIconButtonStyle(double iconSize, double boxSize);

    static RoundedShape orvaneListTileShape();
    static RoundedShape orvaneDialogShape();
    static RoundedShape orvanePopupShape(double borderRadius = 8.0);
    static BorderSide orvaneControlBorderSide(const QColor &color);
    static BoxBorder orvaneControlBorder(const QColor &color);
    static OutlineFieldBorder orvaneFieldOutlineBorder(const BorderSide &side);
    static BorderSide orvaneFieldBorderSideForStates(WidgetStates states);

    static Qt::CursorShape orvaneClickableMouseCursor(WidgetStates states);

    static FieldDecoration orvaneDialogFieldDecoration(const DialogFieldOptions &options = {});
    static FieldDecoration orvaneSearchFieldDecoration(const QString &hintText, bool hovered, bool onRaisedSurface,
                                                       QWidget *suffixIcon = nullptr);
    static QColor orvaneSearchFieldFillColor(bool hovered, bool onRaisedSurface);
    static BorderSide orvaneSearchFieldBorderSide(bool focused = false, bool hovered = false);

private:
    ThemeHelper() = default;
    static DarkTheme buildDarkTheme();

    std::optional<DarkTheme> m_theme;
};

} // namespace orvane
