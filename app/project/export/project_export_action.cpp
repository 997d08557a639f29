/*
 * Runs the export of the open project from the permission check to the closing message, reaching
 * the account, editor and screen through a host of callbacks. Pending saves are flushed before the
 * files are gathered, because the merge reads the disk. The project's type and whether any files
 * remain then pick one of four ProjectExportHelper calls. The widget is held weakly and tested
 * again after waits, since it can be destroyed while the coroutine is suspended.
 */
#include "app/project/export/project_export_action.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/project_explorer_path_filter.h"
#include "app/platform/project_type.h"
#include "app/project/controller_project.h"
#include "app/project/project_export_helper.h"
#include "app/project/project_editor_session.h"
#include "app/project/project_workspace_helper.h"
#include "app/toolchain/dart_package_name_helper.h"
#include "app/toolchain/flutter_project_scaffold_helper.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include <QPointer>
#include <QWidget>

namespace orvane {

// Each callback looks its controller up when it is called, not when the host is built. taskTitle
// stays unset here, so a caller that wants the progress titles assigns it afterwards.
ProjectExportActionHost ProjectExportActionHost::fromContainer()
{
    ProjectExportActionHost host;
    host.canDeleteProject = [] { return appContainer().read<ControllerAccount>().canDeleteProject(); };
    host.openProject = [] { return appContainer().read<ControllerProject>().project(); };
    host.flushPendingDiskSaves = [] { return appContainer().port<ProjectEditorSession>().flushPendingDiskSaves(); };
    // The coroutine takes its inputs as by-value parameters and captures nothing. Parameters live
    // in the coroutine frame, while captures would live in the lambda object, which may be gone
    // when the coroutine resumes.
    host.filesForExport = [](QList<FileModel> files, QString projectId,
                             QString typeId) -> QCoro::Task<QList<FileModel>> {
        ProjectEditorSession &editor = appContainer().port<ProjectEditorSession>();
        const std::optional<QString> root = editor.projectRoot();
        const qint64 revision = editor.diskRevision();
        // The pending saves were flushed first, so the disk holds the editor's text.
        QCoro::Task<QList<FileModel>> merging =
            ProjectWorkspaceHelper::filesForExport(files, revision, {}, root, projectId, typeId);
        QList<FileModel> shown = co_await std::move(merging);
        co_return shown;
    };
    host.showSnackBar = [](QWidget *context, const QString &message) {
        // Without a messenger for this widget the message is dropped silently.
        if (OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(context)) {
            SnackBarRequest request;
            request.content = message;
            messenger->showSnackBar(request);
        }
    };
    return host;
}

// fullFlutter is tested first and outranks flutterType. For example (true, false, 12) gives
// "Project exported (12 files)" and (false, false, 5) gives "Web project ready (5 files)".
QString ProjectExportAction::resultMessage(bool flutterType, bool fullFlutter, int fileCount)
{
    const QString count = QStringLiteral(" (%1 files)").arg(fileCount);
    if (fullFlutter)
        return QStringLiteral("Flutter project ready") + count;
    return (flutterType ? QStringLiteral("Project exported") : QStringLiteral("Web project ready")) + count;
}

QCoro::Task<bool> ProjectExportAction::exportActiveProject(QWidget *context, QString parentFolder, QList<FileModel> files,
                                                           QString projectName, ProjectExportActionHost host)
{
    // An unset permission callback counts as a refusal, whereas the other callbacks are optional
    // and their step is skipped or replaced when unset.
    if (!host.canDeleteProject || !host.canDeleteProject())
        co_return false;
    const QPointer<QWidget> view(context);
    if (!view)
        co_return false;
    // The project is copied before the first wait, so its id and type stay the same even if
    // another project is opened during the flush.
    const std::optional<ProjectModel> project = host.openProject ? host.openProject() : std::nullopt;
    if (host.flushPendingDiskSaves)
        co_await host.flushPendingDiskSaves();
    if (!view)
        co_return false;

    const QString projectId = project ? project->uid : QString();
    // No open project, or one with an empty type, is exported as "flutter_app".
    const QString typeId = project && !project->typeId.isEmpty() ? project->typeId : QStringLiteral("flutter_app");
    QList<FileModel> exportFiles;
    if (host.filesForExport) {
        QCoro::Task<QList<FileModel>> merging = host.filesForExport(files, projectId, typeId);
        exportFiles = co_await std::move(merging);
        if (!view)
            co_return false;
    } else {
        for (const FileModel &file : std::as_const(files)) {
            if (ProjectExplorerPathFilter::shouldExposeToUser(file.content, file.path))
                exportFiles.append(file);
        }
    }
    const ProjectType &type = ProjectType::fromId(typeId);
    QString packageName;
    if (!exportFiles.isEmpty()) {
        QList<QPair<QString, QString>> pairs;
        // The pairs hold the content first and the path second.
        for (const FileModel &file : std::as_const(exportFiles))
            pairs.append({file.content, file.path});
        packageName = FlutterProjectScaffoldHelper::packageNameFromFiles(pairs, projectName);
    } else {
        packageName = DartPackageNameHelper::fromProjectName(projectName);
    }
    if (packageName.isEmpty())
        packageName = QStringLiteral("my_app");

    // The early returns above come before this title, so an export that stops there leaves the
    // title untouched. From here on a closing title follows, because errors from the export calls
    // are caught below.
    if (host.taskTitle)
        host.taskTitle(QStringLiteral("Exporting project…"));
    std::optional<ProjectExportResult> result;
    QString failure;
    try {
        // Type and file list choose the call: Flutter with 3 files exports them, Flutter with none
        // creates a starter project, and the web type splits the same way.
        if (type.isFlutter && !exportFiles.isEmpty()) {
            QCoro::Task<std::optional<ProjectExportResult>> task =
                ProjectExportHelper::exportProjectToDocuments(parentFolder, exportFiles, packageName, projectName, typeId);
            result = co_await std::move(task);
        } else if (type.isFlutter) {
            QCoro::Task<std::optional<ProjectExportResult>> task =
                ProjectExportHelper::createFlutterProjectToDocuments(parentFolder, packageName, projectName, typeId);
            result = co_await std::move(task);
        } else if (!exportFiles.isEmpty()) {
            QCoro::Task<std::optional<ProjectExportResult>> task =
                ProjectExportHelper::exportWebProjectToDocuments(parentFolder, exportFiles, projectName);
            result = co_await std::move(task);
        } else {
            QCoro::Task<std::optional<ProjectExportResult>> task =
                ProjectExportHelper::createWebProjectToDocuments(parentFolder, projectName);
            result = co_await std::move(task);
        }
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!failure.isEmpty())
        log(QStringLiteral("ProjectExportAction: export failed — ") + failure);
    // An export that gave up after its attempts is a failure too, not a
    // finished task.
    if (host.taskTitle)
        host.taskTitle(result ? QStringLiteral("Project exported") : QStringLiteral("Export failed"));
    // The closing title is set even when the widget has gone. The result is then false although
    // the folder may have been written.
    if (!view || !result)
        co_return false;
    if (host.showSnackBar)
        host.showSnackBar(view.data(), resultMessage(type.isFlutter, result->fullFlutter, result->fileCount));
    co_return true;
}

} // namespace orvane
