/*
 * Decides who may open a project and who may save it, and words the refusals. Opening rests on the
 * member list, while saving rests on the role from ProjectModel::roleForMember. Nothing is read or
 * stored here: callers pass in the read outcome and the support flags.
 */
#include "app/project/project_open_access.h"

namespace orvane {

QString toString(ProjectOpenAccessStatus status)
{
    switch (status) {
    case ProjectOpenAccessStatus::allowed:
        return QStringLiteral("ProjectOpenAccessStatus.allowed");
    case ProjectOpenAccessStatus::revoked:
        return QStringLiteral("ProjectOpenAccessStatus.revoked");
    case ProjectOpenAccessStatus::unavailable:
        break;
    }
    return QStringLiteral("ProjectOpenAccessStatus.unavailable");
}

QString toString(ProjectRole role)
{
    return QStringLiteral("ProjectRole.") + toWire(role);
}

ProjectOpenAccessStatus ProjectOpenAccessHelper::statusForOpen(const QStringList &memberIds, const QString &userId,
                                                               bool documentGone, bool readFailed)
{
    // Must come first: after a failed read the member list proves nothing, and the later tests
    // could report lost access for a mere connection problem.
    if (readFailed)
        return ProjectOpenAccessStatus::unavailable;
    if (!documentGone && !userId.isEmpty() && memberIds.contains(userId))
        return ProjectOpenAccessStatus::allowed;
    return ProjectOpenAccessStatus::revoked;
}

bool projectRoleCanOpenProjectEditor(bool canLoadExistingProject, const std::optional<QString> &userId,
                                     const ProjectModel &project, bool canOpenAsSupport)
{
    if (canOpenAsSupport || canLoadExistingProject)
        return true;
    // Asks the member list, not the role, because roleForMember answers view for strangers too.
    return userId && !userId->isEmpty() && project.memberUids.contains(*userId);
}

namespace {

bool projectOpenAccessMayEdit(const QString &userId, const ProjectModel &project)
{
    const ProjectRole role = project.roleForMember(userId);
    return role == ProjectRole::edit || role == ProjectRole::owner;
}

} // namespace

bool projectCanInitiateCloudSync(const std::optional<QString> &userId, bool openedAsSupport,
                                 const ProjectModel &project)
{
    // Comes before the support test, so even a support session needs a signed-in user.
    if (!userId || userId->isEmpty())
        return false;
    if (openedAsSupport)
        return true;
    return projectOpenAccessMayEdit(*userId, project);
}

// Repeats the tests of projectCanInitiateCloudSync in the same order; change both together, or the
// reason will not fit the refusal. The last text is for callers blocked on other grounds.
QString projectCloudSyncBlockedReason(const std::optional<QString> &userId, bool openedAsSupport,
                                      const ProjectModel &project)
{
    if (!userId || userId->isEmpty())
        return QStringLiteral("Sign in to save");
    if (!openedAsSupport && !projectOpenAccessMayEdit(*userId, project))
        return QStringLiteral("View-only members cannot save or restore versions");
    return QStringLiteral("Cannot save or restore");
}

QString ProjectOpenTexts::revoked(const QString &projectName, const std::optional<QString> &localWarning)
{
    const QString text = QStringLiteral("You no longer have access to \"") + projectName + QStringLiteral("\". ");
    // A warning replaces only the second sentence. Without one, project "Demo" gives: You no
    // longer have access to "Demo". It was removed from this computer.
    return text + localWarning.value_or(QStringLiteral("It was removed from this computer."));
}

} // namespace orvane
