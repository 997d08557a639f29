/*
 * Lays out the dashboard screen and keeps it in step with its controllers. The constructor fills
 * in missing dependencies, builds the top bar, the stacked pages and the floating feedback button,
 * then connects change signals to rebuild(). That picks the page, reconciles the cards and, unless
 * the user is banned, refreshes badges and busy counts through refreshLive(). Projects are loaded
 * only after the first show, once the profile gate lets the user through. Card callbacks lead into
 * coroutines that hold a QPointer to the screen, because it can be destroyed while they wait.
 */
#include "app/project/dashboard/dashboard_view.h"

#include "app/account/account_banned_view.h"
#include "app/account/account_profile_setup_helper.h"
#include "app/account/controller_account.h"
#include "app/billing/account_billing_chip_widget.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/orvane_desktop_chrome.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project_collaboration.h"
#include "app/project/dashboard/dashboard_create_project_card_widget.h"
#include "app/project/dashboard/dashboard_feedback_fab_widget.h"
#include "app/project/dashboard/dashboard_flow_layout.h"
#include "app/project/dashboard/dashboard_glyph.h"
#include "app/project/dashboard/dashboard_header_actions_widget.h"
#include "app/project/dashboard/dashboard_hero_widget.h"
#include "app/project/dashboard/dashboard_hooks.h"
#include "app/project/dashboard/dashboard_project_opener.h"
#include "app/project/dashboard/dashboard_text.h"
#include "app/project/dashboard/dashboard_project_cards_skeleton_widget.h"
#include "app/project/dashboard/project_card_widget.h"
#include "app/project/project_last_opened_helper.h"
#include "app/project/project_open_access.h"
#include "app/project/team/project_invitations_dialog.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scrollable.h"
#include "app/ui/orvane_search_text_field.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_toolbar_band.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QSet>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

namespace {

// A crossed-out magnifier, drawn with the icon font.
class DashboardNoResultsGlyph : public QWidget {
public:
    explicit DashboardNoResultsGlyph(QWidget *parent) : QWidget(parent) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintDashboardGlyph(painter, QRectF(rect()), QStringLiteral("search_off"), 40, rgba(OrvaneColors::faintText));
    }
};

// A one-row sideways scroller that asks for all of its content's width and
// gives it up, down to nothing, when the bar is short of room.
class DashboardTopBarScroller : public QScrollArea {
public:
    DashboardTopBarScroller()
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The content is stretched to the viewport but not below its own minimum, and from that
        // point on it scrolls.
        setWidgetResizable(true);
        // Maximum makes the size hint the upper limit: the bar may shrink this area but never
        // widens it beyond its content.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        OrvaneFocusRing::leaveOutOfTabOrder(this);
    }
    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override
    {
        // A width of 0 lets the layout take all the room away, while the content's minimum height
        // is kept so the row isn't cut off.
        return QSize(0, widget() ? widget()->minimumSizeHint().height() : 0);
    }
    // Call after setWidget(); with no content there is nothing to watch and the call does nothing.
    void watchContent()
    {
        if (widget())
            widget()->installEventFilter(this);
    }

protected:
    // The content's width changes (the billing chip's label) must reach the bar's layout.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The size hint is derived from the content, so the parent layout has to be told to ask
        // for it again when the content's layout changes.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

// Wires the screen to the application's controllers. Callables that need a controller read it from
// the container when they run; only dashboard is taken as a pointer here. Actions that start a
// coroutine without returning it go through spawn() with a label naming the action.
DashboardView::Deps DashboardView::appDeps()
{
    Deps deps;
    deps.dashboard = &appContainer().read<ControllerDashboard>();
    deps.canOpenProjectEditor = [](bool canLoadExistingProject, const std::optional<QString> &memberUid,
                                   const ProjectModel &project) {
        return projectRoleCanOpenProjectEditor(canLoadExistingProject, memberUid, project);
    };
    // openProject and liveProjectOrHandleRevoked stay empty: the screen then
    // runs its own DashboardProjectOpener.
    deps.renameProject = [](const QString &newName, const QString &projectId) {
        spawn(appContainer().read<ControllerDashboard>().renameProject(newName, projectId),
              QStringLiteral("DashboardView.renameProject"));
    };
    // Returned as a task rather than spawned, so the card that asked for the deletion can wait for
    // it and receive its error.
    deps.deleteProject = [](bool deleteFirebase, bool deleteLocalFiles, std::optional<QString> firebaseProjectId,
                            QString projectId) -> QCoro::Task<void> {
        auto deletion = appContainer().read<ControllerDashboard>().deleteProject(
            deleteFirebase, deleteLocalFiles, std::move(firebaseProjectId), std::move(projectId));
        co_await std::move(deletion);
    };
    deps.lastOpenedAt = [](const QString &memberUid, const QString &projectId) {
        return ProjectLastOpenedHelper::lastOpenedAt(memberUid, projectId);
    };
    // True means the user was routed to the profile set-up and the dashboard must not go on with
    // its own start.
    deps.profileSetupGate = [](QWidget *context) {
        if (!AccountProfileSetupHelper::needsProfileSetup(appContainer().read<ControllerAccount>().user()))
            return false;
        AccountProfileSetupHelper::routeSignedInHome(context);
        return true;
    };
    deps.goToCreateProject = [](QWidget *context) {
        appContainer().read<ControllerNavigator>().goToCreateProjectView(context);
    };
    deps.goToUserAdmin = [](QWidget *context) { appContainer().read<ControllerNavigator>().goToUserAdminView(context); };
    deps.goToSales = [](QWidget *context) { appContainer().read<ControllerNavigator>().goToSalesView(context); };
    deps.goToFeedback = [](QWidget *context) { appContainer().read<ControllerNavigator>().goToFeedbackView(context); };
    deps.openSupport = [](QWidget *context) {
        spawn(appContainer().read<ControllerNavigator>().openSupportView(context),
              QStringLiteral("DashboardView.openSupport"));
    };
    deps.openInvitationsInbox = &showProjectInvitationsDialog;
    deps.watchPendingInvitationBadge = [] {
        appContainer().read<ControllerProjectCollaboration>().watchPendingInvitationBadge();
    };
    deps.hasPendingInvitation = [] {
        return appContainer().read<ControllerProjectCollaboration>().hasPendingInvitations();
    };
    deps.cancelCollaborationStreams = [] { appContainer().read<ControllerProjectCollaboration>().cancelStreams(); };
    return deps;
}

DashboardView::DashboardView(QWidget *parent) : DashboardView(appDeps(), parent) {}

// The order matters: dependencies are completed first, because the builders and the first
// rebuild() use them; widgets come next, because rebuild() dereferences them; the signal
// connections and the first rebuild() come last.
DashboardView::DashboardView(Deps deps, QWidget *parent)
    : QWidget(parent), m_deps(std::move(deps)), m_searchController(new OrvaneTextController(QString(), this))
{
    setObjectName(QStringLiteral("DashboardView"));
    // A caller may pass partial dependencies. The dashboard and the permission test get defaults
    // because they are used without a null check later; other callables are tested where they are
    // called.
    if (!m_deps.dashboard)
        m_deps.dashboard = &appContainer().read<ControllerDashboard>();
    if (!m_deps.canOpenProjectEditor)
        m_deps.canOpenProjectEditor = [](bool canLoad, const std::optional<QString> &uid, const ProjectModel &project) {
            return projectRoleCanOpenProjectEditor(canLoad, uid, project);
        };
    // One opener serves both callables and is created if either is missing; a callable that the
    // caller did supply is kept.
    if (!m_deps.openProject || !m_deps.liveProjectOrHandleRevoked) {
        m_opener = new DashboardProjectOpener(*m_deps.dashboard, this);
        // The callables can be copied and outlive the screen, and the opener goes with the screen,
        // so they hold a guarded pointer and do nothing once it is null.
        QPointer<DashboardProjectOpener> opener(m_opener);
        if (!m_deps.openProject)
            m_deps.openProject = [opener](QWidget *, ProjectModel project) -> QCoro::Task<void> {
                if (!opener)
                    co_return;
                auto open = opener->openProject(std::move(project));
                co_await std::move(open);
            };
        if (!m_deps.liveProjectOrHandleRevoked)
            m_deps.liveProjectOrHandleRevoked =
                [opener](QWidget *, ProjectModel project) -> QCoro::Task<std::optional<ProjectModel>> {
                if (!opener)
                    co_return std::nullopt;
                auto check = opener->liveProjectOrHandleRevoked(std::move(project));
                std::optional<ProjectModel> live = co_await std::move(check);
                co_return live;
            };
    }
    // The controller keeps the query across visits to the screen. It is put back before the search
    // field exists, so restoring it does not run through the field's changed signal as a new
    // search.
    m_searchController->setText(m_deps.dashboard->searchQuery());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = _buildTopBar();
    column->addWidget(m_topBar);
    // Pages are shown by index in rebuild(): 0 loading, 1 no results, 2 main content. Keep the
    // order of the addWidget() calls below in step with it.
    m_pages = new QStackedWidget(this);
    m_loadingSkeleton = new DashboardProjectCardsSkeletonWidget(5);
    auto *loadingPage = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loadingPage);
    loadingColumn->setContentsMargins(32, 32, 32, 32);
    loadingColumn->addWidget(m_loadingSkeleton, 0, Qt::AlignLeft | Qt::AlignTop);
    loadingColumn->addStretch(1);
    m_pages->addWidget(loadingPage);
    m_noResults = _buildNoSearchResults();
    m_pages->addWidget(m_noResults);
    m_pages->addWidget(_buildMainContent());
    column->addWidget(m_pages, 1);

    // A child of the screen rather than of a layout, so that it floats over the pages;
    // placeFeedbackFab() positions it.
    m_feedbackFab = new DashboardFeedbackFabWidget(
        [this] {
            if (m_deps.goToFeedback)
                m_deps.goToFeedback(this);
        },
        [this] { m_deps.dashboard->dismissFeedbackFab(); }, this);

    connect(m_deps.dashboard, &ChangeNotifier::changed, this, [this] { rebuild(); });
    ControllerAccount &account = appContainer().read<ControllerAccount>();
    // Recorded before connecting, so the first account change is compared with the user the screen
    // was built for.
    m_lastUid = memberUid();
    connect(&account, &ChangeNotifier::changed, this, [this] {
        const std::optional<QString> uid = memberUid();
        // Account changes that keep the same uid only rebuild; they don't run the gate again.
        if (uid != m_lastUid) {
            m_lastUid = uid;
            // A new signed-in user only re-runs the profile gate.
            QPointer<DashboardView> self(this);
            afterFrame(this, [self] {
                // The screen may have been destroyed or hidden by the time the frame is done, and
                // a hidden dashboard must not route the user elsewhere.
                if (self && self->isVisible())
                    self->_enforceProfileSetupGate();
            });
        }
        rebuild();
    });
    // These sources affect only badges and busy counts, so they take the light refresh instead of
    // a full rebuild.
    if (const auto &notifiers = DashboardHooks::installed().liveNotifiers) {
        for (ChangeNotifier *notifier : notifiers()) {
            if (notifier)
                connect(notifier, &ChangeNotifier::changed, this, [this] { refreshLive(); });
        }
    }
    rebuild();
}

DashboardView::~DashboardView()
{
    // Once the current handler has finished: the dashboard's search timers
    // and the collaboration watches go with the screen.
    QPointer<ControllerDashboard> dashboard(m_deps.dashboard);
    // Copied because m_deps is gone by the time the queued call runs. The call is posted to the
    // dashboard controller, not to this object, whose pending calls would be dropped with it.
    const auto cancelCollaboration = m_deps.cancelCollaborationStreams;
    QMetaObject::invokeMethod(
        m_deps.dashboard,
        [dashboard, cancelCollaboration] {
            if (dashboard)
                dashboard->cancelStream();
            if (cancelCollaboration)
                cancelCollaboration();
        },
        Qt::QueuedConnection);
}

// The uid of the signed-in user, or none when there is no user, no provider record or an empty
// uid, so callers need just one test for "nobody is signed in".
std::optional<QString> DashboardView::memberUid() const
{
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    if (!user || !user->userProvider || user->userProvider->uid.isEmpty())
        return std::nullopt;
    return user->userProvider->uid;
}

// Builds the bar in two parts: the brand on a drag backdrop, which takes all spare width, and the
// tools, which get no stretch. The search field, billing chip and header actions share one
// scrolling box, so they move together when space runs out.
QWidget *DashboardView::_buildTopBar()
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(24, 0, 12, 0);
    row->setSpacing(0);
    auto *brandBox = new QWidget;
    auto *brandRow = new QHBoxLayout(brandBox);
    brandRow->setContentsMargins(0, 0, 0, 0);
    auto *brand = new OrvaneWindowTitleBrand;
    // Mouse presses pass through the brand to what lies beneath it, so the title bar can be
    // dragged there as well.
    brand->setAttribute(Qt::WA_TransparentForMouseEvents);
    brandRow->addWidget(brand, 0, Qt::AlignVCenter);
    brandRow->addStretch(1);
    row->addWidget(new OrvaneDesktopTitleBarDragBackdrop(brandBox), 1);

    // The tools keep their width and scroll sideways when the window is too
    // narrow for them, rather than squeezing the search field.
    auto *toolsArea = new DashboardTopBarScroller;
    toolsArea->setObjectName(QStringLiteral("dashboardTopBarTools"));
    auto *toolsBox = new QWidget;
    toolsBox->setAutoFillBackground(false);
    auto *tools = new QHBoxLayout(toolsBox);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(0);
    m_searchField = new OrvaneSearchTextField(m_searchController, QStringLiteral("Search projects…"));
    m_searchField->setFieldWidth(220);
    // The field only reports the text; the controller does the search and its change signal brings
    // the result back through rebuild().
    connect(m_searchField, &OrvaneSearchTextField::changed, this,
            [this](const QString &text) { m_deps.dashboard->setSearchQuery(text); });
    tools->addWidget(m_searchField, 0, Qt::AlignVCenter);
    tools->addSpacing(8);
    tools->addWidget(new AccountBillingChipWidget(toolsBox), 0, Qt::AlignVCenter);
    tools->addSpacing(8);
    // The callbacks test their dependency on click, so a missing one leaves a button without
    // effect rather than failing.
    DashboardHeaderActions actions;
    actions.onNotifications = [this] {
        if (m_deps.openInvitationsInbox)
            spawn(m_deps.openInvitationsInbox(this), QStringLiteral("DashboardView.notifications"));
    };
    actions.onUsers = [this] {
        if (m_deps.goToUserAdmin)
            m_deps.goToUserAdmin(this);
    };
    actions.onSales = [this] {
        if (m_deps.goToSales)
            m_deps.goToSales(this);
    };
    actions.onSupport = [this] {
        if (m_deps.openSupport)
            m_deps.openSupport(this);
    };
    actions.onSettings = [this] {
        // The hook is looked up at the click, not when the bar is built, so one installed later is
        // still found.
        if (const auto &settings = DashboardHooks::installed().showIdeSettingsDialog)
            spawn(settings(this, std::nullopt, false), QStringLiteral("DashboardView.settings"));
    };
    m_headerActions = new DashboardHeaderActionsWidget(actions);
    tools->addWidget(m_headerActions, 0, Qt::AlignVCenter);
    toolsArea->setWidget(toolsBox);
    toolsBox->setAutoFillBackground(false);
    // Has to follow setWidget() above, because the filter is installed on the scroller's current
    // content.
    toolsArea->watchContent();
    new OrvaneScrollable(toolsArea, new OrvaneScrollController(0.0, true, QString(), toolsArea), Qt::Horizontal);
    row->addWidget(toolsArea, 0, Qt::AlignVCenter);
    auto *chrome = new OrvaneDesktopToolbarChrome(content, QColor::fromRgba(OrvaneToolbarBand::kBandColor));
    chrome->setObjectName(QStringLiteral("dashboardTopBar"));
    return chrome;
}

QWidget *DashboardView::_buildNoSearchResults()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("dashboardNoResults"));
    auto *column = new QVBoxLayout(panel);
    // One part of stretch above and two below put the text a third of the way down: with 300 px to
    // spare, 100 lie above and 200 below.
    column->addStretch(1);
    column->addWidget(new DashboardNoResultsGlyph(panel), 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(dashboardPlainLabel(QStringLiteral("No matching projects"), panel, OrvaneColors::text,
                                         CustomTextSize::size16(this), 600),
                      0, Qt::AlignHCenter);
    column->addWidget(dashboardPlainLabel(QStringLiteral("Try a different search term"), panel,
                                         OrvaneColors::mutedText, CustomTextSize::size13(this), 400),
                      0, Qt::AlignHCenter);
    column->addStretch(2);
    return panel;
}

// Builds the scrolling page: the hero, the card grid, then the skeletons and the paging button
// that rebuild() shows or hides. The children are kept in members because rebuild() updates them
// in place instead of building the page again.
QWidget *DashboardView::_buildMainContent()
{
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    OrvaneFocusRing::leaveOutOfTabOrder(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    // The deep bottom margin leaves room under the last row, as the feedback button covers the
    // lower right corner of the screen.
    column->setContentsMargins(32, 28, 32, 96);
    column->setSpacing(20);
    m_hero = new DashboardHeroWidget(0, this);
    column->addWidget(m_hero);
    m_gridHost = new QWidget;
    m_grid = new DashboardFlowLayout(300, 20, 0.82, m_gridHost);
    // The create tile is in the grid from the start and is never part of m_cards, so the removal
    // of stale cards cannot touch it.
    m_createCard = new DashboardCreateProjectCardWidget([this] { _openCreateProject(); }, m_gridHost);
    m_grid->addWidget(m_createCard);
    column->addWidget(m_gridHost);
    m_searchingSkeleton = new DashboardProjectCardsSkeletonWidget(3);
    column->addWidget(m_searchingSkeleton, 0, Qt::AlignLeft);
    m_loadingMoreSkeleton = new DashboardProjectCardsSkeletonWidget(2);
    column->addWidget(m_loadingMoreSkeleton, 0, Qt::AlignHCenter);
    m_loadMore = new OrvaneButton(QStringLiteral("Load more projects"), ThemeHelper::orvaneOutlinedButtonStyle());
    m_loadMore->setObjectName(QStringLiteral("loadMoreProjects"));
    // The button calls the same loader as scrolling does, and is the way to more projects when the
    // content is too short to scroll.
    connect(m_loadMore, &QAbstractButton::clicked, this, [this] {
        spawn(m_deps.dashboard->loadMoreProjects(), QStringLiteral("DashboardView.loadMore"));
    });
    column->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_scroll->setWidget(content);
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _onProjectsScrollNearEnd(); });
    // The range also changes without any scrolling, when cards are added or the window is resized,
    // and the end may then already be near.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { _onProjectsScrollNearEnd(); });
    return m_scroll;
}

void DashboardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleKeyboardFocus(true);
    // Focus is requested on every show, but the start-up work below is queued only by the first
    // one.
    if (m_bootstrapScheduled)
        return;
    m_bootstrapScheduled = true;
    QPointer<DashboardView> self(this);
    // Waits for a frame, so the screen can appear before the gate may navigate away and before the
    // load begins.
    afterFrame(this, [self] {
        if (self)
            self->_bootstrapDashboard();
    });
}

void DashboardView::_bootstrapDashboard()
{
    if (!isVisible())
        return;
    // The gate comes before the load, so a user sent to the profile set-up starts neither a
    // project load nor the invitation watch.
    if (_enforceProfileSetupGate())
        return;
    if (m_isBootstrapped)
        return;
    // Set before the load is started, so a repeated call cannot start a second one.
    m_isBootstrapped = true;
    spawn(m_deps.dashboard->loadProjects(), QStringLiteral("DashboardView.loadProjects"));
    if (m_deps.watchPendingInvitationBadge)
        m_deps.watchPendingInvitationBadge();
    // Shows the current badges at once, without waiting for a change signal from the load or the
    // watch.
    refreshLive();
}

// Without a gate callable nobody is diverted and the start goes on.
bool DashboardView::_enforceProfileSetupGate() { return m_deps.profileSetupGate && m_deps.profileSetupGate(this); }

void DashboardView::_onProjectsScrollNearEnd()
{
    // The page's scroll bar can still change while another page is in front; that must not load
    // more projects.
    if (m_body != Body::main)
        return;
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    const int maximum = bar->maximum();
    // A maximum of 0 means that everything fits and there is no end to approach. Otherwise, with a
    // maximum of 2000, loading starts once the value reaches 2000 - nearEndDistance.
    if (maximum <= 0 || bar->value() < maximum - nearEndDistance)
        return;
    ControllerDashboard &dashboard = *m_deps.dashboard;
    // Scrolling near the end sends many signals in a row; these tests keep them from starting
    // overlapping loads or asking beyond the last page.
    if (dashboard.isLoading() || dashboard.isLoadingMore() || !dashboard.hasMoreProjects())
        return;
    spawn(dashboard.loadMoreProjects(), QStringLiteral("DashboardView.loadMore"));
}

// Runs one open at a time. The screen has its own mark besides the opener's, because the callable
// may have been supplied by the caller and then no opener is involved.
QCoro::Task<void> DashboardView::_openProject(ProjectModel project)
{
    if (m_isOpeningProject)
        co_return;
    QPointer<DashboardView> self(this);
    m_isOpeningProject = true;
    // Rebuilds the cards with the mark set, which makes canOpen false on each of them while the
    // open runs.
    rebuild();
    std::exception_ptr failure;
    try {
        // The callable is copied: its captures must outlive this screen.
        const auto openProject = m_deps.openProject;
        if (openProject) {
            auto open = openProject(this, project);
            co_await std::move(open);
        }
    } catch (...) {
        // Kept so that the mark is cleared and the cards are usable again after a failed open too;
        // the error then goes on to the caller.
        failure = std::current_exception();
    }
    // The screen may have been destroyed during the wait; its members are touched only while self
    // is still set.
    if (self) {
        m_isOpeningProject = false;
        rebuild();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Checks access before showing the settings, so the dialog gets the live record rather than the
// one the card was built from.
QCoro::Task<void> DashboardView::_openProjectSettings(ProjectModel project)
{
    QPointer<DashboardView> self(this);
    // Starts as the card's record, which is what the dialog gets if no check is available.
    std::optional<ProjectModel> live = project;
    const auto liveProject = m_deps.liveProjectOrHandleRevoked;
    if (liveProject) {
        auto check = liveProject(this, project);
        live = co_await std::move(check);
    }
    // No record means that access was lost or could not be verified, and the check has dealt with
    // that. The test of self must come before this is used below.
    if (!live || !self)
        co_return;
    // Copied, not referenced, so the callable stays alive in this frame until the dialog has
    // closed.
    const auto settings = DashboardHooks::installed().showIdeSettingsDialog;
    if (!settings)
        co_return;
    auto dialog = settings(this, live, true);
    co_await std::move(dialog);
}

void DashboardView::_openCreateProject()
{
    // The create tile must not leave the screen while a project is being opened.
    if (m_isOpeningProject || !m_deps.goToCreateProject)
        return;
    m_deps.goToCreateProject(this);
}

// Collects what a card shows and may do. An action the user has no right to, or that has no
// callable behind it, is left unset in the arguments. The result is a snapshot: roles, marks and
// counts reach the card again only through a later rebuild() or refreshLive().
ProjectCardArgs DashboardView::_buildProjectCard(bool canLoadExistingProject, const ProjectModel &project) const
{
    const std::optional<QString> member = memberUid();
    // Without a signed-in user the role falls back to view, which gives neither rename nor delete.
    const ProjectRole role = member ? project.roleForMember(*member) : ProjectRole::view;
    ProjectCardArgs args;
    args.project = project;
    if (member && m_deps.lastOpenedAt)
        args.lastOpenedAt = m_deps.lastOpenedAt(*member, project.uid);
    args.canOpen = !m_isOpeningProject && m_deps.canOpenProjectEditor(canLoadExistingProject, member, project);
    if (const auto &busy = DashboardHooks::installed().busyAgentCountForProject)
        args.busyAgentCount = std::max(0, busy(project.uid));
    // The method is const but the callbacks start non-const coroutines, hence the cast. The guard
    // matters because a card's callback can be kept after the screen is gone.
    QPointer<DashboardView> self(const_cast<DashboardView *>(this));
    args.onOpen = [self, project] {
        if (self)
            spawn(self->_openProject(project), QStringLiteral("DashboardView.openProject"));
    };
    args.onTeamAccess = [self, project] {
        if (self)
            spawn(self->_openProjectSettings(project), QStringLiteral("DashboardView.openProjectSettings"));
    };
    const QString projectId = project.uid;
    if ((role == ProjectRole::owner || role == ProjectRole::edit) && m_deps.renameProject) {
        // Rename and delete capture a copy of their callable and the project's id, not the screen,
        // so they still work if it is destroyed first.
        const auto rename = m_deps.renameProject;
        args.onRename = [rename, projectId](const QString &newName) { rename(newName, projectId); };
    }
    const bool canDelete = appContainer().read<ControllerAccount>().canDeleteProject();
    // Deleting needs both ownership of this project and the account's general permission; an
    // editor can rename but not delete.
    if (role == ProjectRole::owner && canDelete && m_deps.deleteProject) {
        const auto remove = m_deps.deleteProject;
        args.onDelete = [remove, projectId](bool deleteFirebase, bool deleteLocalFiles,
                                            std::optional<QString> firebaseProjectId) -> QCoro::Task<void> {
            auto deletion = remove(deleteFirebase, deleteLocalFiles, firebaseProjectId, projectId);
            co_await std::move(deletion);
        };
    }
    args.offerLocalFilesChoice = canLoadExistingProject;
    return args;
}

// Takes the order from the grid, as m_cards is looked up by uid and says nothing about position.
// The cast leaves out the create tile.
QList<ProjectCardWidget *> DashboardView::cardsInOrder() const
{
    QList<ProjectCardWidget *> cards;
    for (QWidget *widget : m_grid->widgets()) {
        if (auto *card = qobject_cast<ProjectCardWidget *>(widget))
            cards.append(card);
    }
    return cards;
}

// Matches the cards to the controller's list by uid, reusing widgets so that an update doesn't
// replace a card in use. With cards A and B and the list B, C, B, card B gets new arguments, C is
// created, the second B is skipped and A is removed; the grid then shows the create tile, B, C.
void DashboardView::rebuildGrid(bool canLoadExistingProject)
{
    const QList<ProjectModel> &shown = m_deps.dashboard->projectModels();
    QSet<QString> keep;
    QList<QWidget *> order{m_createCard};
    for (const ProjectModel &project : shown) {
        // For a repeated uid the first record wins; a second card would overwrite the first one's
        // entry in m_cards.
        if (keep.contains(project.uid))
            continue;
        keep.insert(project.uid);
        ProjectCardArgs args = _buildProjectCard(canLoadExistingProject, project);
        ProjectCardWidget *card = m_cards.value(project.uid);
        if (card) {
            card->setArgs(std::move(args));
        } else {
            card = new ProjectCardWidget(std::move(args), m_gridHost);
            m_cards.insert(project.uid, card);
            m_grid->addWidget(card);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            card->show();
        }
        order.append(card);
    }
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        ProjectCardWidget *gone = it.value();
        m_grid->removeWidget(gone);
        gone->hide();
        // Deleted later because this can be reached from the card's own callback. It is taken out
        // of the grid and hidden first, so nothing of it is seen until then.
        gone->deleteLater();
        it = m_cards.erase(it);
    }
    // New cards were appended at the end of the grid, so the order is set once here, after
    // additions and removals.
    m_grid->setWidgetOrder(order);
    m_gridHost->updateGeometry();
}

// Brings the whole screen in line with the controllers. It can be called at any time after
// construction and as often as needed: it derives everything from their current state and keeps no
// record of what changed. A ban outranks all other states and ends the update early.
void DashboardView::rebuild()
{
    ControllerDashboard &dashboard = *m_deps.dashboard;
    ControllerAccount &account = appContainer().read<ControllerAccount>();
    const std::optional<UserModel> &user = account.user();
    const bool banned = user && user->isBanned;
    if (banned) {
        // Created on the first ban only. It is added after the three fixed pages, so their indexes
        // 0 to 2 don't move.
        if (!m_banned) {
            m_banned = new AccountBannedView;
            m_pages->addWidget(m_banned);
        }
        // Also stops the scroll handler, which acts only on the main body.
        m_body = Body::banned;
        m_topBar->hide();
        m_feedbackFab->hide();
        m_pages->setCurrentWidget(m_banned);
        return;
    }
    // Undoes the hiding done for a ban; the feedback button gets its visibility back further down.
    m_topBar->show();
    const QList<ProjectModel> &shown = dashboard.projectModels();
    // An empty list counts as "no results" only when the search has finished; while it is loading
    // or searching the text would flash up too early.
    const bool noResults = dashboard.isSearchActive() && shown.isEmpty() && !dashboard.isLoading()
                           && !dashboard.isSearching();
    // The loading page is used only when there is nothing to show. A reload with projects on
    // screen leaves them in place.
    if (dashboard.isLoading() && shown.isEmpty())
        m_body = Body::loading;
    else if (noResults)
        m_body = Body::noResults;
    else
        m_body = Body::main;
    const bool canLoad = account.canLoadExistingProject();
    m_hero->setCount(dashboard.totalProjectCount());
    // Runs whichever page is shown, so the cards are already up to date when the main page comes
    // back.
    rebuildGrid(canLoad);
    m_searchingSkeleton->setVisible(dashboard.isSearching());
    // While a search runs, its own skeleton is shown and both paging widgets are hidden.
    // Otherwise, if more projects exist, either the skeleton or the button shows, never both.
    const bool paging = dashboard.hasMoreProjects() && !dashboard.isSearching();
    m_loadingMoreSkeleton->setVisible(paging && dashboard.isLoadingMore());
    m_loadMore->setVisible(paging && !dashboard.isLoadingMore());
    m_pages->setCurrentIndex(m_body == Body::loading ? 0 : m_body == Body::noResults ? 1 : 2);
    m_feedbackFab->setVisible(!dashboard.feedbackFabDismissed());
    // A focused field is left alone: the user may have typed further than the controller's query,
    // and writing it back would drop those letters.
    if (m_searchController->text() != dashboard.searchQuery() && !m_searchField->hasFocus())
        m_searchController->setText(dashboard.searchQuery());
    refreshLive();
    // Comes after the visibility and the unread mark are set, because the position is worked out
    // from the button's size hint.
    placeFeedbackFab();
    if (isVisible())
        scheduleKeyboardFocus(false);
}

// Updates badges, unread marks and busy counts without touching the grid or the page. It is called
// by the live notifiers as well as by rebuild(), so it must stay cheap and must not call rebuild()
// itself.
void DashboardView::refreshLive()
{
    const DashboardHooks &hooks = DashboardHooks::installed();
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    // Nobody signed in is treated as a plain member.
    const UserRole role = user ? user->userRole : UserRole::member;
    // A hook or callable that isn't there counts as nothing pending or unread.
    m_headerActions->setState(role, m_deps.hasPendingInvitation && m_deps.hasPendingInvitation(),
                              hooks.supportHasUnread && hooks.supportHasUnread());
    m_feedbackFab->setHasUnread(hooks.feedbackHasUnread && hooks.feedbackHasUnread());
    if (hooks.busyAgentCountForProject) {
        for (ProjectCardWidget *card : std::as_const(m_cards)) {
            const int busy = std::max(0, hooks.busyAgentCountForProject(card->projectId()));
            // A card is updated only when its count differs: from 2 to 0 sets new arguments, from
            // 2 to 2 does nothing.
            if (busy != card->args().busyAgentCount) {
                // Starts from the card's present arguments, so its callbacks and permissions are
                // carried over and only the count changes.
                ProjectCardArgs args = card->args();
                args.busyAgentCount = busy;
                card->setArgs(std::move(args));
            }
        }
    }
}

void DashboardView::placeFeedbackFab()
{
    m_feedbackFab->adjustSize();
    const QSize size = m_feedbackFab->sizeHint();
    // Keeps 24 px to the right and bottom edges: in a 1000 x 700 screen, a 120 x 40 button goes to
    // x = 1000 - 24 - 120 = 856 and y = 700 - 24 - 40 = 636.
    m_feedbackFab->setGeometry(width() - 24 - size.width(), height() - 24 - size.height(), size.width(),
                               size.height());
    // Keeps the button above its siblings, as the pages fill the same area.
    m_feedbackFab->raise();
}

void DashboardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the button, so it has to be moved whenever the screen's size changes.
    placeFeedbackFab();
}

void DashboardView::paintEvent(QPaintEvent *)
{
    // The ambient background: an accent glow beyond the top-right corner and
    // a dark blue-grey one beyond the bottom-left corner.
    QPainter painter(this);
    painter.fillRect(rect(), rgba(OrvaneColors::baseSurface));
    // The glows scale with the longer side. At 1200 x 800 the reach is 720: the accent is centred
    // at (1308, -144) and the slate one at (-144, 944), so only their fading outer parts fall on
    // the screen.
    const double reach = std::max(width(), height()) * 0.6;
    QRadialGradient accent(QPointF(width() + reach * 0.15, -reach * 0.2), reach);
    accent.setColorAt(0, withAlphaColor(OrvaneColors::accent, 0.16));
    accent.setColorAt(1, QColor(Qt::transparent));
    painter.fillRect(rect(), accent);
    QRadialGradient slate(QPointF(-reach * 0.2, height() + reach * 0.2), reach);
    slate.setColorAt(0, QColor(0x2C, 0x35, 0x4A, 150));
    slate.setColorAt(1, QColor(Qt::transparent));
    painter.fillRect(rect(), slate);
}

} // namespace orvane
