#pragma once

#include "app/ide/explorer/project_explorer_tree_callbacks.h"
#include "app/ide/explorer/project_explorer_tree_index.h"

#include <QListView>
#include <QMetaObject>

#include <memory>
#include <optional>

namespace orvane {

class ControllerIdeSession;
class OrvaneInlineRenameField;
class ProjectExplorerTreeModel;

// The explorer's file tree: a flat list of 26 px rows over the tree model,
// kept in step with the session's expanded folders and selected file. A
// click opens a file or toggles a folder, a second click on the same row
// within 300 ms renames it in place, a right click asks for the menu.
class ProjectExplorerTreePane : public QListView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 26;
    // Room below the last row, so it never sits on the panel's edge.
    static constexpr int kBottomPadding = 12;

    ProjectExplorerTreePane(ControllerIdeSession &session, ProjectExplorerTreeCallbacks callbacks,
                            QWidget *parent = nullptr);
    ~ProjectExplorerTreePane() override;

    // A different tree object lists all rows again; the same one changes
    // nothing.
    void setTree(std::shared_ptr<const ProjectFileNode> tree, std::shared_ptr<const ProjectExplorerTreeIndex> index);
    // The row whose file path or folder key this is shows the rename field.
    void setRenamePath(const std::optional<QString> &path);
    const std::optional<QString> &renamePath() const { return m_renamePath; }
    OrvaneInlineRenameField *renameField() const;

    ProjectExplorerTreeModel *treeModel() const { return m_model; }
    const std::optional<QString> &pendingScrollPath() const { return m_pendingScrollPath; }
    // Commits the rename field, or cancels a rename that has none.
    void finishRename();

    // From the rename field of a row.
    void renameSubmitted(int row, const QString &text);
    void renameCancelled();

signals:
    // A right click where no row is (global position).
    void emptySpaceContextMenuRequested(QPoint position);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // Enter or Space on the current row does what a click on it does; the
    // arrows move the current row.
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void updateGeometries() override;

private:
    void followSession();
    void handleExplorerPointerUp(int row);
    void handleRowTap(int row);
    void toggleFolder(const QString &folderKey);
    void selectedPathChanged(const std::optional<QString> &path);
    void scheduleScrollToSelectedFile();
    bool scrollToSelectedFileIfNeeded();
    void scrollToPendingFile();
    void revealRow(int row);
    void syncRenameEditor();

    ControllerIdeSession &m_session;
    ProjectExplorerTreeCallbacks m_callbacks;
    ProjectExplorerTreeModel *m_model;
    std::optional<QString> m_renamePath;
    QPersistentModelIndex m_editorRow;
    std::optional<qint64> m_lastTapMicros;
    std::optional<QString> m_lastTapKey;
    bool m_tapSelection = false;
    std::optional<QString> m_pendingScrollPath;
    std::optional<QString> m_sessionSelectedPath;
    int m_pressedRow = -1;
    QMetaObject::Connection m_sessionConnection;
};

} // namespace orvane
