#pragma once

#include <QVariant>

namespace orvane {

// The result value of a successful back-end function call, as decoded from
// JSON: a map, a list, a text, a number, a truth value, or null (a QVariant
// holding nullptr).
struct OrvaneCallableResult {
    QVariant data;
};

} // namespace orvane
