#pragma once

#include "app/project/project_model.h"
#include "app/project/project_open_steps.h"

#include <QPointer>
#include <QWidget>

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// The support desk's open: whether the editor was opened, and a message for
// the user.
struct ProjectEditorOpenOutcome {
    bool opened = false;
    std::optional<QString> message;
};

// Opens a project in the editor from its cloud workspace. The caller shows
// the editor route right after beginCloudEditorOpen returns; version history,
// skills and the listing caches come up in the background.
class ProjectEditorOpenHelper {
public:
    static constexpr qint64 warmupTimeoutMs = 30000;

    static void beginCloudEditorOpen(const ProjectModel &project, bool openedAsSupport = false);
    // From the support desk: the editor permission first (staff open as
    // support), then the machine choice without a server access check. The
    // caller shows the message and goes to the editor when opened.
    static QCoro::Task<ProjectEditorOpenOutcome> openExistingProject(QWidget *context, ProjectModel project);
    static QCoro::Task<ProjectEditorOpenOutcome> openExistingProject(QWidget *context, ProjectModel project,
                                                                     ProjectOpenSteps steps);
    static QCoro::Task<bool> _chooseMachine(QWidget *context, ProjectModel project, ProjectOpenSteps steps);
    static QCoro::Task<void> _warmupEditorCaches(ProjectModel project);
    static QCoro::Task<QString> _resolveProjectRoot(ProjectModel project);
};

// Fills the listing caches of a project while the editor comes up.
class ProjectOpenWarmupHelper {
public:
    static QCoro::Task<void> warmupForEditor(qint64 revision, ProjectModel project, QString projectId, QString root);
    static QCoro::Task<void> _warmCache(QString label, QCoro::Task<void> pending);
};

} // namespace orvane
