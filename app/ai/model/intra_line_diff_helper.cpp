/*
 * Compares two lines from both ends and takes what is left in between as changed. Each side is
 * then judged on its own by visibleInlineRanges, so one line may be highlighted while the other is
 * not.
 */
#include "app/ai/model/intra_line_diff_helper.h"

#include <algorithm>

namespace orvane {

IntraLineDiffHelper &IntraLineDiffHelper::instance()
{
    static IntraLineDiffHelper helper;
    return helper;
}

std::pair<IntraLineRanges, IntraLineRanges> IntraLineDiffHelper::rangesForPair(const QString &added,
                                                                               const QString &removed) const
{
    const qsizetype shorter = std::min(added.size(), removed.size());
    qsizetype prefix = 0;
    while (prefix < shorter && added.at(prefix) == removed.at(prefix))
        ++prefix;
    // The suffix may not run into the prefix. For added "aa" and removed "a" the prefix is 1 and
    // the limit 0, so the added range is [1, 2) and the removed side has none.
    const qsizetype suffixLimit = std::min(added.size() - prefix, removed.size() - prefix);
    qsizetype suffix = 0;
    while (suffix < suffixLimit && added.at(added.size() - 1 - suffix) == removed.at(removed.size() - 1 - suffix))
        ++suffix;
    if (prefix == 0 && suffix == 0)
        return {};
    IntraLineRanges inRemoved;
    IntraLineRanges inAdded;
    if (removed.size() - suffix > prefix)
        inRemoved.append({prefix, removed.size() - suffix});
    if (added.size() - suffix > prefix)
        inAdded.append({prefix, added.size() - suffix});
    return {visibleInlineRanges(removed, inRemoved), visibleInlineRanges(added, inAdded)};
}

IntraLineRanges IntraLineDiffHelper::visibleInlineRanges(const QString &line, const IntraLineRanges &ranges) const
{
    if (ranges.isEmpty() || line.isEmpty())
        return {};
    qsizetype covered = 0;
    for (const IntraLineRange &range : ranges)
        covered += range.length();
    // In a line of 20 characters, 16 covered keep their highlight and 18 lose it.
    if (double(covered) >= 0.85 * double(line.size()))
        return {};
    return ranges;
}

} // namespace orvane
