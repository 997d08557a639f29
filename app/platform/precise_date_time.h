#pragma once

#include "app/platform/backend/timestamp.h"

#include <QDateTime>
#include <QString>

#include <compare>
#include <optional>

namespace orvane {

// An instant with microsecond precision, shown in local time. Chat records
// keep their dates in this form so that a date read from a document
// (microseconds) survives a trip through the local caches, which QDateTime
// (milliseconds) would cut.
class PreciseDateTime {
public:
    constexpr PreciseDateTime() = default;

    static constexpr PreciseDateTime fromMicrosecondsSinceEpoch(qint64 micros) { return PreciseDateTime(micros); }
    static PreciseDateTime fromDateTime(const QDateTime &dateTime);
    static PreciseDateTime fromTimestamp(const Timestamp &timestamp);
    // The current time of the process clock.
    static PreciseDateTime now();

    // ISO-8601 date-time: "2026-01-02", "2026-01-02T03:04:05.123456",
    // "20260102T030405", with "Z" or "+hh:mm" for an instant in another zone;
    // without a zone the text is local time. Fractions beyond microseconds are
    // cut. None when the text is not such a date or names a date that does
    // not exist. `zoneGiven`, when passed, tells whether the text named a
    // zone ("Z" or an offset), which records that keep UTC times need.
    static std::optional<PreciseDateTime> parseIso(const QString &text, bool *zoneGiven = nullptr);

    constexpr qint64 microsecondsSinceEpoch() const { return m_micros; }
    Timestamp toTimestamp() const { return Timestamp::fromMicrosecondsSinceEpoch(m_micros); }
    // Local time, cut to milliseconds.
    QDateTime toLocalDateTime() const;
    // Local time without a zone designator: milliseconds always, the further
    // microseconds only when they are not zero ("2026-01-02T03:04:05.123" or
    // "2026-01-02T03:04:05.123456").
    QString toLocalIsoString() const;
    // The same form in UTC, followed by "Z".
    QString toUtcIsoString() const;

    friend constexpr bool operator==(const PreciseDateTime &, const PreciseDateTime &) = default;
    friend constexpr auto operator<=>(const PreciseDateTime &, const PreciseDateTime &) = default;

private:
    constexpr explicit PreciseDateTime(qint64 micros) : m_micros(micros) {}
    // `shown` is this instant in the zone to write.
    QString isoText(const QDateTime &shown) const;

    qint64 m_micros = 0;
};

} // namespace orvane
