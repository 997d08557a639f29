#include "app/ide/ide_cloud_auto_save_helper.h"

#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"

namespace orvane {

bool IdeCloudAutoSaveHelper::isEnabled()
{
    return appContainer().read<ControllerIdeSettings>().cloudAutoSave().value_or(true);
}

} // namespace orvane
