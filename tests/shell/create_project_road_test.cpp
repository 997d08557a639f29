#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/platform/auth_client.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigation_service.h"
#include "app/platform/navigator.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/create_project_view.h"
#include "app/project/dashboard/dashboard_create_project_card_widget.h"
#include "app/project/dashboard/dashboard_view.h"
#include "app/shell/orvane_rezerer_app.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The main road of a newcomer on the embedded back end: the dashboard's
// "New project", the create view, and the editor route with the project's
// document and workspace in place.
TEST(CreateProjectRoadTest, NewProjectOpensTheCreateViewAndContinueOpensTheEditor)
{
    QTemporaryDir dataHome;
    ScopedEnv dataHomeEnv("XDG_DATA_HOME", dataHome.path().toUtf8());
    QTemporaryDir snapshotDir;
    const QString snapshot = snapshotDir.filePath(QStringLiteral("create.png"));
    ScopedEnv snapshotEnv("ORVANE_CREATE_PROJECT_VIEW_SNAPSHOT", snapshot.toUtf8());
    appContainer().resetForTest();
    StoreFixture store;
    auto auth = std::make_shared<FakeAuthClient>();
    auth->setUser(FakeAuthClient::sampleUser(QStringLiteral("u1")));
    AuthClient::install(auth);
    UserModel user;
    user.userProvider = UserProvider{QStringLiteral("u1"), QStringLiteral("Ada"), QStringLiteral("ada@example.com"),
                                     true, false, QStringLiteral("+15550100")};
    user.complete = true;
    appContainer().read<ControllerAccount>().setUser(user);

    auto *nav = new Navigator();
    OrvaneRezererApp::registerRoutes(*nav);
    auto host = std::make_unique<OrvaneScaffoldMessenger>(nav);
    host->resize(1280, 720);
    host->show();
    NavigationService::setNavigator(nav);
    ControllerNavigator &navigation = appContainer().read<ControllerNavigator>();

    navigation.goToDashboardView(nav);
    ASSERT_TRUE(pumpUntil([&] { return navigation.currentRoute() == "/DashboardView"; }));
    auto *dashboard = nav->currentPage()->findChild<DashboardView *>();
    if (!dashboard)
        dashboard = qobject_cast<DashboardView *>(nav->currentPage());
    ASSERT_NE(dashboard, nullptr);
    // The tile shows once the first (empty) page has loaded.
    ASSERT_TRUE(pumpUntil([&] { return dashboard->body() == DashboardView::Body::main; }));
    ASSERT_TRUE(pumpUntil([&] { return dashboard->createCard()->isVisible(); }));
    QTest::mouseClick(dashboard->createCard(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return navigation.currentRoute() == "/CreateProjectView"; }));
    auto *view = nav->currentPage()->findChild<CreateProjectView *>();
    if (!view)
        view = qobject_cast<CreateProjectView *>(nav->currentPage());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(snapshot); }));

    QTest::keyClicks(view->nameField(), QStringLiteral("Leaf Shop"));
    QTest::mouseClick(view->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return navigation.currentRoute() == "/ProjectEditorView"; }, 20000));

    const std::optional<ProjectModel> &open = appContainer().read<ControllerProject>().project();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->name, QStringLiteral("leaf_shop"));
    EXPECT_TRUE(store.read(QStringLiteral("Projects/") + open->uid).has_value());
    const QString folder = EmbeddedWorkspaceTransport::projectFolder(open->uid);
    ControllerProjectGit &git = appContainer().read<ControllerProjectGit>();
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo(folder + QStringLiteral("/.git")).isDir() && !git.isRefreshing(); },
                          30000));
    EXPECT_EQ(git.projectId(), open->uid);

    NavigationService::setNavigator(nullptr);
    host.reset();
    AuthClient::install(nullptr);
    appContainer().resetForTest();
}

} // namespace
