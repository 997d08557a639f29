#pragma once

#include "scrivet/highlight/highlight_style.h"
#include "scrivet/view/code_field_renderer_config.h"

#include <QColor>
#include <QString>

namespace orvane {

// The editor's immutable look records. The view compares them by identity
// (the owner hands a new shared object when it means a change), so they
// travel as std::shared_ptr<const ...>.

// A glyph of an icon font, drawn as text.
struct ScrivetIcon {
    QString fontFamily;
    QChar codePoint;
};

struct GutterStyle {
    CodeFieldTextStyle lineNumberStyle;
    QColor backgroundColor{Qt::transparent};
    double gutterWidth = 72;
    ScrivetIcon unfoldedIcon;
    ScrivetIcon foldedIcon;
    QColor activeLineNumberColor{Qt::black};
};

struct CodeSelectionStyle {
    QColor caretColor{Qt::black};
    QColor selectionColor{Qt::transparent};
};

struct ScrollbarDecoration {
    // Unset paints neutral grey at alpha 100.
    std::optional<QColor> thumbColor;
    double thickness = 6;
    double minThumbLength = 48;
    qint64 fadeDurationMs = 300;
    qint64 timeToFadeMs = 600;
    double mainAxisMargin = 8;
    double crossAxisMargin = 3;
    double radius = 3;
};

struct OverlayStyle {
    double elevation = 8;
    QColor backgroundColor;
    QColor focusColor;
    QColor hoverColor;
    QColor splashColor;
    double cornerRadius = 6;
    QColor borderColor;
    CodeFieldTextStyle textStyle;
};

// The look of the suggestion list and the context menu, built from the
// theme's "root" entry. A theme without it (or without its colours) falls
// back to a white background, black text and grey borders rather than
// reading colours that are not there.
struct SuggestionStyle : OverlayStyle {
    QColor selectedBackgroundColor;
    double itemHeight = 24;
    double iconSize = 16;
    CodeFieldTextStyle labelTextStyle;
    int labelWeight = 500;

    static SuggestionStyle fromTheme(const HighlightTheme &theme, const CodeFieldTextStyle &textStyle);
};

} // namespace orvane
