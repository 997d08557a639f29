/*
 * Maps the elapsed wait and the reason code to what the waiting screen shows: whether a cover
 * appears, its text and its progress. The functions keep no state, and text and progress measure
 * against the same expectedStartMs, so both change over at the same moment.
 */
#include "app/platform/runner_wait_copy.h"

#include <algorithm>

namespace orvane {

bool RunnerWaitCopy::isBootReason(const QString &reason)
{
    return reason == QLatin1String("waiting_for_node") || reason == QLatin1String("pod_booting");
}

bool RunnerWaitCopy::shouldShowOpenCover(bool coverWanted, qint64 elapsedMs, bool coverOnlyWhenBooting,
                                         bool isBootReason)
{
    // A boot reason shows a wanted cover at once; any other wait has to last 600 ms first, and
    // never shows it when coverOnlyWhenBooting is set.
    return coverWanted && (isBootReason || (!coverOnlyWhenBooting && elapsedMs >= 600));
}

QString RunnerWaitCopy::countdownLine(qint64 elapsedMs)
{
    const qint64 remainingMs = expectedStartMs - elapsedMs;
    if (remainingMs <= 0)
        return QStringLiteral("Still starting — this is taking longer than usual");
    // Rounded down to whole seconds: 61,500 ms elapsed leaves 178,500 ms, shown as 2:58.
    const qint64 seconds = remainingMs / 1000;
    return QStringLiteral("About %1:%2 left").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString RunnerWaitCopy::openDetail(qint64 elapsedMs, const QString &reason)
{
    if (isBootReason(reason)) {
        QString first;
        if (elapsedMs >= expectedStartMs)
            first = QStringLiteral("This project is still opening.");
        else if (reason == QLatin1String("pod_booting"))
            first = QStringLiteral("Opening this project…");
        else
            first = QStringLiteral("Getting this project ready.");
        return first + QLatin1Char('\n') + countdownLine(elapsedMs);
    }
    if (reason == QLatin1String("workspace_busy"))
        return QStringLiteral("This project is busy. Waiting for a turn.");
    if (reason == QLatin1String("project_runner_busy"))
        return QStringLiteral("Another prompt is still running on this project.");
    return QString();
}

double RunnerWaitCopy::openFraction(qint64 elapsedMs)
{
    // Rises from 0.18 to 0.72 over the expected 240 s, then more slowly to 0.94 over the next 480
    // s, where it stays: 120 s gives 0.45, 480 s gives 0.83. Negative times count as 0.
    const double t = double(std::max<qint64>(elapsedMs, 0)) / double(expectedStartMs);
    if (t <= 1.0)
        return 0.18 + 0.54 * t;
    const double u = std::clamp((t - 1.0) / 2.0, 0.0, 1.0);
    return 0.72 + (0.94 - 0.72) * u;
}

} // namespace orvane
