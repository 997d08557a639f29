#pragma once

#include "scrivet/highlight/highlight_engine.h"
#include "scrivet/highlight/highlight_style.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QString>

#include <memory>
#include <optional>

namespace orvane {

class HighlightGrammar;

// The editor text's font: what is unset falls back to 14 px, a 1.2 line
// height and the theme's root colour.
struct CodeFieldTextStyle {
    QString fontFamily;
    std::optional<qreal> fontSize;
    std::optional<qreal> height;
    std::optional<QColor> color;

    bool operator==(const CodeFieldTextStyle &) const = default;
};

// What the editor view hands its render object at construction.
struct CodeFieldRendererConfig {
    CodeFieldTextStyle textStyle;
    HighlightTheme editorTheme;
    std::shared_ptr<const HighlightGrammar> language;
    HighlightEngineFactory engines;
    bool readOnly = false;
    bool lineWrap = false;
    bool enableFolding = true;
    bool enableGuideLines = true;
    bool enableGutter = true;
    bool enableGutterDivider = false;
    QList<int> columnRulerColumns;
    QMarginsF innerPadding{12, 0, 0, 0};
    QColor caretColor{Qt::black};
};

} // namespace orvane
