#pragma once

#include <memory>

namespace orvane {

class EmbeddedWebViewPlatform;

// Where the program's web view implementation is registered at start-up.
// The engine lives in a library of its own that only the program (and the
// engine's own tests) link, so everything else sees no platform here.
class EmbeddedWebViewPlatformHelper {
public:
    static void registerPlatform(std::shared_ptr<EmbeddedWebViewPlatform> platform);
    // Tests put their fake here and take it out again with nullptr.
    static void setPlatformForTests(std::shared_ptr<EmbeddedWebViewPlatform> platform);
    // nullptr while none is registered.
    static std::shared_ptr<EmbeddedWebViewPlatform> platform();
    static bool isRegistered();
};

} // namespace orvane
