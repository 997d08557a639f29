/*
 * Converts document fields between the QVariant form that travels between layers and the typed
 * form the store keeps, and defines equality and order on the typed form. fromVariant() recurses
 * through listFromVariants() and mapFromVariant(), lengthening the field name in `where` at each
 * level so that a refusal deep inside a document names its place; toVariant() walks back the other
 * way. Lists, maps and sentinels sit behind pointers to const data, which copies of a value share.
 * Anything a document cannot hold ends the whole conversion with a StoreError.
 */
#include "app/platform/backend/store_value.h"

#include "app/platform/backend/store_error.h"
#include "app/platform/backend/value_order_key.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <cmath>
#include <limits>

namespace orvane {
namespace {

[[noreturn]] void throwBadStoreValue(const QString &where, const QString &why)
{
    const QString field = where.isEmpty() ? QString() : QStringLiteral(" in field '%1'").arg(where);
    // Both texts go in with one arg() call, so a percent marker that is part of a field name is
    // not taken for a place to fill.
    throw StoreError(StoreCode::InvalidArgument, QStringLiteral("Unsupported field value%1: %2").arg(field, why));
}

// Key price inside items[2] gives items[2].price; at the top level the key stands alone. The
// result serves messages only: a key that itself holds a dot is still stored as one key.
QString childFieldName(const QString &where, const QString &key)
{
    return where.isEmpty() ? key : where + QLatin1Char('.') + key;
}

QString indexedFieldName(const QString &where, int index)
{
    return QStringLiteral("%1[%2]").arg(where).arg(index);
}

StoreValue sentinelFromFieldValue(const FieldValue &field, const QString &where)
{
    switch (field.kind()) {
    case FieldValue::Kind::ServerTimestamp:
    case FieldValue::Kind::Delete:
        return StoreValue::sentinel(field.kind());
    case FieldValue::Kind::Increment: {
        StoreValue operand = StoreValue::fromVariant(field.operand(), where);
        // A missing operand reads as null, and a text stays a string even when it spells a number,
        // so both are refused here. Integers and reals pass with their kind kept.
        if (!operand.isNumber())
            throwBadStoreValue(where, QStringLiteral("increment() needs a number"));
        return StoreValue::sentinel(field.kind(), operand);
    }
    case FieldValue::Kind::ArrayUnion:
    case FieldValue::Kind::ArrayRemove: {
        StoreValue::List elements;
        int i = 0;
        for (const QVariant &element : field.elements()) {
            StoreValue value = StoreValue::fromVariant(element, indexedFieldName(where, i++));
            // Looks inside the element too, so a map with a sentinel in one of its fields is
            // refused as well as a bare sentinel.
            if (value.containsSentinel())
                throwBadStoreValue(where, QStringLiteral("%1 cannot hold another sentinel").arg(field.describe()));
            elements.push_back(std::move(value));
        }
        return StoreValue::sentinel(field.kind(), {}, std::move(elements));
    }
    }
    throwBadStoreValue(where, QStringLiteral("unknown sentinel"));
}

StoreValue listFromVariants(const QVariantList &list, const QString &where)
{
    StoreValue::List out;
    out.reserve(list.size());
    int i = 0;
    for (const QVariant &element : list) {
        StoreValue value = StoreValue::fromVariant(element, indexedFieldName(where, i++));
        if (value.isSentinel())
            throwBadStoreValue(where, QStringLiteral("%1 is not allowed inside a list")
                                          .arg(FieldValue(element.value<FieldValue>()).describe()));
        // Only direct nesting is refused: [[1]] fails, while [{a: [1]}] passes because a map
        // stands between the two lists.
        if (value.type() == StoreValue::Type::List)
            throwBadStoreValue(where, QStringLiteral("a list cannot directly hold another list"));
        out.push_back(std::move(value));
    }
    return StoreValue::list(std::move(out));
}

// A plain == would call NaN unequal to itself and 0.0 equal to -0.0. The sign bit tells the zeros
// apart; NaNs match whatever their bits.
bool sameDoubles(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace

// type() is the variant's index, so the alternatives of Storage and the enumerators of Type must
// keep the same order. Each factory passes the exact alternative type, which fixes the kind:
// integer(5) and real(5) hold different alternatives.
StoreValue StoreValue::boolean(bool value) { return StoreValue(Storage(value)); }
StoreValue StoreValue::integer(qint64 value) { return StoreValue(Storage(value)); }
StoreValue StoreValue::real(double value) { return StoreValue(Storage(value)); }
StoreValue StoreValue::string(const QString &value) { return StoreValue(Storage(value)); }
StoreValue StoreValue::timestamp(Timestamp value) { return StoreValue(Storage(value)); }
StoreValue StoreValue::bytes(const QByteArray &value) { return StoreValue(Storage(value)); }

// Copying the value copies only the pointer, and the vector behind it is const, so copies cannot
// affect each other. The ban on a list directly inside a list is kept by listFromVariants(), not
// here.
StoreValue StoreValue::list(List value)
{
    return StoreValue(Storage(std::make_shared<const List>(std::move(value))));
}

StoreValue StoreValue::map(Map value)
{
    return StoreValue(Storage(std::make_shared<const Map>(std::move(value))));
}

StoreValue StoreValue::sentinel(FieldValue::Kind kind, StoreValue operand, List elements)
{
    auto sentinel = std::make_shared<Sentinel>();
    sentinel->kind = kind;
    sentinel->operand = std::move(operand);
    sentinel->elements = std::move(elements);
    return StoreValue(Storage(std::shared_ptr<const Sentinel>(std::move(sentinel))));
}

// Picks the stored kind from the variant's exact type, not from what it could be converted to: the
// string "5" stays a string. A type without a case is refused rather than turned into text.
StoreValue StoreValue::fromVariant(const QVariant &value, const QString &where)
{
    if (!value.isValid())
        return StoreValue();
    const int typeId = value.typeId();
    // Timestamp and FieldValue get their type ids at run time, so they cannot be case labels and
    // are compared ahead of the switch.
    if (typeId == qMetaTypeId<Timestamp>()) {
        const Timestamp ts = value.value<Timestamp>();
        if (!ts.isInRange())
            throwBadStoreValue(where, QStringLiteral("timestamp out of range"));
        return timestamp(ts);
    }
    if (typeId == qMetaTypeId<FieldValue>())
        return sentinelFromFieldValue(value.value<FieldValue>(), where);
    switch (typeId) {
    case QMetaType::Nullptr:
        return StoreValue();
    case QMetaType::Bool:
        return boolean(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        return integer(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        // The cast below would turn larger values negative: 9223372036854775807 is stored,
        // 9223372036854775808 is refused.
        if (n > qulonglong(std::numeric_limits<qint64>::max()))
            throwBadStoreValue(where, QStringLiteral("integer %1 does not fit in 64 bits").arg(n));
        return integer(qint64(n));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return real(value.toDouble());
    case QMetaType::QString:
        return string(value.toString());
    case QMetaType::QChar:
        return string(QString(value.toChar()));
    case QMetaType::QByteArray:
        return bytes(value.toByteArray());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Timestamp::fromDateTime() cannot report an invalid date-time, so validity is settled
        // first. The range check after it works because the conversion saturates just outside the
        // allowed years instead of wrapping into them.
        if (!dt.isValid())
            throwBadStoreValue(where, QStringLiteral("invalid date-time"));
        const Timestamp ts = Timestamp::fromDateTime(dt);
        if (!ts.isInRange())
            throwBadStoreValue(where, QStringLiteral("timestamp out of range"));
        return timestamp(ts);
    }
    case QMetaType::QStringList: {
        List out;
        for (const QString &s : value.toStringList())
            out.push_back(string(s));
        return list(std::move(out));
    }
    case QMetaType::QVariantList:
        return listFromVariants(value.toList(), where);
    case QMetaType::QVariantMap:
        return map(mapFromVariant(value.toMap(), where));
    case QMetaType::QVariantHash: {
        // Copied into an ordered map, so that a hash goes through the same conversion and the same
        // check on names as a map.
        const QVariantHash hash = value.toHash();
        QVariantMap asMap;
        for (auto it = hash.begin(); it != hash.end(); ++it)
            asMap.insert(it.key(), it.value());
        return map(mapFromVariant(asMap, where));
    }
    case QMetaType::QJsonValue: {
        const QJsonValue json = value.toJsonValue();
        return json.isNull() || json.isUndefined() ? StoreValue() : fromVariant(json.toVariant(), where);
    }
    case QMetaType::QJsonObject:
        return map(mapFromVariant(value.toJsonObject().toVariantMap(), where));
    case QMetaType::QJsonArray:
        return listFromVariants(value.toJsonArray().toVariantList(), where);
    default:
        break;
    }
    throwBadStoreValue(where, QStringLiteral("values of type %1 cannot be stored")
                                  .arg(QLatin1String(value.metaType().name())));
}

StoreValue::Map StoreValue::mapFromVariant(const QVariantMap &map, const QString &where)
{
    Map out;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // An empty key stops the whole conversion at whatever depth it occurs, since nested maps
        // come through here as well.
        if (it.key().isEmpty())
            throwBadStoreValue(where, QStringLiteral("a field name must not be empty"));
        out.emplace(it.key(), fromVariant(it.value(), childFieldName(where, it.key())));
    }
    return out;
}

QVariant StoreValue::toVariant() const
{
    switch (type()) {
    // A valid variant holding nullptr, so that a field stored as null can be told from an absent
    // key, for which QVariantMap::value() gives an invalid variant.
    case Type::Null: return QVariant::fromValue(nullptr);
    case Type::Boolean: return QVariant(booleanValue());
    case Type::Integer: return QVariant(integerValue());
    case Type::Double: return QVariant(doubleValue());
    case Type::String: return QVariant(stringValue());
    case Type::Timestamp: return QVariant::fromValue(timestampValue());
    case Type::Bytes: return QVariant(bytesValue());
    case Type::List: {
        QVariantList out;
        out.reserve(qsizetype(listValue().size()));
        for (const auto &element : listValue())
            out << element.toVariant();
        return out;
    }
    case Type::Map: return mapToVariant(mapValue());
    case Type::Sentinel: {
        const Sentinel &s = sentinelValue();
        QVariantList elements;
        for (const auto &element : s.elements)
            elements << element.toVariant();
        switch (s.kind) {
        case FieldValue::Kind::ServerTimestamp: return FieldValue::serverTimestamp();
        case FieldValue::Kind::Delete: return FieldValue::deleteField();
        case FieldValue::Kind::Increment:
            // An integer amount goes out as an integer. Through numberValue() it would become a
            // real, and amounts beyond 2^53 could lose their last digits.
            return s.operand.type() == Type::Integer ? FieldValue::increment(s.operand.integerValue())
                                                     : FieldValue::increment(s.operand.numberValue());
        case FieldValue::Kind::ArrayUnion: return FieldValue::arrayUnion(elements);
        case FieldValue::Kind::ArrayRemove: return FieldValue::arrayRemove(elements);
        }
        break;
    }
    }
    return QVariant();
}

QVariantMap StoreValue::mapToVariant(const Map &map)
{
    QVariantMap out;
    for (const auto &[key, value] : map)
        out.insert(key, value.toVariant());
    return out;
}

bool StoreValue::isNaN() const { return type() == Type::Double && std::isnan(doubleValue()); }

// Integers beyond 2^53 may be rounded: 9007199254740993 gives 9007199254740992. Only for numbers:
// on another kind std::get throws std::bad_variant_access.
double StoreValue::numberValue() const
{
    return type() == Type::Integer ? double(integerValue()) : doubleValue();
}

// Integer and Double share a rank because numbers sort by value whatever their kind. The ranks are
// not the enumerators of Type, where String comes before Timestamp, so the enum cannot stand in
// for them.
int StoreValue::typeOrder() const
{
    switch (type()) {
    case Type::Null: return 0;
    case Type::Boolean: return 1;
    case Type::Integer:
    case Type::Double: return 2;
    case Type::Timestamp: return 3;
    case Type::String: return 4;
    case Type::Bytes: return 5;
    case Type::List: return 6;
    case Type::Map: return 7;
    case Type::Sentinel: return -1;
    }
    return -1;
}

// Goes depth first and stops at the first sentinel found. Empty lists and maps give false.
bool StoreValue::containsSentinel() const
{
    switch (type()) {
    case Type::Sentinel: return true;
    case Type::List:
        for (const auto &element : listValue()) {
            if (element.containsSentinel())
                return true;
        }
        return false;
    case Type::Map:
        for (const auto &[key, value] : mapValue()) {
            if (value.containsSentinel())
                return true;
        }
        return false;
    default:
        return false;
    }
}

// Both values are encoded anew on each call, so the cost grows with their size. A result of 0 is
// weaker than ==, since 5 and 5.0 tie here but differ there.
int StoreValue::compare(const StoreValue &a, const StoreValue &b)
{
    // One definition of the order: the keys the embedded store indexes by.
    return ValueOrderKey::encode(a).compare(ValueOrderKey::encode(b));
}

bool operator==(const StoreValue &a, const StoreValue &b)
{
    // Must come first: the cases below read b as the kind of a, and std::get throws when the kinds
    // differ.
    if (a.type() != b.type())
        return false;
    using Type = StoreValue::Type;
    switch (a.type()) {
    case Type::Null: return true;
    case Type::Boolean: return a.booleanValue() == b.booleanValue();
    case Type::Integer: return a.integerValue() == b.integerValue();
    case Type::Double: return sameDoubles(a.doubleValue(), b.doubleValue());
    case Type::String: return a.stringValue() == b.stringValue();
    case Type::Timestamp: return a.timestampValue() == b.timestampValue();
    case Type::Bytes: return a.bytesValue() == b.bytesValue();
    // Compares contents, not pointers, and each element comes back to this operator, so [5] and
    // [5.0] differ as well.
    case Type::List: return a.listValue() == b.listValue();
    case Type::Map: return a.mapValue() == b.mapValue();
    case Type::Sentinel: {
        const auto &x = a.sentinelValue();
        const auto &y = b.sentinelValue();
        return x.kind == y.kind && x.operand == y.operand && x.elements == y.elements;
    }
    }
    return false;
}

} // namespace orvane
