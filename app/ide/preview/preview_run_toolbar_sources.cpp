#include "app/ide/preview/preview_run_toolbar_sources.h"

#include "app/core/app_container.h"
#include "app/design/controller_design_preview.h"
#include "app/ide/controller_debug.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/preview/preview_run_unsaved_dialog.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_workbench_surface_helper.h"
#include "app/project/controller_project.h"
#include "app/project/machine/project_machine_dialogs.h"

namespace orvane {

PreviewRunToolbarSources PreviewRunToolbarSources::fromContainer()
{
    PreviewRunToolbarSources s;
    s.debug = &appContainer().read<ControllerDebug>();
    s.projectRoot = [] { return appContainer().read<ControllerIdeSession>().projectRoot(); };
    s.openProject = [] { return appContainer().read<ControllerProject>().project(); };
    s.confirmUnsavedSaves = [](QWidget *context) {
        return confirmPreviewRunUnsavedSaves(context, appContainer().read<ControllerIdeSession>());
    };
    s.showDesignSurface = [] {
        IdeWorkbenchSurfaceHelper::revealDesignForHostedPreview(appContainer().read<ControllerDesignPreview>(),
                                                                appContainer().read<ControllerIdeSession>(),
                                                                appContainer().read<ControllerIdeSettings>());
    };
    s.isDesignSurface = [] { return appContainer().read<ControllerIdeSettings>().isDesignWorkbench(); };
    s.showOutOfMemoryDialog = [](QWidget *context, ProjectModel project) {
        return showProjectMachineOutOfMemoryDialog(context, std::move(project));
    };
    return s;
}

} // namespace orvane
