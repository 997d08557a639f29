#include "app/core/map_readers.h"

#include <cmath>

namespace orvane {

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

std::optional<QString> readString(const QVariantMap &map, const QString &key)
{
    auto it = map.constFind(key);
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
    if (isIntegerVariant(*it))
        return it->toLongLong();
    if (it->typeId() == QMetaType::Double || it->typeId() == QMetaType::Float) {
        const double d = it->toDouble();
        if (std::isfinite(d) && std::floor(d) == d)
            return static_cast<qint64>(d);
    }
    return std::nullopt;
}

std::optional<double> readDouble(const QVariantMap &map, const QString &key)
{
    auto it = map.constFind(key);
    if (it == map.constEnd() || !isNumberVariant(*it))
        return std::nullopt;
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
    return readInt(map, key).value_or(fallback);
}

double readDoubleOr(const QVariantMap &map, const QString &key, double fallback)
{
    return readDouble(map, key).value_or(fallback);
}

} // namespace orvane
