#pragma once

#include "app/account/user_model.h"
#include "app/sales/user_admin_filters.h"

#include <QString>

#include <optional>

namespace orvane {

// What the administrators' user directory shows of a user and how it finds
// and orders users. Nothing here touches a controller.
class UserAdminDirectoryHelper {
public:
    static QString displayName(const UserModel &user);
    static QString email(const UserModel &user);
    static QString initials(const UserModel &user);
    static QString roleLabel(UserRole role);
    static QString roleSearchWord(UserRole role);
    static bool matchesQuery(const QString &query, const UserModel &user);
    // A directory user has a key when its record says one is assigned: the
    // key itself is never read for another user, its fingerprint is.
    static bool hasPersonalKey(const UserModel &user);
    static bool matchesKeyFilter(UserAdminKeyFilter filter, const UserModel &user);
    static bool compareByName(const UserModel &a, const UserModel &b);
    static bool canBanTarget(UserRole signedInRole, const QString &signedInUid, const UserModel &target);
    // "Not set", "••••" for a short key, else "••••" and the last four.
    static QString cursorKeyFingerprint(const std::optional<QString> &key);
    // The fingerprint the directory shows for a user.
    static QString keyFingerprintOf(const UserModel &user);
    static std::optional<qint64> parseTokenAmount(const QString &text);
};

} // namespace orvane
