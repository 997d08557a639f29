#pragma once

#include <QString>

#include <optional>

namespace orvane {

enum class UserRole { superAdmin, admin, accountant, dev, salesManager, sales, member };

QString toWire(UserRole role);
// Unknown or missing wire strings give none; callers treat none as member.
std::optional<UserRole> userRoleFromWire(const QString &wire);

} // namespace orvane
