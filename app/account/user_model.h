#pragma once

#include "app/account/user_role.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvane {

// Identity of the user as the authentication service knows it.
struct UserProvider {
    QString uid;
    QString displayName;
    std::optional<QString> email;
    bool emailVerified = false;
    bool isAnonymous = false;
    std::optional<QString> phoneNumber;

    // Local form (the cached copy). Throws an OrvaneError when "uid",
    // "displayName" or "isAnonymous" has the wrong type.
    static UserProvider fromLocalMap(const QVariantMap &map);
    QVariantMap toLocalMap() const;
};

// The record of one user (document of "Users" named by the user's id, and
// the local copy). Only the fields the shell reads so far.
struct UserModel {
    std::optional<UserProvider> userProvider;
    QString provider;
    UserRole userRole = UserRole::member;
    bool isBanned = false;
    std::optional<QString> companyName;
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> jobTitle;
    bool complete = false;

    // Local form of the record, as cached in the key-value store. A record
    // without a "userProvider" map fails to read (throws).
    static UserModel fromLocalMap(const QVariantMap &map);
    QVariantMap toLocalMap() const;

    // The lenient integer reader of records: an integer as it is, another
    // number truncated, a text parsed as an integer; anything else none.
    static std::optional<qint64> readLenientInt(const QVariant &value);
};

// "google", "apple" or the stored provider; "guest" when nothing tells.
QString resolveUserProvider(bool authUserIsAnonymous, const QString &authProviderId, const QString &stored);

} // namespace orvane
