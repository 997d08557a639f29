/*
 * Turns doubles and stored variants into 64-bit integers without an out-of-range cast. Both
 * checked conversions drop the fraction first and then share one range test. The two variant
 * readers try the integer case before the floating one and differ in what a failure gives: 0 or
 * none.
 */
#include "app/ai/model/ai_forgiving_numbers.h"

#include "app/core/map_readers.h"

#include <cmath>

namespace orvane {
namespace {

// 2^63 is exact in a double; every double below it and at least -2^63 fits.
constexpr double int64Bound = 9223372036854775808.0;

std::optional<qint64> checkedToInt64(double whole)
{
    // The upper test includes equality because 2^63 is one past the largest qint64, while -2^63
    // itself still fits.
    if (!std::isfinite(whole) || whole >= int64Bound || whole < -int64Bound)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

} // namespace

std::optional<qint64> checkedTruncateToInt64(double value)
{
    return checkedToInt64(std::trunc(value));
}

std::optional<qint64> checkedRoundToInt64(double value)
{
    return checkedToInt64(std::round(value));
}

qint64 forgivingTruncatedInt(const QVariant &value)
{
    // Integers leave before any double is involved, since a double cannot hold each integer above
    // 2^53.
    if (isIntegerVariant(value))
        return value.toLongLong();
    if (isNumberVariant(value))
        return checkedTruncateToInt64(value.toDouble()).value_or(0);
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

std::optional<qint64> forgivingRoundedInt(const QVariant &value)
{
    if (isIntegerVariant(value))
        return value.toLongLong();
    if (isNumberVariant(value))
        return checkedRoundToInt64(value.toDouble());
    return std::nullopt;
}

} // namespace orvane
