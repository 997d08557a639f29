/*
 * Works out who belongs to a project and builds the field updates that add, remove or join
 * members. Nothing is written here: the functions return maps for the caller to send. A membership
 * lives in several fields, the uid list, the role entry and the pending invitees, so each update
 * changes them together and stamps updatedAt, which the staleness and missing-member checks
 * compare.
 */
#include "app/project/project_member_sync_helper.h"

#include "app/platform/app_constant.h"
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/timestamp.h"

#include <QSet>

namespace orvane {

namespace {

using MemberFields = AppConstant::ProjectMemberFields;

// A missing map, a missing key and a value that is not text all give an empty string, so callers
// test for emptiness alone.
QString memberSyncText(const std::optional<QVariantMap> &map, const QString &key)
{
    if (!map)
        return QString();
    const QVariant value = map->value(key);
    return value.metaType().id() == QMetaType::QString ? value.toString().trimmed() : QString();
}

// The dotted key addresses one member's entry, so an update need not carry the whole role map.
QString memberRolePath(const QString &uid) { return MemberFields::memberRoles + QLatin1Char('.') + uid; }

QVariant memberSyncTime(const QDateTime &time) { return QVariant::fromValue(Timestamp::fromDateTime(time)); }

} // namespace

// Looks for a name in the user record first, then in the first invitation sent to this member, and
// falls back to "User". When an invitation supplies the name, its e-mail is returned too, in place
// of the one from the record.
ProjectMemberSyncHelper::Profile ProjectMemberSyncHelper::profileForMember(
    const QList<ProjectInvitationModel> &invitations, const QString &memberId,
    const std::optional<QVariantMap> &userProvider)
{
    const QString name = memberSyncText(userProvider, QStringLiteral("displayName"));
    const QString email = memberSyncText(userProvider, QStringLiteral("email"));
    if (!name.isEmpty())
        return {name, email};
    for (const ProjectInvitationModel &invitation : invitations) {
        const QString invited = invitation.inviteeEmail.trimmed();
        if (invitation.inviteeUid != memberId || invited.isEmpty())
            continue;
        const int at = invited.indexOf(QLatin1Char('@'));
        // The part before the @ serves as the name; an address that starts with @ leaves it empty
        // and gives "User".
        const QString local = at < 0 ? invited : invited.left(at);
        return {local.isEmpty() ? QStringLiteral("User") : local, invited};
    }
    return {QStringLiteral("User"), email};
}

// Other differences, such as a newer updatedAt, do not count as a mismatch.
bool ProjectMemberSyncHelper::collaborationFieldsMatch(const ProjectModel &a, const ProjectModel &b)
{
    return a.ownerUid == b.ownerUid && a.memberUids == b.memberUids && a.memberRoles == b.memberRoles;
}

// Equal times are not stale, so an incoming copy with the same timestamp is still accepted.
bool ProjectMemberSyncHelper::incomingCollaborationIsStale(const ProjectModel &local, const ProjectModel &incoming)
{
    return incoming.updatedAt < local.updatedAt;
}

// Finds accepted invitations whose invitee is not yet among the members. Without an owner uid the
// result is empty, and when one invitee has several matches the first in the list is taken.
QList<ProjectInvitationModel> ProjectMemberSyncHelper::acceptedInvitesMissingMembership(
    const QList<ProjectInvitationModel> &invitations, const QStringList &memberIds, const QString &projectId,
    const QDateTime &projectUpdatedAt, const QString &ownerUid)
{
    QList<ProjectInvitationModel> missing;
    QSet<QString> taken;
    for (const ProjectInvitationModel &invitation : invitations) {
        const QString invitee = invitation.inviteeUid.value_or(QString()).trimmed();
        if (invitation.projectId != projectId || invitation.status != ProjectInvitationStatus::accepted)
            continue;
        // Only the owner's own invitations are trusted to add members: an
        // invitation anybody else wrote could name anyone.
        if (ownerUid.isEmpty() || invitation.inviterUid != ownerUid)
            continue;
        if (invitee.isEmpty() || memberIds.contains(invitee) || taken.contains(invitee))
            continue;
        // An acceptance counts only if it is newer than the project. If a member accepted at 10:00
        // and was removed at 10:05, the removal has moved updatedAt past the acceptance, so the
        // old invitation does not bring them back.
        if (!(invitation.updatedAt > projectUpdatedAt))
            continue;
        taken.insert(invitee);
        missing.append(invitation);
    }
    return missing;
}

QVariantMap ProjectMemberSyncHelper::addMissingMembersUpdateData(const QList<ProjectInvitationModel> &invitations,
                                                                 const QDateTime &now)
{
    QVariantMap data{{QStringLiteral("updatedAt"), memberSyncTime(now)}};
    QVariantList ids;
    for (const ProjectInvitationModel &invitation : invitations) {
        const QString invitee = invitation.inviteeUid.value_or(QString()).trimmed();
        if (invitee.isEmpty())
            continue;
        // An owner invitation joins as an editor; ownership moves separately.
        const ProjectRole role = invitation.role == ProjectRole::owner ? ProjectRole::edit : invitation.role;
        data.insert(memberRolePath(invitee), toWire(role));
        ids.append(invitee);
    }
    // With no usable invitee the map holds just updatedAt, and no empty array operations are
    // added.
    if (!ids.isEmpty()) {
        data.insert(MemberFields::memberUids, QVariant::fromValue(FieldValue::arrayUnion(ids)));
        data.insert(MemberFields::pendingInviteeUids, QVariant::fromValue(FieldValue::arrayRemove(ids)));
    }
    return data;
}

// Clears the uid, the role and any pending entry in one update, so no half-removed member is left
// between writes.
QVariantMap ProjectMemberSyncHelper::removeMemberUpdateData(const QString &memberId, const QDateTime &now)
{
    return {
        {QStringLiteral("updatedAt"), memberSyncTime(now)},
        {MemberFields::memberUids, QVariant::fromValue(FieldValue::arrayRemove({memberId}))},
        {memberRolePath(memberId), QVariant::fromValue(FieldValue::deleteField())},
        {MemberFields::pendingInviteeUids, QVariant::fromValue(FieldValue::arrayRemove({memberId}))},
    };
}

// Describes the invitee's own join. The invitation id goes along with the role, and someone who is
// already a member gets the new role without being added to the uid list again.
QVariantMap ProjectInvitationJoinHelper::projectJoinUpdateData(bool alreadyProjectMember, const QString &inviterUid,
                                                               const QString &invitationId, ProjectRole role,
                                                               const QString &userId, const QDateTime &now)
{
    QVariantMap data{
        {QStringLiteral("updatedAt"), memberSyncTime(now)},
        {MemberFields::joinInvitationId, invitationId},
        {MemberFields::pendingInviteeUids, QVariant::fromValue(FieldValue::arrayRemove({userId}))},
        {memberRolePath(userId), toWire(role)},
    };
    if (!alreadyProjectMember)
        data.insert(MemberFields::memberUids, QVariant::fromValue(FieldValue::arrayUnion({userId})));
    // Unlike addMissingMembersUpdateData, which lowers an owner invitation to editor, this join
    // hands ownership over.
    if (role == ProjectRole::owner) {
        data.insert(MemberFields::ownerUid, userId);
        const QString inviter = inviterUid.trimmed();
        // The inviter steps down to editor. If inviter and joiner were the same user, this insert
        // would overwrite the owner role set above, and a blank inviter would produce a role path
        // without a uid.
        if (!inviter.isEmpty() && inviter != userId)
            data.insert(memberRolePath(inviter), toWire(ProjectRole::edit));
    }
    return data;
}

} // namespace orvane
