#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace orvane {

// A half-open span [start, end) of UTF-16 positions in one line.
struct IntraLineRange {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype length() const { return end - start; }
    friend bool operator==(const IntraLineRange &, const IntraLineRange &) = default;
};

using IntraLineRanges = QList<IntraLineRange>;

// The changed characters inside a removed line and the added line that
// replaces it, for highlighting.
class IntraLineDiffHelper {
public:
    static IntraLineDiffHelper &instance();

    // (ranges in the removed line, ranges in the added line): the part left
    // between the common prefix and suffix on each side, each list empty or
    // one range. Lines with nothing in common at either end give nothing.
    std::pair<IntraLineRanges, IntraLineRanges> rangesForPair(const QString &added, const QString &removed) const;
    // The ranges unless they cover 85% or more of the line: a highlight of
    // nearly all of it tells nothing.
    IntraLineRanges visibleInlineRanges(const QString &line, const IntraLineRanges &ranges) const;

private:
    IntraLineDiffHelper() = default;
};

} // namespace orvane
