#pragma once

#include <qcoro/qcorotask.h>

namespace orvane {

// Desktop sign-in has no native plugin to initialise on this platform; the
// shared operation completes at once.
class GoogleSignInHelper {
public:
    static QCoro::Task<void> ensureInitialized() { co_return; }
};

} // namespace orvane
