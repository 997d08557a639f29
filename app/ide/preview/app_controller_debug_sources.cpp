/*
 * Answers the preview run's questions from the app container, looking the controller up again on
 * each call and keeping nothing in between, so an answer follows what is open at that moment.
 * Opening an address goes to the URL launcher instead.
 */
#include "app/ide/preview/app_controller_debug_sources.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/platform/url_launcher.h"
#include "app/project/controller_project.h"

namespace orvane {

QString AppControllerDebugSources::openProjectId() const
{
    const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
    // No project gives a null QString, which isEmpty() also reports as empty.
    return project ? project->uid : QString();
}

std::optional<QString> AppControllerDebugSources::ideProjectRoot() const
{
    return appContainer().read<ControllerIdeSession>().projectRoot();
}

std::optional<QString> AppControllerDebugSources::selectedChatId() const
{
    return appContainer().read<ControllerAiAssistant>().chat().selectedChatId();
}

bool AppControllerDebugSources::openInBrowser(const QUrl &url)
{
    return UrlLauncher::launchExternal(url);
}

} // namespace orvane
