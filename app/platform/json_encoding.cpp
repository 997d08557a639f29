#include "app/platform/json_encoding.h"

#include "app/core/errors.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace orvane {
namespace {

[[noreturn]] void throwNotEncodable(const QVariant &value, const QString &what = QString())
{
    const QString name = what.isEmpty() ? QString::fromLatin1(value.typeName() ? value.typeName() : "invalid") : what;
    throw OrvaneError(OrvaneError::Kind::Argument,
                      QStringLiteral("Converting object to an encodable object failed: %1").arg(name));
}

} // namespace

QJsonValue JsonEncoding::toJsonValue(const QVariant &value)
{
    if (!value.isValid())
        return QJsonValue(QJsonValue::Null);
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        return QJsonValue(QJsonValue::Null);
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QJsonValue(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            return QJsonValue(double(v));
        return QJsonValue(qint64(v));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            throwNotEncodable(value, QString::number(d));
        return QJsonValue(d);
    }
    case QMetaType::QString:
        return QJsonValue(value.toString());
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const auto &s : value.toStringList())
            array.append(s);
        return array;
    }
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const auto &item : value.toList())
            array.append(toJsonValue(item));
        return array;
    }
    case QMetaType::QVariantMap:
        return toJsonObject(value.toMap());
    case QMetaType::QVariantHash: {
        QJsonObject object;
        const auto hash = value.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            object.insert(it.key(), toJsonValue(it.value()));
        return object;
    }
    case QMetaType::QJsonValue:
        return value.toJsonValue();
    case QMetaType::QJsonObject:
        return value.toJsonObject();
    case QMetaType::QJsonArray:
        return value.toJsonArray();
    case QMetaType::QJsonDocument: {
        const auto doc = value.toJsonDocument();
        if (doc.isObject())
            return doc.object();
        if (doc.isArray())
            return doc.array();
        return QJsonValue(QJsonValue::Null);
    }
    default:
        throwNotEncodable(value);
    }
}

QJsonObject JsonEncoding::toJsonObject(const QVariantMap &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), toJsonValue(it.value()));
    return object;
}

} // namespace orvane
