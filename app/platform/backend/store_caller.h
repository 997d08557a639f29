#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace orvane {

// Who a caller-bound store handle writes for: the signed-in user and the
// e-mail its sign-in credential carries.
struct StoreCaller {
    QString uid;
    QString email;
};

// Read at every write, so a handle follows sign-in and sign-out; none means
// nobody is signed in.
using StoreCallerSource = std::function<std::optional<StoreCaller>()>;

} // namespace orvane
