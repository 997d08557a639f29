/*
 * Turns roles, counts and names into the English text of the team-access views, and lists the
 * phrases under which the settings search finds them. The functions keep no state and build their
 * strings anew on each call. Role wording lives in projectRoleLook(), and phrases() takes its role
 * entries from there, so a changed label reaches the search by itself. The other phrases are
 * written out a second time in phrases(), so a changed sentence has to be changed there too.
 */
#include "app/project/team/project_team_settings_copy.h"

namespace orvane {

ProjectRoleLook projectRoleLook(ProjectRole role)
{
    // The view case breaks out to the last return instead of returning itself, so a value outside
    // the enum also shows as View, the role that promises the least.
    switch (role) {
    case ProjectRole::owner:
        return {QStringLiteral("Owner"), QStringLiteral("shield"),
                QStringLiteral("Takes ownership when they accept. You keep Edit access.")};
    case ProjectRole::edit:
        return {QStringLiteral("Edit"), QStringLiteral("edit"), QStringLiteral("Can make changes to the project")};
    case ProjectRole::view:
        break;
    }
    return {QStringLiteral("View"), QStringLiteral("visibility"), QStringLiteral("Can open and preview the project")};
}

QString ProjectTeamSettingsCopy::memberCount(int count)
{
    // Just 1 takes the singular, so 0 gives "0 people with access". QString::number() adds no
    // group separators: 1200 stays "1200".
    return QString::number(count) + (count == 1 ? QStringLiteral(" person") : QStringLiteral(" people")) +
           QStringLiteral(" with access");
}

QString ProjectTeamSettingsCopy::pendingCount(int count)
{
    return QString::number(count) + QStringLiteral(" pending");
}

QString ProjectTeamSettingsCopy::pendingRole(const QString &roleLabel)
{
    // Takes the label as text, not the role, so the caller passes projectRoleLook(role).label.
    return QStringLiteral("Pending · ") + roleLabel;
}

QString ProjectTeamSettingsCopy::removeMessage(const QString &displayName)
{
    // The name is joined in and not substituted through arg(), so a name such as "%1" comes
    // through unchanged.
    return QStringLiteral("Remove ") + displayName + QStringLiteral(" from this project?");
}

QString ProjectTeamSettingsCopy::leaveMessage(const QString &projectName)
{
    // The text about the local copy is also an entry of its own in phrases().
    return QStringLiteral("Leave \"") + projectName +
           QStringLiteral("\"? Your local copy on this computer will be deleted. Other members keep the project.");
}

QString ProjectTeamSettingsCopy::cancelInvitationMessage(const QString &email)
{
    return QStringLiteral("Cancel the invitation for ") + email + QStringLiteral("?");
}

QStringList ProjectTeamSettingsCopy::phrases()
{
    // Sentences that carry a count or a name appear here by their fixed parts: "person with
    // access" and "people with access" stand for memberCount(), "from this project?" for
    // removeMessage(), "Pending ·" for pendingRole().
    QStringList list{
        QStringLiteral("Members"),
        QStringLiteral("Loading…"),
        QStringLiteral("person with access"),
        QStringLiteral("people with access"),
        QStringLiteral("Invite by email"),
        QStringLiteral("Enter an email — if several accounts share it, pick the right user."),
        QStringLiteral("Sending…"),
        QStringLiteral("Send invite"),
        emailHint,
        QStringLiteral("No Orvane account found, invitation will be linked to this email."),
        QStringLiteral("Select account"),
        QStringLiteral("Choose a user…"),
        QStringLiteral("No members yet"),
        QStringLiteral("you"),
        QStringLiteral("Access level"),
        QStringLiteral("Change role"),
        QStringLiteral("Leave project"),
        QStringLiteral("Remove member"),
        QStringLiteral("Leave"),
        QStringLiteral("Remove"),
        QStringLiteral("View sent invitations"),
        QStringLiteral("Pending…"),
        QStringLiteral("pending"),
        QStringLiteral("Pending invitations"),
        QStringLiteral("No pending invitations"),
        QStringLiteral("waiting to accept"),
        QStringLiteral("All invitations have been handled."),
        QStringLiteral("Cancel invitation"),
        QStringLiteral("Keep"),
        QStringLiteral("Enter a valid email address"),
        QStringLiteral("Select which account to invite"),
        QStringLiteral("Sending invitation…"),
        QStringLiteral("Invitation sent"),
        QStringLiteral("Could not send invitation"),
        QStringLiteral("Ownership can only be transferred to someone who already has access."),
        QStringLiteral("This person is already the owner"),
        QStringLiteral("Your local copy on this computer will be deleted. Other members keep the project."),
        QStringLiteral("from this project?"),
        QStringLiteral("Cancel the invitation for"),
        QStringLiteral("Pending ·"),
    };
    // Adds two entries per role, six in all. The icon is left out because it is a glyph name and
    // not text a user would search for. The roles are listed by hand, so a new one is found by the
    // search only once it is added here.
    for (ProjectRole role : {ProjectRole::view, ProjectRole::edit, ProjectRole::owner}) {
        const ProjectRoleLook look = projectRoleLook(role);
        list << look.label << look.description;
    }
    return list;
}

} // namespace orvane
