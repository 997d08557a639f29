#pragma once

#include "app/core/subscription.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

enum class InternetConnectionStatus { connected, disconnected };

// Tells whether the internet can be reached, once on request and as a stream
// of status changes.
class ReachabilityChecker {
public:
    using StatusListener = std::function<void(const InternetConnectionStatus &)>;

    virtual ~ReachabilityChecker() = default;

    // Measures the status now.
    virtual QCoro::Task<InternetConnectionStatus> connectionStatus() = 0;
    // Status changes, starting with the first measurement after subscribing.
    // Throws when the stream cannot be opened.
    virtual Subscription onStatusChange(StatusListener listener) = 0;
};

} // namespace orvane
