#include "app/ai/composer/ai_composer_other_project_paths_helper.h"

#include "app/platform/cloud_workspace_helper.h"

namespace orvane {
namespace {

AiComposerOtherProjectPathsHelper::CloudCache &installedOtherPathsCache()
{
    static AiComposerOtherProjectPathsHelper::CloudCache cache;
    return cache;
}

} // namespace

void AiComposerOtherProjectPathsHelper::setCloudCache(CloudCache cache)
{
    installedOtherPathsCache() = std::move(cache);
}

QCoro::Task<QMap<QString, QString>> AiComposerOtherProjectPathsHelper::resolveRoots(
    std::optional<QString> projectId, QString userId, QList<AiComposerSlashProject> projects)
{
    QMap<QString, QString> roots;
    if (userId.isEmpty())
        co_return roots;
    for (const AiComposerSlashProject &project : projects) {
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
    const CloudCache &cache = installedOtherPathsCache();
    const std::optional<QString> mirrored = cache.projectId ? cache.projectId() : std::nullopt;
    for (auto it = roots.cbegin(); it != roots.cend(); ++it) {
        const QString root = CloudWorkspaceHelper::posixPath(it.value());
        const bool cloud = root.startsWith(QLatin1String("cloud://")) || root.startsWith(QLatin1String("cloud:/"));
        QStringList listed;
        if (cloud && mirrored && *mirrored == it.key() && cache.filePaths)
            listed = cache.filePaths().mid(0, maxPathsPerProject);
        paths.insert(it.key(), listed);
    }
    co_return paths;
}

} // namespace orvane
