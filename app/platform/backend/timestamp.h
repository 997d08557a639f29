#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <compare>

namespace orvane {

// A document-store timestamp: an instant in UTC with microsecond precision,
// from 0001-01-01T00:00:00Z to 9999-12-31T23:59:59.999999Z. QDateTime stops
// at milliseconds, which is why documents carry this type instead.
// In a QVariant it travels as QVariant::fromValue(Timestamp).
class Timestamp {
public:
    static constexpr qint64 kMinMicros = -62135596800LL * 1000000LL;
    static constexpr qint64 kMaxMicros = 253402300799LL * 1000000LL + 999999LL;

    constexpr Timestamp() = default;

    static constexpr Timestamp fromMicrosecondsSinceEpoch(qint64 micros) { return Timestamp(micros); }
    // The factories from coarser units saturate instead of overflowing, so an
    // instant far outside the range stays outside it (isInRange() is false)
    // rather than wrapping round into it.
    static Timestamp fromMillisecondsSinceEpoch(qint64 millis);
    // Nanoseconds below a microsecond are dropped (the store keeps microseconds).
    static Timestamp fromSecondsAndNanoseconds(qint64 seconds, qint32 nanoseconds);
    static Timestamp fromDateTime(const QDateTime &dateTime);

    constexpr qint64 microsecondsSinceEpoch() const { return m_micros; }
    qint64 millisecondsSinceEpoch() const;
    // Whole seconds (rounded towards the past) and the nanoseconds after them.
    qint64 seconds() const;
    qint32 nanoseconds() const;

    bool isInRange() const { return m_micros >= kMinMicros && m_micros <= kMaxMicros; }

    // UTC, truncated to milliseconds.
    QDateTime toDateTime() const;
    // "2026-01-01T00:00:00.123456Z".
    QString toIsoString() const;

    operator QVariant() const { return QVariant::fromValue(*this); }

    friend constexpr bool operator==(const Timestamp &, const Timestamp &) = default;
    friend constexpr auto operator<=>(const Timestamp &, const Timestamp &) = default;

private:
    constexpr explicit Timestamp(qint64 micros) : m_micros(micros) {}

    qint64 m_micros = 0;
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::Timestamp)
