#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

class FirebaseOAuthLoopbackCapture;

// One running Firebase sign-in. Both flows carry a PKCE verifier: the
// remote one because its service asks for it, the loopback one so that a
// code caught by another listener on this machine is worth nothing.
class FirebaseLoginSession {
public:
    QString authorizeUrl;
    std::optional<QString> codeVerifier;
    // "http://localhost:47825" for the loopback sign-in; none for the remote.
    std::optional<QString> redirectUri;
    // Loopback only.
    std::shared_ptr<FirebaseOAuthLoopbackCapture> capture;
    bool completed = false;

    // The remote sign-in: no redirect address of its own, a verifier.
    bool isRemoteLogin() const;
    bool hasCapture() const { return capture != nullptr; }
    // Exchanges the code at most once. An empty code on a loopback session
    // waits (up to 300 s) for the one the browser brings. Marked completed
    // before the exchange, so a concurrent or later call answers false.
    QCoro::Task<bool> complete(QString code);
    // Marks the session completed and stops its capture.
    void cancel();
};

} // namespace orvane
