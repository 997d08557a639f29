/*
 * Builds the explorer panel: a header of buttons and a file count above a body that shows either
 * the file tree or a message. Session changes, new file records and finished disk listings lead to
 * rebuild(), which derives paths, tree and index from them and hands these to the pane. reload()
 * starts a listing, and the loader's changed signal brings the result back to rebuild(). For a
 * rename, the pane reports the target, this widget holds the path and passes it back down, and the
 * commit runs as a coroutine. Work that outlives a call holds the widget through a QPointer.
 */
#include "app/ide/explorer/project_explorer_widget.h"

#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/async.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/explorer/project_explorer_paths.h"
#include "app/ide/explorer/project_explorer_tree_flatten.h"
#include "app/ide/explorer/project_explorer_tree_pane.h"
#include "app/ide/explorer/session_explorer_disk_paths.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/files/project_explorer_menu_helper.h"
#include "app/project/files/project_file_tree_rezerer.h"
#include "app/project/project_workspace_helper.h"
#include "app/ui/ide_panel_header.h"
#include "app/ui/ide_sidebar_toggle.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The tooltip is also the accessible name and the key headerButton() searches by, so it must
// differ between buttons. onPressed may be empty, as it is when no project is open.
IdePanelHeaderIconButton *explorerHeaderButton(const QString &tooltip, const QString &icon,
                                               std::function<void()> onPressed, QWidget *parent)
{
    IdePanelHeaderIconButton::Options options;
    options.tooltip = tooltip;
    options.icon = icon;
    auto *button = new IdePanelHeaderIconButton(options, std::move(onPressed), parent);
    button->setMinimumSize(28, 28);
    button->setAccessibleName(tooltip);
    return button;
}

QLabel *explorerDimLabel(QWidget *parent, double size)
{
    auto *label = new QLabel(parent);
    // Texts here may carry a gateway's words: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(orvaneFont(size, 500));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(OrvaneColors::faintText).name(QColor::HexArgb)));
    return label;
}

} // namespace

// The root shown is always the session's; the one given is not kept.
ProjectExplorerWidget::ProjectExplorerWidget(std::optional<QString> /*projectRoot*/, QList<FileModel> files,
                                             bool hydrating, ControllerIdeSession &session, Deps deps,
                                             QWidget *parent)
    : QWidget(parent), m_session(session), m_deps(std::move(deps)),
      m_services(m_deps.services ? *m_deps.services : ProjectExplorerServices::installed()),
      m_files(std::move(files)), m_hydrating(hydrating)
{
    // A listing given in the deps takes the place of the session's own disk listing.
    std::shared_ptr<ProjectExplorerDiskPathsSource> source =
        m_deps.listing ? m_deps.listing : std::make_shared<SessionExplorerDiskPaths>(m_session);
    m_loader = new ProjectExplorerDiskPathsLoader(std::move(source), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 0);
    column->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    auto *toggle = new IdeSidebarToggleButton(IdeSidebarToggleSide::left, QStringLiteral("Hide project explorer"),
                                              [this] { m_session.toggleExplorerPanelCollapsed(); }, 28.0, this);
    header->addWidget(toggle);
    m_headerBox = new QWidget(this);
    m_headerBox->setFixedHeight(36);
    m_headerBox->setObjectName(QStringLiteral("explorerHeaderBox"));
    m_headerBox->setAttribute(Qt::WA_StyledBackground);
    m_headerBox->setStyleSheet(QStringLiteral("#explorerHeaderBox { background: %1; border-radius: 8px; }")
                                   .arg(rgba(OrvaneColors::raisedSurface).name(QColor::HexArgb)));
    auto *boxLayout = new QHBoxLayout(m_headerBox);
    boxLayout->setContentsMargins(4, 0, 4, 0);
    boxLayout->setSpacing(0);
    // Both rows sit in the same box for good; applyHeaderWidth() shows one and hides the other.
    m_wideRow = new QWidget(m_headerBox);
    m_compactRow = new QWidget(m_headerBox);
    new QHBoxLayout(m_wideRow);
    new QHBoxLayout(m_compactRow);
    for (QWidget *row : {m_wideRow, m_compactRow}) {
        row->layout()->setContentsMargins(0, 0, 0, 0);
        row->layout()->setSpacing(0);
        boxLayout->addWidget(row);
    }
    // The count and the busy mark are made once here, while rebuildHeader() replaces the buttons
    // around them. They must therefore never be deleted together with the row's contents.
    m_count = explorerDimLabel(this, 10);
    m_count->setContentsMargins(4, 0, 4, 0);
    m_busy = new OrvaneBusyMark(12, this);
    m_busy->setFixedSize(12, 12);
    header->addWidget(m_headerBox, 1);
    column->addLayout(header);

    m_body = new QStackedWidget(this);
    m_message = explorerDimLabel(m_body, 12);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setContentsMargins(16, 0, 16, 0);
    ProjectExplorerTreeCallbacks callbacks;
    callbacks.startRename = [this](const ProjectExplorerTarget &target) { startInlineRename(target); };
    // commitInlineRename() is a coroutine and the pane's callback is a plain function, so the task
    // is handed to spawn() and the pane does not wait for the result.
    callbacks.commitRename = [this](const ProjectExplorerTarget &target, const QString &name) {
        spawn(commitInlineRename(target, name), QStringLiteral("ProjectExplorerWidget.commitInlineRename"));
    };
    callbacks.cancelRename = [this] { cancelInlineRename(); };
    callbacks.showContextMenu = [this](const ProjectExplorerTarget &target, QPoint position) {
        showContextMenu(target, position);
    };
    m_tree = new ProjectExplorerTreePane(m_session, std::move(callbacks), m_body);
    // Empty space has no row to take a target from, so the menu opens for the project root.
    connect(m_tree, &ProjectExplorerTreePane::emptySpaceContextMenuRequested, this, [this](QPoint position) {
        showContextMenu(
            ProjectExplorerTarget{ProjectExplorerTargetKind::root, ProjectExplorerTarget::rootPath, rootName()},
            position);
    });
    m_body->addWidget(m_message);
    m_body->addWidget(m_tree);
    column->addWidget(m_body, 1);

    // Starting values for syncExplorerWithWorkspace(). They are set before the connection, so the
    // first signal reacts only to a real change of root or revision.
    m_watchedRoot = m_session.projectRoot();
    m_watchedRevision = m_session.diskRevision();
    connect(m_loader, &ProjectExplorerDiskPathsLoader::changed, this, [this] { rebuild(); });
    connect(&m_session, &ChangeNotifier::changed, this, [this] { syncExplorerWithWorkspace(); });
    // Fills the panel with what is known now; the disk listing starts only after the frame and
    // comes back through the changed signal.
    rebuild();
    AfterFrame::schedule(this, [this] { reload(false); });
}

ProjectExplorerWidget::~ProjectExplorerWidget() = default;

// A listing for another root is replaced even while a load is running. One that is only out of
// date by revision waits if the loader is busy.
void ProjectExplorerWidget::setFiles(QList<FileModel> files, bool hydrating)
{
    m_files = std::move(files);
    m_hydrating = hydrating;
    rebuild();
    if (m_session.projectRoot() != m_loader->loadedRoot() ||
        (m_session.diskRevision() != m_loader->loadedRevision() && !m_loader->isLoading()))
        reload(false);
}

// Returns before the listing is done; callers must not read diskPaths() right after it and expect
// new contents. With force false the loader may answer from its cache.
void ProjectExplorerWidget::reload(bool force)
{
    spawn(m_loader->reloadDiskPaths(force), QStringLiteral("ProjectExplorerWidget.reloadDiskPaths"));
}

// The session signals all its changes through one signal, so root and revision are each compared
// with the last value seen. Without this, each opened file or toggled folder would start new work
// here.
void ProjectExplorerWidget::syncExplorerWithWorkspace()
{
    const std::optional<QString> root = m_session.projectRoot();
    const qint64 revision = m_session.diskRevision();
    if (root != m_watchedRoot) {
        // Stored before the calls below, so a session change signalled from within them does not
        // handle the same root twice.
        m_watchedRoot = root;
        if (m_deps.projectRootChanged) {
            m_deps.projectRootChanged(root);
        } else {
            const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
            const std::optional<QString> id = project ? std::optional<QString>(project->uid) : std::nullopt;
            spawn(appContainer().read<ControllerProjectGit>().attachProject(id, root),
                  QStringLiteral("ProjectExplorerWidget.attachProject"));
        }
        // No reload is called here for the new root: rebuild() sees that the loaded root differs
        // and schedules one itself, unless a load is already running.
        rebuild();
    }
    if (revision != m_watchedRevision) {
        m_watchedRevision = revision;
        // A failed listing is tried afresh, not from the cache that failed.
        reload(m_loader->loadError().has_value());
    }
}

// Used after files were changed from the explorer and by Refresh, where a cached listing would
// miss the change.
void ProjectExplorerWidget::handleProjectChanged()
{
    reload(true);
}

void ProjectExplorerWidget::openFile(const QString &path)
{
    m_session.openEditorFile(path);
}

// The project root cannot be renamed. A file is opened first, so it is also the active file while
// its name is edited; a folder is not. The path is kept here as well as in the pane, because
// commit and cancel both read it here.
void ProjectExplorerWidget::startInlineRename(const ProjectExplorerTarget &target)
{
    if (target.kind == ProjectExplorerTargetKind::root)
        return;
    if (target.kind == ProjectExplorerTargetKind::file)
        openFile(target.path);
    m_renamePath = target.path;
    m_tree->setRenamePath(m_renamePath);
}

// Target and name are taken by value, since the coroutine goes on after the caller's references
// may be gone. The rename ends on screen before the first wait, whatever its outcome; a failure is
// reported later by a snack bar.
QCoro::Task<void> ProjectExplorerWidget::commitInlineRename(ProjectExplorerTarget target, QString newName)
{
    // Copied before the reset below. A second commit of the same rename finds m_renamePath empty
    // and stops at the check that follows.
    const std::optional<QString> renaming = m_renamePath;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    m_renamePath.reset();
    m_tree->setRenamePath(std::nullopt);
    const std::optional<QString> root = m_session.projectRoot();
    if (!renaming || !root)
        co_return;
    QPointer<ProjectExplorerWidget> self(this);
    ProjectExplorerMenuHelper helper(m_services);
    ProjectExplorerMenuHelper::ReloadExplorer refresh = refreshCallback();
    const bool renamed = co_await helper.commitRename(newName, refresh, *root, target);
    // The order matters: self must be tested before m_services, a member that is gone if the
    // widget was destroyed during the wait.
    if (renamed || !self || !ORVANE_FILLED(m_services.showSnackBar))
        co_return;
    m_services.showSnackBar(this, couldNotRename);
}

// Does nothing without a rename, so it can be called again after a commit or an earlier cancel.
void ProjectExplorerWidget::cancelInlineRename()
{
    if (!m_renamePath)
        return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    m_renamePath.reset();
    m_tree->setRenamePath(std::nullopt);
}

// The menu is shown by a spawned task, so this returns while it may still be open. The callbacks
// passed along each check a QPointer, because a choice may come after the widget is gone.
void ProjectExplorerWidget::showContextMenu(const ProjectExplorerTarget &target, QPoint globalPosition)
{
    QPointer<ProjectExplorerWidget> self(this);
    auto helper = std::make_shared<ProjectExplorerMenuHelper>(m_services);
    ProjectExplorerMenuHelper::OpenFile open = openFileCallback();
    ProjectExplorerMenuHelper::ReloadExplorer refresh = refreshCallback();
    ProjectExplorerMenuHelper::StartInlineRename rename = [self](const ProjectExplorerTarget &t) {
        if (self)
            self->startInlineRename(t);
    };
    // Captures nothing on purpose: a lambda coroutine's captures live in the lambda object, which
    // ends with this function, while its parameters are kept in the coroutine's frame. The shared
    // owner among them keeps the helper alive until the menu is done.
    auto run = [](std::shared_ptr<ProjectExplorerMenuHelper> owner, QPointer<ProjectExplorerWidget> context,
                  QPoint position, ProjectExplorerMenuHelper::OpenFile openFile,
                  ProjectExplorerMenuHelper::ReloadExplorer reload,
                  ProjectExplorerMenuHelper::StartInlineRename startRename,
                  ProjectExplorerTarget chosen) -> QCoro::Task<void> {
        QCoro::Task<void> shown = owner->show(context, position, std::move(openFile), std::move(reload),
                                              std::move(startRename), std::move(chosen));
        co_await std::move(shown);
    };
    spawn(run(helper, self, globalPosition, std::move(open), std::move(refresh), std::move(rename), target),
          QStringLiteral("ProjectExplorerWidget.showContextMenu"));
}

ProjectExplorerMenuHelper::OpenFile ProjectExplorerWidget::openFileCallback()
{
    QPointer<ProjectExplorerWidget> self(this);
    return [self](const QString &path) {
        if (self)
            self->openFile(path);
    };
}

ProjectExplorerMenuHelper::ReloadExplorer ProjectExplorerWidget::refreshCallback()
{
    QPointer<ProjectExplorerWidget> self(this);
    return [self] {
        if (self)
            self->handleProjectChanged();
    };
}

// Follows the pattern of showContextMenu(): all state goes in as parameters, and the shared helper
// lives as long as the task. The folder is worked out at the press, so switching files later does
// not change where the new file goes.
void ProjectExplorerWidget::startNewFile(bool dart)
{
    auto helper = std::make_shared<ProjectExplorerMenuHelper>(m_services);
    auto run = [](std::shared_ptr<ProjectExplorerMenuHelper> owner, QPointer<ProjectExplorerWidget> widget,
                  ProjectExplorerMenuHelper::OpenFile open, ProjectExplorerMenuHelper::ReloadExplorer refresh,
                  QString folder, bool dartFile) -> QCoro::Task<void> {
        if (dartFile) {
            QCoro::Task<void> creating = owner->createNewDartFile(widget, open, refresh, std::move(folder));
            co_await std::move(creating);
        } else {
            QCoro::Task<void> creating = owner->createNewFile(widget, open, refresh, std::move(folder));
            co_await std::move(creating);
        }
    };
    spawn(run(helper, QPointer<ProjectExplorerWidget>(this), openFileCallback(), refreshCallback(), newFileFolder(),
              dart),
          QStringLiteral("ProjectExplorerWidget.newFile"));
}

bool ProjectExplorerWidget::diskBacked() const
{
    return m_session.localDiskIsSourceOfTruth();
}

// Empty when the local disk is the source of truth, so file records cannot add paths the disk does
// not have.
QStringList ProjectExplorerWidget::filePaths() const
{
    QStringList paths;
    if (diskBacked())
        return paths;
    for (const FileModel &file : m_files)
        paths.append(file.path);
    return paths;
}

// A name given in the deps wins over the open project's. An empty one also wins and then becomes
// "Project", since only a missing name leads to the project being asked.
QString ProjectExplorerWidget::rootName() const
{
    std::optional<QString> name = m_deps.projectName;
    if (!name) {
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        if (project)
            name = project->name;
    }
    return name && !name->isEmpty() ? *name : QStringLiteral("Project");
}

// New files go beside the active file. With no active file, or when its parent folder comes back
// empty, they go to lib.
QString ProjectExplorerWidget::newFileFolder() const
{
    const std::optional<QString> selected = m_session.activeFilePath();
    if (!selected)
        return QStringLiteral("lib");
    const QString parent = ProjectWorkspaceHelper::parentFolderForPath(*selected);
    return parent.isEmpty() ? QStringLiteral("lib") : parent;
}

// Runs on each change of input, so the costly steps are skipped when their input is the same:
// paths and count depend on the two lists, the tree on the paths and the root name. The parts
// after that only set texts and visibility and are run each time.
void ProjectExplorerWidget::rebuild()
{
    const std::optional<QString> root = m_session.projectRoot();
    const QStringList &disk = m_loader->diskPaths();
    // Put off until after the frame, so a loader that signals at once cannot re-enter this method
    // halfway. With no project and nothing loaded both roots are empty, and no load starts.
    if (root != m_loader->loadedRoot() && !m_loader->isLoading())
        AfterFrame::schedule(this, [this] { reload(false); });

    // The listing is what changes most: every memo is compared by content.
    const QStringList records = filePaths();
    if (!(m_memoFilePaths == records && m_memoDiskPaths == disk)) {
        m_explorerPaths = ProjectExplorerPaths::explorerPaths(records, diskBacked(), disk);
        // Counts what is on disk when the disk is the source or a listing exists, and otherwise
        // the paths from the file records.
        const QStringList counted =
            diskBacked() || !disk.isEmpty() ? ProjectExplorerPaths::filtered(disk) : m_explorerPaths;
        m_memoFileCount = ProjectExplorerPaths::fileCount(counted);
        m_memoFilePaths = records;
        m_memoDiskPaths = disk;
    }
    const QString name = rootName();
    // Making a new tree object only on a real change matters to the pane: setTree() compares
    // pointers, and a fresh object with equal contents would list all rows again and scroll to the
    // active file.
    if (!m_treeNode || m_treePaths != m_explorerPaths || m_treeRootName != name) {
        m_treeNode = std::make_shared<const ProjectFileNode>(ProjectFileTreeRezerer::buildFromPaths(m_explorerPaths, name));
        m_treeIndex = std::make_shared<const ProjectExplorerTreeIndex>(ProjectExplorerTreeIndex::fromTree(*m_treeNode));
        m_treePaths = m_explorerPaths;
        m_treeRootName = name;
        // The index already holds every folder; the session keeps them as a set.
        m_folderPaths.clear();
        for (auto folder = m_treeIndex->nodesByFolder.cbegin(); folder != m_treeIndex->nodesByFolder.cend(); ++folder) {
            // The root has its own key and is left out, as is a folder with no path; the rest is
            // what Expand All gives to the session.
            if (folder.key() != ProjectExplorerTreeFlatten::kRootFolderKey && !folder->path.isEmpty())
                m_folderPaths.append(folder->path);
        }
    }
    m_tree->setTree(m_treeNode, m_treeIndex);

    // True while the listing for the current root has not arrived, including the time before its
    // load has started.
    const bool pending = root && (m_loader->isLoading() || root != m_loader->loadedRoot());
    const std::optional<QString> &error = m_loader->loadError();
    // The count is replaced even if an older listing is still there; in that case the tree stays
    // visible below.
    if (error) {
        m_count->setText(QStringLiteral("unavailable"));
    } else {
        m_count->setText(QString::number(m_memoFileCount) + QStringLiteral(" files"));
    }
    // Only a load with nothing to show yet counts as busy. A refresh over an existing listing
    // keeps the count in place, so the header does not flicker.
    const bool busy = m_loader->isLoading() && disk.isEmpty();
    m_busy->setVisible(busy);
    m_count->setVisible(!busy);

    // An error takes over the body only when there are no disk paths. Otherwise the tree shows if
    // there is something to list, or if a project is open and loading is over, even with no files.
    // So "No files yet" appears only without a project root.
    if (error && disk.isEmpty()) {
        m_message->setText(*error);
        m_body->setCurrentWidget(m_message);
    } else if (!m_explorerPaths.isEmpty() || (!diskBacked() && !m_files.isEmpty()) || !disk.isEmpty() ||
               (!m_hydrating && !pending && root)) {
        m_body->setCurrentWidget(m_tree);
    } else {
        m_message->setText(m_hydrating || pending || m_loader->isLoading() ? QStringLiteral("Loading project files…")
                                                                           : QStringLiteral("No files yet"));
        m_body->setCurrentWidget(m_message);
    }
    // An empty layout means the header was never built. After that, only gaining or losing a root
    // rebuilds it; going from one project to another keeps the buttons, whose actions read the
    // current state when pressed.
    if (!m_wideRow->layout()->count() || m_hasRoot != root.has_value())
        rebuildHeader();
    applyHeaderWidth();
}

// Replaces the buttons, because whether they act is fixed when they are made. deleteLater() is
// used since this can run from within a press on one of them, and deleting it at once would
// destroy the object whose handler is running.
void ProjectExplorerWidget::rebuildHeader()
{
    m_hasRoot = m_session.projectRoot().has_value();
    for (QWidget *button : m_wideButtons)
        button->deleteLater();
    m_wideButtons.clear();
    if (m_menuButton)
        m_menuButton->deleteLater();
    auto *wide = static_cast<QHBoxLayout *>(m_wideRow->layout());
    auto *compact = static_cast<QHBoxLayout *>(m_compactRow->layout());
    for (QLayout *row : {static_cast<QLayout *>(wide), static_cast<QLayout *>(compact)}) {
        // takeAt() gives back the layout item, not the widget. Deleting it leaves m_count and
        // m_busy alive to be added again below.
        while (row->count())
            delete row->takeAt(0);
    }
    const bool live = m_hasRoot;
    // Without a project root each button gets an empty function in place of its action.
    const auto action = [live](std::function<void()> fn) { return live ? std::move(fn) : std::function<void()>(); };
    m_wideButtons.append(explorerHeaderButton(QStringLiteral("New File"), QStringLiteral("add"),
                                              action([this] { startNewFile(false); }), m_wideRow));
    m_wideButtons.append(explorerHeaderButton(QStringLiteral("Refresh"), QStringLiteral("refresh"),
                                              action([this] { handleProjectChanged(); }), m_wideRow));
    // The list holds just New File and Refresh at this point. The other two are appended after the
    // count and added as entries 2 and 3, so changing the order of the appends changes the header.
    for (QWidget *button : m_wideButtons)
        wide->addWidget(button);
    wide->addWidget(m_busy);
    // The stretch gives the count all spare width, which pushes the expand and collapse buttons to
    // the right edge.
    wide->addWidget(m_count, 1);
    m_wideButtons.append(explorerHeaderButton(QStringLiteral("Expand All"), QStringLiteral("unfold_more"),
                                              action([this] { m_session.expandAllFolders(m_folderPaths); }),
                                              m_wideRow));
    m_wideButtons.append(explorerHeaderButton(QStringLiteral("Collapse All"), QStringLiteral("expand_less"),
                                              action([this] { m_session.collapseAllFolders(); }), m_wideRow));
    wide->addWidget(m_wideButtons[2]);
    wide->addWidget(m_wideButtons[3]);

    m_menuButton = explorerHeaderButton(QStringLiteral("Project actions"), QStringLiteral("more_horiz"),
                                        action([this] {
                                            // Built anew at each press, so the check marks show
                                            // the settings of that moment. popup() returns at
                                            // once, so the menu is left to delete itself on
                                            // closing.
                                            QMenu *menu = buildCompactMenu(this);
                                            menu->setAttribute(Qt::WA_DeleteOnClose);
                                            menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
                                        }),
                                        m_compactRow);
    compact->addWidget(m_menuButton);
    compact->addStretch(1);
}

// Carries the header's actions for the narrow layout, and adds New Dart File and the choice of
// side for both panels. The settings object is captured as a plain pointer and must outlive the
// menu.
QMenu *ProjectExplorerWidget::buildCompactMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QPointer<ProjectExplorerWidget> self(this);
    ControllerIdeSettings *settings =
        m_deps.settings ? m_deps.settings : &appContainer().read<ControllerIdeSettings>();
    menu->addAction(QStringLiteral("New File"), menu, [self] {
        if (self)
            self->startNewFile(false);
    });
    menu->addAction(QStringLiteral("New Dart File"), menu, [self] {
        if (self)
            self->startNewFile(true);
    });
    menu->addAction(QStringLiteral("Refresh"), menu, [self] {
        if (self)
            self->handleProjectChanged();
    });
    menu->addAction(QStringLiteral("Expand All"), menu, [self] {
        if (self)
            self->m_session.expandAllFolders(self->m_folderPaths);
    });
    menu->addAction(QStringLiteral("Collapse All"), menu, [self] {
        if (self)
            self->m_session.collapseAllFolders();
    });
    // The mark is set once from the current setting. In each left and right pair the two
    // conditions are opposites, so exactly one entry is checked.
    const auto checked = [menu](const QString &label, bool on, std::function<void()> fn) {
        QAction *action = menu->addAction(label, menu, std::move(fn));
        action->setCheckable(true);
        action->setChecked(on);
    };
    menu->addSeparator();
    checked(QStringLiteral("AI assistant on the left"), settings->aiPanelOnLeft(),
            [settings] { settings->setAiPanelOnLeft(true); });
    checked(QStringLiteral("AI assistant on the right"), !settings->aiPanelOnLeft(),
            [settings] { settings->setAiPanelOnLeft(false); });
    menu->addSeparator();
    checked(QStringLiteral("Project explorer on the left"), settings->explorerOnLeft(),
            [settings] { settings->setExplorerOnLeft(true); });
    checked(QStringLiteral("Project explorer on the right"), !settings->explorerOnLeft(),
            [settings] { settings->setExplorerOnLeft(false); });
    return menu;
}

// Finds a button by its tooltip, in the compact row first and then the wide one, whether or not
// that row is visible; null if none matches. The pointer is good only until the next
// rebuildHeader().
IdePanelHeaderIconButton *ProjectExplorerWidget::headerButton(const QString &tooltip) const
{
    if (m_menuButton && tooltip == m_menuButton->tooltipText())
        return m_menuButton;
    for (IdePanelHeaderIconButton *button : m_wideButtons) {
        if (button->tooltipText() == tooltip)
            return button;
    }
    return nullptr;
}

// What is left for the box is the width less both margins, the 28 px toggle and the gap, 46 px in
// all. In a 1400 px window the limit is 210: a 250 px panel leaves 204 and turns compact, a 260 px
// one leaves 214 and stays wide.
void ProjectExplorerWidget::applyHeaderWidth()
{
    // The box's share of the window decides, not the panel's own width.
    const int available = width() - 6 - 6 - 28 - 6;
    const int windowWidth = window() ? window()->width() : width();
    m_compact = available < 0.15 * windowWidth;
    m_wideRow->setVisible(!m_compact);
    m_compactRow->setVisible(m_compact);
}

void ProjectExplorerWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyHeaderWidth();
}

} // namespace orvane
