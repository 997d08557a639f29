#pragma once

#include "app/ide/editor/code_editor_theme_palette.h"
#include "scrivet/highlight/highlight_span.h"

#include <QString>

#include <optional>

namespace orvane {

// Syntax colours for text shown outside the code editor view (the fallback
// editor, previews, the diff view), over the editor core's own highlight
// engine. Despite the name it knows Dart, JavaScript, TypeScript, CSS,
// HTML and XML, JSON and YAML.
class DartSyntaxHighlighter {
public:
    static constexpr double kDefaultFontSize = 13;
    static constexpr double kDefaultLineHeight = 1.65;

    // One span in the base style (the palette's text colour) whose children
    // are the text's runs, each coloured by its class; the whole text as a
    // single run when the language is unknown or the grammar gives up.
    static HighlightSpan highlight(const QString &text, const QString &path, std::optional<double> fontSize,
                                   const CodeEditorThemePalette &palette,
                                   std::optional<double> lineHeight = std::nullopt);
    // None for plain text.
    static std::optional<QString> languageForPath(const QString &path);
};

} // namespace orvane
