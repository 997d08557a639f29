#pragma once

#include "app/platform/backend/field_value.h"
#include "app/platform/backend/timestamp.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace orvane {

// One value of a document field as the store keeps it. Integers and reals
// stay apart (5 and 5.0 are different stored values, though equal in
// queries), timestamps keep microseconds, and write sentinels are values of
// their own until a commit resolves them.
//
// QVariant form (documents travel between layers as QVariantMap):
//   null       QVariant::fromValue(nullptr) (an invalid QVariant reads as null too)
//   boolean    bool
//   integer    qint64 (any integral QVariant type is accepted)
//   double     double (float accepted)
//   string     QString (QChar accepted)
//   timestamp  orvane::Timestamp (QDateTime accepted, read as milliseconds)
//   bytes      QByteArray
//   list       QVariantList (QStringList accepted)
//   map        QVariantMap (QVariantHash accepted)
//   sentinel   orvane::FieldValue
// JSON values (QJsonValue, QJsonObject, QJsonArray) are accepted as what they hold.
class StoreValue {
public:
    enum class Type { Null, Boolean, Integer, Double, String, Timestamp, Bytes, List, Map, Sentinel };
    using List = std::vector<StoreValue>;
    using Map = std::map<QString, StoreValue>;
    struct Sentinel;

    StoreValue() = default;

    static StoreValue null() { return StoreValue(); }
    static StoreValue boolean(bool value);
    static StoreValue integer(qint64 value);
    static StoreValue real(double value);
    static StoreValue string(const QString &value);
    static StoreValue timestamp(Timestamp value);
    static StoreValue bytes(const QByteArray &value);
    static StoreValue list(List value);
    static StoreValue map(Map value);
    static StoreValue sentinel(FieldValue::Kind kind, StoreValue operand = {}, List elements = {});

    // Throws StoreError "invalid-argument" for anything a document cannot hold.
    // `where` names the field in the message.
    static StoreValue fromVariant(const QVariant &value, const QString &where = QString());
    static Map mapFromVariant(const QVariantMap &map, const QString &where = QString());
    QVariant toVariant() const;
    static QVariantMap mapToVariant(const Map &map);

    Type type() const { return Type(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Double; }
    bool isSentinel() const { return type() == Type::Sentinel; }
    bool isNaN() const;

    bool booleanValue() const { return std::get<bool>(m_value); }
    qint64 integerValue() const { return std::get<qint64>(m_value); }
    double doubleValue() const { return std::get<double>(m_value); }
    // Either kind of number, as a real.
    double numberValue() const;
    const QString &stringValue() const { return std::get<QString>(m_value); }
    Timestamp timestampValue() const { return std::get<Timestamp>(m_value); }
    const QByteArray &bytesValue() const { return std::get<QByteArray>(m_value); }
    const List &listValue() const { return *std::get<std::shared_ptr<const List>>(m_value); }
    const Map &mapValue() const { return *std::get<std::shared_ptr<const Map>>(m_value); }
    const Sentinel &sentinelValue() const { return *std::get<std::shared_ptr<const Sentinel>>(m_value); }

    // The store's type order: null 0, boolean 1, number 2, timestamp 3,
    // string 4, bytes 5, list 6, map 7 (a sentinel has none: -1).
    int typeOrder() const;
    // Whether this value or anything inside it is a sentinel.
    bool containsSentinel() const;

    // Store order, as queries sort: type order first; numbers by value
    // whatever their kind (NaN first); strings by UTF-8 bytes; lists and maps
    // element by element. Negative, zero or positive.
    static int compare(const StoreValue &a, const StoreValue &b);

    // Stored equality: same kind and value (5 != 5.0, NaN == NaN, -0.0 != 0.0).
    friend bool operator==(const StoreValue &a, const StoreValue &b);
    friend bool operator!=(const StoreValue &a, const StoreValue &b) { return !(a == b); }

private:
    using Storage = std::variant<std::monostate, bool, qint64, double, QString, Timestamp, QByteArray,
                                 std::shared_ptr<const List>, std::shared_ptr<const Map>,
                                 std::shared_ptr<const Sentinel>>;
    explicit StoreValue(Storage value) : m_value(std::move(value)) {}

    Storage m_value;
};

struct StoreValue::Sentinel {
    FieldValue::Kind kind = FieldValue::Kind::ServerTimestamp;
    StoreValue operand;  // the amount of an increment
    List elements;       // the elements of an array union or removal
};

} // namespace orvane
