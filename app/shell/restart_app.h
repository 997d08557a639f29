#pragma once

#include <qcoro/qcorotask.h>

namespace orvane {

// Runs the initialisation sequence again without the first view; it ends by
// routing to wherever the state of the application now leads.
class RestartApp {
public:
    static QCoro::Task<void> restart();
};

} // namespace orvane
