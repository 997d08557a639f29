#pragma once

#include "app/core/change_notifier.h"
#include "app/core/subscription.h"
#include "app/platform/backend/document_snapshot.h"
#include "app/project/project_invitation_model.h"
#include "app/project/project_live_source.h"
#include "app/project/project_member_info.h"
#include "app/project/project_model.h"
#include "app/remote/document_query.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

class CRUDFirestore;
class ControllerDashboard;
class ControllerProject;

// Members, roles and invitations of projects: the owner's side (invite,
// cancel, change roles, transfer ownership, remove) and the invitee's
// (badge, inbox, accept, decline), plus the live watch of the opened
// project's membership. Every change is a direct write to the document
// store, made on the local project copies first and undone when the write
// fails; the store checks the caller's rights again. Operations that can be
// refused answer a short sentence for the user, none on success.
class ControllerProjectCollaboration : public ChangeNotifier, public ProjectLiveSource {
    Q_OBJECT
public:
    static constexpr int projectInvitationsLimit = 20;
    static constexpr int memberListInvitationsLimit = 50;
    static constexpr int inboxPageSize = 20;

    struct Deps {
        // nullptr: the app's.
        CRUDFirestore *firestore = nullptr;
        ControllerDashboard *dashboard = nullptr;
        ControllerProject *project = nullptr;
        // The signed-in user, none when signed out; empty: the app's account
        // with the sign-in credential's e-mail.
        std::function<std::optional<CollaborationIdentity>()> identity;
        // Empty: the product events of the app's analytics.
        std::function<void(const QString &role)> inviteSent;
        std::function<void(const QString &role)> inviteJoined;
        // Deletes the local copy of a project being left; a failure throws.
        std::function<QCoro::Task<void>(std::optional<QString> localDiskPath, QString projectId)>
            deleteLocalCopyForLeave;
        // Attaches version history to a project just joined.
        std::function<QCoro::Task<void>(QString projectId, QString rootPath)> attachProjectGit;
        // Ids of new invitation documents; empty: random UUIDs.
        std::function<QString()> newInvitationId;
    };

    ControllerProjectCollaboration();
    explicit ControllerProjectCollaboration(Deps deps);
    ~ControllerProjectCollaboration() override;

    // ---- members and invitations (owner's side) ---------------------------
    QCoro::Task<QList<ProjectMemberInfo>> loadProjectMembers(ProjectModel project);
    QCoro::Task<QList<ProjectUserCandidate>> lookupUsersByEmail(QString text);
    QCoro::Task<std::optional<QString>> inviteMember(QString text, std::optional<QString> chosenUid,
                                                     ProjectModel project, ProjectRole role);
    QCoro::Task<std::optional<QString>> cancelInvitation(ProjectInvitationModel invitation, ProjectModel project);
    QCoro::Task<std::optional<QString>> removeMember(QString memberId, ProjectModel project);
    QCoro::Task<std::optional<QString>> updateMemberRole(QString memberId, ProjectRole role, ProjectModel project);
    // The project's pending invitations among its 20 newest, newest first.
    QCoro::Task<QList<ProjectInvitationModel>> loadProjectPendingInvitations(QString projectId);
    QCoro::Task<QStringList> teamSearchPhrases(ProjectModel project);
    void watchSelectedProjectMembership(const QString &projectId);
    const QString &watchedProjectId() const { return _watchedProjectId; }
    // Independent of the membership watch: a view may follow a project that
    // is not the opened one (the dashboard's team dialog). A missing or
    // unreadable document is not passed on; a stream error is logged.
    Subscription followProject(const QString &projectId, ProjectListener onProject) override;

    // ---- inbox (invitee's side) -------------------------------------------
    bool hasPendingInvitations() const { return m_hasPendingInvitations; }
    const QList<ProjectInvitationModel> &pendingInvitations() const { return m_pendingInvitations; }
    bool isLoadingPendingInvitations() const { return m_isLoadingPendingInvitations; }
    bool isLoadingMorePendingInvitations() const { return m_isLoadingMorePendingInvitations; }
    bool hasMorePendingInvitations() const { return m_hasMorePendingInvitations; }

    void watchPendingInvitationBadge();
    QCoro::Task<void> loadPendingInvitationsPage(bool forPagination = false, bool refresh = false);
    QCoro::Task<void> loadMorePendingInvitations();
    void resetPendingInvitationsList();
    // True when joined.
    QCoro::Task<bool> acceptInvitation(ProjectInvitationModel invitation);
    // True when declined.
    QCoro::Task<bool> rejectInvitation(ProjectInvitationModel invitation);

    // Sign-out and teardown: the badge, the inbox list and the membership watch.
    void cancelStreams();
    void dispose();

    QCoro::Task<std::optional<ProjectModel>> _readProject(QString projectId);
    void _upsertProjectLocally(const ProjectModel &project);
    void _stopProjectMembershipWatch();

private:
    CRUDFirestore &firestore() const;
    ControllerDashboard &dashboard() const;
    ControllerProject &projectController() const;
    std::optional<CollaborationIdentity> identity() const;
    QDateTime now() const;

    QCoro::Task<QList<ProjectInvitationModel>> _loadProjectInvitations(QString projectId, int limit = 20);
    static QList<QueryCondition> _projectInvitationConditions(const QString &projectId);
    QCoro::Task<QList<ProjectMemberInfo>> _memberInfosForProject(QList<ProjectInvitationModel> invitations,
                                                                 ProjectModel project);
    QCoro::Task<std::optional<ProjectModel>> _repairAcceptedInvitations(QList<ProjectInvitationModel> invitations,
                                                                        ProjectModel project);
    QCoro::Task<std::optional<QString>> _transferOwnership(QString newOwnerUid, ProjectModel project);
    // The check's own failure is not "none found": a duplicate must not pass
    // because the store could not be asked.
    struct PendingInviteCheck {
        bool failed = false;
        std::optional<ProjectInvitationModel> found;
    };
    QCoro::Task<PendingInviteCheck> _findPendingInvite(QString email, std::optional<QString> targetUid,
                                                       QString projectId);
    QCoro::Task<QList<ProjectInvitationModel>> _readAllProjectInvitations(QList<QueryCondition> conditions);
    QCoro::Task<void> _cancelInvitesForRemovedMember(QString memberId, ProjectModel project);
    QCoro::Task<void> _updateProjectWithoutWaiting(QString projectId, QVariantMap data);
    void _onMembershipSnapshot(const QString &projectId, const QVariantMap &map);

    static QList<QueryCondition> _incomingInvitationConditions(const QString &email);
    static QList<ProjectInvitationModel> _mapIncomingInvitations(const QList<QVariantMap> &docs, const QString &uid);
    static bool _isInvitee(const ProjectInvitationModel &invitation, const CollaborationIdentity &user);
    void _removePendingInvitationLocally(const QString &invitationId);
    void _restorePendingInvitationLocally(const ProjectInvitationModel &invitation);
    QCoro::Task<bool> _applyInvitationJoin(ProjectInvitationModel invitation, QString uid, QDateTime now);
    QCoro::Task<void> _writeJoin(ProjectInvitationModel invitation, QString uid, QDateTime now,
                                 bool alreadyProjectMember);
    static bool _invitationJoinLanded(const ProjectInvitationModel &invitation, const QString &uid,
                                      const ProjectModel &project);
    static ProjectModel _projectWithAcceptedJoin(const ProjectInvitationModel &invitation, const QString &uid,
                                                 const QDateTime &now, const ProjectModel &project);
    QCoro::Task<void> _loadInboxPage(bool refresh, CollaborationIdentity user);

    Deps m_deps;
    Subscription _membershipSubscription;
    QString _watchedProjectId;
    Subscription _badgeSubscription;
    bool m_hasPendingInvitations = false;
    QList<ProjectInvitationModel> m_pendingInvitations;
    bool m_isLoadingPendingInvitations = false;
    bool m_isLoadingMorePendingInvitations = false;
    bool m_hasMorePendingInvitations = false;
    std::optional<DocumentSnapshot> _pendingInvitationsCursor;
};

} // namespace orvane
