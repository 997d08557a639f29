#pragma once

#include "app/core/change_notifier.h"
#include "app/ide/workbench/ide_user_config_model.h"
#include "app/ide/workbench_surface.h"
#include "app/platform/file_model.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// What the workbench shell reads besides the IDE session: the assistant's
// files, the selected project, the layout settings and the cloud workspace
// cache. fromContainer() reads the program's controllers; tests give their
// own.
struct ProjectEditorShellSources {
    // The assistant is still loading the project's files.
    std::function<bool()> filesLoading;
    // "" when no project is selected.
    std::function<QString()> selectedProjectId;
    std::function<WorkbenchSurface()> workbenchSurface;
    std::function<QList<IdeLayoutZoneId>()> layoutOrder;

    std::function<bool()> isAnyChatStreaming;
    std::function<qint64()> fileListRevision;
    // The project's records with the assistant's in-memory changes applied.
    std::function<QList<FileModel>()> effectiveFileModels;

    // Pulls the project's listing and files into the cloud cache; the
    // callback runs once the listing is in, before the contents.
    std::function<QCoro::Task<void>(QString projectId, std::function<void()> onListingReady)> pullFromGateway;
    std::function<QStringList()> cachedFilePaths;
    std::function<std::optional<QString>(const QString &path)> cachedText;

    // The shell rebuilds when any of these changes.
    QList<QPointer<ChangeNotifier>> watched;

    static ProjectEditorShellSources fromContainer();
};

} // namespace orvane
