/*
 * Turns the elapsed time of a build, or its error text, into the line the canvas shows. Both time
 * texts go through wholeSeconds, so they agree on the second.
 */
#include "app/design/design_canvas_idle_copy_helper.h"

#include <algorithm>

namespace orvane {
namespace {

qint64 wholeSeconds(DesignCanvasIdleCopyHelper::Elapsed elapsed)
{
    return std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

} // namespace

QString DesignCanvasIdleCopyHelper::formatElapsed(Elapsed elapsed)
{
    const qint64 seconds = wholeSeconds(elapsed);
    // Minutes are not folded into hours: 65 seconds gives 1:05 and 3600 gives 60:00.
    return QString::number(seconds / 60) + QLatin1Char(':') +
           QString::number(seconds % 60).rightJustified(2, QLatin1Char('0'));
}

QString DesignCanvasIdleCopyHelper::remainingLabel(Elapsed elapsed)
{
    const qint64 seconds = wholeSeconds(elapsed);
    if (seconds >= 360)
        return QStringLiteral("Taking longer than usual — still compiling");
    if (seconds >= 180)
        return QStringLiteral("Almost there — usually done by 6 minutes");
    // Rounds the rest of three minutes up to whole minutes: 59 seconds in, (121 + 59) / 60 = 3; at
    // 60 it becomes 2, at 120 it becomes 1.
    const qint64 minutes = std::clamp<qint64>((180 - seconds + 59) / 60, 1, 3);
    return minutes == 1 ? QStringLiteral("About 1 minute left")
                        : QStringLiteral("About ") + QString::number(minutes) + QStringLiteral(" minutes left");
}

QString DesignCanvasIdleCopyHelper::estimateLine(Elapsed elapsed)
{
    return remainingLabel(elapsed) + QStringLiteral(" · elapsed ") + formatElapsed(elapsed);
}

QString DesignCanvasIdleCopyHelper::failedMessage(const QString &error)
{
    const QString trimmed = error.trimmed();
    // A blank error still yields a message that tells the user how to retry.
    return trimmed.isEmpty() ? QStringLiteral("Preview failed. Press Play to retry.") : trimmed;
}

} // namespace orvane
