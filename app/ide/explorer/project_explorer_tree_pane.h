#pragma once

#include "app/ide/explorer/explorer_file_selection_controller.h"
#include "app/ide/explorer/project_explorer_visible_row.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

namespace orvane {

// The explorer's row list: the visible rows of the project tree, the selected
// file kept in step with the session and scrolled into view. Rows have one
// fixed height, so a row's place is computed, never measured.
class ProjectExplorerTreePane : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 26;

    struct ViewState {
        QList<ProjectExplorerVisibleRow> rows;
        QSet<QString> expandedPaths;
    };

    // The session's expanded folders and selected file at the start.
    ProjectExplorerTreePane(ProjectFileNode root, QSet<QString> expandedFolderPaths,
                            std::optional<QString> selectedFilePath, QWidget *parent = nullptr);

    const ViewState &viewState() const { return m_viewState; }
    const QSet<QString> &expandedPaths() const { return m_expandedPaths; }
    const QHash<QString, int> &folderRowIndex() const { return m_folderRowIndex; }
    ExplorerFileSelectionController &fileSelection() { return m_fileSelection; }
    const std::optional<QString> &pendingScrollPath() const { return m_pendingScrollPath; }

    // A new tree from the loader.
    void setRoot(const ProjectFileNode &root);
    // The session's selected file changed.
    void setSelectedFilePath(const std::optional<QString> &path);
    // A click on a file row opens it where it already is on screen.
    void suppressNextScroll() { m_suppressNextScroll = true; }

    void mergeExpandedAncestors(const std::optional<QString> &path);
    void rebuildAllVisibleRows();
    void reindexFolderRows(const QList<ProjectExplorerVisibleRow> &rows, int from = 0);
    void scheduleScrollToSelectedFile();
    bool scrollToSelectedFileIfNeeded();
    // Opens or closes a folder row by its key.
    void toggleFolder(const QString &folderKey);
    // The row under a point of the viewport, -1 below the last one.
    int rowIndexAt(const QPoint &viewportPos) const;

signals:
    void viewStateChanged();
    // A file row was clicked; the session decides what opens.
    void fileRowClicked(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void publishViewState(QList<ProjectExplorerVisibleRow> rows);
    void scrollToPendingFile();
    int fileRowIndex(const QString &path) const;
    void revealRow(int index);
    void updateScrollRange();

    ProjectFileNode m_root;
    QSet<QString> m_expandedPaths;
    ViewState m_viewState;
    ExplorerFileSelectionController m_fileSelection;
    QHash<QString, int> m_folderRowIndex;
    std::optional<QString> m_pendingScrollPath;
    bool m_suppressNextScroll = false;
};

} // namespace orvane
