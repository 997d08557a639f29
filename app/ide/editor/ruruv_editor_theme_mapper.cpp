/*
 * Builds the code view's text styles, highlight theme and scrollbar look from a palette.
 * editorTheme and textStyle first ask the warm-up cache by palette id and build only on a miss.
 * Built styles all start from plainTextStyle, which also requests the font face.
 */
#include "app/ide/editor/ruruv_editor_theme_mapper.h"

#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/editor/scrivet_editor_warmup_helper.h"
#include "app/ui/orvane_font_service.h"

namespace orvane {

CodeFieldTextStyle RuruvEditorThemeMapper::plainTextStyle()
{
    OrvaneFontService::instance().request(fontFamily, QStringLiteral("Regular"));
    return CodeFieldTextStyle{fontFamily, fontSize, lineHeight, std::nullopt};
}

CodeFieldTextStyle RuruvEditorThemeMapper::buildTextStyle(const CodeEditorThemePalette &palette)
{
    CodeFieldTextStyle style = plainTextStyle();
    style.color = CodeEditorThemePalette::color(palette.text);
    return style;
}

HighlightTheme RuruvEditorThemeMapper::buildEditorTheme(const CodeEditorThemePalette &palette)
{
    HighlightTheme theme;
    for (const auto &[className, color] : CodeEditorThemes::syntaxColors(palette)) {
        HighlightStyle style;
        style.color = color;
        theme.insert(className, style);
    }
    // Runs after the loop because insert replaces a whole entry and would drop the background. If
    // the loop set a "root" colour, it stays.
    theme[QStringLiteral("root")].background = CodeEditorThemePalette::color(palette.background);
    return theme;
}

HighlightTheme RuruvEditorThemeMapper::editorTheme(const CodeEditorThemePalette &palette)
{
    // The id alone is the key, so palettes that differ need different ids.
    if (std::optional<HighlightTheme> cached = ScrivetEditorWarmupHelper::editorThemeIfCached(palette.id))
        return *cached;
    return buildEditorTheme(palette);
}

CodeFieldTextStyle RuruvEditorThemeMapper::textStyle(const CodeEditorThemePalette &palette)
{
    if (std::optional<CodeFieldTextStyle> cached = ScrivetEditorWarmupHelper::textStyleIfCached(palette.id))
        return *cached;
    return buildTextStyle(palette);
}

ScrollbarThemeData RuruvEditorThemeMapper::editorScrollbarTheme() { return OrvaneScrollbarTheme::data(); }

// The palette is not used: the thumb colour is the one for an empty set of widget states, and the
// sizes are fixed.
ScrollbarDecoration RuruvEditorThemeMapper::scrollbarDecoration(const CodeEditorThemePalette &)
{
    ScrollbarDecoration decoration;
    decoration.thumbColor = OrvaneScrollbarTheme::thumbColorFor(WidgetStates());
    decoration.thickness = 6;
    decoration.minThumbLength = 48;
    decoration.fadeDurationMs = 300;
    decoration.timeToFadeMs = 600;
    decoration.mainAxisMargin = 8;
    decoration.crossAxisMargin = 3;
    decoration.radius = OrvaneScrollbarTheme::thumbBorderRadius;
    return decoration;
}

CodeFieldTextStyle RuruvEditorThemeMapper::scrollbarLabelStyle(const CodeEditorThemePalette &palette)
{
    // Changes its own copy, so the editor's text style keeps its colour.
    CodeFieldTextStyle style = textStyle(palette);
    style.color = CodeEditorThemePalette::color(palette.lineNumber);
    return style;
}

} // namespace orvane
