#include "app/account/controller_account.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/auth_client.h"
#include "app/platform/get_storage_helper.h"

#include <QUuid>

namespace orvane {

void ControllerAccount::setUser(std::optional<UserModel> user)
{
    m_user = std::move(user);
    notifyListeners();
}

QCoro::Task<bool> ControllerAccount::initSignIn(bool isFirstSignIn)
{
    Q_UNUSED(isFirstSignIn);
    try {
        const auto authUser = AuthClient::instance().currentUser();
        if (!authUser) {
            setUser(std::nullopt);
            co_return false;
        }
        auto &storage = GetStorageHelper::instance();
        std::optional<UserModel> cached;
        if (storage.isReady()) {
            if (auto map = storage.getUserModel()) {
                UserModel user = UserModel::fromLocalMap(*map);
                // A copy cached for another account is not this user's record.
                if (user.userProvider && user.userProvider->uid == authUser->uid)
                    cached = std::move(user);
            }
        }
        setUser(std::move(cached));
        co_return m_user.has_value();
    } catch (...) {
        log(QStringLiteral("Sign In failed ") + errorText(std::current_exception()));
        co_return false;
    }
}

bool ControllerAccount::isUserSignedIn() const
{
    try {
        const auto authUser = AuthClient::instance().currentUser();
        if (!authUser || !m_user || !m_user->userProvider)
            return false;
        return !m_user->userProvider->isAnonymous;
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> ControllerAccount::initSession()
{
    if (!AuthClient::instance().currentUser())
        co_return;
    m_sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    notifyListeners();
}

void ControllerAccount::persistUser()
{
    auto &storage = GetStorageHelper::instance();
    if (m_user && storage.isReady())
        storage.setUserModel(m_user->toLocalMap());
    notifyListeners();
}

} // namespace orvane
