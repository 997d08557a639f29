#include "app/platform/precise_date_time.h"

#include "app/core/clock.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace orvane {
namespace {

QString preciseYearText(int year)
{
    if (year >= 0 && year <= 9999)
        return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    const QString digits = QStringLiteral("%1").arg(qAbs(year), 6, 10, QLatin1Char('0'));
    return (year < 0 ? QLatin1Char('-') : QLatin1Char('+')) + digits;
}

} // namespace

PreciseDateTime PreciseDateTime::fromDateTime(const QDateTime &dateTime)
{
    return fromTimestamp(Timestamp::fromDateTime(dateTime));
}

PreciseDateTime PreciseDateTime::fromTimestamp(const Timestamp &timestamp)
{
    return PreciseDateTime(timestamp.microsecondsSinceEpoch());
}

PreciseDateTime PreciseDateTime::now()
{
    return PreciseDateTime(Clock::instance().nowMs() * 1000);
}

std::optional<PreciseDateTime> PreciseDateTime::parseIso(const QString &text, bool *zoneGiven)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?\z)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    // Six-digit years parse, but a date outside years 1 to 9999 has no
    // document-store form, and its microseconds would overflow a qint64 far
    // enough out (year 999999 came back near year -169000). The local form
    // of an instant on the first or last day can still fall in the year
    // before or after (the year before 1 is -1, as QDate counts), so those
    // two years pass here and the range check below decides.
    const int year = match.captured(1).toInt();
    if (year < -1 || year > 10000)
        return std::nullopt;
    const QDate date(year, match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    const int hour = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    const int minute = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    QString fraction = match.captured(7).left(6);
    fraction = fraction.leftJustified(6, QLatin1Char('0'));
    const int micros = fraction.toInt();
    const QTime time(hour, minute, second, micros / 1000);
    if (!time.isValid())
        return std::nullopt;

    qint64 epochMs = 0;
    if (zoneGiven)
        *zoneGiven = !match.captured(8).isEmpty();
    if (match.captured(8).isEmpty()) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        epochMs = local.toMSecsSinceEpoch();
    } else {
        epochMs = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
        if (!match.captured(9).isEmpty()) {
            const int offsetMinutes = match.captured(10).toInt() * 60 + match.captured(11).toInt();
            const int sign = match.captured(9) == QLatin1String("-") ? -1 : 1;
            epochMs -= qint64(sign) * offsetMinutes * 60 * 1000;
        }
    }
    const PreciseDateTime parsed(epochMs * 1000 + micros % 1000);
    // A zone offset or the local zone can still carry the first or the last day over the edge.
    if (!parsed.toTimestamp().isInRange())
        return std::nullopt;
    return parsed;
}

QDateTime PreciseDateTime::toLocalDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(toTimestamp().millisecondsSinceEpoch(), Qt::LocalTime);
}

QString PreciseDateTime::toLocalIsoString() const
{
    return isoText(toLocalDateTime());
}

QString PreciseDateTime::toUtcIsoString() const
{
    return isoText(toLocalDateTime().toUTC()) + QLatin1Char('Z');
}

QString PreciseDateTime::isoText(const QDateTime &shown) const
{
    QString text = preciseYearText(shown.date().year()) + shown.toString(QStringLiteral("-MM-ddTHH:mm:ss.zzz"));
    // The remainder on its own: the floored milliseconds times 1000 overflow
    // at the far end of the range.
    const qint64 subMillis = (m_micros % 1000 + 1000) % 1000;
    if (subMillis != 0)
        text += QStringLiteral("%1").arg(subMillis, 3, 10, QLatin1Char('0'));
    return text;
}

} // namespace orvane
