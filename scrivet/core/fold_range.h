#pragma once

#include <QList>

#include <map>
#include <memory>

namespace orvane {

// A foldable block: the header line stays visible, the lines after it up to
// `endLine` hide when folded. Shared by reference between the view's cache
// and the controller's map; equal when the lines are equal.
class FoldRange {
public:
    using Ptr = std::shared_ptr<FoldRange>;

    FoldRange(qint64 start, qint64 end) : startLine(start), endLine(end) {}
    static Ptr make(qint64 start, qint64 end, bool folded = false)
    {
        auto range = std::make_shared<FoldRange>(start, end);
        range->isFolded = folded;
        return range;
    }

    qint64 startLine;
    qint64 endLine;
    bool isFolded = false;
    // Shared between a range and the moved copies made of it.
    std::shared_ptr<QList<Ptr>> originallyFoldedChildren = std::make_shared<QList<Ptr>>();

    void clearOriginallyFoldedChildren() { originallyFoldedChildren->clear(); }
    bool sameLines(const FoldRange &other) const { return startLine == other.startLine && endLine == other.endLine; }
    friend bool operator==(const FoldRange &a, const FoldRange &b) { return a.sameLines(b); }
};

// Start line -> range; values may be null.
using FoldMap = std::map<qint64, FoldRange::Ptr>;

} // namespace orvane
