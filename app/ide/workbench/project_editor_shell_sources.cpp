#include "app/ide/workbench/project_editor_shell_sources.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_tools_send.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/project/controller_project.h"
#include "app/workspace/cloud_workspace_file_cache.h"

namespace orvane {

ProjectEditorShellSources ProjectEditorShellSources::fromContainer()
{
    ProjectEditorShellSources s;
    s.filesLoading = [] { return appContainer().read<ControllerAiAssistant>().chat()._isLoadingProjectFiles; };
    s.selectedProjectId = [] {
        const std::optional<ProjectModel> &project = appContainer().read<ControllerProject>().project();
        return project ? project->uid : QString();
    };
    s.workbenchSurface = [] { return appContainer().read<ControllerIdeSettings>().workbenchSurface(); };
    s.layoutOrder = [] { return appContainer().read<ControllerIdeSettings>().layoutOrder(); };
    s.isAnyChatStreaming = [] { return appContainer().read<ControllerAiAssistant>().isAnyChatStreaming(); };
    s.fileListRevision = [] { return appContainer().read<ControllerAiAssistant>().toolsSend()._filesRevision; };
    s.effectiveFileModels = [] { return appContainer().read<ControllerAiAssistant>().effectiveFileModels(); };
    s.pullFromGateway = [](QString projectId, std::function<void()> onListingReady) {
        return CloudWorkspaceFileCache::pullFromGateway(std::move(projectId), std::move(onListingReady));
    };
    s.cachedFilePaths = [] { return CloudWorkspaceFileCache::filePaths(); };
    // The cached text only: the bytes of a file that is not text would come
    // back with replacement characters, and a save of them would replace it.
    s.cachedText = [](const QString &path) { return CloudWorkspaceFileCache::content(path); };
    s.watched = {&appContainer().read<ControllerAiAssistant>(), &appContainer().read<ControllerProject>(),
                 &appContainer().read<ControllerIdeSettings>()};
    return s;
}

} // namespace orvane
