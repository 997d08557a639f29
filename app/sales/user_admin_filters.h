#pragma once

#include <QString>

namespace orvane {

enum class UserAdminKeyFilter { all, withKey, withoutKey };

enum class UserAdminTokenMode { set, add, subtract };

// "set", "add", "subtract": the back end's words.
QString toWire(UserAdminTokenMode mode);

} // namespace orvane
