#pragma once

#include <QString>

#include <optional>

namespace orvane {

enum class UserRole { superAdmin, admin, accountant, dev, salesManager, sales, member };

QString toWire(UserRole role);
// Lower-cased (not trimmed) and compared with the wire strings; anything
// else, and none, is member.
UserRole userRoleFromString(const std::optional<QString> &text);

// Role rights; no role counts as member.
bool roleCanLoadExistingProject(UserRole role);
bool roleCanDeleteProject(UserRole role);

// A key that is present and not blank after trimming.
bool personalCursorApiKeyIsSet(const std::optional<QString> &key);

} // namespace orvane
