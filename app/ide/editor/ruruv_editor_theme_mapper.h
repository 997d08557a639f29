#pragma once

#include "app/ide/editor/code_editor_theme_palette.h"
#include "app/ui/orvane_scrollbar_theme.h"
#include "scrivet/highlight/highlight_style.h"
#include "scrivet/view/code_field_renderer_config.h"
#include "scrivet/view/scrivet_style_records.h"

#include <QString>

namespace orvane {

// Turns a palette into what the code view paints with. The same font,
// size and line height hold for every palette.
class RuruvEditorThemeMapper {
public:
    static inline const QString fontFamily = QStringLiteral("JetBrains Mono");
    static constexpr double fontSize = 13;
    static constexpr double lineHeight = 1.65;

    // The editor font in the palette's text colour; asks the font service
    // for the face so it is there by the time the view paints.
    static CodeFieldTextStyle buildTextStyle(const CodeEditorThemePalette &palette);
    // "root" in the text colour on the background, every other class of the
    // palette's syntax colours in its colour.
    static HighlightTheme buildEditorTheme(const CodeEditorThemePalette &palette);
    // What the warm-up prepared for the palette, else built now.
    static HighlightTheme editorTheme(const CodeEditorThemePalette &palette);
    static CodeFieldTextStyle textStyle(const CodeEditorThemePalette &palette);

    static ScrollbarThemeData editorScrollbarTheme();
    static ScrollbarDecoration scrollbarDecoration(const CodeEditorThemePalette &palette);
    // The scrollbar's label: the editor text in the line-number colour,
    // drawn at weight 600.
    static CodeFieldTextStyle scrollbarLabelStyle(const CodeEditorThemePalette &palette);
    static constexpr int scrollbarLabelWeight = 600;
    // The plain editor font, for views without a palette.
    static CodeFieldTextStyle plainTextStyle();
};

} // namespace orvane
