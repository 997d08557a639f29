/*
 * Holds the explorer's tree as a flat list of visible rows and keeps it in step with the set of
 * open folder keys. Expanding takes ready rows from the index, or walks the folder when something
 * below it is open too; collapsing cuts out the run of deeper rows. Both patch the rows and the
 * folder-row index together, then emit published. setExpandedPaths and mergeExpandedAncestors
 * change only the set, so the rows agree with it only after a rebuild.
 */
#include "app/ide/explorer/project_explorer_tree_model.h"

#include "app/ide/explorer/project_explorer_tree_flatten.h"

#include <algorithm>

namespace orvane {

namespace {

QString explorerModelNormalPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

} // namespace

ProjectExplorerTreeModel::ProjectExplorerTreeModel(QObject *parent) : QAbstractListModel(parent) {}

int ProjectExplorerTreeModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat and nesting is only a depth value, so no row has child rows in Qt's sense.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProjectExplorerTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const ProjectExplorerVisibleRow &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole: return row.node.name;
    case DepthRole: return row.depth;
    case IsFileRole: return row.isFile;
    case PathRole: return row.node.path;
    case FolderKeyRole: return row.folderKey.value_or(QString());
    case ListKeyRole: return listKey(row);
    case ExpandedRole: return row.folderKey && m_expandedPaths.contains(*row.folderKey);
    case SelectedRole:
        // The stored selected path is already normalised, so only the row's side needs converting
        // before the comparison.
        return row.isFile && m_selectedPath && explorerModelNormalPath(row.node.path) == *m_selectedPath;
    default: return {};
    }
}

void ProjectExplorerTreeModel::setTree(std::shared_ptr<const ProjectFileNode> tree,
                                       std::shared_ptr<const ProjectExplorerTreeIndex> index)
{
    // Compares pointers, not contents: an equal tree in a new object still lists all rows again.
    if (tree == m_tree)
        return;
    m_tree = std::move(tree);
    m_index = std::move(index);
    // The caller may pass no index, in which case it is built from the tree here, since
    // expandFolder finds no rows to insert without one.
    if (m_tree && !m_index)
        m_index = std::make_shared<const ProjectExplorerTreeIndex>(ProjectExplorerTreeIndex::fromTree(*m_tree));
    rebuildAllVisibleRows();
}

void ProjectExplorerTreeModel::mergeExpandedAncestors(const std::optional<QString> &path)
{
    if (!path)
        return;
    const QStringList parts = explorerModelNormalPath(*path).split(QLatin1Char('/'));
    QString prefix;
    // The last part is left out because it is the item itself: "lib/src/a.dart" adds "lib" and
    // "lib/src". The root's key is not added.
    for (int i = 0; i + 1 < parts.size(); ++i) {
        prefix = i == 0 ? parts[i] : prefix + QLatin1Char('/') + parts[i];
        m_expandedPaths.insert(prefix);
    }
}

void ProjectExplorerTreeModel::rebuildAllVisibleRows()
{
    // A reset invalidates the view's persistent indexes, which is why folder changes are patched
    // in place where possible.
    beginResetModel();
    m_rows = m_tree ? ProjectExplorerTreeFlatten::flatten(m_expandedPaths, *m_tree) : QList<ProjectExplorerVisibleRow>{};
    reindexFolderRows(0);
    endResetModel();
    emit published();
}

// Starting above 0, this only overwrites positions from there on and leaves stale keys alone, so a
// caller that removes rows must first remove their keys.
void ProjectExplorerTreeModel::reindexFolderRows(int from)
{
    if (from == 0)
        m_folderRowIndex.clear();
    for (int i = from; i < m_rows.size(); ++i) {
        if (m_rows[i].folderKey)
            m_folderRowIndex.insert(*m_rows[i].folderKey, i);
    }
}

QList<ProjectExplorerVisibleRow> ProjectExplorerTreeModel::rowsToInsert(int depth, const QString &folderKey) const
{
    if (!m_index)
        return {};
    // The slash keeps "lib2" from counting as a folder below "lib". The folder's own key must
    // already be in the set: the root test counts it, and the walk returns nothing without it.
    const QString below = folderKey + QLatin1Char('/');
    const bool descendantStillOpen = std::any_of(m_expandedPaths.cbegin(), m_expandedPaths.cend(),
                                                 [&below](const QString &key) { return key.startsWith(below); });
    // The root's children are not its key plus "/": any other open folder
    // is a descendant of the root.
    const bool rootWithOpenFolders =
        folderKey == ProjectExplorerTreeFlatten::kRootFolderKey && m_expandedPaths.size() > 1;
    // The prepared rows show subfolders closed, so they fit only when nothing below is open. If
    // "lib/src" is still in the set when "lib" opens, its rows must appear too, and the folder is
    // walked instead.
    if (descendantStillOpen || rootWithOpenFolders) {
        const auto node = m_index->nodesByFolder.constFind(folderKey);
        if (node == m_index->nodesByFolder.cend())
            return {};
        return ProjectExplorerTreeFlatten::subtreeRowsForFolder(depth, m_expandedPaths, folderKey, *node);
    }
    return m_index->rowsByFolder.value(folderKey);
}

void ProjectExplorerTreeModel::expandFolder(const QString &folderKey)
{
    const auto at = m_folderRowIndex.constFind(folderKey);
    // A folder that is already open, or has no visible row, is left alone and its key is not
    // added.
    if (m_expandedPaths.contains(folderKey) || at == m_folderRowIndex.cend())
        return;
    // The row number is copied because renumbering the hash later would invalidate the iterator.
    const int folderRow = *at;
    m_expandedPaths.insert(folderKey);
    const QList<ProjectExplorerVisibleRow> inserted = rowsToInsert(m_rows[folderRow].depth, folderKey);
    const QModelIndex folderIndex = index(folderRow);
    emit dataChanged(folderIndex, folderIndex, {ExpandedRole});
    if (!inserted.isEmpty()) {
        const int first = folderRow + 1;
        // Qt expects an inclusive last row: two rows under a folder at row 3 are announced as 4 to
        // 5.
        beginInsertRows(QModelIndex(), first, first + int(inserted.size()) - 1);
        QList<ProjectExplorerVisibleRow> rows;
        rows.reserve(m_rows.size() + inserted.size());
        rows.append(m_rows.mid(0, first));
        rows.append(inserted);
        rows.append(m_rows.mid(first));
        m_rows = std::move(rows);
        // Renumbering comes before endInsertRows, so slots that react to the insertion find the
        // rows and the index in agreement.
        reindexFolderRows(first);
        endInsertRows();
    }
    emit published();
}

void ProjectExplorerTreeModel::collapseFolder(const QString &folderKey)
{
    const auto at = m_folderRowIndex.constFind(folderKey);
    if (at == m_folderRowIndex.cend())
        return;
    const int folderRow = *at;
    m_expandedPaths.remove(folderKey);
    if (folderKey == ProjectExplorerTreeFlatten::kRootFolderKey) {
        // Closing a folder also forgets the open folders below it, so reopening shows just its
        // direct children. For the root that means the whole set.
        m_expandedPaths.clear();
    } else {
        const QString below = folderKey + QLatin1Char('/');
        m_expandedPaths.removeIf([&below](const QString &key) { return key.startsWith(below); });
    }
    const QModelIndex folderIndex = index(folderRow);
    emit dataChanged(folderIndex, folderIndex, {ExpandedRole});
    const int depth = m_rows[folderRow].depth;
    const int first = folderRow + 1;
    int end = first;
    // Depth-first order puts the subtree directly below the folder. With depths 1, 2, 3, 2, 1 from
    // the folder on, the loop stops at the last one and three rows go.
    while (end < m_rows.size() && m_rows[end].depth > depth)
        ++end;
    if (end > first) {
        beginRemoveRows(QModelIndex(), first, end - 1);
        for (int i = first; i < end; ++i) {
            if (m_rows[i].folderKey)
                m_folderRowIndex.remove(*m_rows[i].folderKey);
        }
        m_rows.remove(first, end - first);
        reindexFolderRows(first);
        endRemoveRows();
    }
    emit published();
}

void ProjectExplorerTreeModel::toggleFolder(const QString &folderKey)
{
    if (m_expandedPaths.contains(folderKey))
        collapseFolder(folderKey);
    else
        expandFolder(folderKey);
}

void ProjectExplorerTreeModel::applyExpandedFolderPathsFromSession(const QSet<QString> &sessionExpanded)
{
    if (sessionExpanded == m_expandedPaths)
        return;
    // Only a set that keeps each open folder and adds more can be applied as in-place expansions.
    if (m_expandedPaths.size() < sessionExpanded.size() && sessionExpanded.contains(m_expandedPaths)) {
        QStringList added;
        for (const QString &key : sessionExpanded) {
            if (!m_expandedPaths.contains(key))
                added.append(key);
        }
        // Fewer slashes come first, so "lib" opens before "lib/src", whose row exists only once
        // its parent is open.
        std::sort(added.begin(), added.end(), [](const QString &a, const QString &b) {
            return a.count(QLatin1Char('/')) < b.count(QLatin1Char('/'));
        });
        bool ranThrough = true;
        for (const QString &key : added) {
            // A key without a visible row cannot be patched in. The expansions already made do no
            // harm, as the full listing below starts from the session's set.
            if (!m_folderRowIndex.contains(key)) {
                ranThrough = false;
                break;
            }
            expandFolder(key);
        }
        if (ranThrough && m_expandedPaths == sessionExpanded)
            return;
    }
    m_expandedPaths = sessionExpanded;
    rebuildAllVisibleRows();
}

void ProjectExplorerTreeModel::setSelectedPath(const std::optional<QString> &path)
{
    const std::optional<QString> next = path ? std::optional<QString>(explorerModelNormalPath(*path)) : std::nullopt;
    if (next == m_selectedPath)
        return;
    const std::optional<QString> old = m_selectedPath;
    // The new path is stored before the signals, so a view that asks for SelectedRole gets the new
    // answer for both rows. A file under a closed folder has no row to repaint and gets its mark
    // when it is listed.
    m_selectedPath = next;
    for (const auto &changed : {old, next}) {
        if (!changed)
            continue;
        const int row = fileRow(*changed);
        if (row >= 0)
            emit dataChanged(index(row), index(row), {SelectedRole});
    }
}

int ProjectExplorerTreeModel::fileRow(const QString &path) const
{
    const QString wanted = explorerModelNormalPath(path);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].isFile && explorerModelNormalPath(m_rows[i].node.path) == wanted)
            return i;
    }
    return -1;
}

QString ProjectExplorerTreeModel::renameKey(const ProjectExplorerVisibleRow &row)
{
    return row.folderKey ? *row.folderKey : row.node.path;
}

int ProjectExplorerTreeModel::rowForRenameKey(const QString &key) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        // The root row at depth 0 is skipped, so its key never yields a row to rename.
        if (m_rows[i].depth > 0 && renameKey(m_rows[i]) == key)
            return i;
    }
    return -1;
}

// The prefix keeps a file and a folder with the same path apart.
QString ProjectExplorerTreeModel::listKey(const ProjectExplorerVisibleRow &row)
{
    if (row.isFile)
        return QStringLiteral("f:") + row.node.path;
    return QStringLiteral("d:") + row.folderKey.value_or(QString());
}

ProjectExplorerTarget ProjectExplorerTreeModel::targetForRow(int row) const
{
    // There is no range check here, so the caller must pass the number of an existing row.
    const ProjectExplorerVisibleRow &r = m_rows[row];
    // The root is tested first because it also has a folder key; its target carries the fixed root
    // path instead of that key.
    if (r.depth == 0)
        return ProjectExplorerTarget{ProjectExplorerTargetKind::root, ProjectExplorerTarget::rootPath, r.node.name};
    if (r.isFile)
        return ProjectExplorerTarget{ProjectExplorerTargetKind::file, r.node.path, r.node.name};
    return ProjectExplorerTarget{ProjectExplorerTargetKind::folder, r.folderKey.value_or(QString()), r.node.name};
}

} // namespace orvane
