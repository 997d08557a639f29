/*
 * Converts between Qt variants, Qt's JSON values and the ordered JSON type by walking them
 * recursively. Variants on their way out pass through toJsonValue(), which throws for types it
 * does not list, and the ordered form is built from its result, so both are equally strict. The
 * way back into variants is lenient instead: kinds without a counterpart become null. Whole
 * numbers stay integers in both directions where 64 signed bits hold them.
 */
#include "app/platform/json_encoding.h"

#include "app/core/errors.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdint>
#include <limits>

namespace orvane {
namespace {

// The text in `what` replaces the type name when the type is allowed but the value is not, as with
// nan.
[[noreturn]] void throwNotEncodable(const QVariant &value, const QString &what = QString())
{
    const QString name = what.isEmpty() ? QString::fromLatin1(value.typeName() ? value.typeName() : "invalid") : what;
    throw OrvaneError(OrvaneError::Kind::Argument,
                      QStringLiteral("Converting object to an encodable object failed: %1").arg(name));
}

Json jsonEncodingFromQt(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const QVariant number = value.toVariant();
        // Numbers that Qt holds as 64-bit integers are kept so; through a double, 9007199254740993
        // would come out as 9007199254740992.
        if (number.typeId() == QMetaType::LongLong)
            return number.toLongLong();
        return value.toDouble();
    }
    case QJsonValue::String:
        return value.toString().toStdString();
    case QJsonValue::Array: {
        Json array = Json::array();
        for (const QJsonValue &item : value.toArray())
            array.push_back(jsonEncodingFromQt(item));
        return array;
    }
    case QJsonValue::Object: {
        Json object = Json::object();
        // QJsonObject iterates by sorted key, so the ordered result takes that order and not the
        // one of insertion.
        const QJsonObject members = value.toObject();
        for (auto it = members.begin(); it != members.end(); ++it)
            object[it.key().toStdString()] = jsonEncodingFromQt(it.value());
        return object;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return nullptr;
}

} // namespace

QVariant JsonEncoding::toVariant(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return qlonglong(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        const std::uint64_t number = value.get<std::uint64_t>();
        // 9223372036854775807 is the last number that stays an integer; from the next one on the
        // result is a double, which may round.
        if (number <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return qlonglong(number);
        return double(number);
    }
    case Json::value_t::number_float: {
        // Qt's reading takes a whole number written with a fraction for an
        // integer wherever 64 signed bits hold it.
        const double number = value.get<double>();
        constexpr double twoTo63 = 9223372036854775808.0;
        // The upper bound is exclusive because 2^63 itself does not fit, and a cast out of range
        // is undefined. So 3.0 becomes 3, while 2.5 and 1e19 stay doubles.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -twoTo63 && number < twoTo63)
            return qlonglong(number);
        return number;
    }
    case Json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const Json &item : value)
            list.append(toVariant(item));
        return list;
    }
    case Json::value_t::object:
        return toVariantMap(value);
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary:
        break;
    }
    // This is a valid variant holding nullptr, unlike a default-constructed one; toJsonValue()
    // turns both into null.
    return QVariant::fromValue(nullptr);
}

QVariantMap JsonEncoding::toVariantMap(const Json &object)
{
    QVariantMap map;
    if (!object.is_object())
        return map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
    return map;
}

Json JsonEncoding::toOrderedJson(const QVariant &value) { return jsonEncodingFromQt(toJsonValue(value)); }

QJsonValue JsonEncoding::toJsonValue(const QVariant &value)
{
    if (!value.isValid())
        return QJsonValue(QJsonValue::Null);
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        return QJsonValue(QJsonValue::Null);
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    // The types in this group all fit 64 signed bits, so widening loses nothing.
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
        // Beyond qint64 the nearest double is taken: 18446744073709551615 becomes
        // 18446744073709551616, where a cast to qint64 would give -1.
        if (v > qulonglong(std::numeric_limits<qint64>::max()))
            return QJsonValue(double(v));
        return QJsonValue(qint64(v));
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // JSON has no number for NaN or infinity, and Qt would write them as null, so they are
        // refused here.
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
        // An element that cannot be converted throws out of the whole call, so no partial list is
        // returned.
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
    // A document that is neither an object nor an array, such as an empty one, becomes null.
    case QMetaType::QJsonDocument: {
        const auto doc = value.toJsonDocument();
        if (doc.isObject())
            return doc.object();
        if (doc.isArray())
            return doc.array();
        return QJsonValue(QJsonValue::Null);
    }
    // Types not listed above end here, even one with an obvious text form such as QChar;
    // supporting another type takes a case of its own.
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
