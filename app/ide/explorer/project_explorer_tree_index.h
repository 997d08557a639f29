#pragma once

#include "app/ide/explorer/project_explorer_visible_row.h"

#include <QHash>
#include <QList>
#include <QString>

namespace orvane {

// Built once per tree, so that opening a folder whose subfolders are all
// closed inserts rows that already exist instead of walking the tree.
struct ProjectExplorerTreeIndex {
    // Folder key → the folder's node, for the root and every folder.
    QHash<QString, ProjectFileNode> nodesByFolder;
    // Folder key → the rows that expanding that folder alone inserts.
    QHash<QString, QList<ProjectExplorerVisibleRow>> rowsByFolder;

    static ProjectExplorerTreeIndex fromTree(const ProjectFileNode &root);
};

} // namespace orvane
