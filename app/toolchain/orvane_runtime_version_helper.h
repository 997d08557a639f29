#pragma once

#include <QString>

namespace orvane {

// Version texts of tools ("v13.2.0 (beta)", ">=13"), read as three numbers.
class OrvaneRuntimeVersionHelper {
public:
    // Trimmed, one leading "v"/"V" and then leading "~^<>=" removed, cut at
    // the first space.
    static QString normalize(const QString &version);
    // Three parts compared in order; a missing or unreadable part counts as 0.
    static bool isAtLeast(const QString &version, const QString &minimum);
};

} // namespace orvane
