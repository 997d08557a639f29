/*
 * Binds the team operations to the app's registered controllers, so that the team views can call
 * plain function objects without knowing the container. The function members look their controller
 * up when they are called, not when the struct is built, and the collaboration ones hand the
 * controller's task back for the caller to await. The live source differs: it is a raw pointer
 * taken once, at build time.
 */
#include "app/project/team/project_team_ops.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project_collaboration.h"

namespace orvane {

ProjectTeamOps ProjectTeamOps::fromRegistry()
{
    // The explicit return type matters: with a deduced one the lambda would return a copy of the
    // controller instead of a reference to it.
    auto collaboration = [] () -> ControllerProjectCollaboration & {
        return appContainer().read<ControllerProjectCollaboration>();
    };
    ProjectTeamOps ops;
    ops.loadProjectMembers = [collaboration](ProjectModel project) {
        return collaboration().loadProjectMembers(std::move(project));
    };
    ops.loadProjectPendingInvitations = [collaboration](QString projectId) {
        return collaboration().loadProjectPendingInvitations(std::move(projectId));
    };
    ops.lookupUsersByEmail = [collaboration](QString email) {
        return collaboration().lookupUsersByEmail(std::move(email));
    };
    ops.inviteMember = [collaboration](QString email, std::optional<QString> inviteeUid, ProjectModel project,
                                       ProjectRole role) {
        return collaboration().inviteMember(std::move(email), std::move(inviteeUid), std::move(project), role);
    };
    ops.updateMemberRole = [collaboration](QString memberId, ProjectRole role, ProjectModel project) {
        return collaboration().updateMemberRole(std::move(memberId), role, std::move(project));
    };
    ops.removeMember = [collaboration](QString memberId, ProjectModel project) {
        return collaboration().removeMember(std::move(memberId), std::move(project));
    };
    ops.cancelInvitation = [collaboration](ProjectInvitationModel invitation, ProjectModel project) {
        return collaboration().cancelInvitation(std::move(invitation), std::move(project));
    };
    ops.reloadProjects = [] {
        // The task goes to spawn because this function returns void and so leaves its caller
        // nothing to await.
        spawn(appContainer().read<ControllerDashboard>().loadProjects(), QStringLiteral("ControllerDashboard.loadProjects"));
    };
    ops.currentUid = []() -> std::optional<QString> {
        const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
        // An empty uid counts as signed out, so callers only test whether there is a value and
        // need not compare it with an empty string.
        if (!user || !user->userProvider || user->userProvider->uid.isEmpty())
            return std::nullopt;
        return user->userProvider->uid;
    };
    // Resolved now, not on demand. The pointer keeps naming this instance, whereas the lambdas
    // above would follow a controller that replaced it in the container.
    ops.liveSource = &collaboration();
    return ops;
}

} // namespace orvane
