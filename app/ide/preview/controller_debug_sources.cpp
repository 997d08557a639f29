#include "app/ide/preview/controller_debug_sources.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/platform/url_launcher.h"
#include "app/project/controller_project.h"

namespace orvane {

ControllerDebugSources ControllerDebugSources::fromContainer()
{
    ControllerDebugSources s;
    s.openProjectId = [] {
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        return project ? project->uid : QString();
    };
    s.ideProjectRoot = [] { return appContainer().read<ControllerIdeSession>().projectRoot(); };
    s.selectedChatId = [] { return appContainer().read<ControllerAiAssistant>().chat().selectedChatId(); };
    s.openInBrowser = [](const QUrl &url) { return UrlLauncher::launchExternal(url); };
    return s;
}

} // namespace orvane
