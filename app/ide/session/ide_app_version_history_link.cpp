/*
 * Forwards each question or notice from the session to the controller that owns the matter: the
 * selected project, the git state, or the assistant's pending work. It stores nothing itself, so
 * an answer reflects the controller at the moment of the call and may differ on the next one.
 */
#include "app/ide/session/ide_app_version_history_link.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"

namespace orvane {

bool IdeAppVersionHistoryLink::hasSelectedProject() const
{
    // Only presence is tested, not what the project contains.
    return appContainer().read<ControllerProject>().project().has_value();
}

bool IdeAppVersionHistoryLink::isApplyingGitWrite() const
{
    return appContainer().read<ControllerProjectGit>().isApplyingGitWrite();
}

void IdeAppVersionHistoryLink::noteLocalEdits() { appContainer().read<ControllerProjectGit>().noteLocalEdits(); }

void IdeAppVersionHistoryLink::expectGitDirtyCatchUp()
{
    appContainer().read<ControllerProjectGit>().expectGitDirtyCatchUp();
}

void IdeAppVersionHistoryLink::noteRestoredClean() { appContainer().read<ControllerProjectGit>().noteRestoredClean(); }

void IdeAppVersionHistoryLink::scheduleRefresh() { appContainer().read<ControllerProjectGit>().scheduleRefresh(); }

bool IdeAppVersionHistoryLink::hasPendingVisibleProjectTurnWork() const
{
    return appContainer().read<ControllerAiAssistant>().hasPendingVisibleProjectTurnWork();
}

} // namespace orvane
