#pragma once

#include "app/core/subscription.h"
#include "app/platform/auth_user.h"
#include "app/platform/google_auth_credential.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// The authentication client of the default app: who is signed in and that
// user's ID token. State changes arrive on the UI thread.
class AuthClient {
public:
    using StateListener = std::function<void(const std::optional<AuthUser> &user)>;

    virtual ~AuthClient() = default;

    virtual std::optional<AuthUser> currentUser() const = 0;
    // The current user's ID token; with forceRefresh a new one from the token
    // service, otherwise the client's current one while it is valid. Throws
    // when nobody is signed in or the token service fails.
    virtual QCoro::Task<QString> getIdToken(bool forceRefresh) = 0;
    virtual QCoro::Task<void> signOut() = 0;
    // Called with the new user (or none) after every sign-in and sign-out.
    virtual Subscription authStateChanges(StateListener listener) = 0;

    // Signs in with a Google credential after checking its ID token. Throws
    // an AuthClientError when the credential is refused.
    virtual QCoro::Task<AuthUser> signInWithCredential(GoogleAuthCredential credential) = 0;
    // Refreshes the current user from the service; afterwards currentUser()
    // is none when the account no longer exists.
    virtual QCoro::Task<void> reload() = 0;
    virtual QCoro::Task<void> updateDisplayName(QString displayName) = 0;

    // The process-wide client: the embedded one unless another was installed.
    static AuthClient &instance();
    static std::shared_ptr<AuthClient> shared();
    // nullptr restores a fresh embedded client.
    static void install(std::shared_ptr<AuthClient> client);
};

// An error of the authentication service itself: its message is meant for
// the user (after the user-copy sanitiser).
class AuthClientError : public std::exception {
public:
    AuthClientError(QString code, QString message) : m_code(std::move(code)), m_message(std::move(message)) {}
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return "AuthClientError"; }

private:
    QString m_code;
    QString m_message;
};

} // namespace orvane
