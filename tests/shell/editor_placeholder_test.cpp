#include "app/account/controller_account.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/panel/ai_assistant_panel_widget.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator.h"
#include "app/platform/navigator_route.h"
#include "app/project/controller_project.h"
#include "app/project/version/cloud_sync_toolbar_widget.h"
#include "app/shell/orvane_rezerer_app.h"
#include "app/shell/placeholder_view.h"
#include "app/ui/orvane_toolbar_segment_button.h"
#include "tests/fixtures/store_fixture.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Ada signed in, with her project "Shop" open.
void openShopAsAda()
{
    UserModel user;
    user.userProvider = UserProvider{"u1", "Ada", QString("ada@example.com"), true, false, std::nullopt};
    appContainer().read<ControllerAccount>().setUser(user);
    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.name = QStringLiteral("Shop");
    project.ownerUid = QStringLiteral("u1");
    appContainer().read<ControllerProject>().setProject(project);
}

} // namespace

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

    openShopAsAda();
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

// Until the workbench hosts it, the editor's placeholder carries the one
// assistant panel along its right edge, beside the version chip.
TEST(EditorAssistantPanelTest, TheEditorPlaceholderHostsThePanelAtItsRightEdge)
{
    orvane::test::StoreFixture store;
    appContainer().resetForTest();
    openShopAsAda();
    {
        Navigator navigator;
        navigator.setRouteGenerator(&OrvaneRezererApp::onGenerateRoute);
        ASSERT_NE(navigator.pushNamed(AppRoute::projectEditorView), nullptr);
        navigator.resize(1200, 800);
        navigator.show();
        AfterFrame::pump();

        const QList<AiAssistantPanelWidget *> panels = navigator.findChildren<AiAssistantPanelWidget *>();
        ASSERT_EQ(panels.size(), 1);
        AiAssistantPanelWidget *panel = panels.front();
        auto *view = navigator.findChild<PlaceholderView *>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(panel->parentWidget(), view);
        EXPECT_EQ(&panel->assistant(), &appContainer().read<ControllerAiAssistant>());
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->geometry().right(), view->width() - 1);
        EXPECT_EQ(panel->geometry().bottom(), view->height() - 1);
        auto *chip = navigator.findChild<CloudSyncToolbarWidget *>();
        ASSERT_NE(chip, nullptr);
        EXPECT_LT(chip->mapTo(view, QPoint(chip->width(), 0)).x(), panel->geometry().left());
        // No chat is open yet.
        EXPECT_EQ(panel->bodyKey(), QStringLiteral("chat-empty"));
        EXPECT_FALSE(panel->composerVisible());
    }
    appContainer().resetForTest();
}
