#pragma once

#include "app/platform/backend/store_error.h"
#include "app/platform/backend/store_value.h"

#include <QString>

namespace google::firestore::v1 {
class Value;
class MapValue;
} // namespace google::firestore::v1

namespace grpc {
class Status;
}

namespace orvane {

// Values and names between the store's own forms and the hosted document
// service's messages. A document is named
// "projects/<id>/databases/(default)/documents/<path>".
class FirestoreValueCodec {
public:
    explicit FirestoreValueCodec(QString databaseName) : m_databaseName(std::move(databaseName)) {}

    const QString &databaseName() const { return m_databaseName; }
    QString documentsRoot() const { return m_databaseName + QStringLiteral("/documents"); }
    QString documentName(const QString &path) const;
    // The path of a name of this project's documents; throws StoreError
    // "internal" for any other name, so nothing outside is applied.
    QString pathOf(const QString &name) const;

    // A sentinel has no value form (it becomes a field transform): "invalid-argument".
    void encode(const StoreValue &value, google::firestore::v1::Value &out) const;
    void encodeMap(const StoreValue::Map &map, google::firestore::v1::MapValue &out) const;
    // A reference reads as its path, a geo point as {latitude, longitude};
    // a value of a type this program does not know: "internal".
    StoreValue decode(const google::firestore::v1::Value &value) const;
    StoreValue::Map decodeMap(const google::firestore::v1::MapValue &map) const;

    // The StoreError of the same name as a gRPC status.
    static StoreError errorOf(const grpc::Status &status);

private:
    QString m_databaseName;
};

} // namespace orvane
