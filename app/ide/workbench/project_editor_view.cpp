/*
 * Builds the project page as a stack whose body is the workbench, a preparation cover, a banned
 * view or an empty widget, with the find panel and the command palette layered around it.
 * rebuild() chooses the body afresh from the page's watch and the cover callback, and followApp()
 * connects the controllers and the lifecycle whose signals call it. When the body is the
 * workbench, a keyboard check runs after the frame and decides whether the composer, the current
 * field or the project tree gets the keys. fillAppParts() fills the Parts before construction, and
 * followApp() runs on the finished page. An exit goes through leaveWorkspace(), which leaves the
 * work to the lifecycle when there is one.
 */
#include "app/ide/workbench/project_editor_view.h"

#include "app/account/account_banned_view.h"
#include "app/account/controller_account.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/panel/ai_assistant_panel_widget.h"
#include "app/ide/diff/editor_diff_review_services.h"
#include "app/ide/diff/editor_diff_review_widget.h"
#include "app/ide/controller_debug.h"
#include "app/ide/editor/development_editor_widget.h"
#include "app/ide/editor/orvane_ruruv_editor_widget.h"
#include "app/ide/find/controller_find_in_file.h"
#include "app/ide/find/controller_find_in_files.h"
#include "app/ide/find/find_in_files_overlay_layer.h"
#include "app/ide/preview/preview_run_toolbar_sources.h"
#include "app/ide/workbench/app_project_editor_bootstrap_steps.h"
#include "app/ide/workbench/app_project_editor_page_builders.h"
#include "app/ide/workbench/app_project_editor_page_watch.h"
#include "app/ide/workbench/ide_workspace_layout_helper.h"
#include "app/ide/find/find_in_files_panel_widget.h"
#include "app/ide/workbench/ide_command_palette_layer.h"
#include "app/ide/workbench/ide_command_palette_widget.h"
#include "app/ide/workbench/ide_session_mode_bar_widget.h"
#include "app/project/version/cloud_sync_toolbar_widget.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/explorer/project_explorer_tree_pane.h"
#include "app/ide/explorer/project_explorer_widget.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/project_editor_shell_widget.h"
#include "app/ide/workbench/orvane_extension_host.h"
#include "app/ide/workbench/project_editor_page_lifecycle.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator_pop_guard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/ui/ide_keymap.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"

#include <QApplication>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvane {

// The commands' find panels are the page's own.
class ProjectEditorView::PageCommandHost final : public ProjectEditorCommandHost {
public:
    PageCommandHost(ProjectEditorView &view, ControllerIdeSettings *settings)
        : ProjectEditorCommandHost(view.m_session, settings, &view), m_view(view)
    {
    }

    void revealFindInFiles() override { m_view.findInFilesIntent(); }
    // Goes straight to the watch and does nothing without one. The switch to the find panel for
    // the design workbench is made in findInFileIntent(), not here.
    void revealFindInFile() override
    {
        if (m_view.m_watch)
            m_view.m_watch->revealFindInFile();
    }

private:
    // A plain reference is enough because the page owns the host through m_commandHost.
    ProjectEditorView &m_view;
};

// Parts is emptied in stages: onBack and watch here, openCover in the body, and the explorer,
// editor and shell sources in buildWorkbench(). After each move only the new holder may be read,
// so m_watch must be used below, never parts.watch.
ProjectEditorView::ProjectEditorView(Parts parts, QWidget *parent)
    : QWidget(parent),
      m_session(parts.session),
      m_rootName(parts.rootName),
      m_onBack(std::move(parts.onBack)),
      m_watch(std::move(parts.watch))
{
    setObjectName(QStringLiteral("ProjectEditorView"));
    m_openCover = std::move(parts.openCover);
    // A plain child widget does not paint its palette's Window colour by itself. Without the auto
    // fill the base surface set below would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(OrvaneColors::baseSurface));
    setPalette(pal);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_stack = new QStackedWidget;
    // The find panel and the palette float over whatever the page shows.
    m_findLayer = new FindInFilesOverlayLayer(m_stack);
    // The find layer is built around the stack and the palette layer around the find layer, so the
    // column needs only the outermost one. Deleting that one also takes the rest down, which the
    // destructor relies on.
    m_paletteLayer = new IdeCommandPaletteLayer(m_findLayer, [this] { return leaveWorkspace(); }, this);
    column->addWidget(m_paletteLayer);
    m_empty = new QWidget;
    m_stack->addWidget(m_empty);
    buildWorkbench(parts);
    m_stack->addWidget(m_workbench);
    // A stacked widget shows the first widget it was given, here the empty body, until told
    // otherwise.
    m_stack->setCurrentWidget(m_workbench);
    installTabOrder();

    m_commandHost = std::make_unique<PageCommandHost>(*this, parts.settings);
    m_paletteLayer->setCommandHost(m_commandHost.get());

    installShortcuts();
    auto *guard = new NavigatorPopGuard(this, [this] { return popAllowed(); });
    connect(guard, &NavigatorPopGuard::popBlocked, this, [this] { onPopBlocked(); });
    // Needs the stack, the empty body and the workbench, so it comes last. No lifecycle or
    // bootstrap is set yet: this pass picks a body but requests no bootstrap, which waits for the
    // rebuild in startBootstrapping().
    rebuild();
}

// Makes the editor host and the chat panel before the shell, because the shell receives both as
// ready widgets. The explorer and the design surface are passed as factories instead, for the
// shell to call when it needs them.
void ProjectEditorView::buildWorkbench(Parts &parts)
{
    m_workbench = new QWidget;
    auto *column = new QVBoxLayout(m_workbench);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_modeBar = new IdeSessionModeBarWidget(m_rootName, [this] { onBackPressed(); }, m_workbench);
    column->addWidget(m_modeBar);

    ProjectExplorerWidget::Deps explorerDeps;
    explorerDeps.listing = std::move(parts.explorerPaths);
    explorerDeps.settings = parts.settings;
    if (!m_rootName.isEmpty())
        explorerDeps.projectName = m_rootName;
    m_editorHost = parts.editorSources
                       ? new DevelopmentEditorWidget(*m_session, std::move(*parts.editorSources))
                       : new DevelopmentEditorWidget(*m_session);
    if (parts.builders) {
        m_reviewServices = parts.builders->reviewServices(this);
        // The factory runs later, each time a review bar is wanted, so it holds a raw pointer to
        // services the page owns. The session is held by a QPointer instead, and once it is gone
        // the factory returns no bar.
        EditorDiffReviewServices *services = m_reviewServices.get();
        QPointer<ControllerIdeSession> session = m_session;
        m_editorHost->setReviewBarFactory([services, session](const QString &path, QWidget *parent) -> QWidget * {
            if (!session)
                return nullptr;
            return new EditorDiffReviewWidget(path, *session, *services, CodeDiffPalette(), parent);
        });
    }
    m_chatPanel = parts.chatPanel ? parts.chatPanel : new QWidget;

    ProjectEditorShellWidget::Parts shell;
    shell.session = m_session;
    shell.editor = m_editorHost;
    // A page member lent to the shell. It stays valid because the destructor deletes the widgets
    // in its body, before the members are destroyed.
    shell.splitLayout = &m_splitLayout;
    shell.aiPanel = m_chatPanel;
    // Can run more than once, so explorerDeps is captured by copy and stays whole for the next
    // explorer. m_explorer is moved to the newest one, and the filter on its tree lets
    // eventFilter() notice when that tree is shown.
    shell.explorer = [this, explorerDeps](const ProjectEditorShellWidget::ExplorerInput &input) -> QWidget * {
        m_explorer = new ProjectExplorerWidget(input.projectRoot, input.files, input.hydrating, *m_session, explorerDeps);
        m_explorer->tree()->installEventFilter(this);
        return m_explorer;
    };
    // Feeds new records to the explorer already built. A widget of another type fails the cast and
    // is left as it is.
    shell.explorerUpdate = [](QWidget *explorer, const ProjectEditorShellWidget::ExplorerInput &input) {
        if (auto *widget = qobject_cast<ProjectExplorerWidget *>(explorer))
            widget->setFiles(input.files, input.hydrating);
    };
    if (parts.builders) {
        // The shared pointer is copied into the factory because parts ends with the constructor,
        // while the shell may ask for the design surface much later.
        shell.design = [builders = parts.builders](const QList<IdeLayoutZoneId> &order) {
            return builders->designSurface(IdeWorkspaceLayoutHelper::designAiOnLeft(order));
        };
    }
    shell.sources = std::move(parts.shellSources);
    m_shell = new ProjectEditorShellWidget(std::move(shell));
    connect(m_shell, &ProjectEditorShellWidget::keyboardDisplaced, this, [this] { giveKeyboardToMainControl(); });
    auto *shellBox = new QWidget(m_workbench);
    auto *shellMargin = new QVBoxLayout(shellBox);
    // No margin at the top, so the panes start right under the mode bar. The stretch of 1 below
    // gives the shell all the height the bar leaves.
    shellMargin->setContentsMargins(kShellMargin, 0, kShellMargin, kShellMargin);
    shellMargin->addWidget(m_shell);
    column->addWidget(shellBox, 1);
}

void ProjectEditorView::installShortcuts()
{
    // The shortcuts fire only while the page or one of its children has the keyboard. That is one
    // more reason the focus checks below must not leave it on a hidden or foreign control.
    const auto bind = [this](IdeKeyBindingId id, std::function<void()> intent) {
        auto *shortcut = new QShortcut(IdeKeymap::activatorFor(id), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, std::move(intent));
    };
    bind(IdeKeyBindingId::findInFile, [this] { findInFileIntent(); });
    bind(IdeKeyBindingId::findInFiles, [this] { findInFilesIntent(); });
    bind(IdeKeyBindingId::save, [this] { spawn(manualSave(), QStringLiteral("ProjectEditorView.manualSave")); });
    // Not a key binding of the keymap: the fixed key that closes a tab,
    // asking first when it holds an edit nothing else would save.
    auto *closeTab = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_W), this);
    closeTab->setContext(Qt::WidgetWithChildrenShortcut);
    // Holding the key closes one tab, not a row of them. The keymap's shortcuts above do repeat.
    closeTab->setAutoRepeat(false);
    connect(closeTab, &QShortcut::activated, this, [this] {
        const std::optional<QString> active = m_session ? m_session->activeFilePath() : std::nullopt;
        if (active && m_editorHost)
            m_editorHost->requestCloseTab(*active);
    });
}

// The lifecycle's state feeds isLeaving(), and rebuild() reads that, so a state change has to run
// the rebuild again. With null the page counts as never leaving and an exit is a plain pop.
void ProjectEditorView::setLifecycle(ProjectEditorPageLifecycle *lifecycle)
{
    m_lifecycle = lifecycle;
    if (lifecycle)
        connect(lifecycle, &ProjectEditorPageLifecycle::stateChanged, this, [this] { rebuild(); });
}

// Only the first call counts; steps given later are dropped. The rebuild at the end sends the
// request for a project that was selected before the bootstrap existed.
void ProjectEditorView::startBootstrapping(std::shared_ptr<ProjectEditorBootstrapSteps> steps)
{
    if (m_bootstrap)
        return;
    m_bootstrap = new ProjectEditorBootstrap(std::move(steps), [this] { return isLeaving(); }, this);
    rebuild();
}

bool ProjectEditorView::isLeaving() const
{
    return m_lifecycle && (m_lifecycle->leavingWorkspace() || m_lifecycle->leavePerformed());
}

// The first case that holds wins: a banned user, no watch, no selected project, then the project
// itself. It runs on many notifications, so it must stay cheap to repeat: the banned view and the
// cover are built once and kept in the stack.
void ProjectEditorView::rebuild()
{
    if (m_watch && m_watch->userBanned()) {
        if (!m_banned) {
            m_banned = m_watch->createBannedView();
            m_stack->addWidget(m_banned);
        }
        showBody(m_banned ? m_banned : m_empty);
        return;
    }
    if (!m_watch) {
        showBody(projectBody());
        return;
    }
    const std::optional<ProjectEditorBootstrap::Request> selected = m_watch->selectedProject();
    if (!selected) {
        showBody(m_empty);
        // A leave closes the project on its way out and navigates itself.
        if (!isLeaving())
            scheduleNoProjectCheck();
        return;
    }
    // Sent on each rebuild that finds a project, so the same project is requested again and again,
    // not only when the selection changes.
    if (m_bootstrap)
        m_bootstrap->request(*selected);
    showBody(projectBody());
}

QWidget *ProjectEditorView::projectBody()
{
    // The cover is asked anew each time, so the workbench returns on the first rebuild after shown
    // turns false. Nothing here watches the cover itself.
    if (!m_openCover || !m_openCover().shown)
        return m_workbench;
    if (!m_prep) {
        m_prep = new CloudWorkspacePrepSkeleton([this] { onBackPressed(); }, m_openCover);
        m_stack->addWidget(m_prep);
    }
    // Refreshed before it is shown, since a cover kept from an earlier pass would still have its
    // old content.
    m_prep->rebuild();
    return m_prep;
}

void ProjectEditorView::showBody(QWidget *body)
{
    const bool changed = m_stack->currentWidget() != body;
    if (changed)
        m_stack->setCurrentWidget(body);
    // A check is queued even when the workbench was already the body. It then carries false, which
    // lets a button the user tabbed to keep the keyboard.
    if (body == m_workbench)
        scheduleKeyboardFocus(changed);
}

void ProjectEditorView::scheduleKeyboardFocus(bool bodyChanged)
{
    // Calls made before the frame ends share one check, and a change among them must not be lost:
    // true followed by false still gives true.
    m_bodyChangedSinceFocusCheck = m_bodyChangedSinceFocusCheck || bodyChanged;
    if (m_focusCheckQueued)
        return;
    m_focusCheckQueued = true;
    const QPointer<ProjectEditorView> self(this);
    afterFrame(this, [self] {
        if (!self)
            return;
        // Cleared before the check runs, so a focus change that leads back here can queue the next
        // one.
        self->m_focusCheckQueued = false;
        self->giveKeyboardFocus();
    });
}

void ProjectEditorView::giveKeyboardFocus()
{
    // The page that opened the project took the focus with it, and what Qt
    // picks next (the first button of a bar) shows no ring: the keys would
    // go where the user cannot see. Opening a project, the composer takes
    // the keyboard: what a new user types first is a prompt. Later, and
    // without a composer, a field that takes text (the editor of the open
    // file, a composer) keeps it; otherwise the project's tree takes it,
    // where the arrows and Enter open a file.
    if (!isVisible() || m_stack->currentWidget() != m_workbench)
        return;
    // Set only past the visibility test above. A check that finds the page hidden or covered does
    // not use up the opening, and the composer still gets its turn when the workbench shows.
    const bool opening = !m_openFocusGiven;
    m_openFocusGiven = true;
    const bool bodyChanged = m_bodyChangedSinceFocusCheck;
    m_bodyChangedSinceFocusCheck = false;
    // The design surface hosts the panel elsewhere in the workbench.
    const QList<AiAssistantPanelWidget *> panels = m_workbench->findChildren<AiAssistantPanelWidget *>();
    if (opening) {
        for (AiAssistantPanelWidget *panel : panels) {
            if (panel->isVisible() && panel->focusComposer())
                return;
        }
    }
    // The page checks again whenever its project record changes: a button
    // the user tabbed to in the shown workbench keeps the keyboard then.
    QWidget *focused = window()->focusWidget();
    const bool userPlaced = !opening && !bodyChanged;
    // The window remembers its focus widget even when that widget has been hidden, so having one
    // does not mean the user can see where the keys go.
    const bool shown = focused && focused->isVisible();
    const bool takesText = shown && focused->testAttribute(Qt::WA_InputMethodEnabled);
    // A field over the workbench (the command palette's, a dialog's) keeps
    // the keyboard too: given to the tree behind it, what the user types
    // there would open and edit the project's files.
    // So does a dialog's control: a question over the window answers
    // Return with the control it gave the keyboard.
    const bool inDialog = OrvaneModalRoute::of(focused) != nullptr;
    // For example, a focused button in the workbench stays after a mere record change, but loses
    // the keyboard after the body changed, where a text field would keep it. Outside the workbench
    // only a text field or a dialog's control keeps it. A null focus widget makes shown false, so
    // it is never tested further.
    const bool keeps =
        shown && (m_workbench->isAncestorOf(focused) ? userPlaced || takesText : takesText || inDialog);
    if (!keeps) {
        if (focused && !focused->isVisible())
            focused->clearFocus();
        // The tree may not exist or be visible yet, and then nothing takes the focus here. The tab
        // reason makes Qt treat this as a keyboard move, which styles use to decide on a focus
        // ring.
        if (m_explorer && m_explorer->tree() && m_explorer->tree()->isVisible())
            m_explorer->tree()->setFocus(Qt::TabFocusReason);
    }
    if (!opening || panels.isEmpty())
        return;
    // The chat loads after the workbench shows: the composer takes the
    // keyboard once it shows, unless the user has pressed a key or a button
    // meanwhile.
    m_userInputSinceOpen = false;
    // Set on the application because a press may land in any widget of the window, not only in
    // those this page already filters.
    qApp->installEventFilter(this);
    for (AiAssistantPanelWidget *panel : panels) {
        const QPointer<AiAssistantPanelWidget> watched(panel);
        m_composerFocusWaits.append(connect(panel, &AiAssistantPanelWidget::composerShown, this, [this, watched] {
                    if (!watched || !watched->isVisible())
                return;
            // One composer is enough. Dropping the waits on the other panels keeps one that shows
            // later from pulling the keyboard away from the user's work. A hidden panel's signal
            // returns above and leaves the waits in place.
            for (const QMetaObject::Connection &wait : std::as_const(m_composerFocusWaits))
                disconnect(wait);
            m_composerFocusWaits.clear();
            qApp->removeEventFilter(this);
            if (!m_userInputSinceOpen)
                watched->focusComposer();
        }));
    }
}

// Only observes: events go on to the base class and are not consumed here. An application filter
// also sees objects that are not widgets, such as QWindow, so the type test must come before the
// cast. Presses in other windows do not count as input to this page.
bool ProjectEditorView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && watched == mainTree())
        onMainTreeShown();
    if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == window())
        m_userInputSinceOpen = true;
    return QWidget::eventFilter(watched, event);
}

void ProjectEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Back from another page, the focus is wherever Qt left it.
    if (m_stack->currentWidget() == m_workbench)
        scheduleKeyboardFocus(true);
}

QWidget *ProjectEditorView::currentBody() const { return m_stack->currentWidget(); }

// Waits a frame and then looks again, because a switch of project can pass through a moment with
// none. If the project is cleared and another is set before the check runs, the page stays;
// otherwise it goes to the dashboard.
void ProjectEditorView::scheduleNoProjectCheck()
{
    if (m_noProjectCheckQueued)
        return;
    m_noProjectCheckQueued = true;
    afterFrame(this, [this] {
        m_noProjectCheckQueued = false;
        if (m_watch && !m_watch->selectedProject())
            m_watch->goToDashboard(this);
    });
}

void ProjectEditorView::onBackPressed()
{
    // A handler given by the creator replaces the leave entirely: neither the lifecycle nor the
    // navigator is called from here.
    if (m_onBack) {
        m_onBack();
        return;
    }
    spawn(leaveWorkspace(), QStringLiteral("ProjectEditorView.leaveWorkspace"));
}

QCoro::Task<void> ProjectEditorView::leaveWorkspace()
{
    if (!m_lifecycle) {
        // No lifecycle (a page shown on its own): nothing to save first.
        appContainer().read<ControllerNavigator>().popView(this);
        co_return;
    }
    QPointer<ProjectEditorPageLifecycle> lifecycle = m_lifecycle;
    QCoro::Task<void> leaving = lifecycle->handleWorkspaceExit();
    // Nothing after this touches the page, which may be gone by the time the exit has finished.
    // Keep it so when adding steps.
    co_await std::move(leaving);
}

bool ProjectEditorView::popAllowed() const
{
    if (!m_lifecycle)
        return true;
    // A leave already performed lets the pop through even if the exit flags are still set. Without
    // that, the page's own closing pop would be held up by its own exit.
    return m_lifecycle->leavePerformed() || (!m_lifecycle->exitRequested() && !m_lifecycle->exitFlushInProgress());
}

void ProjectEditorView::onPopBlocked()
{
    if (!m_lifecycle || m_lifecycle->leavingWorkspace() || m_lifecycle->exitRequested() ||
        m_lifecycle->exitFlushInProgress())
        return;
    spawn(leaveWorkspace(), QStringLiteral("ProjectEditorView.leaveWorkspace"));
}

void ProjectEditorView::findInFileIntent()
{
    // The design workbench has no focused code editor to search in.
    if (m_watch && m_watch->isDesignWorkbench()) {
        findInFilesIntent();
        return;
    }
    if (m_watch)
        m_watch->revealFindInFile();
}

void ProjectEditorView::findInFilesIntent()
{
    if (m_watch)
        m_watch->revealFindInFiles();
}

// The review bars use the page's review services: the widgets go first.
ProjectEditorView::~ProjectEditorView() { delete m_paletteLayer; }

QCoro::Task<void> ProjectEditorView::manualSave()
{
    // The coroutine works on this local pointer alone, so the flush does not depend on the page
    // staying open.
    QPointer<ControllerIdeSession> session = m_session;
    if (!session)
        co_return;
    QCoro::Task<void> flushing = session->flushPendingDiskSaves();
    co_await std::move(flushing);
}

// The editor and AI zones exist once buildWorkbench() has run, but the explorer is null until the
// shell first calls its factory. Callers must expect that.
QWidget *ProjectEditorView::zone(IdeLayoutZoneId id) const
{
    switch (id) {
    case IdeLayoutZoneId::explorer:
        return m_explorer;
    case IdeLayoutZoneId::editor:
        return m_editorHost;
    case IdeLayoutZoneId::ai:
        return m_chatPanel;
    }
    return nullptr;
}
namespace {

std::optional<QString> editorViewAppProjectId()
{
    const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
    return project ? std::optional<QString>(project->uid) : std::nullopt;
}

// Scripts of the project's and the working folder's extensions came with
// whatever was checked out: the user says once whether they may run.
QCoro::Task<bool> editorViewAppConfirmScript(QPointer<QWidget> page, QString extensionName, QString scriptPath)
{
    // The question needs a page to appear over. With none left the answer is no, so a script does
    // not run unasked.
    if (!page)
        co_return false;
    const QString message = QStringLiteral("The extension \"%1\" wants to run %2. Run it only if you trust where "
                                           "this project came from.")
                                .arg(extensionName, scriptPath);
    QCoro::Task<bool> asking = showOrvaneConfirmDialog(page.data(), QStringLiteral("Run extension script?"), message,
                                                       QStringLiteral("Run"));
    const bool confirmed = co_await std::move(asking);
    co_return confirmed;
}

} // namespace

// Fills in what comes from the app's container. The session, root name, back handler and chat
// panel are left as the caller set them.
void ProjectEditorView::fillAppParts(Parts &parts)
{
    parts.watch = AppProjectEditorPageWatch::fromContainer();
    parts.openCover = CloudWorkspacePrepSkeleton::appCover();
    parts.settings = &appContainer().read<ControllerIdeSettings>();
    parts.builders = std::make_shared<AppProjectEditorPageBuilders>(appContainer().read<ControllerAiAssistant>(),
                                                                    appContainer().read<ControllerProject>(),
                                                                    appContainer().read<ControllerProjectGit>());
}

void ProjectEditorView::followApp(ProjectEditorPageLifecycle &lifecycle)
{
    setLifecycle(&lifecycle);
    QPointer<ProjectEditorPageLifecycle> life(&lifecycle);
    const auto rebuildPage = [this] { rebuild(); };
    connect(&appContainer().read<ControllerProject>(), &ChangeNotifier::changed, this, [this, life] {
        // The lifecycle hears of the project first, because the rebuild after it asks isLeaving()
        // and should see the updated state.
        if (life)
            life->onSelectedProjectChanged(editorViewAppProjectId());
        rebuild();
    });
    connect(&appContainer().read<ControllerAccount>(), &ChangeNotifier::changed, this, rebuildPage);
    connect(&appContainer().read<ControllerProjectGit>(), &ChangeNotifier::changed, this, rebuildPage);
    connect(&appContainer().read<ControllerIdeSettings>(), &ChangeNotifier::changed, this, rebuildPage);
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    // Capturing the session by reference holds because the lambda is run by that session's own
    // signal, or directly below. The lifecycle has no such tie and is checked on each run.
    const auto followDisk = [life, &session] {
        if (life)
            life->onDiskStateChanged(ProjectEditorPageLifecycle::DiskState{
                session.projectRoot(), session.diskRevision(), session.localDiskIsSourceOfTruth()});
    };
    connect(&session, &ChangeNotifier::changed, this, followDisk);
    // Signals report only later changes, so the present disk state and project are handed over
    // once by hand. Both arrive before startUp(), which waits for the end of the frame.
    followDisk();
    lifecycle.onSelectedProjectChanged(editorViewAppProjectId());
    afterFrame(this, [life] {
        if (life)
            life->startUp();
    });
    const QPointer<QWidget> page(this);
    // The extension host is shared and can call this after the page has closed. The guarded
    // pointer is then null, and the question is answered with a refusal.
    OrvaneExtensionHost::instance().setScriptConsent([page](QString name, QString script) {
        return editorViewAppConfirmScript(page, std::move(name), std::move(script));
    });
    // Comes after setLifecycle() because it rebuilds and requests the selected project at once,
    // and the bootstrap can ask isLeaving() from then on.
    startBootstrapping(AppProjectEditorBootstrapSteps::fromContainer(this));
}

} // namespace orvane
