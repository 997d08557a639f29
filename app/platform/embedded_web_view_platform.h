#pragma once

#include <memory>

namespace orvane {

class EmbeddedWebViewController;

// Makes embedded browser pages. One implementation is registered at start-up
// (EmbeddedWebViewPlatformHelper); until then no page can be made.
class EmbeddedWebViewPlatform {
public:
    virtual ~EmbeddedWebViewPlatform() = default;

    // A new page with scripts allowed, no network and no navigation away from
    // what it was given; throws when the engine cannot make one.
    virtual std::unique_ptr<EmbeddedWebViewController> createController() = 0;
    // A page for one web site the user is building: it may reach the
    // network, but it has no script channels, stays on its address's
    // origin, opens no windows, reads no local files and is granted no
    // permission (camera, location and the like).
    virtual std::unique_ptr<EmbeddedWebViewController> createPreviewController() = 0;
};

} // namespace orvane
