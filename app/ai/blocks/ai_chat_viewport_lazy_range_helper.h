#pragma once

#include <QList>

#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace orvane {

// Which rows of a lazy column are built: the rows before anything is
// measured, the rows that meet a window, and whether a scroll in progress
// keeps the rows already built.
class AiChatViewportLazyRangeHelper {
public:
    // The first `head` and the last `tail` rows, or every row when there
    // are no more than head + tail.
    static std::set<int> bootIndices(int count, int head, int tail);

    // The first and last row that meet [windowStart, windowEnd], or
    // (-2, -2) when none does. Row i is `heights[i]` tall when that is set
    // and positive, else `fallback(i)` (a non-positive fallback counts 0);
    // rows stand `spacing` apart.
    static std::pair<int, int> indicesForWindow(const QList<std::optional<double>> &heights,
                                                const std::function<double(int)> &fallback, int count,
                                                double windowEnd, double windowStart, double spacing = 0);

    // The current set while a scroll keeps it (and it is not empty), else
    // the window's.
    static std::set<int> mountedForWindow(const std::set<int> &current, bool keepCurrent, const std::set<int> &window);
};

} // namespace orvane
