#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/project/controller_project.h"
#include "app/shell/feature_hooks.h"
#include "app/workspace/cursor_agent_service.h"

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
