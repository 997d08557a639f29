#pragma once

#include "app/platform/embedded_web_view_platform.h"

#include <memory>

namespace orvane {

// The one entry of the web engine module: fills `platform` with the engine's
// web view platform. Called once, on the UI thread, after the application
// object and the shared OpenGL context exist.
using WebEngineModuleEntry = void (*)(std::shared_ptr<EmbeddedWebViewPlatform> *platform);
inline constexpr const char *kWebEngineModuleName = "orvane_web_engine_module";
inline constexpr const char *kWebEngineModuleEntry = "orvaneWebEnginePlatform";

} // namespace orvane
