/*
 * Carries out the editor's file writes and project exports and passes the remaining requests to
 * the two controllers it holds by reference. An export runs inside the shared progress helper: the
 * work is wrapped in a callable, handed to the helper and awaited, while the host's title callback
 * updates the helper's message.
 */
#include "app/ide/editor/app_development_editor_actions.h"

#include "app/ide/find/controller_find_in_files.h"
#include "app/ide/ide_task_progress_helper.h"
#include "app/ide/workbench/export_project_dialog.h"
#include "app/project/export/project_export_action.h"
#include "app/project/project_workspace_helper.h"

#include <QPointer>

#include <functional>

namespace orvane {

AppDevelopmentEditorActions::AppDevelopmentEditorActions(Controllers controllers) : m_c(controllers) {}

QCoro::Task<bool> AppDevelopmentEditorActions::writeText(QString text, QString root, QString path, bool flushToDisk)
{
    // This is not a coroutine itself: it hands the writer's task straight back, with the strings
    // moved into that call.
    return ProjectWorkspaceHelper::writeTextFileUnlessDestructive(std::move(text), std::move(root), std::move(path),
                                                                  false, true, flushToDisk);
}

void AppDevelopmentEditorActions::revealFindInFiles() { m_c.findInFiles.reveal(); }

QCoro::Task<std::optional<QString>> AppDevelopmentEditorActions::exportDialog(QWidget *context, QString projectName)
{
    return showExportProjectDialog(context, std::move(projectName));
}

QCoro::Task<void> AppDevelopmentEditorActions::exportProject(QWidget *context, QString parentFolder,
                                                             QList<FileModel> files, QString projectName)
{
    ProjectExportActionHost host = ProjectExportActionHost::fromContainer();
    // The long task's title follows the export in the shared overlay.
    host.taskTitle = [](const QString &title) { IdeTaskProgressHelper::updateMessage(title); };
    // The widget can be destroyed before the callable runs. The guarded pointer then yields null
    // instead of a dangling address.
    const QPointer<QWidget> view(context);
    // Everything is captured by value, so the callable does not depend on this coroutine's locals
    // when the helper invokes it.
    std::function<QCoro::Task<bool>()> exporting = [view, parentFolder, files, projectName, host]() {
        return ProjectExportAction::exportActiveProject(view.data(), parentFolder, files, projectName, host);
    };
    QCoro::Task<bool> running =
        IdeTaskProgressHelper::run<bool>(std::move(exporting), QStringLiteral("Exporting project…"));
    // The bool result is dropped; the caller learns only that the export has ended.
    co_await std::move(running);
}

bool AppDevelopmentEditorActions::longTaskActive() { return m_c.longTask.active(); }

DevelopmentCodeEditorBody *AppDevelopmentEditorActions::codeEditor(QWidget *) { return nullptr; }

} // namespace orvane
