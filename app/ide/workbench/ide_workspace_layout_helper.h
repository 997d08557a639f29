#pragma once

#include "app/ide/workbench/ide_user_config_model.h"
#include "app/ide/workbench/ide_workspace_layout_mode.h"

#include <QList>

namespace orvane {

class IdeWorkspaceLayoutHelper {
public:
    // A list that is not the three zones once each gives `explorerEditorAi`.
    static IdeWorkspaceLayoutMode modeFor(const QList<IdeLayoutZoneId> &order);
    // Whether the AI zone comes before the editor; a missing zone counts as
    // position −1.
    static bool designAiOnLeft(const QList<IdeLayoutZoneId> &order);
};

} // namespace orvane
