/*
 * Checks the translation between the store's values and the protobuf messages of Firestore. Values
 * are compared through the JSON form that protobuf defines for those messages, so the expected
 * text is independent of the codec itself. Each case runs both ways: encoding must give the JSON,
 * and decoding the JSON must give the value back. Further tests cover what can only be read, what
 * must be refused, and how a gRPC status becomes a StoreError.
 */
#include "app/platform/backend/hosted/grpc/firestore_value_codec.h"

#include <google/firestore/v1/document.pb.h>
#include <google/protobuf/util/json_util.h>
#include <grpcpp/support/status.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace orvane {
namespace {

// Shared by the helpers and tests below. References are judged against this database name, so the
// expected paths and the refused foreign names depend on it.
const FirestoreValueCodec codec(QStringLiteral("projects/team/databases/(default)"));

// The value's documented JSON form, compact.
QByteArray jsonOf(const StoreValue &value)
{
    google::firestore::v1::Value message;
    codec.encode(value, message);
    std::string json;
    EXPECT_TRUE(google::protobuf::util::MessageToJsonString(message, &json).ok());
    // Parsing the text again and writing it compact removes differences in spacing, so it can be
    // compared byte for byte with the expected literal.
    return QJsonDocument::fromJson(QByteArray::fromStdString(json)).toJson(QJsonDocument::Compact);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A bad literal is
// therefore reported here, and the test goes on with whatever message was filled.
google::firestore::v1::Value fromJson(const char *json)
{
    google::firestore::v1::Value message;
    EXPECT_TRUE(google::protobuf::util::JsonStringToMessage(json, &message).ok()) << json;
    return message;
}

TEST(FirestoreValueCodecTest, EveryValueTravelsInItsDocumentedFormAndReadsBackEqual)
{
    // 64-bit integers are strings in protobuf JSON, so integer 5 is "5" while real 5.0 is a bare
    // 5; the two must not be mixed up. Bytes are base64, so 00 ff becomes "AP8=". An empty list
    // keeps its arrayValue but has no values key.
    const struct {
        StoreValue value;
        const char *json;
    } cases[] = {
        {StoreValue::null(), R"({"nullValue":null})"},
        {StoreValue::boolean(true), R"({"booleanValue":true})"},
        {StoreValue::integer(5), R"({"integerValue":"5"})"},
        {StoreValue::integer(std::numeric_limits<qint64>::min()), R"({"integerValue":"-9223372036854775808"})"},
        {StoreValue::real(5.0), R"({"doubleValue":5})"},
        {StoreValue::real(-0.5), R"({"doubleValue":-0.5})"},
        {StoreValue::string(QStringLiteral("Grüße ✓")), R"({"stringValue":"Grüße ✓"})"},
        {StoreValue::timestamp(Timestamp::fromMicrosecondsSinceEpoch(1767225600123456)),
         R"({"timestampValue":"2026-01-01T00:00:00.123456Z"})"},
        {StoreValue::bytes(QByteArray("\x00\xff", 2)), R"({"bytesValue":"AP8="})"},
        {StoreValue::list({StoreValue::integer(1), StoreValue::string(QStringLiteral("a"))}),
         R"({"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"a"}]}})"},
        {StoreValue::list({}), R"({"arrayValue":{}})"},
        {StoreValue::map({{QStringLiteral("n"), StoreValue::map({{QStringLiteral("x"), StoreValue::boolean(false)}})}}),
         R"({"mapValue":{"fields":{"n":{"mapValue":{"fields":{"x":{"booleanValue":false}}}}}}})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(jsonOf(c.value), QByteArray(c.json));
        EXPECT_EQ(codec.decode(fromJson(c.json)), c.value);
    }
    // NaN stays NaN both ways.
    EXPECT_TRUE(codec.decode(fromJson(R"({"doubleValue":"NaN"})")).isNaN());

    // A sentinel such as ServerTimestamp is an instruction for a write and not a storable value,
    // so encoding it must throw.
    google::firestore::v1::Value unused;
    EXPECT_THROW(codec.encode(StoreValue::sentinel(FieldValue::Kind::ServerTimestamp), unused), StoreError);
}

// These two kinds do not survive a round trip as themselves: a reference becomes a plain string
// holding the path below the database, and a geo point becomes a map with two reals.
TEST(FirestoreValueCodecTest, ReferencesReadAsPathsGeoPointsAsMapsAndForeignNamesOrUnknownTypesAreInternal)
{
    EXPECT_EQ(codec.decode(fromJson(R"({"referenceValue":"projects/team/databases/(default)/documents/Users/u1"})")),
              StoreValue::string(QStringLiteral("Users/u1")));
    EXPECT_EQ(codec.decode(fromJson(R"({"geoPointValue":{"latitude":52.5,"longitude":13.25}})")),
              StoreValue::map({{QStringLiteral("latitude"), StoreValue::real(52.5)},
                               {QStringLiteral("longitude"), StoreValue::real(13.25)}}));
    EXPECT_EQ(codec.documentName(QStringLiteral("Projects/p1")),
              QStringLiteral("projects/team/databases/(default)/documents/Projects/p1"));

    // In order: a reference into another project, a path with ".." segments, a kind the codec does
    // not read, and a value with no kind set. Each must throw and not decode to null or to a wrong
    // path.
    const char *refused[] = {
        R"({"referenceValue":"projects/other/databases/(default)/documents/Users/u1"})",
        R"({"referenceValue":"projects/team/databases/(default)/documents/Users/../../x"})",
        R"({"fieldReferenceValue":"a.b"})",
        R"({})",
    };
    for (const char *json : refused) {
        SCOPED_TRACE(json);
        try {
            (void)codec.decode(fromJson(json));
            ADD_FAILURE() << "decoded";
        } catch (const StoreError &error) {
            EXPECT_EQ(error.code(), StoreCode::Internal);
        }
    }
}

// The code name is the gRPC name in lower case with hyphens, so DEADLINE_EXCEEDED becomes
// "deadline-exceeded". The message text must pass through unchanged.
TEST(FirestoreValueCodecTest, AGrpcStatusIsTheStoreErrorOfTheSameName)
{
    const struct {
        grpc::StatusCode status;
        const char *wire;
    } cases[] = {
        {grpc::StatusCode::NOT_FOUND, "not-found"},
        {grpc::StatusCode::PERMISSION_DENIED, "permission-denied"},
        {grpc::StatusCode::ABORTED, "aborted"},
        {grpc::StatusCode::UNAVAILABLE, "unavailable"},
        {grpc::StatusCode::DEADLINE_EXCEEDED, "deadline-exceeded"},
        {grpc::StatusCode::UNAUTHENTICATED, "unauthenticated"},
        {grpc::StatusCode::CANCELLED, "cancelled"},
        {grpc::StatusCode::DATA_LOSS, "data-loss"},
    };
    for (const auto &c : cases) {
        const StoreError error = FirestoreValueCodec::errorOf(grpc::Status(c.status, "detail"));
        EXPECT_EQ(error.codeName(), QLatin1String(c.wire));
        EXPECT_EQ(error.detail(), QStringLiteral("detail"));
    }
}

} // namespace
} // namespace orvane
