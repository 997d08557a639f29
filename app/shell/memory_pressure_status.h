#pragma once

#include "app/shell/memory_pressure_snapshot.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvane {

// The operating system's memory status, read from /proc/meminfo: available
// physical memory is MemAvailable, the load is the share of MemTotal that is
// not available.
class MemoryPressureStatus {
public:
    static inline const QString defaultPath = QStringLiteral("/proc/meminfo");

    // None (with a log line) when the status cannot be read; every read tries
    // again from scratch.
    static std::optional<MemoryPressureSnapshot> read(const QString &path = defaultPath);

    // The snapshot for the text of a meminfo file; none when MemTotal or
    // MemAvailable is missing or unusable.
    static std::optional<MemoryPressureSnapshot> parse(const QByteArray &meminfo);
};

} // namespace orvane
