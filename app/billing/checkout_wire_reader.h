#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace orvane {

// How checkout replies read their values: lenient, never throwing, a
// mistyped value counts as absent.
namespace CheckoutWireReader {
// A number as a double; a text trimmed and parsed; anything else absent.
std::optional<double> usd(const QVariant &value);
// An integer as is, another number truncated toward zero, a text trimmed
// and parsed as an integer; anything else absent.
std::optional<qint64> count(const QVariant &value);
// Any present scalar as its text; a missing or null value absent.
std::optional<QString> text(const QVariant &value);
} // namespace CheckoutWireReader

} // namespace orvane
