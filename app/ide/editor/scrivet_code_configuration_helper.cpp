/*
 * Fills one ScrivetConfiguration from a file's path and a theme id. The extension picks wrapping,
 * folding, guide lines and the ruler, the path picks the language, and the palette supplies the
 * colours, text style and scrollbar look.
 */
#include "app/ide/editor/scrivet_code_configuration_helper.h"

#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/editor/ruruv_editor_language_mapper.h"
#include "app/ide/editor/ruruv_editor_theme_mapper.h"
#include "app/ui/orvane_icons.h"
#include "scrivet/highlight/lexer_highlight_engine.h"

namespace orvane {
namespace {

bool scrivetConfigWrapsLines(const QString &extension)
{
    // Built once on the first call; the lookup is case-sensitive and expects the extension without
    // its dot.
    static const QStringList wrapped{QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("xml"),
                                     QStringLiteral("svg"),  QStringLiteral("md"),  QStringLiteral("markdown")};
    return wrapped.contains(extension);
}

} // namespace

// path decides the extension and language, while absolutePath is only stored as the file path of
// the configuration.
ScrivetConfiguration ScrivetCodeConfigurationHelper::forFile(ScrivetController *controller, const QString &path,
                                                             const QString &absolutePath, CodeEditorThemeId theme,
                                                             bool readOnly)
{
    const CodeEditorThemePalette &palette = CodeEditorThemes::byId(theme);
    const QString extension = RuruvEditorLanguageMapper::extensionOf(path);
    ScrivetConfiguration config;
    config.controller = controller;
    config.editorTheme = std::make_shared<HighlightTheme>(RuruvEditorThemeMapper::editorTheme(palette));
    config.language = RuruvEditorLanguageMapper::forRelativePath(path).mode;
    config.engines = LexerHighlightEngine::factory();
    config.textStyle = RuruvEditorThemeMapper::textStyle(palette);
    config.filePath = absolutePath;
    config.readOnly = readOnly;
    config.lineWrap = scrivetConfigWrapsLines(extension);
    // Wrapped files get neither folding nor guide lines: the extension md has lineWrap true and
    // both others false, dart the reverse.
    config.enableFolding = !config.lineWrap;
    config.enableGuideLines = !config.lineWrap;
    if (extension == QLatin1String("dart"))
        config.columnRulerColumns = {80};
    // Painted by the view itself until a selection overlay sits over it.
    config.selectionStyle = std::make_shared<const CodeSelectionStyle>(
        CodeSelectionStyle{QColor::fromRgba(palette.caret), QColor::fromRgba(palette.selection)});
    GutterStyle gutter;
    // Starts from the code's text style so that the numbers share its font and only the colour
    // differs.
    gutter.lineNumberStyle = config.textStyle;
    gutter.lineNumberStyle.color = QColor::fromRgba(palette.lineNumber);
    gutter.backgroundColor = QColor::fromRgba(palette.gutterBackground);
    gutter.activeLineNumberColor = QColor::fromRgba(palette.activeLineNumber);
    gutter.foldedIcon = ScrivetIcon{OrvaneIcons::family(), OrvaneIcons::glyph(QStringLiteral("chevron_right"))};
    gutter.unfoldedIcon = ScrivetIcon{OrvaneIcons::family(), OrvaneIcons::glyph(QStringLiteral("keyboard_arrow_down"))};
    // gutter is copied into the shared object here, so it must be filled in before this line.
    config.gutterStyle = std::make_shared<const GutterStyle>(gutter);
    config.scrollbarDecoration =
        std::make_shared<const ScrollbarDecoration>(RuruvEditorThemeMapper::scrollbarDecoration(palette));
    return config;
}

} // namespace orvane
