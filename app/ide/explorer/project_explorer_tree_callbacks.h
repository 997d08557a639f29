#pragma once

#include "app/project/files/project_explorer_target.h"

#include <QPoint>
#include <QString>

#include <functional>

namespace orvane {

// What the tree hands back to the explorer panel, which owns renames and
// the context menu.
struct ProjectExplorerTreeCallbacks {
    std::function<void(const ProjectExplorerTarget &target)> startRename;
    std::function<void(const ProjectExplorerTarget &target, const QString &newName)> commitRename;
    std::function<void()> cancelRename;
    // The position is global.
    std::function<void(const ProjectExplorerTarget &target, QPoint position)> showContextMenu;
};

} // namespace orvane
