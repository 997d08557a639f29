/*
 * Runs the invitee's half of project invitations: the badge stream, the paged inbox list, and
 * accepting or declining an entry. Badge and inbox share one set of query conditions and one
 * mapping step, which drops invitations bound to another account. Accepting or declining takes the
 * entry out of the list first, then writes to the store, and puts the entry back when that write
 * is found not to have worked. An accept changes the project before it touches the invitation, and
 * reads the project back to decide whether the join happened. Sign-out goes through cancelStreams,
 * which clears the badge, the list and the membership watch together.
 */
#include "app/project/controller_project_collaboration.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/project_member_sync_helper.h"
#include "app/remote/crud_firestore.h"

#include <algorithm>

namespace orvane {

namespace {

// Wraps the time in the store's own Timestamp type, so that update maps carry a time value and not
// text.
QVariant inboxTime(const QDateTime &time) { return QVariant::fromValue(Timestamp::fromDateTime(time)); }

} // namespace

// The match on e-mail is an exact comparison with the normalized address, so inviteeEmail has to
// be stored in that same form to be found.
QList<QueryCondition> ControllerProjectCollaboration::_incomingInvitationConditions(const QString &email)
{
    return {
        {QStringLiteral("type"), ProjectInvitationModel::typeInvitation, QueryType::isEqualTo},
        {QStringLiteral("inviteeEmail"), normalizeProjectEmail(email), QueryType::isEqualTo},
        {QStringLiteral("status"), toWire(ProjectInvitationStatus::pending), QueryType::isEqualTo},
    };
}

// The query knows the invitee by e-mail only, so the account check happens here. For uid "u1", an
// invitation with no inviteeUid and one bound to "u1" are kept, while one bound to "u2" is
// dropped.
QList<ProjectInvitationModel> ControllerProjectCollaboration::_mapIncomingInvitations(const QList<QVariantMap> &docs,
                                                                                     const QString &uid)
{
    QList<ProjectInvitationModel> out;
    for (const QVariantMap &doc : docs) {
        ProjectInvitationModel invitation = ProjectInvitationModel::fromMap(doc);
        if (!invitation.isPending())
            continue;
        if (invitation.inviteeUid && *invitation.inviteeUid != uid)
            continue;
        out.append(std::move(invitation));
    }
    return out;
}

// A bound uid decides alone; the e-mail counts only while no uid is set. An invitation bound to
// "u2" is therefore refused to "u1" even when the addresses match.
bool ControllerProjectCollaboration::_isInvitee(const ProjectInvitationModel &invitation,
                                                const CollaborationIdentity &user)
{
    if (invitation.inviteeUid)
        return *invitation.inviteeUid == user.uid;
    const QString email = normalizeProjectEmail(user.email);
    // Without the empty check, an account with no address would match an invitation with no
    // address.
    return !email.isEmpty() && normalizeProjectEmail(invitation.inviteeEmail) == email;
}

// ---- badge ------------------------------------------------------------------

void ControllerProjectCollaboration::watchPendingInvitationBadge()
{
    const std::optional<CollaborationIdentity> user = identity();
    if (!user || user->email.trimmed().isEmpty())
        return;
    // Cancelled before the new stream is opened, so calling this again replaces the watch.
    _badgeSubscription.cancel();
    ConditionsStreamOptions options;
    options.orderByField = QStringLiteral("createdAt");
    options.isDescending = true;
    options.limit = 1;
    // Copied into the callback, so later snapshots are filtered for the user the stream was opened
    // for.
    const QString uid = user->uid;
    _badgeSubscription = firestore().streamDocumentsConditions(
        ProjectInvitationModel::collection, _incomingInvitationConditions(user->email), options,
        [this, uid](const QList<QVariantMap> &docs) {
            // Listeners hear only about a change between lit and unlit, not about every snapshot.
            const bool lit = !_mapIncomingInvitations(docs, uid).isEmpty();
            if (lit == m_hasPendingInvitations)
                return;
            m_hasPendingInvitations = lit;
            notifyListeners();
        },
        [](const StoreError &error) {
            log(QStringLiteral("ControllerProjectCollaboration.watchPendingInvitationBadge: ") + error.message());
        });
}

// ---- inbox pages ------------------------------------------------------------

QCoro::Task<void> ControllerProjectCollaboration::loadPendingInvitationsPage(bool forPagination, bool refresh)
{
    // Only a first-page load raises this flag. While it is up, further calls are dropped, a
    // refresh included.
    if (m_isLoadingPendingInvitations)
        co_return;
    if (forPagination && !m_hasMorePendingInvitations)
        co_return;
    const std::optional<CollaborationIdentity> user = identity();
    if (!user || user->email.trimmed().isEmpty())
        co_return;
    // List and cursor have to go together: the loader appends to the list, and the cursor marks
    // where the old list ended.
    if (refresh) {
        m_pendingInvitations = {};
        m_hasMorePendingInvitations = false;
        _pendingInvitationsCursor.reset();
    }
    // Pagination leaves this flag alone, since loadMorePendingInvitations raises its own.
    if (!forPagination) {
        m_isLoadingPendingInvitations = true;
        notifyListeners();
    }
    // The loader catches and logs its own errors, so the flag is lowered after a failed read too.
    QCoro::Task<void> loading = _loadInboxPage(refresh, *user);
    co_await std::move(loading);
    if (!forPagination)
        m_isLoadingPendingInvitations = false;
    notifyListeners();
}

// Reads one page behind the cursor and merges it into the list. With no cursor yet, the read
// starts at the beginning, as it does for a refresh.
QCoro::Task<void> ControllerProjectCollaboration::_loadInboxPage(bool refresh, CollaborationIdentity user)
{
    try {
        ConditionsPageOptions options;
        options.orderByField = QStringLiteral("createdAt");
        if (!refresh)
            options.startAfter = _pendingInvitationsCursor;
        QCoro::Task<std::optional<FirestorePageResult>> reading = firestore().getDocumentsConditionsPage(
            ProjectInvitationModel::collection, _incomingInvitationConditions(user.email), inboxPageSize, options);
        const std::optional<FirestorePageResult> page = co_await std::move(reading);
        // No page ends the paging but keeps the entries already listed.
        if (!page) {
            m_hasMorePendingInvitations = false;
            co_return;
        }
        QList<ProjectInvitationModel> list = m_pendingInvitations;
        for (const ProjectInvitationModel &invitation : _mapIncomingInvitations(page->docs, user.uid)) {
            // An invitation can already be listed, for example after a first-page load without
            // refresh. A list of a, b and a page of b, c give a, b, c.
            const bool known = std::any_of(list.begin(), list.end(),
                                           [&](const ProjectInvitationModel &v) { return v.uid == invitation.uid; });
            if (!known)
                list.append(invitation);
        }
        m_pendingInvitations = list;
        // The cursor follows the page as read and not the filtered list, so documents dropped by
        // the mapping are not read again with the next page.
        _pendingInvitationsCursor = page->lastDocument;
        m_hasMorePendingInvitations = page->hasMore;
    } catch (...) {
        // After a failure the list, cursor and hasMore keep their values from before the read, so
        // the same page can be asked for again.
        log(QStringLiteral("ControllerProjectCollaboration.loadPendingInvitationsPage: ") +
            errorText(std::current_exception()));
    }
}

QCoro::Task<void> ControllerProjectCollaboration::loadMorePendingInvitations()
{
    // Waits for neither kind of load: a call made while one is running is dropped and not queued.
    if (m_isLoadingPendingInvitations || m_isLoadingMorePendingInvitations || !m_hasMorePendingInvitations)
        co_return;
    m_isLoadingMorePendingInvitations = true;
    notifyListeners();
    try {
        // Passing true for forPagination keeps the first-page flag down, so a view can tell the
        // two kinds of loading apart.
        QCoro::Task<void> loading = loadPendingInvitationsPage(true, false);
        co_await std::move(loading);
    } catch (...) {
        log(QStringLiteral("ControllerProjectCollaboration.loadPendingInvitationsPage: ") +
            errorText(std::current_exception()));
    }
    m_isLoadingMorePendingInvitations = false;
    notifyListeners();
}

void ControllerProjectCollaboration::resetPendingInvitationsList()
{
    m_pendingInvitations = {};
    m_isLoadingPendingInvitations = false;
    m_isLoadingMorePendingInvitations = false;
    m_hasMorePendingInvitations = false;
    _pendingInvitationsCursor.reset();
    notifyListeners();
}

// Changes the list and notifies only when the invitation is in it, so it may be called for one
// that was never loaded.
void ControllerProjectCollaboration::_removePendingInvitationLocally(const QString &invitationId)
{
    const bool listed = std::any_of(m_pendingInvitations.begin(), m_pendingInvitations.end(),
                                    [&](const ProjectInvitationModel &v) { return v.uid == invitationId; });
    if (!listed)
        return;
    QList<ProjectInvitationModel> list = m_pendingInvitations;
    list.removeIf([&](const ProjectInvitationModel &v) { return v.uid == invitationId; });
    m_pendingInvitations = list;
    notifyListeners();
}

void ControllerProjectCollaboration::_restorePendingInvitationLocally(const ProjectInvitationModel &invitation)
{
    const bool listed = std::any_of(m_pendingInvitations.begin(), m_pendingInvitations.end(),
                                    [&](const ProjectInvitationModel &v) { return v.uid == invitation.uid; });
    // A page load may have brought the entry back while the write was running; adding it again
    // would show it twice.
    if (listed)
        return;
    QList<ProjectInvitationModel> list = m_pendingInvitations;
    list.prepend(invitation);
    // Puts the entry back in its place, newest first: 09:00 returned to a list of 10:00 and 08:00
    // lands between them. As the sort is stable and the entry was prepended, it goes ahead of
    // others with the same time.
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.createdAt > b.createdAt; });
    m_pendingInvitations = list;
    notifyListeners();
}

// ---- accepting and declining -------------------------------------------------

QCoro::Task<void> ControllerProjectCollaboration::_writeJoin(ProjectInvitationModel invitation, QString uid,
                                                             QDateTime now, bool alreadyProjectMember)
{
    const QVariantMap data = ProjectInvitationJoinHelper::projectJoinUpdateData(
        alreadyProjectMember, invitation.inviterUid, invitation.uid, invitation.role, uid, now);
    // The result is not passed on; _applyInvitationJoin judges the join by reading the project
    // back.
    QCoro::Task<bool> updating = firestore().updateDocument(AppConstant::projectsCollection, data, invitation.projectId);
    co_await std::move(updating);
}

// For an ownership invitation, being listed as a member is not enough: the project must also name
// the user as owner.
bool ControllerProjectCollaboration::_invitationJoinLanded(const ProjectInvitationModel &invitation,
                                                           const QString &uid, const ProjectModel &project)
{
    if (!project.memberUids.contains(uid))
        return false;
    return invitation.role != ProjectRole::owner || project.isOwner(uid);
}

QCoro::Task<bool> ControllerProjectCollaboration::_applyInvitationJoin(ProjectInvitationModel invitation, QString uid,
                                                                       QDateTime now)
{
    // The first write treats the user as not yet a member, and the project read afterwards decides
    // what comes next.
    QCoro::Task<void> joining = _writeJoin(invitation, uid, now, false);
    co_await std::move(joining);
    QCoro::Task<std::optional<ProjectModel>> reading = _readProject(invitation.projectId);
    std::optional<ProjectModel> project = co_await std::move(reading);
    if (project && _invitationJoinLanded(invitation, uid, *project))
        co_return true;
    // An ownership invitation gets a second write, this time with the user taken as a member
    // already. It covers the case where the first one added the uid but left the old owner in
    // place, and also runs when the project could not be read.
    if (invitation.role == ProjectRole::owner) {
        QCoro::Task<void> again = _writeJoin(invitation, uid, now, true);
        co_await std::move(again);
        QCoro::Task<std::optional<ProjectModel>> rereading = _readProject(invitation.projectId);
        project = co_await std::move(rereading);
        if (project && _invitationJoinLanded(invitation, uid, *project))
            co_return true;
    }
    // With no readable project there is no proof of membership, so the caller treats the join as
    // failed.
    if (!project)
        co_return false;
    // Membership without the owner change still counts as joined.
    co_return project->memberUids.contains(uid);
}

// Builds locally what the join does in the store, for use when the project cannot be read back. If
// B accepts ownership from A, B is added to the members if absent and becomes ownerUid, and the
// roles are recomputed with A as the previous owner.
ProjectModel ControllerProjectCollaboration::_projectWithAcceptedJoin(const ProjectInvitationModel &invitation,
                                                                      const QString &uid, const QDateTime &now,
                                                                      const ProjectModel &project)
{
    ProjectModel joined = project;
    if (!joined.memberUids.contains(uid))
        joined.memberUids.append(uid);
    if (invitation.role == ProjectRole::owner) {
        QVariantMap roles = joined.memberRoles;
        roles.insert(uid, toWire(ProjectRole::owner));
        joined.memberRoles = projectMemberRolesAfterOwnershipTransfer(roles, uid, project.ownerUid);
        joined.ownerUid = uid;
    } else {
        joined.memberRoles.insert(uid, toWire(invitation.role));
    }
    joined.updatedAt = now;
    return joined;
}

QCoro::Task<bool> ControllerProjectCollaboration::acceptInvitation(ProjectInvitationModel invitation)
{
    const std::optional<CollaborationIdentity> user = identity();
    if (!user || user->email.trimmed().isEmpty())
        co_return false;
    if (!_isInvitee(invitation, *user))
        co_return false;
    const QString uid = user->uid;
    // One time is used for the join, the invitation's update and the local copy, so the three
    // agree.
    const QDateTime time = now();
    // Leaves the inbox before the first write, so the list reacts at once; it comes back below if
    // the join is not confirmed.
    _removePendingInvitationLocally(invitation.uid);
    QCoro::Task<bool> joining = _applyInvitationJoin(invitation, uid, time);
    const bool joined = co_await std::move(joining);
    if (!joined) {
        _restorePendingInvitationLocally(invitation);
        co_return false;
    }
    // Marked only after the join is confirmed, because an accepted invitation is no longer pending
    // and would drop out of the inbox query. Writing inviteeUid also binds an invitation that had
    // only an e-mail.
    const QVariantMap accepted{{QStringLiteral("status"), toWire(ProjectInvitationStatus::accepted)},
                               {QStringLiteral("inviteeUid"), uid},
                               {QStringLiteral("updatedAt"), inboxTime(time)}};
    QCoro::Task<bool> marking = firestore().updateDocument(ProjectInvitationModel::collection, accepted, invitation.uid);
    const bool marked = co_await std::move(marking);
    // The user is a member by now and no join is undone, so the invitation
    // stays out of the inbox; the owner's next member list completes it.
    if (!marked)
        log(QStringLiteral("ControllerProjectCollaboration.acceptInvitation: joined, but could not mark ") +
            invitation.uid + QStringLiteral(" accepted"));
    // Reported for each confirmed join, even when the invitation could not be marked.
    if (m_deps.inviteJoined)
        m_deps.inviteJoined(toWire(invitation.role));
    const QVariantMap clearJoin{{AppConstant::ProjectMemberFields::joinInvitationId,
                                 QVariant::fromValue(FieldValue::deleteField())}};
    // Sent after the invitation update has been awaited, and spawned so that the accept does not
    // wait for it. The delete value removes the field from the document and does not store a null.
    spawn(_updateProjectWithoutWaiting(invitation.projectId, clearJoin), QStringLiteral("joinInvitationId"));

    QCoro::Task<std::optional<ProjectModel>> reading = _readProject(invitation.projectId);
    const std::optional<ProjectModel> project = co_await std::move(reading);
    // The join is already confirmed here, so a failed read still answers true. Only the opened
    // project has a copy to patch; for others the dashboard reload has to bring the project in.
    // Version history is not attached on this path.
    if (!project) {
        const std::optional<ProjectModel> &open = projectController().project();
        if (open && open->uid == invitation.projectId)
            _upsertProjectLocally(_projectWithAcceptedJoin(invitation, uid, time, *open));
        spawn(dashboard().loadProjects(), QStringLiteral("loadProjects"));
        co_return true;
    }
    _upsertProjectLocally(*project);
    spawn(dashboard().loadProjects(), QStringLiteral("loadProjects"));
    // Unlike the reload, this is awaited, so the accept finishes only after the attaching has.
    if (m_deps.attachProjectGit) {
        QCoro::Task<void> attaching =
            m_deps.attachProjectGit(project->uid, CloudWorkspaceHelper::virtualRoot(project->uid));
        co_await std::move(attaching);
    }
    co_return true;
}

QCoro::Task<bool> ControllerProjectCollaboration::rejectInvitation(ProjectInvitationModel invitation)
{
    const std::optional<CollaborationIdentity> user = identity();
    if (!user || user->email.trimmed().isEmpty())
        co_return false;
    if (!_isInvitee(invitation, *user))
        co_return false;
    // Same pattern as accepting: taken out first, put back if the update answers false. The
    // project itself is not touched by a decline.
    _removePendingInvitationLocally(invitation.uid);
    const QVariantMap rejected{{QStringLiteral("status"), toWire(ProjectInvitationStatus::rejected)},
                               {QStringLiteral("inviteeUid"), user->uid},
                               {QStringLiteral("updatedAt"), inboxTime(now())}};
    QCoro::Task<bool> updating = firestore().updateDocument(ProjectInvitationModel::collection, rejected, invitation.uid);
    const bool declined = co_await std::move(updating);
    if (!declined)
        _restorePendingInvitationLocally(invitation);
    co_return declined;
}

// ---- teardown -----------------------------------------------------------------

void ControllerProjectCollaboration::cancelStreams()
{
    // The badge is cleared without a notification of its own; the list reset at the end always
    // notifies and so covers it. Keep that call last.
    _badgeSubscription.cancel();
    m_hasPendingInvitations = false;
    _stopProjectMembershipWatch();
    resetPendingInvitationsList();
}

void ControllerProjectCollaboration::dispose() { cancelStreams(); }

} // namespace orvane
