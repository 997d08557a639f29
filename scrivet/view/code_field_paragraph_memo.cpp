/*
 * Finds shaped lines by their text; a hit also needs the same shape and an equal span, and m_order
 * decides what leaves first.
 */
#include "scrivet/view/code_field_paragraph_memo.h"

namespace orvane {

namespace {

bool codeFieldMemoSameSpan(const HighlightSpanPtr &a, const HighlightSpanPtr &b)
{
    // One pointer, or two nulls, matches without comparing contents.
    if (a == b)
        return true;
    return a && b && *a == *b;
}

} // namespace

CodeFieldParagraphMemo::Paragraph CodeFieldParagraphMemo::find(const Shape &shape, const QString &text,
                                                               const HighlightSpanPtr &span)
{
    if (!m_shape || !(*m_shape == shape)) {
        clear();
        m_shape = shape;
        return nullptr;
    }
    const auto it = m_entries.constFind(text);
    if (it == m_entries.cend() || !codeFieldMemoSameSpan(it->span, span))
        return nullptr;
    return it->paragraph;
}

// Takes no shape, so find() must have run with this layout's shape first.
void CodeFieldParagraphMemo::insert(const QString &text, HighlightSpanPtr span, Paragraph paragraph)
{
    const auto it = m_entries.find(text);
    if (it != m_entries.end()) {
        *it = Entry{std::move(span), std::move(paragraph)};
        return;
    }
    m_entries.insert(text, Entry{std::move(span), std::move(paragraph)});
    m_order.push_back(text);
    while (m_entries.size() > kCapacity && !m_order.empty()) {
        m_entries.remove(m_order.front());
        m_order.pop_front();
    }
}

void CodeFieldParagraphMemo::clear()
{
    m_entries.clear();
    m_order.clear();
}

} // namespace orvane
