#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator.h"
#include "app/platform/navigator_route.h"
#include "app/project/controller_project.h"
#include "app/project/version/cloud_sync_toolbar_widget.h"
#include "app/shell/orvane_rezerer_app.h"
#include "app/ui/orvane_toolbar_segment_button.h"
#include "tests/fixtures/store_fixture.h"

#include <gtest/gtest.h>

using namespace orvane;

// Until the workbench exists, the editor's placeholder carries the version
// chip of the open project.
TEST(EditorPlaceholderTest, CarriesTheVersionChipOfTheOpenProject)
{
    orvane::test::StoreFixture store;
    appContainer().resetForTest();
    Navigator bare;
    bare.setRouteGenerator(&OrvaneRezererApp::onGenerateRoute);
    ASSERT_NE(bare.pushNamed(AppRoute::projectEditorView), nullptr);
    EXPECT_EQ(bare.findChild<CloudSyncToolbarWidget *>(), nullptr);

    UserModel user;
    user.userProvider = UserProvider{"u1", "Ada", QString("ada@example.com"), true, false, std::nullopt};
    appContainer().read<ControllerAccount>().setUser(user);
    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.name = QStringLiteral("Shop");
    project.ownerUid = QStringLiteral("u1");
    appContainer().read<ControllerProject>().setProject(project);
    Navigator navigator;
    navigator.setRouteGenerator(&OrvaneRezererApp::onGenerateRoute);
    ASSERT_NE(navigator.pushNamed(AppRoute::projectEditorView), nullptr);
    auto *chip = navigator.findChild<CloudSyncToolbarWidget *>();
    ASSERT_NE(chip, nullptr);
    ASSERT_NE(chip->chip(), nullptr);
    EXPECT_TRUE(chip->chip()->isEnabledForTaps());
    EXPECT_EQ(chip->labelText(), QStringLiteral("Saved"));
    appContainer().resetForTest();
}
