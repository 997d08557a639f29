/*
 * Converts timestamps between microseconds and coarser units, rounding towards the past so that
 * instants before 1970 behave like later ones.
 */
#include "app/platform/backend/timestamp.h"

#include <algorithm>

namespace orvane {
namespace {

// C++ division rounds towards zero: -1500 / 1000 gives -1 with remainder -500, and the correction
// makes it -2.
qint64 floorDivide(qint64 value, qint64 divisor)
{
    qint64 quotient = value / divisor;
    if ((value % divisor) != 0 && (value < 0) != (divisor < 0))
        --quotient;
    return quotient;
}

// Just outside the range, with room for a unit's worth of sub-units either way.
constexpr qint64 kLowestSeconds = Timestamp::kMinMicros / 1000000LL - 4;
constexpr qint64 kHighestSeconds = Timestamp::kMaxMicros / 1000000LL + 4;

} // namespace

Timestamp Timestamp::fromMillisecondsSinceEpoch(qint64 millis)
{
    return Timestamp(std::clamp(millis, kLowestSeconds * 1000, kHighestSeconds * 1000) * 1000);
}

Timestamp Timestamp::fromSecondsAndNanoseconds(qint64 seconds, qint32 nanoseconds)
{
    // The nanoseconds, of either sign, come to less than 2.2 seconds. That is below the 4 seconds
    // of margin in the clamp, so they cannot carry a clamped instant back into range.
    return Timestamp(std::clamp(seconds, kLowestSeconds, kHighestSeconds) * 1000000LL + floorDivide(nanoseconds, 1000));
}

Timestamp Timestamp::fromDateTime(const QDateTime &dateTime)
{
    return fromMillisecondsSinceEpoch(dateTime.toMSecsSinceEpoch());
}

qint64 Timestamp::millisecondsSinceEpoch() const { return floorDivide(m_micros, 1000); }

qint64 Timestamp::seconds() const { return floorDivide(m_micros, 1000000); }

// Not negative for an instant in range, because seconds() rounds down: -1 microsecond is second -1
// plus 999999000 nanoseconds.
qint32 Timestamp::nanoseconds() const { return qint32((m_micros - seconds() * 1000000LL) * 1000); }

QDateTime Timestamp::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), Qt::UTC);
}

QString Timestamp::toIsoString() const
{
    const QDateTime whole = QDateTime::fromSecsSinceEpoch(seconds(), Qt::UTC);
    return whole.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') +
           QStringLiteral("%1").arg(nanoseconds() / 1000, 6, 10, QLatin1Char('0')) + QLatin1Char('Z');
}

} // namespace orvane
