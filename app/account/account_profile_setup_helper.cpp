#include "app/account/account_profile_setup_helper.h"

namespace orvane {
namespace {
bool isFilled(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}
} // namespace

bool AccountProfileSetupHelper::isProfileComplete(const UserModel &user)
{
    if (!user.userProvider)
        return false;
    const UserProvider &p = *user.userProvider;
    return !p.displayName.trimmed().isEmpty() && isFilled(p.email) && p.emailVerified &&
           isFilled(p.phoneNumber) && isFilled(user.companyName) && isFilled(user.country);
}

bool AccountProfileSetupHelper::needsProfileSetup(const std::optional<UserModel> &user)
{
    if (!user)
        return false;
    if (user->userProvider && user->userProvider->isAnonymous)
        return false;
    if (user->provider == QLatin1String("guest"))
        return false;
    if (isProfileComplete(*user))
        return !user->complete;
    return true;
}

} // namespace orvane
