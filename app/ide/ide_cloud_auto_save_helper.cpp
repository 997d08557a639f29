#include "app/ide/ide_cloud_auto_save_helper.h"

#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/session/controller_ide_session.h"

namespace orvane {

bool IdeCloudAutoSaveHelper::isEnabled()
{
    return appContainer().read<ControllerIdeSettings>().cloudAutoSave().value_or(true);
}

void IdeCloudAutoSaveHelper::cancelPendingEditorDebounce()
{
    try {
        appContainer().read<ControllerIdeSession>().cancelDebouncedDiskSaves();
    } catch (...) {
        // The switch itself is saved; a session that cannot be reached has
        // no timers to stop.
    }
}

void IdeCloudAutoSaveHelper::resumePendingEditorDebounce()
{
    try {
        appContainer().read<ControllerIdeSession>().resumeDebouncedDiskSaves();
    } catch (...) {
        // Edits still waiting are written by the next flush.
    }
}

} // namespace orvane
