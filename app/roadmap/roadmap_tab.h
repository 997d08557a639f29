#pragma once

namespace orvane {

// The feedback board's tabs, in the order of its tab bar.
enum class RoadmapTab { features, bugs, changelog };

} // namespace orvane
