#pragma once

#include "app/ide/explorer/project_explorer_tree_index.h"
#include "app/ide/explorer/project_explorer_visible_row.h"
#include "app/project/files/project_explorer_target.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <optional>

namespace orvane {

// The explorer's visible rows. Opening and closing a folder patches one
// range of rows in place (so the view keeps every other row, its editor and
// its scroll position) and renumbers the folder-row index from the change
// on; only a new tree or a session change that is not a plain expansion
// lists all rows again.
class ProjectExplorerTreeModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        DepthRole = Qt::UserRole + 1,
        IsFileRole,
        PathRole,
        // The folder key for a folder row; empty for a file row.
        FolderKeyRole,
        // "f:" and the path, or "d:" and the folder key.
        ListKeyRole,
        ExpandedRole,
        SelectedRole,
    };

    explicit ProjectExplorerTreeModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The same tree object changes nothing; another one lists all rows.
    void setTree(std::shared_ptr<const ProjectFileNode> tree, std::shared_ptr<const ProjectExplorerTreeIndex> index);
    const std::shared_ptr<const ProjectFileNode> &tree() const { return m_tree; }

    const QList<ProjectExplorerVisibleRow> &rows() const { return m_rows; }
    const QSet<QString> &expandedPaths() const { return m_expandedPaths; }
    const QHash<QString, int> &folderRowIndex() const { return m_folderRowIndex; }

    // Takes the set without listing rows again; rebuildAllVisibleRows does.
    void setExpandedPaths(const QSet<QString> &expanded) { m_expandedPaths = expanded; }
    // Every folder above the path joins the expanded set.
    void mergeExpandedAncestors(const std::optional<QString> &path);
    void rebuildAllVisibleRows();
    void expandFolder(const QString &folderKey);
    void collapseFolder(const QString &folderKey);
    void toggleFolder(const QString &folderKey);
    // The session's expanded set: new folders below listed ones open in
    // place, parents first; anything else lists all rows from that set.
    void applyExpandedFolderPathsFromSession(const QSet<QString> &sessionExpanded);

    // Repaints the two rows whose mark changes, nothing else.
    void setSelectedPath(const std::optional<QString> &path);
    const std::optional<QString> &selectedPath() const { return m_selectedPath; }

    // -1 when the path has no file row.
    int fileRow(const QString &path) const;
    // The row whose rename key (a file's path, a folder's key) is `key`.
    int rowForRenameKey(const QString &key) const;
    static QString renameKey(const ProjectExplorerVisibleRow &row);
    static QString listKey(const ProjectExplorerVisibleRow &row);
    ProjectExplorerTarget targetForRow(int row) const;

signals:
    // After every change of the row list (patch or full listing).
    void published();

private:
    void reindexFolderRows(int from);
    QList<ProjectExplorerVisibleRow> rowsToInsert(int depth, const QString &folderKey) const;

    std::shared_ptr<const ProjectFileNode> m_tree;
    std::shared_ptr<const ProjectExplorerTreeIndex> m_index;
    QList<ProjectExplorerVisibleRow> m_rows;
    QSet<QString> m_expandedPaths;
    QHash<QString, int> m_folderRowIndex;
    std::optional<QString> m_selectedPath;
};

} // namespace orvane
