#include "app/account/controller_account.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/panel/ai_assistant_panel_widget.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/design/design_workbench_widget.h"
#include "app/project/controller_project_git.h"
#include "app/ide/workbench/project_editor_view.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator.h"
#include "app/platform/navigator_route.h"
#include "app/project/controller_project.h"
#include "app/project/project_editor_open_helper.h"
#include "app/project/version/cloud_sync_toolbar_widget.h"
#include "app/shell/orvane_rezerer_app.h"
#include "app/ui/orvane_toolbar_segment_button.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

ProjectModel shopProject()
{
    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.name = QStringLiteral("Shop");
    project.ownerUid = QStringLiteral("u1");
    return project;
}

void signInAda()
{
    UserModel user;
    user.userProvider = UserProvider{"u1", "Ada", QString("ada@example.com"), true, false, std::nullopt};
    appContainer().read<ControllerAccount>().setUser(user);
}

// Ada signed in, with her project "Shop" open.
void openShopAsAda()
{
    signInAda();
    appContainer().read<ControllerProject>().setProject(shopProject());
}

// Ada opens "Shop" the way a card does: the open selects it and attaches
// its version history.
void openShopThroughTheOpenRoad()
{
    signInAda();
    ProjectEditorOpenHelper::beginCloudEditorOpen(shopProject());
}

} // namespace

// The project page carries the version chip of the open project in its top
// row.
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

// The project page hosts the one assistant panel along its right edge (the
// usual zone order, on the design surface the page opens on), below the
// version chip's row.
TEST(EditorAssistantPanelTest, TheProjectPageHostsThePanelAtItsRightEdge)
{
    orvane::test::FakeClock clock;
    orvane::test::StoreFixture store;
    appContainer().resetForTest();
    openShopThroughTheOpenRoad();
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
        auto *view = navigator.findChild<ProjectEditorView *>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->chatPanel(), panel);
        EXPECT_EQ(&panel->assistant(), &appContainer().read<ControllerAiAssistant>());
        // The machine's preparation covers the workbench until history is
        // attached (here: until its wait times out).
        EXPECT_EQ(view->currentBody(), view->prepScreen());
        clock.advance(120000);
        orvane::test::processEvents();
        AfterFrame::pump();
        ASSERT_FALSE(appContainer().read<ControllerProjectGit>().isOpenCoverVisible());
        EXPECT_EQ(view->currentBody(), view->workbench());
        EXPECT_TRUE(panel->isVisible());
        const QRect onPage(panel->mapTo(view, QPoint(0, 0)), panel->size());
        // The shell keeps the page's 8 px margin at the right and bottom; the
        // design workbench adds its own inset below, none on the assistant's side.
        EXPECT_EQ(onPage.right(), view->width() - 1 - ProjectEditorView::kShellMargin);
        EXPECT_EQ(onPage.bottom(),
                  view->height() - 1 - ProjectEditorView::kShellMargin - DesignWorkbenchWidget::inset);
        auto *chip = navigator.findChild<CloudSyncToolbarWidget *>();
        ASSERT_NE(chip, nullptr);
        EXPECT_TRUE(chip->isVisible());
        EXPECT_LE(chip->mapTo(view, QPoint(0, chip->height())).y(), onPage.top()) << "the chip is not covered";
        // The project had no chat: the design workbench opened one beside
        // the canvas.
        EXPECT_EQ(panel->bodyKey(), QStringLiteral("chat-open"));
        EXPECT_TRUE(panel->composerVisible());
        // The opened page starts work that waits on the clock (the billing
        // recovery's call): it ends while what it touches is still there.
        clock.advance(120000);
        orvane::test::processEvents();
    }
    appContainer().resetForTest();
}
