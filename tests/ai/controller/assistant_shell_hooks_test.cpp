/*
 * Checks that a streaming chat turn becomes visible outside the assistant once the start-up hooks
 * are installed. The turn is created in the assistant's core and pinned to a project, then read
 * back through the project port and the dashboard hooks, which must agree.
 */
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/project/controller_project.h"
#include "app/project/dashboard/dashboard_hooks.h"
#include "app/project/project_assistant.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/scoped_feature_hooks.h"
#include "tests/fixtures/store_fixture.h"

#include <gtest/gtest.h>

using namespace orvane;

// The project screens and the dashboard read the assistant's busy turns
// through the hooks the start-up installs.
TEST(AssistantShellHooksTest, ProjectsSeeTheAssistantsBusyTurns)
{
    orvane::test::StoreFixture store;
    appContainer().resetForTest();
    orvane::test::ScopedFeatureHooks startUp;
    startUp.install();
    ProjectModel project;
    project.uid = QStringLiteral("P");
    appContainer().read<ControllerProject>().setProject(project);

    auto &assistant = appContainer().read<ControllerAiAssistant>();
    ProjectAssistant &port = appContainer().port<ProjectAssistant>();
    // The baseline before a turn exists, so the later answers can only come from the session made
    // below.
    EXPECT_FALSE(port.hasPendingChatTurnWorkForProject(QStringLiteral("P")));
    EXPECT_EQ(DashboardHooks::installed().busyAgentCountForProject(QStringLiteral("P")), 0);

    const auto a = assistant.core().ensureTurnSession(QStringLiteral("A"));
    // Both steps are needed: the pin says which project the turn counts for, and streaming makes
    // it busy.
    a->pinProjectId(QStringLiteral("P"));
    a->setStreaming(true);
    // An idle chat of another project does not count.
    assistant.core().ensureTurnSession(QStringLiteral("B"))->pinProjectId(QStringLiteral("Q"));

    EXPECT_TRUE(port.hasPendingChatTurnWorkForProject(QStringLiteral("P")));
    // Blanks around the project id are ignored.
    EXPECT_TRUE(port.hasPendingChatTurnWorkForProject(QStringLiteral(" P ")));
    EXPECT_FALSE(port.hasPendingChatTurnWorkForProject(QStringLiteral("Q")));
    EXPECT_EQ(DashboardHooks::installed().busyAgentCountForProject(QStringLiteral("P")), 1);
    EXPECT_EQ(DashboardHooks::installed().busyAgentCountForProject(QStringLiteral("Q")), 0);

    // The container is shared by the process, so the default ports are registered again after the
    // reset.
    appContainer().resetForTest();
    test::registerDefaultPorts();
}
