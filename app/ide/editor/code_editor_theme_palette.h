#pragma once

#include "app/ide/workbench/ide_user_config_model.h"

#include <QColor>
#include <QRgb>

namespace orvane {

// The colours of one editor theme, ARGB. Every view that paints code (the
// editor, the diff views, the find preview, the fallback editor, the theme
// tiles) reads these so the themes look alike everywhere.
struct CodeEditorThemePalette {
    CodeEditorThemeId id;
    const char *displayName;
    QRgb background;
    QRgb gutterBackground;
    QRgb lineNumber;
    QRgb activeLineNumber;
    QRgb selection;
    QRgb caret;
    QRgb alert;
    QRgb text;
    QRgb keyword;
    QRgb literal;
    QRgb string;
    QRgb number;
    QRgb function;
    QRgb meta;
    QRgb operator_; // "operator" is taken by the language
    QRgb type;
    QRgb className;
    QRgb comment;
    QRgb punctuation;
    QRgb parameter;
    QRgb attribute;
    QRgb diffAddedBackground;
    QRgb diffAdded;
    QRgb diffRemovedBackground;
    QRgb diffRemoved;

    static QColor color(QRgb argb) { return QColor::fromRgba(argb); }
};

} // namespace orvane
