#include "app/ide/editor/syntax_highlighting_text_editing_controller.h"

#include "app/ide/editor/dart_syntax_highlighter.h"

#include <QHashFunctions>
#include <QTextDocument>

#include <algorithm>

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
    // The block's newline counts too: a line that ends inside a comment or
    // string carries that on, even when its own characters look the same.
    const int stateEnd = blockEnd + 1;
    // Runs are in text order and never overlap: skip those ending before
    // this block without walking them.
    auto run = std::lower_bound(m_runs.cbegin(), m_runs.cend(), blockStart,
                                [](const Run &r, int at) { return r.start + r.length <= at; });
    size_t state = 0;
    for (; run != m_runs.cend() && run->start < stateEnd; ++run) {
        const int from = std::max(run->start, blockStart);
        const int to = std::min(run->start + run->length, stateEnd);
        state = qHashMulti(state, from - blockStart, to - from, run->color.rgba());
        const int paintTo = std::min(to, blockEnd);
        if (from >= paintTo)
            continue;
        QTextCharFormat format;
        format.setForeground(run->color);
        setFormat(from - blockStart, paintTo - from, format);
    }
    // Qt goes on to the next block only while the state changes, so the
    // state stands for this block's colours: an edit that recolours the
    // lines below reaches them.
    setCurrentBlockState(int(state & 0x3fffffff));
}

} // namespace orvane
