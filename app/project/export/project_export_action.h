#pragma once

#include "app/platform/file_model.h"
#include "app/project/project_model.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

// What the export of the open project reads of the account, the open project
// and the IDE session. fromContainer() reads the program's controllers; tests
// give their own.
struct ProjectExportActionHost {
    // The account's role may delete projects.
    std::function<bool()> canDeleteProject;
    std::function<std::optional<ProjectModel>()> openProject;
    // Every debounced editor save written to disk.
    std::function<QCoro::Task<void>()> flushPendingDiskSaves;
    // The given files merged with the project's files on disk, unsaved
    // editor text winning, limited to what the user may see. Empty: the
    // given files, limited to what the user may see.
    std::function<QCoro::Task<QList<FileModel>>(QList<FileModel> files, QString projectId, QString typeId)>
        filesForExport;
    // The long task's title as it moves on: "Exporting project…", then
    // "Project exported" or "Export failed".
    std::function<void(const QString &title)> taskTitle;
    std::function<void(QWidget *context, const QString &message)> showSnackBar;

    static ProjectExportActionHost fromContainer();
};

// The IDE's "export project" action: the open project, as the editor holds
// it, into a folder of its own under the chosen parent folder.
class ProjectExportAction {
public:
    // True when an export result came back and was reported. False, with
    // nothing shown, without the right to delete projects, when the view is
    // gone, or when the export failed.
    static QCoro::Task<bool> exportActiveProject(QWidget *context, QString parentFolder, QList<FileModel> files,
                                                 QString projectName, ProjectExportActionHost host);
    // "Flutter project ready (<n> files)", "Project exported (<n> files)" or
    // "Web project ready (<n> files)".
    static QString resultMessage(bool flutterType, bool fullFlutter, int fileCount);
};

} // namespace orvane
