#pragma once

namespace orvane {

class ProjectEditorDesignSurface;

// The design workbench as the program assembles it from its controllers.
class DesignWorkbenchAppParts {
public:
    static ProjectEditorDesignSurface *build(bool aiOnLeft);
};

} // namespace orvane
