#pragma once

#include "app/project/project_invitation_model.h"
#include "app/project/project_live_source.h"
#include "app/project/project_member_info.h"
#include "app/project/project_model.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// What the team views ask of the collaboration controller and the rest of
// the app. fromRegistry() gives the app's; tests give their own.
struct ProjectTeamOps {
    std::function<QCoro::Task<QList<ProjectMemberInfo>>(ProjectModel project)> loadProjectMembers;
    std::function<QCoro::Task<QList<ProjectInvitationModel>>(QString projectId)> loadProjectPendingInvitations;
    std::function<QCoro::Task<QList<ProjectUserCandidate>>(QString email)> lookupUsersByEmail;
    // None: sent; else the sentence for the user.
    std::function<QCoro::Task<std::optional<QString>>(QString email, std::optional<QString> inviteeUid,
                                                      ProjectModel project, ProjectRole role)>
        inviteMember;
    std::function<QCoro::Task<std::optional<QString>>(QString memberId, ProjectRole role, ProjectModel project)>
        updateMemberRole;
    std::function<QCoro::Task<std::optional<QString>>(QString memberId, ProjectModel project)> removeMember;
    std::function<QCoro::Task<std::optional<QString>>(ProjectInvitationModel invitation, ProjectModel project)>
        cancelInvitation;
    // Reloads the dashboard's project list without waiting.
    std::function<void()> reloadProjects;
    // The signed-in user's id, none when signed out.
    std::function<std::optional<QString>()> currentUid;
    // Where the panel follows the project it shows; none: only the host
    // passes newer copies.
    ProjectLiveSource *liveSource = nullptr;

    static ProjectTeamOps fromRegistry();
};

} // namespace orvane
