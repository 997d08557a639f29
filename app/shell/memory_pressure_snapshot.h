#pragma once

#include <QtGlobal>

#include <optional>

namespace orvane {

// One reading of the machine's memory. Either field may be unknown; an empty
// snapshot (both unknown) classifies as normal.
struct MemoryPressureSnapshot {
    std::optional<qint64> availablePhysicalBytes;
    std::optional<int> memoryLoadPercent; // 0..100

    bool isEmpty() const { return !availablePhysicalBytes && !memoryLoadPercent; }
};

} // namespace orvane
