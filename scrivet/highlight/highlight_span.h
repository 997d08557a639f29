#pragma once

#include "scrivet/highlight/highlight_style.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orvane {

// A styled segment tree: painting takes a node's own text first, then its
// children in order.
struct HighlightSpan {
    std::optional<QString> text;
    std::optional<HighlightStyle> style;
    std::vector<HighlightSpan> children;

    bool operator==(const HighlightSpan &) const = default;
};

// Shared between the line caches; null for a line with nothing to paint.
using HighlightSpanPtr = std::shared_ptr<const HighlightSpan>;

// One line's span as computed from `text`, trusted only while `generation`
// is the highlighter's current one.
struct HighlightedLine {
    QString text;
    HighlightSpanPtr span;
    qint64 generation = 0;
};

} // namespace orvane
