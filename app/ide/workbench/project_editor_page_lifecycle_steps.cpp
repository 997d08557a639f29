/*
 * Builds the three parts through which the page's lifecycle reaches the rest of the program and
 * ties them to controllers read from the application container. The parts are held by shared
 * pointers, so a copy of the steps keeps them alive for a teardown that outlasts the lifecycle
 * object.
 */
#include "app/ide/workbench/project_editor_page_lifecycle.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/ide/workbench/app_project_editor_page_assistant.h"
#include "app/ide/workbench/app_project_editor_page_navigation.h"
#include "app/ide/workbench/app_project_editor_page_sessions.h"
#include "app/platform/controller_navigator.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_editor_presence.h"
#include "app/workspace/controller_cursor_workspace.h"
#include "app/workspace/workspace_gateway_client.h"

namespace orvane {

ProjectEditorPageLifecycle::Steps ProjectEditorPageLifecycle::appSteps(QWidget *page)
{
    AppContainer &c = appContainer();
    // Bound once as a reference because both the navigation and the sessions take it, so leaving
    // the page and tearing it down act on the same project controller.
    ControllerProject &project = c.read<ControllerProject>();
    Steps steps;
    steps.navigation = std::make_shared<AppProjectEditorPageNavigation>(page, c.read<ControllerNavigator>(), project);
    steps.sessions = std::make_shared<AppProjectEditorPageSessions>(AppProjectEditorPageSessions::Controllers{
        c.read<ControllerIdeSession>(), project, c.read<ControllerProjectEditorLock>(),
        c.read<ControllerProjectEditorPresence>(), c.read<ControllerCursorWorkspace>(),
        WorkspaceGatewayClient::instance()});
    steps.assistant = std::make_shared<AppProjectEditorPageAssistant>(c.read<ControllerAiAssistant>());
    return steps;
}

} // namespace orvane
