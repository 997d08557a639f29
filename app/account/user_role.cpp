#include "app/account/user_role.h"

#include <array>
#include <utility>

namespace orvane {
namespace {
constexpr std::array<std::pair<UserRole, const char *>, 7> kUserRoleWire{{
    {UserRole::superAdmin, "superadmin"},
    {UserRole::admin, "admin"},
    {UserRole::accountant, "accountant"},
    {UserRole::dev, "dev"},
    {UserRole::salesManager, "salesmanager"},
    {UserRole::sales, "sales"},
    {UserRole::member, "member"},
}};
} // namespace

QString toWire(UserRole role)
{
    for (const auto &[value, wire] : kUserRoleWire) {
        if (value == role)
            return QString::fromLatin1(wire);
    }
    return QStringLiteral("member");
}

UserRole userRoleFromString(const std::optional<QString> &text)
{
    if (!text)
        return UserRole::member;
    const QString lowered = text->toLower();
    for (const auto &[value, wire] : kUserRoleWire) {
        if (lowered == QLatin1String(wire))
            return value;
    }
    return UserRole::member;
}

bool roleCanLoadExistingProject(UserRole role)
{
    return role == UserRole::dev || role == UserRole::admin || role == UserRole::superAdmin;
}

bool roleCanDeleteProject(UserRole role)
{
    return role == UserRole::member || role == UserRole::admin || role == UserRole::superAdmin;
}

bool personalCursorApiKeyIsSet(const std::optional<QString> &key) { return key && !key->trimmed().isEmpty(); }

} // namespace orvane
