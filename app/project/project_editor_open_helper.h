#pragma once

#include "app/project/project_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// Opens a project in the editor from its cloud workspace. The caller shows
// the editor route right after beginCloudEditorOpen returns; version history,
// skills and the listing caches come up in the background.
class ProjectEditorOpenHelper {
public:
    static constexpr qint64 warmupTimeoutMs = 30000;

    static void beginCloudEditorOpen(const ProjectModel &project, bool openedAsSupport = false);
    static QCoro::Task<void> _ensureOrvaneSkillsReadyForOpen(ProjectModel project);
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
