/*
 * Runs the program's routes in a window for tests. Setting up puts a signed-in user into the
 * shared container, then builds the navigator and the window around it; the helpers move through
 * the pages by clicks or route changes and wait for the route before touching the page. Teardown
 * goes the other way, window first and controllers last. A restart is that teardown followed by a
 * new set-up over the same data folder.
 */
#include "tests/shell/signed_in_app_road.h"

#include "app/account/controller_account.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/auth_client.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigation_service.h"
#include "app/platform/navigator.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/create_project_view.h"
#include "app/project/dashboard/dashboard_create_project_card_widget.h"
#include "app/project/dashboard/dashboard_view.h"
#include "app/project/dashboard/project_card_widget.h"
#include "app/project/project_editor_open_helper.h"
#include "app/shell/orvane_rezerer_app.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/task_runner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

namespace orvane::test {

// Members are built in the order the class declares them: the folder exists before its path goes
// into XDG_DATA_HOME, and the store, declared after both, is built with the variable already set.
SignedInAppRoad::SignedInAppRoad(QSize windowSize)
    : m_windowSize(windowSize), m_dataHomeEnv("XDG_DATA_HOME", m_dataHome.path().toUtf8())
{
    start();
}

void SignedInAppRoad::start()
{
    // The container is emptied and the fake client installed before the first controller is read,
    // so a controller that looks for the client while being built finds the fake. The client and
    // the account must name the same user, here "u1".
    appContainer().resetForTest();
    auto auth = std::make_shared<FakeAuthClient>();
    auth->setUser(FakeAuthClient::sampleUser(QStringLiteral("u1")));
    AuthClient::install(auth);
    UserModel user;
    user.userProvider = UserProvider{QStringLiteral("u1"), QStringLiteral("Ada"), QStringLiteral("ada@example.com"),
                                     true, false, QStringLiteral("+15550100")};
    user.complete = true;
    appContainer().read<ControllerAccount>().setUser(user);

    m_nav = new Navigator();
    OrvaneRezererApp::registerRoutes(*m_nav);
    m_host = std::make_unique<OrvaneScaffoldMessenger>(m_nav);
    m_host->resize(m_windowSize);
    m_host->show();
    NavigationService::setNavigator(m_nav);
}

SignedInAppRoad::~SignedInAppRoad()
{
    // The global navigator is cleared first, so nothing can reach the old one through the service
    // while the window is going away.
    NavigationService::setNavigator(nullptr);
    m_host.reset();
    // Pages the navigator replaced are deleted later; they read controllers
    // the container is about to drop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AuthClient::install(nullptr);
    appContainer().resetForTest();
}

// Pointers taken from navigator(), host() or a page before this call are dangling after it. The
// container is not reset here because start() does that first; the file cache is cleared by hand
// since it is static state outside the road.
bool SignedInAppRoad::restart()
{
    NavigationService::setNavigator(nullptr);
    m_host.reset();
    // Deferred deletes are sent by name because a plain processEvents() outside a running event
    // loop leaves them queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AuthClient::install(nullptr);
    CloudWorkspaceFileCache::clear();
    start();
    navigation().goToDashboardView(m_nav);
    return pumpUntil([&] { return navigation().currentRoute() == "/DashboardView"; });
}

bool SignedInAppRoad::openFromDashboard(const ProjectModel &project)
{
    // findChild searches descendants only, so a page that is itself the dashboard needs the cast
    // that follows.
    auto *dashboard = m_nav->currentPage()->findChild<DashboardView *>();
    if (!dashboard)
        dashboard = qobject_cast<DashboardView *>(m_nav->currentPage());
    if (!dashboard || !pumpUntil([&] { return dashboard->cardFor(project.uid) != nullptr; }, 20000))
        return false;
    // The card is only waited for, not clicked: the helper begins the open, and the route changes
    // after it.
    ProjectEditorOpenHelper::beginCloudEditorOpen(project);
    navigation().goToProjectEditorView(m_nav);
    return pumpUntil([&] { return navigation().currentRoute() == "/ProjectEditorView"; }, 20000);
}

// Read from the container at each call, so after a restart this gives the new controller; a
// reference kept from before would be stale.
ControllerNavigator &SignedInAppRoad::navigation() const { return appContainer().read<ControllerNavigator>(); }

CreateProjectView *SignedInAppRoad::openCreateViewFromDashboard()
{
    navigation().goToDashboardView(m_nav);
    if (!pumpUntil([&] { return navigation().currentRoute() == "/DashboardView"; }))
        return nullptr;
    auto *dashboard = m_nav->currentPage()->findChild<DashboardView *>();
    if (!dashboard)
        dashboard = qobject_cast<DashboardView *>(m_nav->currentPage());
    // The tile shows once the first (empty) page has loaded.
    if (!dashboard || !pumpUntil([&] { return dashboard->body() == DashboardView::Body::main; }) ||
        !pumpUntil([&] { return dashboard->createCard()->isVisible(); }))
        return nullptr;
    // A real click on the tile, which is why the waits above ask for it to be visible and not
    // merely to exist.
    QTest::mouseClick(dashboard->createCard(), Qt::LeftButton);
    if (!pumpUntil([&] { return navigation().currentRoute() == "/CreateProjectView"; }))
        return nullptr;
    auto *view = m_nav->currentPage()->findChild<CreateProjectView *>();
    return view ? view : qobject_cast<CreateProjectView *>(m_nav->currentPage());
}

// The view must not be null. The name is typed key by key into whatever the field already holds.
std::optional<ProjectModel> SignedInAppRoad::createAndOpen(CreateProjectView *view, const QString &name)
{
    QTest::keyClicks(view->nameField(), name);
    QTest::mouseClick(view->continueButton(), Qt::LeftButton);
    if (!pumpUntil([&] { return navigation().currentRoute() == "/ProjectEditorView"; }, 20000))
        return std::nullopt;
    const std::optional<ProjectModel> open = appContainer().read<ControllerProject>().project();
    if (!open)
        return std::nullopt;
    const QString folder = EmbeddedWorkspaceTransport::projectFolder(open->uid);
    ControllerProjectGit &git = appContainer().read<ControllerProjectGit>();
    // The .git folder can appear while a refresh is still running, so both are checked. A new
    // QFileInfo is made at each poll because one object caches what it first saw.
    if (!pumpUntil([&] { return QFileInfo(folder + QStringLiteral("/.git")).isDir() && !git.isRefreshing(); }, 30000))
        return std::nullopt;
    return open;
}

void SignedInAppRoad::closeConnectFirebaseDialogs()
{
    // A dialog may be a window of its own or sit inside one; findChildren leaves out the object it
    // is called on, so a top-level shell is added by hand.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        QList<OrvaneDialogShell *> shells = top->findChildren<OrvaneDialogShell *>();
        if (auto *shell = qobject_cast<OrvaneDialogShell *>(top))
            shells.prepend(shell);
        for (OrvaneDialogShell *shell : shells) {
            if (shell->isVisible() && shell->options().title == QLatin1String("Connect Firebase"))
                QTest::keyClick(shell, Qt::Key_Escape);
        }
    }
}

// The condition is asked up to twice a poll, so it must have no side effects. If it holds while
// one queued event is about to start another step, the first check passes, the event runs, the
// second check fails and the wait goes on.
bool SignedInAppRoad::pumpUntilSettled(const std::function<bool()> &quiet, int realTimeoutMs)
{
    return pumpUntil(
        [&] {
            if (!quiet())
                return false;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            AfterFrame::pump();
            return quiet();
        },
        realTimeoutMs);
}

} // namespace orvane::test
