#pragma once

#include "app/account/user_model.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace orvane {

class AccountProfileSetupHelper {
public:
    static bool isProfileComplete(const UserModel &user);
    // False for none, an anonymous sign-in and the provider "guest"; otherwise
    // true unless the profile is complete and marked complete.
    static bool needsProfileSetup(const std::optional<UserModel> &user);

    // Refreshes the cached record's display name from the authenticated user
    // and its completeness, stores it and notifies the account controller.
    static QCoro::Task<void> syncUserModelFromAuth();

    // Banned users to "/AccountBannedView", incomplete profiles to
    // "/CompleteProfileView", everyone else to "/DashboardView"; the given
    // context, else the navigator's, else nothing.
    static void routeSignedInHome(QWidget *context);
};

} // namespace orvane
