#pragma once

#include "app/account/user_model.h"
#include "app/core/change_notifier.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// Holds the cached record of the signed-in user; none when nobody is signed in.
class ControllerAccount : public ChangeNotifier {
    Q_OBJECT
public:
    ControllerAccount() = default;

    const std::optional<UserModel> &user() const { return m_user; }
    void setUser(std::optional<UserModel> user);

    // Restores the signed-in user from the local store and the authentication
    // client. Never fails: errors are logged ("Sign In failed ...") and the
    // answer is false.
    QCoro::Task<bool> initSignIn(bool isFirstSignIn = false);

    // A current user of the authentication client with a cached, non-anonymous
    // record.
    bool isUserSignedIn() const;

    // Starts the signed-in user's session: a new random session id.
    QCoro::Task<void> initSession();
    const QString &sessionId() const { return m_sessionId; }

    // Writes the record to the local store and notifies.
    void persistUser();

private:
    std::optional<UserModel> m_user;
    QString m_sessionId;
};

} // namespace orvane
