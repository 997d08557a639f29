#pragma once

#include "app/ide/explorer/project_explorer_visible_row.h"

#include <QList>
#include <QSet>
#include <QString>

namespace orvane {

class ProjectExplorerTreeFlatten {
public:
    static inline const QString kRootFolderKey = QStringLiteral("__project_root__");

    // The rows of the tree whose folders are in the expanded set, depth first;
    // the root row is always there.
    static QList<ProjectExplorerVisibleRow> flatten(const QSet<QString> &expanded, const ProjectFileNode &root);
    // Appends the rows of one node (and, when it is expanded, of its children).
    static void walk(QList<ProjectExplorerVisibleRow> &out, int depth, const QSet<QString> &expanded,
                     const ProjectFileNode &node);
    static QString folderKey(const ProjectFileNode &node, int depth);
    // The rows below a folder row at `depth`: none while the folder is
    // collapsed, else its children walked under the same set.
    static QList<ProjectExplorerVisibleRow> subtreeRowsForFolder(int depth, const QSet<QString> &expanded,
                                                                 const QString &folderKey,
                                                                 const ProjectFileNode &folder);
};

} // namespace orvane
