#pragma once

#include "app/toolchain/preview_target_platform.h"

#include <optional>

namespace orvane {

class ControllerDesignPreview;
class ControllerIdeSession;
class ControllerIdeSettings;

// Switches between the workbench's two faces on behalf of gestures that
// land somewhere in the code (a search hit, an error location, a file link).
class IdeWorkbenchSurfaceHelper {
public:
    // Shows the development layout: files, explorer and code editor.
    static void revealDev(ControllerIdeSettings &settings);
    // Puts the design canvas on the live preview, then shows the Design
    // surface with the assistant beside it; with a platform given, only the
    // IDE's own web-preview target reveals the surface.
    static void revealDesignForHostedPreview(ControllerDesignPreview &preview, ControllerIdeSession &session,
                                             ControllerIdeSettings &settings,
                                             std::optional<PreviewTargetPlatform> platform = std::nullopt);
};

} // namespace orvane
