#include "app/account/account_profile_setup_helper.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/platform/auth_client.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigation_service.h"
#include "app/platform/navigator.h"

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

QCoro::Task<void> AccountProfileSetupHelper::syncUserModelFromAuth()
{
    auto &account = appContainer().read<ControllerAccount>();
    const auto authUser = AuthClient::instance().currentUser();
    if (!account.user() || !account.user()->userProvider || !authUser)
        co_return;
    UserModel user = *account.user();
    const QString displayName = authUser->displayName.trimmed();
    if (!displayName.isEmpty())
        user.userProvider->displayName = displayName;
    user.complete = isProfileComplete(user);
    account.setUser(user);
    account.persistUser();
}

void AccountProfileSetupHelper::routeSignedInHome(QWidget *context)
{
    QWidget *target = Navigator::isMounted(context) ? context : NavigationService::currentContext();
    if (!target)
        return;
    auto &navigation = appContainer().read<ControllerNavigator>();
    const auto &user = appContainer().read<ControllerAccount>().user();
    if (user && user->isBanned) {
        navigation.goToAccountBannedView(target);
        return;
    }
    if (needsProfileSetup(user)) {
        navigation.goToCompleteProfileView(target);
        return;
    }
    navigation.goToDashboardView(target);
}

} // namespace orvane
