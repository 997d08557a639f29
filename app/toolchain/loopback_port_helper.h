#pragma once

#include <QString>

namespace orvane {

// Loopback ports that previews and sign-in listen on. A port held by another
// program is never taken from it: the caller fails with the message below.
class LoopbackPortHelper {
public:
    static QString portInUseMessage(quint16 port);
    // Throws an OrvaneError with portInUseMessage() when another listener
    // holds 127.0.0.1:port.
    static void ensureLoopbackPortAvailable(quint16 port);
};

} // namespace orvane
