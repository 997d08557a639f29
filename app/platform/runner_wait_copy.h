#pragma once

#include <QString>

namespace orvane {

// Texts and progress of the wait while a project's machine starts. Times are
// milliseconds since the wait began; a machine is expected to start within
// 240 s.
class RunnerWaitCopy {
public:
    static constexpr qint64 expectedStartMs = 240000;

    static bool isBootReason(const QString &reason);
    static bool shouldShowOpenCover(bool coverWanted, qint64 elapsedMs, bool coverOnlyWhenBooting, bool isBootReason);
    static QString countdownLine(qint64 elapsedMs);
    static QString openDetail(qint64 elapsedMs, const QString &reason);
    static double openFraction(qint64 elapsedMs);
};

} // namespace orvane
