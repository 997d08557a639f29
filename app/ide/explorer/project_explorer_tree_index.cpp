/*
 * Prepares, for the root and each folder below it, the node and the rows that opening it alone
 * would add. The recursion uses the same keys and depths as flattening, so a key taken from a
 * visible row finds its entry here.
 */
#include "app/ide/explorer/project_explorer_tree_index.h"

#include "app/ide/explorer/project_explorer_tree_flatten.h"

namespace orvane {

namespace {

void explorerTreeIndexFolder(ProjectExplorerTreeIndex &index, const ProjectFileNode &node, int depth,
                             const QString &key)
{
    index.nodesByFolder.insert(key, node);
    // The set holds just this key, so subfolders come out as closed rows: a folder with one file
    // and one subfolder gives two rows, and nothing from inside the subfolder.
    index.rowsByFolder.insert(key, ProjectExplorerTreeFlatten::subtreeRowsForFolder(depth, QSet<QString>{key}, key, node));
    for (const ProjectFileNode &child : node.children) {
        if (!child.isFile)
            explorerTreeIndexFolder(index, child, depth + 1, ProjectExplorerTreeFlatten::folderKey(child, depth + 1));
    }
}

} // namespace

ProjectExplorerTreeIndex ProjectExplorerTreeIndex::fromTree(const ProjectFileNode &root)
{
    ProjectExplorerTreeIndex index;
    explorerTreeIndexFolder(index, root, 0, ProjectExplorerTreeFlatten::kRootFolderKey);
    return index;
}

} // namespace orvane
