/*
 * Turns source text into a tree one level deep: a root span with one child for each coloured run.
 * The path's extension picks the grammar, the palette supplies the colours, and the engine splits
 * each line into classed pieces. Text with no known grammar comes back as a single run in the base
 * colour.
 */
#include "app/ide/editor/dart_syntax_highlighter.h"

#include "app/ide/editor/code_editor_themes.h"
#include "app/platform/project_new_file_types_helper.h"
#include "scrivet/highlight/lexer_highlight_engine.h"

#include <QHash>

namespace orvane {
namespace {

HighlightSpan dartHighlighterRun(const QString &text, const QColor &color)
{
    HighlightSpan span;
    span.text = text;
    HighlightStyle style;
    style.color = color;
    span.style = style;
    return span;
}

} // namespace

std::optional<QString> DartSyntaxHighlighter::languageForPath(const QString &path)
{
    // Lower case first, so "Main.DART" matches ".dart". The checks run in order and the first
    // match wins: a path that both the JSX and the TypeScript helper accept is treated as
    // javascript.
    const QString p = path.toLower();
    if (p.endsWith(QLatin1String(".dart")))
        return QStringLiteral("dart");
    if (ProjectNewFileTypesHelper::isJsxSyntaxPath(p))
        return QStringLiteral("javascript");
    if (ProjectNewFileTypesHelper::isTypeScriptSyntaxPath(p))
        return QStringLiteral("typescript");
    for (const char *ext : {".js", ".mjs", ".cjs"}) {
        if (p.endsWith(QLatin1String(ext)))
            return QStringLiteral("javascript");
    }
    if (p.endsWith(QLatin1String(".css")))
        return QStringLiteral("css");
    // HTML has no grammar name of its own here and is highlighted as xml.
    if (p.endsWith(QLatin1String(".html")) || p.endsWith(QLatin1String(".htm")))
        return QStringLiteral("xml");
    if (p.endsWith(QLatin1String(".json")))
        return QStringLiteral("json");
    if (p.endsWith(QLatin1String(".yaml")) || p.endsWith(QLatin1String(".yml")))
        return QStringLiteral("yaml");
    return std::nullopt;
}

HighlightSpan DartSyntaxHighlighter::highlight(const QString &text, const QString &path, std::optional<double> fontSize,
                                               const CodeEditorThemePalette &palette, std::optional<double> lineHeight)
{
    Q_UNUSED(fontSize);
    Q_UNUSED(lineHeight);
    const QColor base = QColor::fromRgba(palette.text);
    HighlightSpan root;
    HighlightStyle rootStyle;
    rootStyle.color = base;
    root.style = rootStyle;
    const std::optional<QString> language = languageForPath(path);
    // Empty text still yields one empty child, so the root has a child on this path too.
    if (text.isEmpty()) {
        root.children.push_back(dartHighlighterRun(QString(), base));
        return root;
    }
    if (!language) {
        root.children.push_back(dartHighlighterRun(text, base));
        return root;
    }
    // Built once before the loop, since the lookup by class name is repeated for each piece.
    QHash<QString, QColor> colors;
    for (const auto &[name, color] : CodeEditorThemes::syntaxColors(palette))
        colors.insert(name, color);
    const QColor rootColor = colors.value(QStringLiteral("root"), base);
    const LexerHighlightEngine &engine = LexerHighlightEngine::bundled();
    // The engine reads one line at a time, as the code editor feeds it: a
    // whole file read as one line lets a comment or an open string swallow
    // every line after it, and gives a line other colours than the editor.
    qsizetype lineStart = 0;
    // The `<=` lets the last line through even when it is empty. For "a\nb" the starts are 0 and
    // 2, then 4 ends the loop. For "a\n" the second start is 2, equal to the size, and that empty
    // line adds no run.
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QString line = text.mid(lineStart, lineEnd - lineStart);
        HighlightPieces pieces;
        if (!line.isEmpty()) {
            try {
                pieces = engine.highlight(*language, line);
            } catch (const HighlightError &) {
                // A line the grammar gives up on stays plain; the others keep their colours.
                pieces.clear();
            }
        }
        // Catches both a line the engine threw on and one it returned no pieces for; otherwise the
        // text of that line would be missing from the result.
        if (pieces.isEmpty() && !line.isEmpty())
            root.children.push_back(dartHighlighterRun(line, base));
        for (const HighlightPiece &piece : pieces) {
            // A piece without a class takes the root colour, and so does one whose class is not in
            // the table, through the default given to `value`.
            const QString cls = piece.className.isEmpty() ? QStringLiteral("root") : piece.className;
            root.children.push_back(dartHighlighterRun(line.mid(piece.start, piece.length), colors.value(cls, rootColor)));
        }
        // The break was cut off with the line, so it is put back as a run of its own. The last
        // line has none: its end equals the text size.
        if (lineEnd < text.size())
            root.children.push_back(dartHighlighterRun(QStringLiteral("\n"), base));
        lineStart = lineEnd + 1;
    }
    return root;
}

} // namespace orvane
