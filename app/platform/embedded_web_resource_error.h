#pragma once

#include <QString>

namespace orvane {

// Why a page of an embedded web view did not load, as its error callback
// receives it.
struct EmbeddedWebResourceError {
    enum class Kind { unknown, timeout, hostLookup, connection, tlsHandshake, redirectLoop, authentication,
                      proxyAuthentication };

    // The engine's name of the status ("ERR_TIMED_OUT", "HTTP_401").
    QString description;
    bool isForMainFrame = true;
    Kind kind = Kind::unknown;
    int errorCode = 0;
};

} // namespace orvane
