/*
 * Works in two steps that a caller chains: resolveRoots maps every project but the open one to a
 * virtual root, and listPathsForRoots turns such a map into path lists. Neither awaits anything
 * before its co_return.
 */
#include "app/ai/composer/ai_composer_other_project_paths_helper.h"

#include "app/core/app_container.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_files.h"

namespace orvane {

QCoro::Task<QMap<QString, QString>> AiComposerOtherProjectPathsHelper::resolveRoots(
    std::optional<QString> projectId, QString userId, QList<AiComposerSlashProject> projects)
{
    QMap<QString, QString> roots;
    if (userId.isEmpty())
        co_return roots;
    for (const AiComposerSlashProject &project : projects) {
        // Without a projectId nothing is skipped.
        if (projectId && project.uid == *projectId)
            continue;
        roots.insert(project.uid, CloudWorkspaceHelper::virtualRoot(project.uid));
    }
    co_return roots;
}

QCoro::Task<QMap<QString, QStringList>> AiComposerOtherProjectPathsHelper::listPathsForRoots(
    QMap<QString, QString> roots)
{
    QMap<QString, QStringList> paths;
    ProjectFiles &files = appContainer().port<ProjectFiles>();
    const std::optional<QString> mirrored = files.cloudProjectId();
    for (auto it = roots.cbegin(); it != roots.cend(); ++it) {
        const QString root = CloudWorkspaceHelper::posixPath(it.value());
        // Accepts the scheme with one or two slashes, whichever posixPath leaves.
        const bool cloud = root.startsWith(QLatin1String("cloud://")) || root.startsWith(QLatin1String("cloud:/"));
        QStringList listed;
        if (cloud && mirrored && *mirrored == it.key())
            listed = files.cloudFilePaths().mid(0, maxPathsPerProject);
        // Inserted even when empty, so the result has the same keys as roots.
        paths.insert(it.key(), listed);
    }
    co_return paths;
}

} // namespace orvane
