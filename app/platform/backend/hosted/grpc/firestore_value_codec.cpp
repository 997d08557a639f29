/*
 * Translates document names, values and errors between the store's own types and the service's
 * protobuf and gRPC ones. encode() and encodeMap() call each other to walk nested lists and maps,
 * and decode() and decodeMap() do the same the other way. Names and values that cannot be
 * translated end in a StoreError, so a caller must expect a throw halfway through a message.
 */
#include "app/platform/backend/hosted/grpc/firestore_value_codec.h"

#include <google/firestore/v1/document.pb.h>
#include <grpcpp/support/status.h>

namespace orvane {

namespace {

std::string utf8(const QString &text) { return text.toStdString(); }

QString text(const std::string &bytes) { return QString::fromStdString(bytes); }

StoreError internal(const QString &what) { return StoreError(StoreCode::Internal, what); }

} // namespace

QString FirestoreValueCodec::documentName(const QString &path) const
{
    return documentsRoot() + QLatin1Char('/') + path;
}

QString FirestoreValueCodec::pathOf(const QString &name) const
{
    const QString root = documentsRoot() + QLatin1Char('/');
    // The root ends in "/", so a collection of another database whose name merely begins alike
    // does not match. A name that is only the root has no path and is refused too.
    if (!name.startsWith(root) || name.size() == root.size())
        throw internal(QStringLiteral("The service named a document outside this project"));
    const QString path = name.mid(root.size());
    // split() keeps empty parts, so "a//b" and "a/b/" are refused along with "." and "..".
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw internal(QStringLiteral("The service named a document outside this project"));
    }
    return path;
}

// Fills `out` in place. If a sentinel turns up deep inside a list or map, the throw leaves `out`
// partly filled, so it must not be sent after a failure.
void FirestoreValueCodec::encode(const StoreValue &value, google::firestore::v1::Value &out) const
{
    switch (value.type()) {
    case StoreValue::Type::Null:
        out.set_null_value(google::protobuf::NULL_VALUE);
        return;
    case StoreValue::Type::Boolean:
        out.set_boolean_value(value.booleanValue());
        return;
    case StoreValue::Type::Integer:
        out.set_integer_value(value.integerValue());
        return;
    case StoreValue::Type::Double:
        out.set_double_value(value.doubleValue());
        return;
    case StoreValue::Type::String:
        out.set_string_value(utf8(value.stringValue()));
        return;
    case StoreValue::Type::Timestamp: {
        google::protobuf::Timestamp *stamp = out.mutable_timestamp_value();
        stamp->set_seconds(value.timestampValue().seconds());
        stamp->set_nanos(value.timestampValue().nanoseconds());
        return;
    }
    case StoreValue::Type::Bytes:
        out.set_bytes_value(value.bytesValue().toStdString());
        return;
    case StoreValue::Type::List: {
        // Asking for the mutable array selects the list kind even when there are no elements, so
        // an empty list stays an empty list and does not become a value without a kind. Maps work
        // the same way.
        google::firestore::v1::ArrayValue *array = out.mutable_array_value();
        for (const StoreValue &element : value.listValue())
            encode(element, *array->add_values());
        return;
    }
    case StoreValue::Type::Map:
        encodeMap(value.mapValue(), *out.mutable_map_value());
        return;
    case StoreValue::Type::Sentinel:
        break;
    }
    throw StoreError(StoreCode::InvalidArgument, QStringLiteral("A field transform is not a value"));
}

void FirestoreValueCodec::encodeMap(const StoreValue::Map &map, google::firestore::v1::MapValue &out) const
{
    auto *fields = out.mutable_fields();
    for (const auto &[key, element] : map)
        encode(element, (*fields)[utf8(key)]);
}

StoreValue FirestoreValueCodec::decode(const google::firestore::v1::Value &value) const
{
    using Kind = google::firestore::v1::Value::ValueTypeCase;
    switch (value.value_type_case()) {
    case Kind::kNullValue:
        return StoreValue::null();
    case Kind::kBooleanValue:
        return StoreValue::boolean(value.boolean_value());
    case Kind::kIntegerValue:
        return StoreValue::integer(value.integer_value());
    case Kind::kDoubleValue:
        return StoreValue::real(value.double_value());
    case Kind::kTimestampValue:
        return StoreValue::timestamp(
            Timestamp::fromSecondsAndNanoseconds(value.timestamp_value().seconds(), value.timestamp_value().nanos()));
    case Kind::kStringValue:
        return StoreValue::string(text(value.string_value()));
    case Kind::kBytesValue:
        return StoreValue::bytes(QByteArray::fromStdString(value.bytes_value()));
    // The reference's type is not kept: it becomes a plain string, and encode() would write it
    // back as a string. A geo point likewise comes back as an ordinary map of two doubles. A
    // reference outside this project's documents makes the whole decode fail in pathOf().
    case Kind::kReferenceValue:
        return StoreValue::string(pathOf(text(value.reference_value())));
    case Kind::kGeoPointValue:
        return StoreValue::map({{QStringLiteral("latitude"), StoreValue::real(value.geo_point_value().latitude())},
                                {QStringLiteral("longitude"), StoreValue::real(value.geo_point_value().longitude())}});
    case Kind::kArrayValue: {
        StoreValue::List list;
        list.reserve(std::size_t(value.array_value().values_size()));
        for (const google::firestore::v1::Value &element : value.array_value().values())
            list.push_back(decode(element));
        return StoreValue::list(std::move(list));
    }
    case Kind::kMapValue:
        return StoreValue::map(decodeMap(value.map_value()));
    // Also taken when the message has no kind set at all.
    default:
        break;
    }
    throw internal(QStringLiteral("The service sent a value of an unknown type"));
}

StoreValue::Map FirestoreValueCodec::decodeMap(const google::firestore::v1::MapValue &map) const
{
    StoreValue::Map out;
    for (const auto &[key, element] : map.fields())
        out.emplace(text(key), decode(element));
    return out;
}

// Relies on StoreCode being declared in gRPC's order but starting at 0: PERMISSION_DENIED is 7 and
// becomes StoreCode(6). OK (0) and numbers above 16 become Unknown. Reordering StoreCode would
// silently change the mapping.
StoreError FirestoreValueCodec::errorOf(const grpc::Status &status)
{
    const int code = int(status.error_code());
    // The store's codes follow gRPC's, from CANCELLED (1) to UNAUTHENTICATED (16).
    const StoreCode storeCode = code >= 1 && code <= 16 ? StoreCode(code - 1) : StoreCode::Unknown;
    return StoreError(storeCode, text(status.error_message()));
}

} // namespace orvane
