#pragma once

#include <QVariant>

#include <optional>

namespace orvane {

// Checked conversions for the forgiving readers of stored AI records. A
// double that is not finite or does not fit a 64-bit integer has no integer
// value: converting it unchecked would be undefined behaviour.
std::optional<qint64> checkedTruncateToInt64(double value);
std::optional<qint64> checkedRoundToInt64(double value);

// A stored count: an integer as is, another number truncated, a text parsed
// as an integer; anything else, and a number without an integer value, 0.
qint64 forgivingTruncatedInt(const QVariant &value);
// A stored number rounded to an integer (halves away from zero); none for a
// value that is not a number or has no integer value.
std::optional<qint64> forgivingRoundedInt(const QVariant &value);

} // namespace orvane
