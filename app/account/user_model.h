#pragma once

#include "app/account/user_role.h"

#include <QString>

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
};

} // namespace orvane
