/*
 * Works out, from counts and heights alone, which row indices to build, and stores nothing between
 * calls. The results are plain index sets and inclusive ranges, which leaves the building to the
 * caller.
 */
#include "app/ai/blocks/ai_chat_viewport_lazy_range_helper.h"

#include <algorithm>

namespace orvane {

std::set<int> AiChatViewportLazyRangeHelper::bootIndices(int count, int head, int tail)
{
    std::set<int> indices;
    if (count <= 0)
        return indices;
    // With head 3 and tail 8, a count of 12 gives 0 to 2 and 4 to 11, leaving out row 3; at 11 the
    // two runs would touch, so all rows are taken.
    if (count > head + tail) {
        for (int i = 0; i < head; ++i)
            indices.insert(i);
        for (int i = count - tail; i < count; ++i)
            indices.insert(i);
        return indices;
    }
    for (int i = 0; i < count; ++i)
        indices.insert(i);
    return indices;
}

std::pair<int, int> AiChatViewportLazyRangeHelper::indicesForWindow(const QList<std::optional<double>> &heights,
                                                                    const std::function<double(int)> &fallback,
                                                                    int count, double windowEnd, double windowStart,
                                                                    double spacing)
{
    // The end precedes the start in the parameter list; a window passed the wrong way round ends
    // here with no rows.
    if (count <= 0 || windowEnd < windowStart)
        return {-2, -2};
    double top = 0;
    int first = -1;
    int last = -1;
    for (int i = 0; i < count; ++i) {
        double height = 0;
        // `heights` may be shorter than `count`; rows past its end use the fallback.
        if (i < heights.size() && heights.at(i) && *heights.at(i) > 0)
            height = *heights.at(i);
        else if (fallback)
            height = std::max(0.0, fallback(i));
        const double bottom = top + height;
        // Both edges count. Three rows of 100 with spacing 10 stand at 0-100, 110-210 and 220-320:
        // a window of 100 to 220 takes all three, while 101 to 109 lies in a gap and takes none.
        if (bottom >= windowStart && top <= windowEnd) {
            last = i;
            if (first < 0)
                first = i;
        } else if (top > windowEnd) {
            // Tops only grow: no later row can meet the window either.
            break;
        }
        top = bottom + spacing;
    }
    if (first < 0)
        return {-2, -2};
    return {first, last};
}

std::set<int> AiChatViewportLazyRangeHelper::mountedForWindow(const std::set<int> &current, bool keepCurrent,
                                                              const std::set<int> &window)
{
    // An empty set is not kept, or a scroll that began with nothing built would go on showing
    // nothing.
    if (keepCurrent && !current.empty())
        return current;
    return window;
}

} // namespace orvane
