#pragma once

#include <QString>

namespace orvane {

// How short of physical memory the machine is, as the monitor last applied it.
enum class MemoryPressureLevel { normal, warning, critical };

inline QString toString(MemoryPressureLevel level)
{
    switch (level) {
    case MemoryPressureLevel::normal: return QStringLiteral("normal");
    case MemoryPressureLevel::warning: return QStringLiteral("warning");
    case MemoryPressureLevel::critical: return QStringLiteral("critical");
    }
    return QString();
}

} // namespace orvane
