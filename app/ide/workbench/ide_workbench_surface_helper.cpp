#include "app/ide/workbench/ide_workbench_surface_helper.h"

#include "app/ide/controller_ide_settings.h"

namespace orvane {

void IdeWorkbenchSurfaceHelper::revealDev(ControllerIdeSettings &settings)
{
    settings.setWorkbenchSurface(WorkbenchSurface::dev);
}

} // namespace orvane
