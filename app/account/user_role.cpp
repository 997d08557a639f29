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

std::optional<UserRole> userRoleFromWire(const QString &wire)
{
    for (const auto &[value, text] : kUserRoleWire) {
        if (wire == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

} // namespace orvane
