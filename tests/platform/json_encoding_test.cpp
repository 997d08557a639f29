/*
 * Checks the conversion between JSON values and Qt variants in both directions. Going to variants,
 * the measure is Qt's own parser: the same value is written as text, read by Qt and compared.
 * Going back, the tests look at values, nesting and the types that must be refused.
 */
#include "app/platform/json_encoding.h"

#include "app/core/errors.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;

namespace {

// What Qt's own JSON reading makes of the text: the converter gives the
// variants the callers got when they went through text.
QVariant jsonEncodingReadByQt(const Json &value)
{
    // A QJsonDocument is read from an array or object, so a bare value such as 2.5 is wrapped in
    // an array of one and taken out again.
    const std::string text = Json::array({value}).dump();
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).array().toVariantList().first();
}

} // namespace

TEST(JsonEncodingTest, RecordsBecomeTheVariantsQtsReadingGives)
{
    // The numbers sit around the places where integer and floating types part: whole doubles such
    // as 2.0, the 64-bit limits, and 9007199254740992, which is 2 to the power 53.
    const Json cases[] = {
        nullptr,
        true,
        false,
        0,
        -42,
        std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::uint64_t>::max(),
        2.5,
        2.0,
        -2.0,
        -0.0,
        1e15,
        9007199254740992.0,
        1e17,
        1e19,
        -9223372036854775808.0,
        -0.125,
        "",
        "text with \"quotes\", a tab\t and é ✓ 😀",
        Json::array(),
        Json::object(),
        Json::array({1, "two", nullptr, Json::array({3.5})}),
        Json::parse(R"({"z":1,"a":{"nested":[true,{"k":"v"}]},"m":null,"big":18446744073709551615})"),
    };
    for (const Json &value : cases) {
        SCOPED_TRACE(value.dump());
        const QVariant converted = JsonEncoding::toVariant(value);
        const QVariant read = jsonEncodingReadByQt(value);
        EXPECT_EQ(converted, read);
        // Variants of different number types can compare equal, so an integer 2 would pass for a
        // double 2.0; the type is checked separately.
        EXPECT_EQ(converted.typeId(), read.typeId());
    }
}

TEST(JsonEncodingTest, AMapOnlyFromAnObjectAndBackKeepsEveryValue)
{
    // An array or a plain string gives an empty map, not an error.
    EXPECT_EQ(JsonEncoding::toVariantMap(Json::array({1})), QVariantMap());
    EXPECT_EQ(JsonEncoding::toVariantMap(Json("x")), QVariantMap());

    const Json record = Json::parse(R"({"b":[1,2.5,"x",null,false],"a":{"n":-7},"s":"é"})");
    const QVariantMap map = JsonEncoding::toVariantMap(record);
    // QVariantMap sorts by key, so the record's own order of b, a, s is lost here.
    EXPECT_EQ(map.keys(), (QStringList{"a", "b", "s"}));
    // Back to the ordered type: the same values, keys in the map's order.
    EXPECT_EQ(JsonEncoding::toOrderedJson(map), Json::parse(R"({"a":{"n":-7},"b":[1,2.5,"x",null,false],"s":"é"})"));
    EXPECT_EQ(JsonEncoding::toOrderedJson(QVariant()), Json(nullptr));
    EXPECT_EQ(JsonEncoding::toOrderedJson(QVariant(qulonglong(7))), Json(7));
}

TEST(JsonEncodingTest, WhatJsonCannotHoldIsRefused)
{
    // JSON has no form for dates, raw bytes, NaN or infinity. The last case hides its infinity
    // inside a map, so the check has to reach nested values as well.
    const QVariant refused[] = {
        QVariant(QDateTime::fromMSecsSinceEpoch(0)),
        QVariant(QByteArray("raw")),
        QVariant(std::numeric_limits<double>::quiet_NaN()),
        QVariant(QVariantMap{{"inner", QVariant(std::numeric_limits<double>::infinity())}}),
    };
    for (const QVariant &value : refused) {
        SCOPED_TRACE(value.typeName());
        EXPECT_THROW(JsonEncoding::toOrderedJson(value), OrvaneError);
    }
}
