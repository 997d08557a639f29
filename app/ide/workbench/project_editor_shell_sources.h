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
// cache. The program's form (AppProjectEditorShellSources) reads the
// controllers; tests give their own. Each answer here is the one of a
// workbench with nothing open.
class ProjectEditorShellSources {
public:
    virtual ~ProjectEditorShellSources() = default;

    // The assistant is still loading the project's files.
    virtual bool filesLoading() const;
    // "" when no project is selected.
    virtual QString selectedProjectId() const;
    virtual WorkbenchSurface workbenchSurface() const;
    virtual QList<IdeLayoutZoneId> layoutOrder() const;

    virtual bool isAnyChatStreaming() const;
    virtual qint64 fileListRevision() const;
    // The project's records with the assistant's in-memory changes applied.
    virtual QList<FileModel> effectiveFileModels() const;

    // Pulls the project's listing and files into the cloud cache; the
    // callback runs once the listing is in, before the contents.
    virtual QCoro::Task<void> pullFromGateway(QString projectId, std::function<void()> onListingReady);
    virtual QStringList cachedFilePaths() const;
    virtual std::optional<QString> cachedText(const QString &path) const;

    // The shell rebuilds when any of these changes.
    virtual QList<QPointer<ChangeNotifier>> watched() const;
};

} // namespace orvane
