#pragma once

#include "app/project/files/project_file_node.h"

#include <QString>

#include <optional>

namespace orvane {

// One row the explorer shows. Folder rows carry the key the expanded set holds.
struct ProjectExplorerVisibleRow {
    ProjectFileNode node;
    int depth = 0;
    bool isFile = false;
    std::optional<QString> folderKey;
};

} // namespace orvane
