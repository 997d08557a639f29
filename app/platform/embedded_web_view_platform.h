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
};

} // namespace orvane
