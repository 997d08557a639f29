#pragma once

#include "scrivet/highlight/highlight_span.h"

#include <QHash>
#include <QString>
#include <QTextLayout>

#include <deque>
#include <memory>
#include <optional>

namespace orvane {

// Laid-out lines by their text and highlighting, kept across edits. Every
// edit empties the renderer's per-line caches, and without this each paint
// after a key would shape every line in view again although only one of them
// changed. A kept layout is only reused for the same text with an equal
// span, laid out with the same font, line grid and width.
class CodeFieldParagraphMemo {
public:
    using Paragraph = std::shared_ptr<QTextLayout>;
    // What every kept layout was made with; another shape forgets them all.
    struct Shape {
        QString fontFamily;
        double fontSize = 0;
        double lineHeight = 0;
        std::optional<double> width;

        bool operator==(const Shape &) const = default;
    };
    // A few viewports of lines: enough for a paint after an edit and for
    // scrolling back a little, small enough that shaped layouts stay cheap
    // to keep.
    static constexpr qsizetype kCapacity = 512;

    // The kept layout, or null. A shape other than the kept one's empties
    // the memo first.
    Paragraph find(const Shape &shape, const QString &text, const HighlightSpanPtr &span);
    void insert(const QString &text, HighlightSpanPtr span, Paragraph paragraph);
    void clear();
    qsizetype size() const { return m_entries.size(); }

private:
    struct Entry {
        HighlightSpanPtr span;
        Paragraph paragraph;
    };
    std::optional<Shape> m_shape;
    QHash<QString, Entry> m_entries;
    // Texts in the order they were kept, oldest first.
    std::deque<QString> m_order;
};

} // namespace orvane
