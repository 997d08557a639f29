/*
 * Looks up a key in a QVariantMap and checks the stored type before converting, since QVariant's
 * own conversions would turn a number into text or a text into a number. readInt goes through
 * integerFromNumber, which hands reals to integerFromReal for the rounding rule and the range
 * check. readStringList builds on readList, and the readers with a fallback wrap the optional
 * ones. Nothing here changes the map or keeps state between calls.
 */
#include "app/core/map_readers.h"

#include <cmath>
#include <limits>

namespace orvane {

// Bool and the character types are left out, so a stored flag does not pass for 0 or 1.
bool isIntegerVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumberVariant(const QVariant &value)
{
    return isIntegerVariant(value) || value.typeId() == QMetaType::Double ||
           value.typeId() == QMetaType::Float;
}

std::optional<qint64> integerFromReal(double value, IntegerFromReal rule)
{
    double whole = value;
    switch (rule) {
    case IntegerFromReal::Exact:
        // NaN compares unequal to itself, so it leaves here; an infinity passes this test and is
        // stopped by the range check below.
        if (std::trunc(value) != value)
            return std::nullopt;
        break;
    case IntegerFromReal::Truncate:
        // -2.7 becomes -2 here, where Round gives -3.
        whole = std::trunc(value);
        break;
    case IntegerFromReal::Round:
        whole = std::round(value);
        break;
    }
    // Both bounds are powers of two and so exact as doubles; the upper one is
    // one past the largest qint64. NaN fails both comparisons.
    constexpr double lowest = -9223372036854775808.0;
    constexpr double pastHighest = 9223372036854775808.0;
    if (!(whole >= lowest && whole < pastHighest))
        return std::nullopt;
    return static_cast<qint64>(whole);
}

std::optional<qint64> integerFromNumber(const QVariant &value, IntegerFromReal rule)
{
    switch (value.typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        // Compared before the cast, because a count above 9223372036854775807 would come out
        // negative. UInt takes the default branch, as its values fit.
        const qulonglong n = value.toULongLong();
        if (n > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(n);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return integerFromReal(value.toDouble(), rule);
    default:
        // Without this type test toLongLong would also parse a text such as "12" or take a flag as
        // 1.
        if (isIntegerVariant(value))
            return value.toLongLong();
        return std::nullopt;
    }
}

std::optional<QString> readString(const QVariantMap &map, const QString &key)
{
    auto it = map.constFind(key);
    // A null QString stored under the key still has the type QString, so it reads as an empty text
    // and not as absent.
    if (it == map.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

std::optional<bool> readBool(const QVariantMap &map, const QString &key)
{
    auto it = map.constFind(key);
    if (it == map.constEnd() || it->typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}

std::optional<qint64> readInt(const QVariantMap &map, const QString &key)
{
    auto it = map.constFind(key);
    if (it == map.constEnd())
        return std::nullopt;
    return integerFromNumber(*it, IntegerFromReal::Exact);
}

std::optional<double> readDouble(const QVariantMap &map, const QString &key)
{
    auto it = map.constFind(key);
    if (it == map.constEnd() || !isNumberVariant(*it))
        return std::nullopt;
    // Above 2^53 an integer may be rounded: 9007199254740993 becomes 9007199254740992.
    return it->toDouble();
}

std::optional<QVariantMap> readMap(const QVariantMap &map, const QString &key)
{
    auto it = map.constFind(key);
    if (it == map.constEnd() || it->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return it->toMap();
}

std::optional<QVariantList> readList(const QVariantMap &map, const QString &key)
{
    auto it = map.constFind(key);
    if (it == map.constEnd())
        return std::nullopt;
    if (it->typeId() == QMetaType::QVariantList)
        return it->toList();
    // A QStringList has its own type id and would read as absent if it were not copied item by
    // item into a list of variants.
    if (it->typeId() == QMetaType::QStringList) {
        QVariantList out;
        for (const auto &s : it->toStringList())
            out << s;
        return out;
    }
    return std::nullopt;
}

std::optional<QStringList> readStringList(const QVariantMap &map, const QString &key)
{
    auto list = readList(map, key);
    if (!list)
        return std::nullopt;
    QStringList out;
    // Items of another type are dropped, so positions can shift: "a", 1, "b" gives "a", "b". A
    // list without texts gives an empty result, a missing key none.
    for (const auto &v : *list) {
        if (v.typeId() == QMetaType::QString)
            out << v.toString();
    }
    return out;
}

std::optional<QDateTime> readDateTime(const QVariantMap &map, const QString &key)
{
    auto it = map.constFind(key);
    if (it == map.constEnd())
        return std::nullopt;
    if (it->typeId() == QMetaType::QDateTime) {
        auto dt = it->toDateTime();
        return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
    }
    if (it->typeId() == QMetaType::QString) {
        // A text without an offset is read as local time. One that does not parse gives an invalid
        // date, which counts as absent.
        auto dt = QDateTime::fromString(it->toString(), Qt::ISODateWithMs);
        return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
    }
    return std::nullopt;
}

QString readStringOr(const QVariantMap &map, const QString &key, const QString &fallback)
{
    return readString(map, key).value_or(fallback);
}

bool readBoolOr(const QVariantMap &map, const QString &key, bool fallback)
{
    return readBool(map, key).value_or(fallback);
}

qint64 readIntOr(const QVariantMap &map, const QString &key, qint64 fallback)
{
    // A stored 3.5 gives the fallback too, while a stored 0 is kept.
    return readInt(map, key).value_or(fallback);
}

double readDoubleOr(const QVariantMap &map, const QString &key, double fallback)
{
    return readDouble(map, key).value_or(fallback);
}

} // namespace orvane
