#pragma once

#include "app/account/user_model.h"

#include <optional>

namespace orvane {

class AccountProfileSetupHelper {
public:
    static bool isProfileComplete(const UserModel &user);
    // False for none, an anonymous sign-in and the provider "guest"; otherwise
    // true unless the profile is complete and marked complete.
    static bool needsProfileSetup(const std::optional<UserModel> &user);
};

} // namespace orvane
