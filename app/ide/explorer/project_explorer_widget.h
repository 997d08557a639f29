#pragma once

#include "app/ide/explorer/project_explorer_disk_paths_loader.h"
#include "app/ide/explorer/project_explorer_disk_paths_source.h"
#include "app/ide/explorer/project_explorer_tree_index.h"
#include "app/platform/file_model.h"
#include "app/project/files/project_explorer_menu_helper.h"
#include "app/project/files/project_explorer_services.h"
#include "app/project/files/project_explorer_target.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QStackedWidget;

namespace orvane {

class ControllerIdeSession;
class ControllerIdeSettings;
class IdePanelHeaderIconButton;
class ProjectExplorerTreePane;

// What the panel reaches beyond the session; an empty member takes the
// program's own.
struct ProjectExplorerWidgetDeps {
    // None: the session's root through the shared disk-read cache.
    std::shared_ptr<ProjectExplorerDiskPathsSource> listing;
    std::optional<ProjectExplorerServices> services;
    // The name of the project open in the editor; none: the open
    // project's own, "Project" without one.
    std::optional<QString> projectName;
    // The project history follows a new root.
    std::function<void(const std::optional<QString> &root)> projectRootChanged;
    ControllerIdeSettings *settings = nullptr;
};

// The explorer panel: a header with the panel's actions and the number of
// files, and the project's file tree below. It owns the listing of the
// project root, turns it into the tree, and coordinates the inline rename
// and the context menu; the file operations are the menu helper's.
class ProjectExplorerWidget : public QWidget {
    Q_OBJECT
public:
    using Deps = ProjectExplorerWidgetDeps;

    static inline const QString couldNotRename = QStringLiteral("Could not rename.");

    // As the workbench's explorer pane creates it: the project root it was
    // keyed by, the project's file records and whether they still load.
    ProjectExplorerWidget(std::optional<QString> projectRoot, QList<FileModel> files, bool hydrating,
                          ControllerIdeSession &session, Deps deps = {}, QWidget *parent = nullptr);
    ~ProjectExplorerWidget() override;

    // New file records or loading flag from the pane.
    void setFiles(QList<FileModel> files, bool hydrating);

    // The refresh callback of every file operation: a forced listing.
    void handleProjectChanged();
    void openFile(const QString &path);
    void startInlineRename(const ProjectExplorerTarget &target);
    QCoro::Task<void> commitInlineRename(ProjectExplorerTarget target, QString newName);
    void cancelInlineRename();
    void showContextMenu(const ProjectExplorerTarget &target, QPoint globalPosition);

    const std::optional<QString> &renamePath() const { return m_renamePath; }
    const ProjectExplorerDiskPathsLoader &loader() const { return *m_loader; }
    ProjectExplorerTreePane *tree() const { return m_tree; }
    QLabel *countLabel() const { return m_count; }
    QLabel *messageLabel() const { return m_message; }
    QWidget *headerBox() const { return m_headerBox; }
    // The header's buttons by their tooltip, the compact menu button's too.
    IdePanelHeaderIconButton *headerButton(const QString &tooltip) const;
    bool headerIsCompact() const { return m_compact; }
    // The compact header's menu, as it opens now.
    QMenu *buildCompactMenu(QWidget *parent);
    const QStringList &explorerPathList() const { return m_explorerPaths; }
    QString rootName() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncExplorerWithWorkspace();
    void rebuild();
    void rebuildHeader();
    void applyHeaderWidth();
    QString newFileFolder() const;
    bool diskBacked() const;
    QStringList filePaths() const;
    void reload(bool force);
    // The header's and the compact menu's "New File" and "New Dart File".
    void startNewFile(bool dart);
    // What the menu helper calls back; nothing once the panel is gone.
    ProjectExplorerMenuHelper::OpenFile openFileCallback();
    ProjectExplorerMenuHelper::ReloadExplorer refreshCallback();

    ControllerIdeSession &m_session;
    Deps m_deps;
    ProjectExplorerServices m_services;
    QList<FileModel> m_files;
    bool m_hydrating;
    ProjectExplorerDiskPathsLoader *m_loader;
    std::optional<QString> m_renamePath;
    std::optional<QString> m_watchedRoot;
    qint64 m_watchedRevision = -1;

    // Memos: an unchanged listing keeps the same tree object, so the tree
    // keeps its rows and open folders.
    std::optional<QStringList> m_memoFilePaths;
    std::optional<QStringList> m_memoDiskPaths;
    int m_memoFileCount = 0;
    QStringList m_explorerPaths;
    std::optional<QStringList> m_treePaths;
    QString m_treeRootName;
    std::shared_ptr<const ProjectFileNode> m_treeNode;
    std::shared_ptr<const ProjectExplorerTreeIndex> m_treeIndex;
    QStringList m_folderPaths;

    QWidget *m_headerBox;
    QWidget *m_wideRow;
    QWidget *m_compactRow;
    QLabel *m_count;
    QWidget *m_busy;
    QStackedWidget *m_body;
    QLabel *m_message;
    ProjectExplorerTreePane *m_tree;
    QList<IdePanelHeaderIconButton *> m_wideButtons;
    IdePanelHeaderIconButton *m_menuButton = nullptr;
    bool m_compact = false;
    bool m_hasRoot = false;
};

} // namespace orvane
