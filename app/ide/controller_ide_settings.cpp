#include "app/ide/controller_ide_settings.h"

namespace orvane {

void ControllerIdeSettings::setWorkbenchSurface(WorkbenchSurface surface)
{
    if (surface == m_workbenchSurface)
        return;
    m_workbenchSurface = surface;
    notifyListeners();
}

QCoro::Task<void> ControllerIdeSettings::hydrateFromServer()
{
    m_workbenchSurface = WorkbenchSurface::design;
    notifyListeners();
    co_return;
}

void ControllerIdeSettings::setCloudAutoSave(bool enabled)
{
    if (m_cloudAutoSave == enabled)
        return;
    m_cloudAutoSave = enabled;
    notifyListeners();
}

} // namespace orvane
