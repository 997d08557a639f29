/*
 * Takes a signed-in user through the app's own views with SignedInAppRoad, then checks that the
 * new project is in the store and is the one the git controller works on.
 */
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
#include "tests/shell/signed_in_app_road.h"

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
    // Declared before the road, so the directory is removed only after the road is gone.
    QTemporaryDir snapshotDir;
    const QString snapshot = snapshotDir.filePath(QStringLiteral("create.png"));
    // Has to be set before the create view opens, since the view writes its picture to this path.
    ScopedEnv snapshotEnv("ORVANE_CREATE_PROJECT_VIEW_SNAPSHOT", snapshot.toUtf8());
    SignedInAppRoad road(QSize(1280, 720));
    CreateProjectView *view = road.openCreateViewFromDashboard();
    ASSERT_NE(view, nullptr);
    // The picture appears some time after the view opens, so events are pumped until the file
    // exists.
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(snapshot); }));

    const std::optional<ProjectModel> open = road.createAndOpen(view, QStringLiteral("Leaf Shop"));
    // The checks below read through this optional, so the test must stop here if no project
    // opened.
    ASSERT_TRUE(open);
    // The typed name is turned into lower case with an underscore: "Leaf Shop" becomes
    // "leaf_shop".
    EXPECT_EQ(open->name, QStringLiteral("leaf_shop"));
    // The document is filed under the project's uid, not under its name.
    EXPECT_TRUE(road.store().read(QStringLiteral("Projects/") + open->uid).has_value());
    ControllerProjectGit &git = appContainer().read<ControllerProjectGit>();
    EXPECT_EQ(git.projectId(), open->uid);
}

} // namespace
