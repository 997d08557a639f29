/*
 * Builds the root widget: a navigator that fills it, the route table, and the observers that
 * follow navigation. Plain screens come from builders keyed by route name, while the project
 * editor comes from a route generator that wires its page to the session, the open project and the
 * app's lifecycle. The constructor registers routes and observers before it pushes the first view,
 * and the destructor takes back the pointers that would outlive their objects.
 */
#include "app/shell/orvane_rezerer_app.h"

#include "app/ide/controller_ide_settings.h"
#include "app/ide/workbench/project_editor_page_lifecycle.h"
#include "app/ide/workbench/project_editor_view.h"
#include "app/platform/app_lifecycle_helper.h"
#include "app/platform/app_terminator.h"
#include "app/platform/window_manager.h"
#include "app/account/account_banned_view.h"
#include "app/account/complete_profile_view.h"
#include "app/account/multi_account_view.h"
#include "app/account/sign_in_view.h"
#include "app/ai/panel/ai_assistant_panel_widget.h"
#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/platform/analytics_route_observer.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigation_modal_observer.h"
#include "app/billing/accounting_view.h"
#include "app/billing/billing_subscriptions_view.h"
#include "app/billing/billing_view.h"
#include "app/platform/navigation_service.h"
#include "app/platform/navigator.h"
#include "app/platform/navigator_route.h"
#include "app/project/controller_project.h"
#include "app/project/create_project_view.h"
#include "app/project/dashboard/dashboard_view.h"
#include "app/project/version/cloud_sync_toolbar_widget.h"
#include "app/publish/publish_view.h"
#include "app/roadmap/feedback_view.h"
#include "app/roadmap/marketplace_view.h"
#include "app/sales/sales_admin_view.h"
#include "app/sales/sales_team_view.h"
#include "app/sales/sales_view.h"
#include "app/sales/user_admin_view.h"
#include "app/shell/first_view.h"
#include "app/shell/loading_maintenance_view.h"
#include "app/shell/loading_no_internet_view.h"
#include "app/shell/loading_old_app_version_view.h"
#include "app/shell/screen_render_observer.h"
#include "app/support/support_view.h"

#include <QVBoxLayout>

namespace orvane {

void OrvaneRezererApp::registerRoutes(Navigator &navigator)
{
    // A builder returns a new widget without a parent, so its caller has to take ownership. The
    // argument is left unnamed where a screen takes none.
    navigator.setRoute(AppRoute::firstView, [](const QVariant &) -> QWidget * { return new FirstView(); });
    navigator.setRoute(AppRoute::maintenanceView,
                       [](const QVariant &) -> QWidget * { return new LoadingMaintenanceView(); });
    navigator.setRoute(AppRoute::noInternetView,
                       [](const QVariant &) -> QWidget * { return new LoadingNoInternetView(); });
    navigator.setRoute(AppRoute::oldAppVersionView,
                       [](const QVariant &) -> QWidget * { return new LoadingOldAppVersionView(); });
    navigator.setRoute(AppRoute::signInView, [](const QVariant &) -> QWidget * { return new SignInView(); });
    // Pushed with CompleteProfileArgs the wizard edits the profile; any other
    // argument is ignored.
    navigator.setRoute(AppRoute::completeProfileView, [](const QVariant &arguments) -> QWidget * {
        // A push without arguments carries an empty QVariant, which does not convert, so it ends
        // at the plain wizard below.
        if (arguments.canConvert<CompleteProfileArgs>())
            return new CompleteProfileView(arguments.value<CompleteProfileArgs>());
        return new CompleteProfileView();
    });
    navigator.setRoute(AppRoute::multiAccountView, [](const QVariant &) -> QWidget * { return new MultiAccountView(); });
    navigator.setRoute(AppRoute::accountBannedView,
                       [](const QVariant &) -> QWidget * { return new AccountBannedView(); });
    navigator.setRoute(AppRoute::billingView, [](const QVariant &) -> QWidget * { return new BillingView(); });
    navigator.setRoute(AppRoute::billingSubscriptionsView,
                       [](const QVariant &) -> QWidget * { return new BillingSubscriptionsView(); });
    navigator.setRoute(AppRoute::publishView, [](const QVariant &) -> QWidget * { return new PublishView(); });
    navigator.setRoute(AppRoute::accountingView, [](const QVariant &) -> QWidget * { return new AccountingView(); });
    // The argument is the project to open with; anything but text is none.
    navigator.setRoute(AppRoute::supportView, [](const QVariant &arguments) -> QWidget * {
        std::optional<QString> projectId;
        // Compares the stored type instead of asking for a conversion: a number, which toString()
        // would turn into text, still gives no project.
        if (arguments.typeId() == QMetaType::QString)
            projectId = arguments.toString();
        return new SupportView(projectId);
    });
    navigator.setRoute(AppRoute::feedbackView, [](const QVariant &) -> QWidget * { return new FeedbackView(); });
    navigator.setRoute(AppRoute::marketplaceView, [](const QVariant &) -> QWidget * { return new MarketplaceView(); });
    navigator.setRoute(AppRoute::salesView, [](const QVariant &) -> QWidget * { return new SalesView(); });
    navigator.setRoute(AppRoute::salesTeamView, [](const QVariant &) -> QWidget * { return new SalesTeamView(); });
    navigator.setRoute(AppRoute::salesAdminView, [](const QVariant &) -> QWidget * { return new SalesAdminView(); });
    navigator.setRoute(AppRoute::userAdminView, [](const QVariant &) -> QWidget * { return new UserAdminView(); });
    navigator.setRoute(AppRoute::dashboardView, [](const QVariant &) -> QWidget * { return new DashboardView(); });
    navigator.setRoute(AppRoute::createProjectView, [](const QVariant &) -> QWidget * { return new CreateProjectView(); });
    // The editor has no entry in the table above; its name is served by this generator.
    navigator.setRouteGenerator(&OrvaneRezererApp::onGenerateRoute);
}

std::unique_ptr<Route> OrvaneRezererApp::onGenerateRoute(const RouteSettings &settings)
{
    if (settings.name != AppRoute::projectEditorView)
        return nullptr;
    // Session and project are read inside the builder, so the page gets them as they are when it
    // is built, not when the route is made.
    auto route = std::make_unique<PageRoute>(settings, [](const QVariant &) -> QWidget * {
        ProjectEditorView::Parts parts;
        // Comes first, so that what it fills in cannot replace the fields set below.
        ProjectEditorView::fillAppParts(parts);
        parts.session = &appContainer().read<ControllerIdeSession>();
        // Empty when no project is open; rootName then stays as fillAppParts() left it.
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        if (project)
            parts.rootName = project->name;
        // The page's splits give the panel its width.
        parts.chatPanel = new AiAssistantPanelWidget();
        // parts is moved away here, so everything the view needs from it must be set before this
        // line.
        auto *view = new ProjectEditorView(std::move(parts));
        // Background, resume and a confirmed quit of the open project.
        auto *lifecycle = new ProjectEditorPageLifecycle(ProjectEditorPageLifecycle::appSteps(view),
                                                         WindowManager::current(), AppTerminator::current(), view);
        lifecycle->observe(AppLifecycleHelper::instance());
        view->followApp(*lifecycle);
        return view;
    });
    // The workbench opens and closes without animation.
    route->setTransitionDurations(0, 0);
    return route;
}

OrvaneRezererApp::OrvaneRezererApp(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(kTitle);
    auto *layout = new QVBoxLayout(this);
    // Without this the layout's default margins would leave a border around every screen.
    layout->setContentsMargins(0, 0, 0, 0);
    // A child of this widget, so Qt deletes it in the QWidget destructor, later than the members
    // of this class.
    m_navigator = new Navigator(this);
    layout->addWidget(m_navigator);
    // Has to precede pushNamed() at the end, which asks for the first view by name.
    registerRoutes(*m_navigator);
    // The observers are added ahead of the first push, so they are in place when the first view
    // arrives.
    m_navigator->addObserver(&NavigationModalObserver::instance());
    // Created only on request; otherwise the pointer stays null, which is why the destructor tests
    // it.
    if (ScreenRenderObserver::isAsked()) {
        m_screenRender = std::make_unique<ScreenRenderObserver>(this);
        m_navigator->addObserver(m_screenRender.get());
    }
    m_navigator->addObserver(&AnalyticsRouteObserver::orvaneRouteObserver());
    // Set before the first view is pushed, so code that runs while that view is built can already
    // reach the navigator through the service.
    NavigationService::setNavigator(m_navigator);
    m_navigator->pushNamed(AppRoute::firstView);
}

OrvaneRezererApp::~OrvaneRezererApp()
{
    // The observer is a member and dies right after this body, while the navigator lives on until
    // the QWidget destructor. Left registered, it would be a dangling pointer in the navigator for
    // that time.
    if (m_screenRender)
        m_navigator->removeObserver(m_screenRender.get());
    // Cleared only while it still names this navigator, so another one registered in the meantime
    // stays in place.
    if (NavigationService::navigator() == m_navigator)
        NavigationService::setNavigator(nullptr);
}

} // namespace orvane
