#include "app/ide/editor/syntax_highlighting_text_editing_controller.h"

#include "app/ide/editor/dart_syntax_highlighter.h"

#include <QTextDocument>

namespace orvane {

SyntaxHighlightingTextEditingController::SyntaxHighlightingTextEditingController(
    QTextDocument *document, const QString &path, const CodeEditorThemePalette &palette)
    : QSyntaxHighlighter(document), m_path(path), m_palette(palette)
{
}

void SyntaxHighlightingTextEditingController::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    rehighlight();
}

void SyntaxHighlightingTextEditingController::setPalette(const CodeEditorThemePalette &palette)
{
    if (palette.id == m_palette.id)
        return;
    m_palette = palette;
    rehighlight();
}

void SyntaxHighlightingTextEditingController::highlightBlock(const QString &text)
{
    // Each line is coloured on its own, as the code editor colours it, so an
    // edit recolours only its own line and Qt stops at the next block.
    const HighlightSpan span = DartSyntaxHighlighter::highlight(text, m_path, std::nullopt, m_palette);
    int at = 0;
    for (const HighlightSpan &child : span.children) {
        const int length = int(child.text.value_or(QString()).size());
        if (length > 0 && child.style && child.style->color) {
            QTextCharFormat format;
            format.setForeground(*child.style->color);
            setFormat(at, length, format);
        }
        at += length;
    }
}

} // namespace orvane
