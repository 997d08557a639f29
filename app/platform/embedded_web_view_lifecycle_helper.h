#pragma once

#include <qcoro/qcorotask.h>

namespace orvane {

class EmbeddedWebViewController;

// Users of an embedded view call this when they drop it: the engine's page
// goes at once, not whenever the widget tree lets go of it.
class EmbeddedWebViewLifecycleHelper {
public:
    static QCoro::Task<void> disposeController(EmbeddedWebViewController *controller);
};

} // namespace orvane
