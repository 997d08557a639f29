#pragma once

#include "app/firebase/tooling/firebase_oauth_loopback_capture.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvane {

// Starts the local server that receives the Firebase sign-in's redirect.
class FirebaseOAuthLoopbackHelper {
public:
    static constexpr int kDefaultLoopbackPort = 47825;

    // 47825 unless a test moves it.
    static int loopbackPort();
    static void setLoopbackPort(int port);
    static QString redirectUriForPort(int port);

    // Frees the port, binds 127.0.0.1 (required) and ::1 (when it can) and
    // listens for the redirect. Fails when the port stays in use or the
    // IPv4 bind fails.
    static QCoro::Task<std::shared_ptr<FirebaseOAuthLoopbackCapture>> start(QString expectedState);
};

} // namespace orvane
