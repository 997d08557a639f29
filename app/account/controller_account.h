#pragma once

#include "app/account/user_model.h"
#include "app/core/change_notifier.h"

#include <optional>

namespace orvane {

// Holds the cached record of the signed-in user; none when nobody is signed in.
class ControllerAccount : public ChangeNotifier {
    Q_OBJECT
public:
    ControllerAccount() = default;

    const std::optional<UserModel> &user() const { return m_user; }
    void setUser(std::optional<UserModel> user)
    {
        m_user = std::move(user);
        notifyListeners();
    }

private:
    std::optional<UserModel> m_user;
};

} // namespace orvane
