#include "app/ide/editor/development_editor_sources.h"

#include "app/account/controller_account.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_surface_notifier.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/find/controller_find_in_file.h"
#include "app/ide/ide_task_progress_helper.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/ide/workbench/export_project_dialog.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/export/project_export_action.h"
#include "app/project/project_workspace_helper.h"

namespace orvane {

DevelopmentEditorSources DevelopmentEditorSources::fromContainer()
{
    DevelopmentEditorSources s;
    s.isAnyChatStreaming = [] { return appContainer().read<ControllerAiAssistant>().isAnyChatStreaming(); };
    s.effectiveFileModels = [] { return appContainer().read<ControllerAiAssistant>().effectiveFileModels(); };
    s.filesLoading = [] { return appContainer().read<ControllerAiAssistant>().chat()._isLoadingProjectFiles; };
    s.contentForPath = [](const QString &path) {
        return appContainer().read<ControllerAiAssistant>().contentForPath(path);
    };
    s.hasSessionContentForPath = [](const QString &path) {
        return appContainer().read<ControllerAiAssistant>().hasSessionContentForPath(path);
    };
    s.project = [] { return appContainer().read<ControllerProject>().project(); };
    s.canEditProject = [] { return appContainer().read<ControllerProjectEditorLock>().canEditProject(); };
    s.canDeleteProject = [] { return appContainer().read<ControllerAccount>().canDeleteProject(); };
    s.isApplyingGitWrite = []() -> std::optional<bool> {
        return appContainer().read<ControllerProjectGit>().isApplyingGitWrite();
    };
    s.noteRestoredClean = [] { appContainer().read<ControllerProjectGit>().noteRestoredClean(); };
    s.themeId = [] { return appContainer().read<ControllerIdeSettings>().codeEditorThemeId(); };
    s.cloudAutoSaveEnabled = [] { return appContainer().read<ControllerIdeSettings>().cloudAutoSaveEnabled(); };
    s.aiPanelOnLeft = [] { return appContainer().read<ControllerIdeSettings>().aiPanelOnLeft(); };
    s.writeText = [](QString text, QString root, QString path, bool flushToDisk) {
        return ProjectWorkspaceHelper::writeTextFileUnlessDestructive(std::move(text), std::move(root),
                                                                      std::move(path), false, true, flushToDisk);
    };
    s.exportDialog = [](QWidget *context, QString projectName) {
        return showExportProjectDialog(context, std::move(projectName));
    };
    s.exportProject = [](QWidget *context, QString parentFolder, QList<FileModel> files,
                         QString projectName) -> QCoro::Task<void> {
        ProjectExportActionHost host = ProjectExportActionHost::fromContainer();
        // The long task's title follows the export in the shared overlay.
        host.taskTitle = [](const QString &title) { IdeTaskProgressHelper::updateMessage(title); };
        const QPointer<QWidget> view(context);
        std::function<QCoro::Task<bool>()> exporting = [view, parentFolder, files, projectName, host]() {
            return ProjectExportAction::exportActiveProject(view.data(), parentFolder, files, projectName, host);
        };
        QCoro::Task<bool> running =
            IdeTaskProgressHelper::run<bool>(std::move(exporting), QStringLiteral("Exporting project…"));
        co_await std::move(running);
    };
    s.watched = {&appContainer().read<ControllerAiAssistant>(), &appContainer().read<ControllerProject>(),
                 &appContainer().read<ControllerProjectEditorLock>(), &appContainer().read<ControllerIdeSettings>(),
                 &appContainer().read<ControllerAccount>()};
    s.editorSurface = &appContainer().read<ControllerAiAssistant>().editorSurface();
    s.findInFile = &appContainer().read<ControllerFindInFile>();
    s.longTaskActive = [] { return appContainer().read<ControllerIdeTask>().active(); };
    s.longTask = &appContainer().read<ControllerIdeTask>();
    return s;
}

} // namespace orvane
