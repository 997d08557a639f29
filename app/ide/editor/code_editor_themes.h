#pragma once

#include "app/ide/editor/code_editor_theme_palette.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <utility>

namespace orvane {

// The eleven editor palettes and the highlight classes each colours.
class CodeEditorThemes {
public:
    static constexpr int count = 11;

    // In CodeEditorThemeId order.
    static const std::array<CodeEditorThemePalette, count> &all();
    // The `orvane` palette for an id outside the eleven.
    static const CodeEditorThemePalette &byId(CodeEditorThemeId id);
    // Highlight class name to colour, 36 entries, "root" first.
    static QList<std::pair<QString, QColor>> syntaxColors(const CodeEditorThemePalette &palette);
};

} // namespace orvane
