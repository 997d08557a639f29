#include "app/firebase/tooling/firebase_login_session.h"

#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/firebase/tooling/firebase_oauth_loopback_capture.h"

namespace orvane {

bool FirebaseLoginSession::isRemoteLogin() const
{
    return !redirectUri && codeVerifier && !codeVerifier->isEmpty();
}

QCoro::Task<bool> FirebaseLoginSession::complete(QString rawCode)
{
    QString code = rawCode.trimmed();
    if (capture) {
        // The capture lives as long as this wait, whatever happens to the
        // session's own fields meanwhile.
        const std::shared_ptr<FirebaseOAuthLoopbackCapture> waiting = capture;
        if (code.isEmpty()) {
            QCoro::Task<std::optional<QString>> caught = waiting->waitForCode();
            const std::optional<QString> brought = co_await std::move(caught);
            code = brought.value_or(QString()).trimmed();
        }
        if (completed)
            co_return false;
        completed = true;
        waiting->close();
        if (code.isEmpty())
            co_return false;
        QCoro::Task<bool> exchanging =
            FirebaseCliHelper::completeRemoteLogin(code, codeVerifier.value_or(QString()), redirectUri);
        const bool stored = co_await std::move(exchanging);
        co_return stored;
    }
    if (completed)
        co_return false;
    completed = true;
    if (code.isEmpty() || !isRemoteLogin())
        co_return false;
    QCoro::Task<bool> exchanging = FirebaseCliHelper::completeRemoteLogin(code, *codeVerifier, std::nullopt);
    const bool stored = co_await std::move(exchanging);
    co_return stored;
}

void FirebaseLoginSession::cancel()
{
    if (completed)
        return;
    completed = true;
    if (capture)
        capture->close();
}

} // namespace orvane
