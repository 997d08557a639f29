#pragma once

#include <qcoro/qcorotask.h>

namespace orvane {

// The native Google sign-in plugin exists only on mobile platforms and macOS;
// on this platform every operation completes at once.
class GoogleSignInHelper {
public:
    static constexpr bool isNativePluginAvailable() { return false; }
    static QCoro::Task<void> ensureInitialized() { co_return; }
    static QCoro::Task<void> signOutSilently() { co_return; }
};

// The sign-in screen offers Google sign-in on every platform.
struct AccountSignInPlatformHelper {
    static constexpr bool offersGoogleSignIn() { return true; }
};

} // namespace orvane
