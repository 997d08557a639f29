#pragma once

#include <QString>

namespace orvane {

// One titled section of a feedback item's description.
struct RoadmapBodySection {
    QString heading;
    QString body;

    friend bool operator==(const RoadmapBodySection &, const RoadmapBodySection &) = default;
};

} // namespace orvane
