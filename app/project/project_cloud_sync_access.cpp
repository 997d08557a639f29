#include "app/project/project_cloud_sync_access.h"

namespace orvane {

namespace {

bool cloudSyncUserMissing(const std::optional<QString> &userId)
{
    return !userId || userId->isEmpty();
}

bool cloudSyncRoleMayWrite(const QString &userId, const ProjectModel &project)
{
    const ProjectRole role = project.roleForMember(userId);
    return role == ProjectRole::edit || role == ProjectRole::owner;
}

} // namespace

bool projectCanInitiateCloudSync(const std::optional<QString> &userId, bool openedAsSupport,
                                 const ProjectModel &project)
{
    if (cloudSyncUserMissing(userId))
        return false;
    if (openedAsSupport)
        return true;
    return cloudSyncRoleMayWrite(*userId, project);
}

QString projectCloudSyncBlockedReason(const std::optional<QString> &userId, bool openedAsSupport,
                                      const ProjectModel &project)
{
    if (cloudSyncUserMissing(userId))
        return QStringLiteral("Sign in to save");
    if (!openedAsSupport && !cloudSyncRoleMayWrite(*userId, project))
        return QStringLiteral("View-only members cannot save or restore versions");
    return QStringLiteral("Cannot save or restore");
}

} // namespace orvane
