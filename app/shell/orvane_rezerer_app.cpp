#include "app/shell/orvane_rezerer_app.h"

#include "app/ide/workbench/project_editor_page_lifecycle.h"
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
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigation_modal_observer.h"
#include "app/platform/navigation_service.h"
#include "app/platform/navigator.h"
#include "app/platform/navigator_route.h"
#include "app/project/controller_project.h"
#include "app/project/create_project_view.h"
#include "app/project/dashboard/dashboard_view.h"
#include "app/project/version/cloud_sync_toolbar_widget.h"
#include "app/shell/first_view.h"
#include "app/shell/loading_maintenance_view.h"
#include "app/shell/loading_no_internet_view.h"
#include "app/shell/loading_old_app_version_view.h"
#include "app/shell/placeholder_view.h"
#include "app/shell/screen_render_observer.h"
#include "app/ui/orvane_colors.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/highlight/lexer_highlight_engine.h"
#include "scrivet/native/scrivet_bootstrap_helper.h"
#include "scrivet/view/scrivet.h"

#include <QFutureWatcher>
#include <QVBoxLayout>

namespace orvane {

namespace {

struct PlaceholderRoute {
    QLatin1String name;
    const char *title;
};

// Screens of areas that are not built yet.
const PlaceholderRoute kPlaceholderRoutes[] = {
    {AppRoute::feedbackView, "Feedback"},
    {AppRoute::billingView, "Billing"},
    {AppRoute::publishView, "Publish"},
    {AppRoute::billingSubscriptionsView, "Subscriptions"},
    {AppRoute::accountingView, "Accounting"},
    {AppRoute::salesView, "Sales"},
    {AppRoute::salesTeamView, "Sales team"},
    {AppRoute::salesAdminView, "Sales administration"},
    {AppRoute::userAdminView, "Users"},
    {AppRoute::supportView, "Support"},
    {AppRoute::marketplaceView, "Marketplace"},
};

constexpr int kEditorAssistantPanelMinWidth = 360;
constexpr int kEditorAssistantPanelMaxWidth = 440;
constexpr int kEditorRouteFileMinWidth = 560;

// The session's selected file in an editor, until the workbench page hosts
// its editors: edits stay in the editor (nothing is saved from here).
class EditorRouteFileView : public QWidget {
public:
    explicit EditorRouteFileView(QWidget *parent) : QWidget(parent)
    {
        setMinimumWidth(kEditorRouteFileMinWidth);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
        connect(&session, &ControllerIdeSession::changed, this, [this] { sync(); });
        if (ScrivetBootstrapHelper::isInitialized()) {
            sync();
            return;
        }
        // The text core comes up once per process; the file shows after it.
        // A watcher the view owns, because a continuation whose view went
        // before the core came up would still run.
        auto *ready = new QFutureWatcher<bool>(this);
        connect(ready, &QFutureWatcherBase::finished, this, [this, ready] {
            ready->deleteLater();
            sync();
        });
        ready->setFuture(ScrivetBootstrapHelper::ensureInitialized());
    }
    ~EditorRouteFileView() override
    {
        delete m_editor;
        m_editor = nullptr;
    }

private:
    std::optional<QString> selectedPath() const
    {
        const ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
        if (session.activeFilePath())
            return session.activeFilePath();
        if (!session.openRequests().isEmpty())
            return session.openRequests().back().path;
        return std::nullopt;
    }

    void sync()
    {
        if (!ScrivetBootstrapHelper::isInitialized())
            return;
        const std::optional<QString> path = selectedPath();
        if (!path)
            return;
        if (path == m_path) {
            // A cloud file's text arrives after its tab opened.
            if (!m_waitingForText)
                return;
            const ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
            if (const std::optional<QString> text = sessionText(session, *path)) {
                m_waitingForText = false;
                m_controller->setText(*text);
            }
            return;
        }
        m_path = path;
        m_waitingForText = false;
        delete m_editor;
        m_editor = nullptr;
        const ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
        m_controller = std::make_unique<ScrivetController>();
        const QString external = QStringLiteral("@external:");
        const QString absolute = path->startsWith(external) ? path->mid(external.size())
                                                            : session.projectRoot().value_or(QString()) +
                                                                  QLatin1Char('/') + *path;
        if (const std::optional<QString> text = sessionText(session, *path)) {
            m_controller->setText(*text);
        } else if (!path->startsWith(external) && CloudWorkspaceHelper::isVirtualRoot(session.projectRoot().value_or(QString()))) {
            // Nothing of a cloud project is on this disk: the session fetches it.
            m_waitingForText = true;
        } else {
            try {
                m_controller->setOpenedFile(absolute);
            } catch (const std::exception &error) {
                m_controller->setText(QString());
                log(QStringLiteral("EditorRouteFileView: %1").arg(QString::fromUtf8(error.what())));
            }
        }
        ScrivetConfiguration config;
        config.controller = m_controller.get();
        auto theme = std::make_shared<HighlightTheme>();
        HighlightStyle root;
        root.color = QColor::fromRgba(OrvaneColors::text);
        root.background = QColor::fromRgba(OrvaneColors::baseSurface);
        (*theme)[QStringLiteral("root")] = root;
        config.editorTheme = theme;
        config.engines = LexerHighlightEngine::factory();
        config.textStyle.fontFamily = QStringLiteral("DejaVu Sans Mono");
        config.textStyle.fontSize = 13;
        config.selectionStyle = std::make_shared<const CodeSelectionStyle>(
            CodeSelectionStyle{QColor::fromRgba(OrvaneColors::text), QColor(0x26, 0x4F, 0x78)});
        GutterStyle gutter;
        gutter.lineNumberStyle = config.textStyle;
        gutter.lineNumberStyle.color = QColor::fromRgba(OrvaneColors::mutedText);
        gutter.backgroundColor = QColor::fromRgba(OrvaneColors::baseSurface);
        gutter.activeLineNumberColor = QColor::fromRgba(OrvaneColors::text);
        config.gutterStyle = std::make_shared<const GutterStyle>(gutter);
        m_editor = new Scrivet(config, this);
        m_layout->addWidget(m_editor);
    }

    static std::optional<QString> sessionText(const ControllerIdeSession &session, const QString &path)
    {
        if (std::optional<QString> edited = session.editedContentForPath(path))
            return edited;
        if (std::optional<QString> seed = session.openFileContentSeedForPath(path))
            return seed;
        // A file the agent just wrote has its pulled text as the clean copy.
        return session.syncedCleanContentForPath(path);
    }

    QVBoxLayout *m_layout = nullptr;
    bool m_waitingForText = false;
    std::optional<QString> m_path;
    std::unique_ptr<ScrivetController> m_controller;
    Scrivet *m_editor = nullptr;
};

} // namespace

void OrvaneRezererApp::registerRoutes(Navigator &navigator)
{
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
        if (arguments.canConvert<CompleteProfileArgs>())
            return new CompleteProfileView(arguments.value<CompleteProfileArgs>());
        return new CompleteProfileView();
    });
    navigator.setRoute(AppRoute::multiAccountView, [](const QVariant &) -> QWidget * { return new MultiAccountView(); });
    navigator.setRoute(AppRoute::accountBannedView,
                       [](const QVariant &) -> QWidget * { return new AccountBannedView(); });
    for (const auto &route : kPlaceholderRoutes) {
        const QString name = route.name;
        const QString title = QString::fromUtf8(route.title);
        navigator.setRoute(name, [name, title](const QVariant &) -> QWidget * {
            return new PlaceholderView(name, title);
        });
    }
    navigator.setRoute(AppRoute::dashboardView, [](const QVariant &) -> QWidget * { return new DashboardView(); });
    navigator.setRoute(AppRoute::createProjectView, [](const QVariant &) -> QWidget * { return new CreateProjectView(); });
    navigator.setRouteGenerator(&OrvaneRezererApp::onGenerateRoute);
}

std::unique_ptr<Route> OrvaneRezererApp::onGenerateRoute(const RouteSettings &settings)
{
    if (settings.name != AppRoute::projectEditorView)
        return nullptr;
    auto route = std::make_unique<PageRoute>(settings, [](const QVariant &) -> QWidget * {
        auto *view = new PlaceholderView(AppRoute::projectEditorView, QStringLiteral("Project editor"));
        // Until the workbench exists, its toolbar's version chip sits here.
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        if (project)
            view->addBelowNote(new CloudSyncToolbarWidget(*project, false));
        view->addSidePanel(new EditorRouteFileView(view));
        // The one assistant panel, at the right edge, until the workbench hosts it.
        auto *panel = new AiAssistantPanelWidget(view);
        panel->setMinimumWidth(kEditorAssistantPanelMinWidth);
        panel->setMaximumWidth(kEditorAssistantPanelMaxWidth);
        view->addSidePanel(panel);
        // Background, resume and a confirmed quit of the open project.
        auto *lifecycle = new ProjectEditorPageLifecycle(ProjectEditorPageLifecycle::appSteps(view),
                                                         WindowManager::current(), AppTerminator::current(), view);
        lifecycle->observe(AppLifecycleHelper::instance());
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
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new Navigator(this);
    layout->addWidget(m_navigator);
    registerRoutes(*m_navigator);
    m_navigator->addObserver(&NavigationModalObserver::instance());
    if (ScreenRenderObserver::isAsked()) {
        m_screenRender = std::make_unique<ScreenRenderObserver>(this);
        m_navigator->addObserver(m_screenRender.get());
    }
    m_navigator->addObserver(&AnalyticsRouteObserver::orvaneRouteObserver());
    NavigationService::setNavigator(m_navigator);
    m_navigator->pushNamed(AppRoute::firstView);
}

OrvaneRezererApp::~OrvaneRezererApp()
{
    if (m_screenRender)
        m_navigator->removeObserver(m_screenRender.get());
    if (NavigationService::navigator() == m_navigator)
        NavigationService::setNavigator(nullptr);
}

} // namespace orvane
