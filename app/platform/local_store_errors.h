#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace orvane {

// Where failures of the local stores go besides their own log line: the
// memory-pressure monitor and the disk notice install a handler here, so an
// out-of-memory error raises the memory level and a full disk tells the
// user. Until a handler is installed the failures are only logged.
class LocalStoreErrors {
public:
    using Handler = std::function<void(std::exception_ptr error)>;

    static void setHandler(Handler handler);
    static void resetHandler();
    static bool hasHandler();

    // Never throws: a failing handler is logged and ignored, since the
    // caller is already on its own failure path.
    static void report(std::exception_ptr error);
};

} // namespace orvane
