/*
 * Feeds the workbench shell from three controllers and the static cloud file cache. Getters read
 * the current state on each call and store nothing, so the shell has to ask again after a change;
 * watched() names the objects to listen to for that.
 */
#include "app/ide/workbench/app_project_editor_shell_sources.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ide/controller_ide_settings.h"
#include "app/project/controller_project.h"
#include "app/workspace/cloud_workspace_file_cache.h"

namespace orvane {

AppProjectEditorShellSources::AppProjectEditorShellSources(ControllerAiAssistant &assistant,
                                                           ControllerProject &project, ControllerIdeSettings &settings)
    : m_assistant(assistant), m_project(project), m_settings(settings)
{
}

bool AppProjectEditorShellSources::filesLoading() const
{
    return m_assistant.chat()._isLoadingProjectFiles;
}

QString AppProjectEditorShellSources::selectedProjectId() const
{
    const std::optional<ProjectModel> &project = m_project.project();
    // An empty string stands for no selected project, so callers test for emptiness and not for a
    // missing optional.
    return project ? project->uid : QString();
}

WorkbenchSurface AppProjectEditorShellSources::workbenchSurface() const
{
    return m_settings.workbenchSurface();
}

QList<IdeLayoutZoneId> AppProjectEditorShellSources::layoutOrder() const
{
    return m_settings.layoutOrder();
}

bool AppProjectEditorShellSources::isAnyChatStreaming() const
{
    return m_assistant.isAnyChatStreaming();
}

qint64 AppProjectEditorShellSources::fileListRevision() const
{
    // The revision comes from the project files part, while effectiveFileModels() asks the
    // controller itself for the list.
    return m_assistant.projectFiles().filesRevision();
}

QList<FileModel> AppProjectEditorShellSources::effectiveFileModels() const
{
    return m_assistant.effectiveFileModels();
}

QCoro::Task<void> AppProjectEditorShellSources::pullFromGateway(QString projectId,
                                                                std::function<void()> onListingReady)
{
    // Both arguments were taken by value, so they can be moved on into the pull without a copy.
    // The callback is handed to the cache, and the returned task ends only when the pull does.
    QCoro::Task<void> pulling = CloudWorkspaceFileCache::pullFromGateway(std::move(projectId), std::move(onListingReady));
    co_await std::move(pulling);
}

QStringList AppProjectEditorShellSources::cachedFilePaths() const
{
    return CloudWorkspaceFileCache::filePaths();
}

std::optional<QString> AppProjectEditorShellSources::cachedText(const QString &path) const
{
    return CloudWorkspaceFileCache::content(path);
}

QList<QPointer<ChangeNotifier>> AppProjectEditorShellSources::watched() const
{
    // These are the three controllers the getters read. The file cache is static and not in the
    // list. Each QPointer turns null if its notifier is destroyed.
    return {&m_assistant, &m_project, &m_settings};
}

} // namespace orvane
