/*
 * Turns a project tree into the flat, depth-first list of rows the explorer shows, going down only
 * into folders whose key is in the expanded set. A folder's descendants directly follow its own
 * row at greater depths, so they form one unbroken run.
 */
#include "app/ide/explorer/project_explorer_tree_flatten.h"

namespace orvane {

QString ProjectExplorerTreeFlatten::folderKey(const ProjectFileNode &node, int depth)
{
    // Depth alone decides what the root is, whatever its name or path, so a subfolder must be
    // walked with its real depth to get its own key.
    if (depth == 0)
        return kRootFolderKey;
    return node.path.isEmpty() ? node.name : node.path;
}

QList<ProjectExplorerVisibleRow> ProjectExplorerTreeFlatten::flatten(const QSet<QString> &expanded,
                                                                     const ProjectFileNode &root)
{
    QList<ProjectExplorerVisibleRow> rows;
    walk(rows, 0, expanded, root);
    return rows;
}

void ProjectExplorerTreeFlatten::walk(QList<ProjectExplorerVisibleRow> &out, int depth,
                                      const QSet<QString> &expanded, const ProjectFileNode &node)
{
    if (node.isFile) {
        out.append(ProjectExplorerVisibleRow{node, depth, true, std::nullopt});
        return;
    }
    const QString key = folderKey(node, depth);
    // The folder's row is added before the expansion check, so a collapsed folder still shows
    // while its children do not.
    out.append(ProjectExplorerVisibleRow{node, depth, false, key});
    if (!expanded.contains(key))
        return;
    for (const auto &child : node.children)
        walk(out, depth + 1, expanded, child);
}

QList<ProjectExplorerVisibleRow> ProjectExplorerTreeFlatten::subtreeRowsForFolder(int depth,
                                                                                  const QSet<QString> &expanded,
                                                                                  const QString &folderKey,
                                                                                  const ProjectFileNode &folder)
{
    QList<ProjectExplorerVisibleRow> rows;
    if (!expanded.contains(folderKey))
        return rows;
    // The given depth is the folder's own; children of a folder at depth 1 become rows at depth 2.
    for (const auto &child : folder.children)
        walk(rows, depth + 1, expanded, child);
    return rows;
}

} // namespace orvane
