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
    m_runsStale = true;
    rehighlight();
}

void SyntaxHighlightingTextEditingController::setPalette(const CodeEditorThemePalette &palette)
{
    if (palette.id == m_palette.id)
        return;
    m_palette = palette;
    m_runsStale = true;
    rehighlight();
}

void SyntaxHighlightingTextEditingController::refreshRuns()
{
    QTextDocument *doc = document();
    if (!doc || (!m_runsStale && m_runsRevision == doc->revision()))
        return;
    m_runsStale = false;
    m_runsRevision = doc->revision();
    m_runs.clear();
    const QString text = doc->toPlainText();
    const HighlightSpan span = DartSyntaxHighlighter::highlight(text, m_path, std::nullopt, m_palette);
    int at = 0;
    for (const HighlightSpan &child : span.children) {
        const int length = int(child.text.value_or(QString()).size());
        if (length > 0 && child.style && child.style->color)
            m_runs.append(Run{at, length, *child.style->color});
        at += length;
    }
}

void SyntaxHighlightingTextEditingController::highlightBlock(const QString &text)
{
    refreshRuns();
    const int blockStart = currentBlock().position();
    const int blockEnd = blockStart + int(text.size());
    for (const Run &run : m_runs) {
        const int from = std::max(run.start, blockStart);
        const int to = std::min(run.start + run.length, blockEnd);
        if (from >= to)
            continue;
        QTextCharFormat format;
        format.setForeground(run.color);
        setFormat(from - blockStart, to - from, format);
    }
}

} // namespace orvane
