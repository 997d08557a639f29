#pragma once

#include <qcoro/qcorotask.h>

namespace orvane {

// Lets code outside any screen (the agent's Firebase bridge) open the
// Connect Firebase dialog of the project open in the editor and wait for it.
class IntegrationConnectGateHelper {
public:
    // False at once without an open project or a mounted navigator; else
    // whether the dialog said connected. The integrations are refreshed
    // for a signed-in user either way.
    static QCoro::Task<bool> awaitConnectDialog();
};

} // namespace orvane
