#include "app/ide/workbench/ide_workbench_surface_helper.h"

#include "app/design/controller_design_preview.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/workbench/project_editor_command_host.h"

namespace orvane {

void IdeWorkbenchSurfaceHelper::revealDev(ControllerIdeSettings &settings)
{
    settings.setWorkbenchSurface(WorkbenchSurface::dev);
}

void IdeWorkbenchSurfaceHelper::revealDesignForHostedPreview(ControllerDesignPreview &preview,
                                                             ControllerIdeSession &session,
                                                             ControllerIdeSettings &settings,
                                                             std::optional<PreviewTargetPlatform> platform)
{
    preview.setPane(DesignCanvasPane::live);
    if (platform && *platform != PreviewTargetPlatform::ide)
        return;
    // The workbench's own "design with the chat beside it", so the run bar
    // and the surface toggle cannot drift apart.
    ProjectEditorCommandHost host(&session, &settings);
    host.setWorkbenchSurface(WorkbenchSurface::design);
    host.ensureAiPanelExpanded();
}

} // namespace orvane
