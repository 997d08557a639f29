#pragma once

#include <QString>

#include <chrono>

namespace orvane {

// The texts of the canvas while a hosted build runs or after it failed.
class DesignCanvasIdleCopyHelper {
public:
    using Elapsed = std::chrono::milliseconds;

    // Whole minutes, ":", two-digit seconds; negative counts as zero.
    static QString formatElapsed(Elapsed elapsed);
    static QString remainingLabel(Elapsed elapsed);
    static QString estimateLine(Elapsed elapsed);
    static QString failedMessage(const QString &error);
};

} // namespace orvane
