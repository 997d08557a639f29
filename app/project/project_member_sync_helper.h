#pragma once

#include "app/project/project_invitation_model.h"
#include "app/project/project_model.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <utility>

namespace orvane {

// Builds the membership updates of a project document and compares project
// copies. No state.
class ProjectMemberSyncHelper {
public:
    struct Profile {
        QString displayName;
        QString email;
        bool operator==(const Profile &) const = default;
    };

    static Profile profileForMember(const QList<ProjectInvitationModel> &invitations, const QString &memberId,
                                    const std::optional<QVariantMap> &userProvider);
    // Owner id, the ordered member list and the role map are equal.
    static bool collaborationFieldsMatch(const ProjectModel &a, const ProjectModel &b);
    static bool incomingCollaborationIsStale(const ProjectModel &local, const ProjectModel &incoming);
    // Accepted invitations whose invitee is not a member yet and that are
    // newer than the project; only those sent by `ownerUid` (the project's
    // owner) and naming their invitee, one per user id.
    static QList<ProjectInvitationModel> acceptedInvitesMissingMembership(
        const QList<ProjectInvitationModel> &invitations, const QStringList &memberIds, const QString &projectId,
        const QDateTime &projectUpdatedAt, const QString &ownerUid);
    static QVariantMap addMissingMembersUpdateData(const QList<ProjectInvitationModel> &invitations,
                                                   const QDateTime &now);
    static QVariantMap removeMemberUpdateData(const QString &memberId, const QDateTime &now);
};

// The invitee's own join update of a project document.
class ProjectInvitationJoinHelper {
public:
    static QVariantMap projectJoinUpdateData(bool alreadyProjectMember, const QString &inviterUid,
                                             const QString &invitationId, ProjectRole role, const QString &userId,
                                             const QDateTime &now);
};

} // namespace orvane
