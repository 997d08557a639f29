#pragma once

#include <QtGlobal>

namespace orvane {

// One find match as the view paints it; offsets count scalars, end exclusive.
struct SearchHighlight {
    qint64 start = 0;
    qint64 end = 0;
    bool isCurrent = false;

    friend bool operator==(const SearchHighlight &, const SearchHighlight &) = default;
};

} // namespace orvane
