#pragma once

namespace orvane {

class ControllerIdeSettings;

// Switches between the workbench's two faces on behalf of gestures that
// land somewhere in the code (a search hit, an error location, a file link).
class IdeWorkbenchSurfaceHelper {
public:
    // Shows the development layout: files, explorer and code editor.
    static void revealDev(ControllerIdeSettings &settings);
};

} // namespace orvane
