#include "app/account/account_hooks.h"
#include "app/account/controller_account.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/project/controller_project.h"
#include "app/roadmap/controller_roadmap.h"
#include "app/shell/feature_hooks.h"
#include "app/workspace/cursor_agent_service.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;

// The turn service sees the project that is open now and the assistant's
// cancellation mark, through the hooks the start-up installs.
TEST(FeatureHooksTest, TurnServiceReadsTheOpenProjectAndTheAssistant)
{
    appContainer().resetForTest();
    FeatureHooks::install();
    const CursorAgentHost &host = CursorAgentService::instance().host();
    ASSERT_TRUE(host.selectedProject);
    EXPECT_FALSE(host.selectedProject().has_value());

    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.typeId = QStringLiteral("web_basic");
    appContainer().read<ControllerProject>().setProject(project);
    const auto selected = host.selectedProject();
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->id, QStringLiteral("p1"));
    EXPECT_EQ(selected->typeId, std::optional<QString>(QStringLiteral("web_basic")));

    auto &assistant = appContainer().read<ControllerAiAssistant>();
    EXPECT_FALSE(host.isTurnCancelledForCloudStart());
    assistant.noteSelectedTurnAborted(true);
    EXPECT_TRUE(host.isTurnCancelledForCloudStart());
    assistant.noteSelectedTurnAborted(false);
    appContainer().resetForTest();
}

// The account's session starts and ends the feedback board's unread watch
// next to support's, and its deletion lists the dashboard's projects.
TEST(FeatureHooksTest, TheAccountStartsAndStopsTheFeedbackWatch)
{
    orvane::test::StoreFixture store;
    appContainer().resetForTest();
    FeatureHooks::install();
    UserModel user;
    user.userProvider = UserProvider{"u1", "Ada", QString("ada@example.com"), true, false, std::nullopt};
    user.provider = "google";
    appContainer().read<ControllerAccount>().setUser(user);
    const AccountHooks &hooks = AccountHooks::installed();
    ASSERT_TRUE(hooks.startUnreadBadgeWatches && hooks.cancelUserStreams && hooks.loadedProjects);
    EXPECT_TRUE(hooks.loadedProjects().isEmpty());

    hooks.startUnreadBadgeWatches();
    auto &roadmap = appContainer().read<ControllerRoadmap>();
    EXPECT_EQ(roadmap.feedbackUnreadUid(), std::optional<QString>(QStringLiteral("u1")));
    orvane::test::runTask(hooks.cancelUserStreams());
    EXPECT_FALSE(roadmap.feedbackUnreadUid().has_value());
    appContainer().resetForTest();
}
