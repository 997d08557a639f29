/*
 * Stateless readers that take one expected type out of a QVariant and answer nullopt on a
 * mismatch, where QVariant's own conversions would coerce the value or return a default. Only
 * integer converts, and only between numeric types. This lets callers walk nested protocol data
 * one level at a time and stop at the first missing piece.
 */
#pragma once

#include <QMetaType>
#include <QVariant>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <limits>
#include <optional>

namespace orvane {

// Typed reads of protocol-shaped values as a JSON decoder leaves them: a
// value of another type counts as absent.
class LspValues {
public:
    static std::optional<QVariantMap> map(const QVariant &value)
    {
        if (value.typeId() == QMetaType::QVariantMap)
            return value.toMap();
        // A hash is copied into a map, so callers handle one type and iterate in key order.
        if (value.typeId() == QMetaType::QVariantHash) {
            const QVariantHash hash = value.toHash();
            QVariantMap out;
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                out.insert(it.key(), it.value());
            return out;
        }
        return std::nullopt;
    }
    // Only a variant list counts; a QStringList is a different type and reads as absent.
    static std::optional<QVariantList> list(const QVariant &value)
    {
        if (value.typeId() == QMetaType::QVariantList)
            return value.toList();
        return std::nullopt;
    }
    // Numbers are not turned into text: 42 gives nullopt, not "42".
    static std::optional<QString> string(const QVariant &value)
    {
        if (value.typeId() == QMetaType::QString)
            return value.toString();
        return std::nullopt;
    }
    // Absent, or JSON's null.
    static bool isNull(const QVariant &value)
    {
        return !value.isValid() || value.typeId() == QMetaType::Nullptr;
    }
    // An integer unchanged, another number truncated toward zero (saturating),
    // anything else absent.
    static std::optional<qint64> integer(const QVariant &value)
    {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
            return value.toLongLong();
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar: {
            const qulonglong u = value.toULongLong();
            return u > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                       : qint64(u);
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = std::trunc(value.toDouble());
            if (std::isnan(d))
                return std::nullopt;
            // Converting a double outside the range of qint64 is undefined, so the cast is reached
            // only below a bound just under 2^63 (about 9.223e18). Thus -3.7 gives -3, while 1e300
            // and infinity give the maximum.
            if (d >= 9.2e18)
                return std::numeric_limits<qint64>::max();
            if (d <= -9.2e18)
                return std::numeric_limits<qint64>::min();
            return qint64(d);
        }
        // Booleans and numeric strings end here as absent.
        default:
            return std::nullopt;
        }
    }
    // The fallback stands in for a missing or non-string value; a string that is present but empty
    // is returned as it is.
    static QString stringOr(const QVariant &value, const QString &fallback = QString())
    {
        return string(value).value_or(fallback);
    }
};

} // namespace orvane
