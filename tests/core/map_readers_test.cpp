/*
 * Pins how loosely typed values turn into a qint64: a double through integerFromReal, a QVariant
 * through integerFromNumber and the map readers built around a key, and parsed JSON through
 * jsonLenientInt. Each test walks a table whose expected value is an optional, with nullopt for a
 * value that has no acceptable integer. The rows crowd around both ends of the signed 64-bit
 * range, because casting a double outside it to an integer is undefined behaviour in C++, so the
 * range must be settled before the cast.
 */
#include "app/core/map_readers.h"
#include "app/core/ordered_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace orvane;

namespace {

// A double holds 2^63 exactly, but not kMax: 2^63 - 1 rounds up to 2^63 when converted. A range
// check against double(kMax) with <= would therefore let 2^63 through.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// One input and its result under each mode; nullopt in all three columns means the value is out of
// range or not finite, while nullopt in exact alone means it only has a fraction.
struct RealCase {
    double value;
    std::optional<qint64> exact;
    std::optional<qint64> truncated;
    std::optional<qint64> rounded;
};

} // namespace

TEST(MapReadersTest, RealsBecomeIntegersOnlyWhenTheyFit)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Halves round away from zero, so -3.5 gives -4, while truncation goes towards zero and gives
    // -3. Doubles just below 2^63 lie 1024 apart, which makes the largest one that fits 2^63 -
    // 1024 = 9223372036854774784.
    const std::vector<RealCase> cases{
        {0.0, 0, 0, 0},
        {-0.0, 0, 0, 0},
        {3.0, 3, 3, 3},
        {-3.0, -3, -3, -3},
        {3.5, std::nullopt, 3, 4},
        {-3.5, std::nullopt, -3, -4},
        {2.4999, std::nullopt, 2, 2},
        {1e15, 1000000000000000LL, 1000000000000000LL, 1000000000000000LL},
        // Extremes of the integer type: -2^63 is one, 2^63 is one past the last.
        {-kTwoTo63, kMin, kMin, kMin},
        {kTwoTo63, std::nullopt, std::nullopt, std::nullopt},
        {std::nextafter(kTwoTo63, 0.0), 9223372036854774784LL, 9223372036854774784LL, 9223372036854774784LL},
        {std::nextafter(-kTwoTo63, -inf), std::nullopt, std::nullopt, std::nullopt},
        {1e300, std::nullopt, std::nullopt, std::nullopt},
        {-1e300, std::nullopt, std::nullopt, std::nullopt},
        {std::numeric_limits<double>::max(), std::nullopt, std::nullopt, std::nullopt},
        {inf, std::nullopt, std::nullopt, std::nullopt},
        {-inf, std::nullopt, std::nullopt, std::nullopt},
        {std::nan(""), std::nullopt, std::nullopt, std::nullopt},
        {std::numeric_limits<double>::denorm_min(), std::nullopt, 0, 0},
    };
    for (const RealCase &c : cases) {
        SCOPED_TRACE(c.value);
        // Checked against the same column as the explicit Exact call, which pins Exact as the
        // default mode.
        EXPECT_EQ(integerFromReal(c.value), c.exact);
        EXPECT_EQ(integerFromReal(c.value, IntegerFromReal::Exact), c.exact);
        EXPECT_EQ(integerFromReal(c.value, IntegerFromReal::Truncate), c.truncated);
        EXPECT_EQ(integerFromReal(c.value, IntegerFromReal::Round), c.rounded);
    }
}

TEST(MapReadersTest, ReadIntTakesIntegersAndWholeRealsThatFit)
{
    struct Case {
        const char *name;
        QVariant value;
        std::optional<qint64> expected;
    };
    // The stored type counts as well as the value: QVariant itself could convert the text "7" or
    // true to a number, yet both must be refused here.
    const std::vector<Case> cases{
        {"int", 7, 7},
        {"largest integer", QVariant(kMax), kMax},
        {"smallest integer", QVariant(kMin), kMin},
        {"unsigned in range", QVariant(qulonglong(kMax)), kMax},
        {"unsigned beyond range", QVariant(std::numeric_limits<qulonglong>::max()), std::nullopt},
        {"whole real", 42.0, 42},
        {"real with a fraction", 42.5, std::nullopt},
        {"huge real", 1e300, std::nullopt},
        {"2^63", kTwoTo63, std::nullopt},
        {"infinity", std::numeric_limits<double>::infinity(), std::nullopt},
        {"NaN", std::nan(""), std::nullopt},
        {"float", QVariant(2.0f), 2},
        {"text", QStringLiteral("7"), std::nullopt},
        {"truth value", true, std::nullopt},
        {"null", QVariant::fromValue(nullptr), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap map{{QStringLiteral("n"), c.value}};
        EXPECT_EQ(readInt(map, QStringLiteral("n")), c.expected);
        // No row expects -1, so the fallback cannot be mistaken for a value that was read.
        EXPECT_EQ(readIntOr(map, QStringLiteral("n"), -1), c.expected.value_or(-1));
        EXPECT_EQ(integerFromNumber(c.value), c.expected);
    }
    // A missing key gives the same answer as a value that cannot be used.
    EXPECT_EQ(readInt({}, QStringLiteral("n")), std::nullopt);
    EXPECT_EQ(integerFromNumber(QVariant(2.5), IntegerFromReal::Round), 3);
    EXPECT_EQ(integerFromNumber(QVariant(-2.5), IntegerFromReal::Truncate), -2);
    // The mode decides what happens to a fraction, never to the range: 1e300 stays refused even
    // when truncating.
    EXPECT_EQ(integerFromNumber(QVariant(1e300), IntegerFromReal::Truncate), std::nullopt);
}

TEST(MapReadersTest, LenientJsonIntegersOutsideTheSignedRangeAreNone)
{
    struct Case {
        const char *json;
        std::optional<qint64> value;
    };
    // Lenient means that quoted digits are parsed and a fraction is dropped, so 12.9 gives 12. The
    // range still holds for numbers and quoted text alike, and true is no integer.
    const std::vector<Case> cases{
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"12", 12},
        {"12.9", 12},
        {"\"42\"", 42},
        {"\"18446744073709551615\"", std::nullopt},
        {"1e300", std::nullopt},
        {"true", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(jsonLenientInt(Json::parse(c.json)), c.value) << c.json;
}
