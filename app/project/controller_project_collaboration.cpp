/*
 * Shares a project between users through Firestore: it reads a project's members, sends and
 * cancels invitations, changes roles, hands over ownership, removes members and follows a
 * project's document for remote changes. The public operations that change sharing check the
 * signed-in identity first and answer with an empty optional on success or a message to show on
 * failure. Project changes reach local state through _upsertProjectLocally, which updates both the
 * dashboard and the open project. Role changes and ownership transfers are shown locally before
 * the write and put back if it fails. The membership watch feeds remote snapshots down the same
 * path, after comparing them with the local copy.
 */
#include "app/project/controller_project_collaboration.h"

#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/product_analytics_helper.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/project_member_sync_helper.h"
#include "app/remote/crud_firestore.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <vector>

namespace orvane {

namespace {

using CollabMemberFields = AppConstant::ProjectMemberFields;

// Update maps must carry the store's own Timestamp type, so a QDateTime is converted here before
// it goes into a QVariant.
QVariant collabTime(const QDateTime &time) { return QVariant::fromValue(Timestamp::fromDateTime(time)); }

// The signed-in account with the e-mail its sign-in credential carries: the
// record's own e-mail is editable by its user and so decides nothing.
std::optional<CollaborationIdentity> appCollaborationIdentity()
{
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    // An account without a provider record or without a uid counts as signed out, so whoever gets
    // an identity can rely on its uid being set.
    if (!user || !user->userProvider || user->userProvider->uid.isEmpty())
        return std::nullopt;
    CollaborationIdentity identity;
    identity.uid = user->userProvider->uid;
    identity.displayName = user->userProvider->displayName;
    // The e-mail is taken over only when the credential has the same uid as the account record.
    // Otherwise the identity is still returned, with its e-mail left at the default.
    const std::optional<AuthUser> credential = AuthClient::instance().currentUser();
    if (credential && credential->uid == identity.uid)
        identity.email = credential->email;
    return identity;
}

// The hooks look up their controllers in the container when they are called, not when this is
// built, so constructing the collaboration controller does not reach for them. The store,
// dashboard and project are not set here; the accessors below find them.
ControllerProjectCollaboration::Deps collaborationAppDeps()
{
    ControllerProjectCollaboration::Deps deps;
    deps.identity = &appCollaborationIdentity;
    deps.inviteSent = [](const QString &role) { appContainer().read<ProductAnalyticsHelper>().inviteSent(role); };
    deps.inviteJoined = [](const QString &role) { appContainer().read<ProductAnalyticsHelper>().inviteJoined(role); };
    // Captures nothing and takes its arguments by value, so the suspended coroutine does not
    // depend on a closure or on the caller's variables still being alive.
    deps.deleteLocalCopyForLeave = [](std::optional<QString> path, QString projectId) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QString>> deleting =
            appContainer().read<ControllerDashboard>().deleteLocalCopyForLeave(std::move(path), std::move(projectId));
        const std::optional<QString> warning = co_await std::move(deleting);
        // The dashboard reports a problem as a returned text. It becomes an exception here because
        // removeMember learns of a failed delete only by catching one.
        if (warning)
            throw OrvaneError(*warning);
    };
    deps.attachProjectGit = [](QString projectId, QString root) {
        return appContainer().read<ControllerProjectGit>().attachProject(projectId, root);
    };
    return deps;
}

// Puts the owner first and sorts the rest by display name. The comparison is by character code, so
// "Zoe" comes before "adam". Equal names compare as equivalent, which lets the stable sort keep
// their order from memberUids.
bool collabMemberLess(const ProjectMemberInfo &a, const ProjectMemberInfo &b)
{
    const bool aOwner = a.role == ProjectRole::owner;
    const bool bOwner = b.role == ProjectRole::owner;
    if (aOwner != bOwner)
        return aOwner;
    return QString::compare(a.displayName, b.displayName, Qt::CaseSensitive) < 0;
}

// A project as one of its snapshots holds it; none for a record without its
// id, or for one that does not read as a project (logged under `from`).
std::optional<ProjectModel> projectOfSnapshot(const QVariantMap &map, const QString &from)
{
    if (map.value(QStringLiteral("uid")).toString().isEmpty())
        return std::nullopt;
    // A record that cannot be parsed must not throw into the stream callback that delivered it, so
    // the failure is logged and the snapshot is dropped.
    try {
        return ProjectModel::fromMap(map);
    } catch (...) {
        log(QStringLiteral("ControllerProjectCollaboration.") + from + QStringLiteral(": ") +
            errorText(std::current_exception()));
        return std::nullopt;
    }
}

} // namespace

// Uses the application's own wiring; the other constructor takes the dependencies from its caller.
ControllerProjectCollaboration::ControllerProjectCollaboration()
    : ControllerProjectCollaboration(collaborationAppDeps())
{
}

ControllerProjectCollaboration::ControllerProjectCollaboration(Deps deps) : m_deps(std::move(deps)) {}

ControllerProjectCollaboration::~ControllerProjectCollaboration() = default;

// A store supplied in Deps wins over the shared instance. The choice is made on each call and not
// cached; dashboard() and projectController() work the same way with the container as fallback.
CRUDFirestore &ControllerProjectCollaboration::firestore() const
{
    return m_deps.firestore ? *m_deps.firestore : CRUDFirestore::instance();
}

ControllerDashboard &ControllerProjectCollaboration::dashboard() const
{
    return m_deps.dashboard ? *m_deps.dashboard : appContainer().read<ControllerDashboard>();
}

ControllerProject &ControllerProjectCollaboration::projectController() const
{
    return m_deps.project ? *m_deps.project : appContainer().read<ControllerProject>();
}

// Without an identity hook, or with one that yields an empty uid, the user counts as signed out.
// The uid is checked again here because a hook supplied through Deps need not have made the check
// that appCollaborationIdentity makes.
std::optional<CollaborationIdentity> ControllerProjectCollaboration::identity() const
{
    if (!m_deps.identity)
        return std::nullopt;
    std::optional<CollaborationIdentity> user = m_deps.identity();
    if (user && user->uid.isEmpty())
        return std::nullopt;
    return user;
}

// Time comes from the replaceable Clock, not straight from the system. The operations below
// usually take one reading and use it for both the local copy and the write, so that the two carry
// the same updatedAt.
QDateTime ControllerProjectCollaboration::now() const { return Clock::instance().now().toLocalTime(); }

// ---- reading ----------------------------------------------------------------

QCoro::Task<std::optional<ProjectModel>> ControllerProjectCollaboration::_readProject(QString projectId)
{
    QCoro::Task<std::optional<QVariantMap>> reading = firestore().getDocument(AppConstant::projectsCollection, projectId);
    const std::optional<QVariantMap> map = co_await std::move(reading);
    if (!map)
        co_return std::nullopt;
    // A record that does not parse gives the same answer as a missing one. loadProjectMembers then
    // goes on with the project it was given.
    try {
        co_return ProjectModel::fromMap(*map);
    } catch (...) {
        log(QStringLiteral("ControllerProjectCollaboration._readProject: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// The dashboard's list and the open project are separate copies, so both are updated together.
// Updating one alone would let the list and the editor show different members.
void ControllerProjectCollaboration::_upsertProjectLocally(const ProjectModel &project)
{
    dashboard()._upsertProjectLocally(project);
    projectController().applyRemoteCollaborationFields(project);
}

// The type condition keeps other kinds of document in the same collection out of the result.
// _cancelInvitesForRemovedMember adds an invitee uid or an e-mail to this base to narrow it
// further.
QList<QueryCondition> ControllerProjectCollaboration::_projectInvitationConditions(const QString &projectId)
{
    return {
        {QStringLiteral("type"), ProjectInvitationModel::typeInvitation, QueryType::isEqualTo},
        {QStringLiteral("projectId"), projectId, QueryType::isEqualTo},
    };
}

// Reads a single page of at most `limit` invitations. A failed read gives an empty list, which
// callers cannot tell from a project without invitations.
QCoro::Task<QList<ProjectInvitationModel>> ControllerProjectCollaboration::_loadProjectInvitations(QString projectId,
                                                                                                 int limit)
{
    ConditionsPageOptions options;
    options.orderByField = QStringLiteral("createdAt");
    QCoro::Task<std::optional<FirestorePageResult>> reading = firestore().getDocumentsConditionsPage(
        ProjectInvitationModel::collection, _projectInvitationConditions(projectId), limit, options);
    const std::optional<FirestorePageResult> page = co_await std::move(reading);
    QList<ProjectInvitationModel> invitations;
    if (!page)
        co_return invitations;
    for (const QVariantMap &doc : page->docs)
        invitations.append(ProjectInvitationModel::fromMap(doc));
    // Puts the newest first whatever order the page came in; invitations with the same createdAt
    // keep their order from the page.
    std::stable_sort(invitations.begin(), invitations.end(),
                     [](const auto &a, const auto &b) { return a.createdAt > b.createdAt; });
    co_return invitations;
}

QCoro::Task<QList<ProjectMemberInfo>> ControllerProjectCollaboration::_memberInfosForProject(
    QList<ProjectInvitationModel> invitations, ProjectModel project)
{
    // Started together (tasks run at once), awaited as a group.
    std::vector<QCoro::Task<std::optional<QVariantMap>>> reads;
    // One read is started per member and stored at the member's index, so reads[i] belongs to
    // memberUids[i]. The project is a by-value parameter, so that pairing holds across the waits
    // below.
    reads.reserve(project.memberUids.size());
    for (const QString &memberId : project.memberUids)
        reads.push_back(firestore().getDocument(AppConstant::usersCollection, memberId));
    QList<ProjectMemberInfo> members;
    for (qsizetype i = 0; i < project.memberUids.size(); ++i) {
        const QString memberId = project.memberUids.at(i);
        // A task is moved out and awaited once. A member whose record is missing still gets a row,
        // built from whatever profileForMember can take from the invitations.
        const std::optional<QVariantMap> doc = co_await std::move(reads[size_t(i)]);
        std::optional<QVariantMap> userProvider;
        if (doc) {
            const QVariant value = doc->value(QStringLiteral("userProvider"));
            // The type is checked because toMap() on an unrelated value gives an empty map, which
            // would pass for a profile that exists but is blank. Leaving userProvider empty says
            // that there is none.
            if (value.metaType().id() == QMetaType::QVariantMap)
                userProvider = value.toMap();
        }
        const auto profile = ProjectMemberSyncHelper::profileForMember(invitations, memberId, userProvider);
        members.append({memberId, profile.displayName, profile.email, project.roleForMember(memberId)});
    }
    std::stable_sort(members.begin(), members.end(), &collabMemberLess);
    co_return members;
}

// Reads invitations and project afresh, settles which copy of the project to believe, lets the
// owner repair missing memberships, refreshes local state if something changed, and only then
// loads the profiles. The profiles come last because the repair can add members.
QCoro::Task<QList<ProjectMemberInfo>> ControllerProjectCollaboration::loadProjectMembers(ProjectModel project)
{
    QCoro::Task<QList<ProjectInvitationModel>> loading = _loadProjectInvitations(project.uid, memberListInvitationsLimit);
    const QList<ProjectInvitationModel> invitations = co_await std::move(loading);
    QCoro::Task<std::optional<ProjectModel>> reading = _readProject(project.uid);
    const std::optional<ProjectModel> read = co_await std::move(reading);
    // If the remote record cannot be read, the caller's project stands in for it and the list is
    // still built.
    ProjectModel remote = read.value_or(project);
    // A disk path known to the caller takes precedence over the one in the record just read.
    if (project.localDiskPath)
        remote.localDiskPath = project.localDiskPath;
    const bool stale = ProjectMemberSyncHelper::incomingCollaborationIsStale(project, remote);
    // When the record read is older than what the caller holds, the caller's project is used
    // instead. Only a missing disk path is filled in: a project without a path and a stale record
    // with path P give the caller's members together with P.
    if (stale) {
        const std::optional<QString> path = remote.localDiskPath;
        remote = project;
        if (!remote.localDiskPath)
            remote.localDiskPath = path;
    }
    const std::optional<CollaborationIdentity> user = identity();
    // Only the owner repairs, and only from a record that is not stale, since the repair writes
    // members and possibly a new owner back to the store.
    if (!stale && user && remote.isOwner(user->uid)) {
        QCoro::Task<std::optional<ProjectModel>> repairing = _repairAcceptedInvitations(invitations, remote);
        const std::optional<ProjectModel> repaired = co_await std::move(repairing);
        if (repaired)
            remote = *repaired;
    }
    // Local state is touched only when the sharing fields or the disk path differ from what the
    // caller had, so merely opening the member list causes no needless update.
    if (!ProjectMemberSyncHelper::collaborationFieldsMatch(project, remote) ||
        project.localDiskPath != remote.localDiskPath)
        _upsertProjectLocally(remote);
    QCoro::Task<QList<ProjectMemberInfo>> profiles = _memberInfosForProject(invitations, remote);
    const QList<ProjectMemberInfo> members = co_await std::move(profiles);
    co_return members;
}

// Adds people who accepted an invitation but are absent from memberUids. One update goes to the
// store, then the same change is made on a copy, and owner invitations are completed by a
// transfer. Returns none when nobody is missing or when the update fails, which leaves the
// caller's project as it was.
QCoro::Task<std::optional<ProjectModel>> ControllerProjectCollaboration::_repairAcceptedInvitations(
    QList<ProjectInvitationModel> invitations, ProjectModel project)
{
    const QList<ProjectInvitationModel> missing = ProjectMemberSyncHelper::acceptedInvitesMissingMembership(
        invitations, project.memberUids, project.uid, project.updatedAt, project.ownerUid);
    if (missing.isEmpty())
        co_return std::nullopt;
    const QDateTime time = now();
    QCoro::Task<bool> updating = firestore().updateDocument(
        AppConstant::projectsCollection, ProjectMemberSyncHelper::addMissingMembersUpdateData(missing, time),
        project.uid);
    const bool updatingDone = co_await std::move(updating);
    if (!updatingDone)
        co_return std::nullopt;
    ProjectModel copy = project;
    for (const ProjectInvitationModel &invitation : missing) {
        const QString invitee = invitation.inviteeUid.value_or(QString()).trimmed();
        if (invitee.isEmpty())
            continue;
        if (!copy.memberUids.contains(invitee))
            copy.memberUids.append(invitee);
        // An owner invitation enters the copy as edit, because ownership changes hands only in the
        // second loop. Example: A owns the project and B accepted an owner invitation. B is first
        // added as edit; after the transfer, B is owner and A has edit.
        const ProjectRole role = invitation.role == ProjectRole::owner ? ProjectRole::edit : invitation.role;
        copy.memberRoles.insert(invitee, toWire(role));
    }
    copy.updatedAt = time;
    // Transfers run after the membership update has succeeded, so the new owner is already a
    // member. An invitee who owns the copy by now is skipped.
    for (const ProjectInvitationModel &invitation : missing) {
        const QString invitee = invitation.inviteeUid.value_or(QString()).trimmed();
        if (invitation.role != ProjectRole::owner || invitee.isEmpty() || copy.isOwner(invitee))
            continue;
        // Kept in a variable because ownerUid is overwritten below, while the former owner still
        // has to be given the edit role.
        const QString previousOwner = copy.ownerUid;
        QCoro::Task<std::optional<QString>> transferring = _transferOwnership(invitee, copy);
        const std::optional<QString> failure = co_await std::move(transferring);
        // A failed transfer leaves the invitee in the copy with edit, and the loop goes on.
        // _transferOwnership has already put the local state back.
        if (failure)
            continue;
        copy.memberRoles.insert(previousOwner, toWire(ProjectRole::edit));
        copy.memberRoles.insert(invitee, toWire(ProjectRole::owner));
        copy.ownerUid = invitee;
        copy.updatedAt = now();
    }
    co_return copy;
}

// Text that is empty or has no @ after normalizing is answered without a query. An empty list can
// therefore mean unusable text, a failed read or no matching account.
QCoro::Task<QList<ProjectUserCandidate>> ControllerProjectCollaboration::lookupUsersByEmail(QString text)
{
    const QString email = normalizeProjectEmail(text);
    QList<ProjectUserCandidate> candidates;
    if (email.isEmpty() || !email.contains(QLatin1Char('@')))
        co_return candidates;
    // The store lists user records to a plain user only a page of ten at a time.
    DocumentsQueryOptions options;
    options.limit = 10;
    QCoro::Task<std::optional<QList<QVariantMap>>> querying = firestore().getDocumentsWhere(
        AppConstant::usersCollection, QStringLiteral("userProvider.email"), email, options);
    const std::optional<QList<QVariantMap>> docs = co_await std::move(querying);
    if (!docs)
        co_return candidates;
    for (const QVariantMap &doc : *docs) {
        const QVariantMap provider = doc.value(QStringLiteral("userProvider")).toMap();
        const QVariant name = provider.value(QStringLiteral("displayName"));
        const QVariant found = provider.value(QStringLiteral("email"));
        // Profile fields that are not strings are replaced: the name by "User", and the e-mail by
        // the normalized address that was searched for.
        candidates.append({doc.value(QStringLiteral("uid")).toString(),
                           name.metaType().id() == QMetaType::QString ? name.toString() : QStringLiteral("User"),
                           found.metaType().id() == QMetaType::QString ? found.toString() : email});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.displayName, b.displayName, Qt::CaseSensitive) < 0;
    });
    co_return candidates;
}

// ---- owner's operations -----------------------------------------------------

QCoro::Task<ControllerProjectCollaboration::PendingInviteCheck> ControllerProjectCollaboration::_findPendingInvite(
    QString email, std::optional<QString> targetUid, QString projectId)
{
    // The invitee's address alone is not the owner's to list by: the project
    // it owns is what lets the store show these invitations.
    QList<QueryCondition> conditions = _incomingInvitationConditions(email);
    conditions.append({QStringLiteral("projectId"), projectId, QueryType::isEqualTo});
    QCoro::Task<std::optional<QList<QVariantMap>>> reading = firestore().getDocumentsConditionsFirst(
        ProjectInvitationModel::collection, conditions, projectInvitationsLimit, QStringLiteral("createdAt"));
    const std::optional<QList<QVariantMap>> docs = co_await std::move(reading);
    PendingInviteCheck check;
    // A failed read is reported apart from "nothing found", so that inviteMember can refuse to
    // send when it does not know whether an invitation is already waiting.
    if (!docs) {
        check.failed = true;
        co_return check;
    }
    for (const QVariantMap &doc : *docs) {
        const ProjectInvitationModel invitation = ProjectInvitationModel::fromMap(doc);
        if (invitation.projectId != projectId || !invitation.isPending())
            continue;
        // With a target account, only an invitation naming that uid is a duplicate. Without one,
        // only an invitation that names no uid is. Example: a pending invitation for uid U blocks
        // another one for U, but not an e-mail-only invitation to the same address.
        if (targetUid ? invitation.inviteeUid == targetUid : !invitation.inviteeUid.has_value()) {
            check.found = invitation;
            break;
        }
    }
    co_return check;
}

// Turns the bool task into one without a result, for spawn. The arguments are held by value
// because this may still be running after inviteMember has returned.
QCoro::Task<void> ControllerProjectCollaboration::_updateProjectWithoutWaiting(QString projectId, QVariantMap data)
{
    QCoro::Task<bool> updating = firestore().updateDocument(AppConstant::projectsCollection, data, projectId);
    co_await std::move(updating);
}

// Runs its checks from cheap to costly: identity, ownership and address first, then the account
// lookup, then the search for a pending invitation. Nothing is written until all of them have
// passed.
QCoro::Task<std::optional<QString>> ControllerProjectCollaboration::inviteMember(QString text,
                                                                                std::optional<QString> chosenUid,
                                                                                ProjectModel project, ProjectRole role)
{
    const std::optional<CollaborationIdentity> user = identity();
    if (!user)
        co_return QStringLiteral("Not signed in");
    if (!project.isOwner(user->uid))
        co_return QStringLiteral("Only the project owner can invite members");
    const QString email = normalizeProjectEmail(text);
    if (email.isEmpty() || !email.contains(QLatin1Char('@')))
        co_return QStringLiteral("Enter a valid email address");
    QCoro::Task<QList<ProjectUserCandidate>> looking = lookupUsersByEmail(email);
    const QList<ProjectUserCandidate> candidates = co_await std::move(looking);
    // Several accounts can share an address, and the code does not pick among them; the caller has
    // to call again with chosenUid.
    if (candidates.size() > 1 && !chosenUid)
        co_return QStringLiteral("Multiple accounts use this email — select a user");
    // The chosen uid is checked against a new lookup, so it has to belong to an account that
    // carries this address now.
    if (chosenUid && std::none_of(candidates.begin(), candidates.end(),
                                  [&](const ProjectUserCandidate &c) { return c.uid == *chosenUid; }))
        co_return QStringLiteral("Selected user does not match this email");
    // No matching account leaves the target empty and the invitation goes to the e-mail alone. One
    // match is taken by itself, and two or more need chosenUid.
    std::optional<QString> target = chosenUid;
    if (!target && candidates.size() == 1)
        target = candidates.first().uid;
    if (target && project.memberUids.contains(*target)) {
        QString name = QStringLiteral("This user");
        for (const ProjectUserCandidate &candidate : candidates) {
            if (candidate.uid == *target)
                name = candidate.displayName;
        }
        co_return name + QStringLiteral(" is already a member");
    }
    QCoro::Task<PendingInviteCheck> finding = _findPendingInvite(email, target, project.uid);
    const PendingInviteCheck duplicate = co_await std::move(finding);
    if (duplicate.failed)
        co_return QStringLiteral("Could not send invitation");
    if (duplicate.found) {
        if (!target)
            co_return email + QStringLiteral(" already has a pending invitation");
        co_return QStringLiteral("This user already has a pending invitation");
    }

    ProjectInvitationModel invitation;
    // The uid also serves as the document's id in the write below, which is why cancelInvitation
    // can address the document by invitation.uid. A generator from Deps replaces the random UUID
    // when there is one.
    invitation.uid = m_deps.newInvitationId ? m_deps.newInvitationId()
                                            : QUuid::createUuid().toString(QUuid::WithoutBraces);
    invitation.projectId = project.uid;
    invitation.projectName = project.name;
    invitation.inviterUid = user->uid;
    invitation.inviterName = user->displayName.isEmpty() ? QStringLiteral("Someone") : user->displayName;
    invitation.inviteeEmail = email;
    invitation.inviteeUid = target;
    invitation.role = role;
    invitation.status = ProjectInvitationStatus::pending;
    invitation.createdAt = now();
    invitation.updatedAt = invitation.createdAt;
    QCoro::Task<std::optional<QString>> writing =
        firestore().setDocument(ProjectInvitationModel::collection, invitation.toMap(), invitation.uid);
    const std::optional<QString> writtenId = co_await std::move(writing);
    const bool writingDone = writtenId.has_value();
    // setDocument returns the written id, so an empty result means that the invitation was not
    // stored.
    if (!writingDone)
        co_return QStringLiteral("Could not send invitation");
    if (target) {
        // arrayUnion adds the uid on the store's side, so two invitations sent at about the same
        // time do not overwrite each other's entry, and a uid already in the list is not added
        // twice.
        const QVariantMap pending{{CollabMemberFields::pendingInviteeUids,
                                   QVariant::fromValue(FieldValue::arrayUnion({*target}))}};
        // Not awaited: the invitation is already stored, and this extra field on the project does
        // not decide whether it counts as sent.
        spawn(_updateProjectWithoutWaiting(project.uid, pending), QStringLiteral("pendingInviteeUids"));
    }
    // Reported only after the invitation has been written, so refused or failed attempts are not
    // counted.
    if (m_deps.inviteSent)
        m_deps.inviteSent(toWire(role));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ControllerProjectCollaboration::cancelInvitation(ProjectInvitationModel invitation,
                                                                                    ProjectModel project)
{
    const std::optional<CollaborationIdentity> user = identity();
    if (!user)
        co_return QStringLiteral("Not signed in");
    if (!project.isOwner(user->uid))
        co_return QStringLiteral("Only the project owner can cancel invitations");
    // Ownership was checked for `project`, so the invitation has to belong to that same project
    // for the check to mean anything.
    if (invitation.projectId != project.uid)
        co_return QStringLiteral("Invitation not found");
    if (!invitation.isPending())
        co_return QStringLiteral("Invitation is no longer pending");
    // The document stays and only its status changes, so it can still be read but no longer counts
    // as pending.
    const QVariantMap data{{QStringLiteral("status"), toWire(ProjectInvitationStatus::cancelled)},
                           {QStringLiteral("updatedAt"), collabTime(now())}};
    QCoro::Task<bool> updating = firestore().updateDocument(ProjectInvitationModel::collection, data, invitation.uid);
    const bool updatingDone = co_await std::move(updating);
    if (!updatingDone)
        co_return QStringLiteral("Could not cancel invitation");
    co_return std::nullopt;
}

// Does not check who is signed in. updateMemberRole and loadProjectMembers make sure that the user
// owns the project before this is reached, and a new caller has to do the same.
QCoro::Task<std::optional<QString>> ControllerProjectCollaboration::_transferOwnership(QString newOwnerUid,
                                                                                      ProjectModel project)
{
    if (newOwnerUid == project.ownerUid)
        co_return QStringLiteral("Already the owner");
    const QVariantMap roles =
        projectMemberRolesAfterOwnershipTransfer(project.memberRoles, newOwnerUid, project.ownerUid);
    const QDateTime time = now();
    // The change is shown locally before the write is awaited. `project` stays untouched so that
    // it can be put back if the write fails.
    ProjectModel optimistic = project;
    optimistic.ownerUid = newOwnerUid;
    optimistic.memberRoles = roles;
    optimistic.updatedAt = time;
    _upsertProjectLocally(optimistic);
    // Owner and roles go out in one update, so a reader does not meet the new ownerUid beside the
    // old roles.
    const QVariantMap data{{CollabMemberFields::ownerUid, newOwnerUid},
                           {CollabMemberFields::memberRoles, roles},
                           {QStringLiteral("updatedAt"), collabTime(time)}};
    QCoro::Task<bool> updating = firestore().updateDocument(AppConstant::projectsCollection, data, project.uid);
    const bool updatingDone = co_await std::move(updating);
    if (updatingDone)
        co_return std::nullopt;
    _upsertProjectLocally(project);
    co_return QStringLiteral("Could not transfer ownership");
}

QCoro::Task<std::optional<QString>> ControllerProjectCollaboration::updateMemberRole(QString memberId, ProjectRole role,
                                                                                    ProjectModel project)
{
    const std::optional<CollaborationIdentity> user = identity();
    if (!user)
        co_return QStringLiteral("Not signed in");
    if (!project.isOwner(user->uid))
        co_return QStringLiteral("Only the project owner can change roles");
    if (!project.memberUids.contains(memberId))
        co_return QStringLiteral("Member not found");
    // Making somebody the owner also changes the present owner's role and ownerUid, so it takes
    // the transfer path instead of a plain role write.
    if (role == ProjectRole::owner) {
        QCoro::Task<std::optional<QString>> transferring = _transferOwnership(memberId, project);
        const std::optional<QString> failure = co_await std::move(transferring);
        co_return failure;
    }
    // Placed after the owner branch on purpose: asking to make the owner the owner gets "Already
    // the owner" from the transfer, while any other role for the owner is refused here.
    if (project.isOwner(memberId))
        co_return QStringLiteral("The project owner role cannot be changed");
    QVariantMap roles = project.memberRoles;
    roles.insert(memberId, toWire(role));
    const QDateTime time = now();
    // The optimistic copy and the update share one time and one role map, so the local state
    // matches what is being written.
    ProjectModel optimistic = project;
    optimistic.memberRoles = roles;
    optimistic.updatedAt = time;
    _upsertProjectLocally(optimistic);
    const QVariantMap data{{CollabMemberFields::memberRoles, roles}, {QStringLiteral("updatedAt"), collabTime(time)}};
    QCoro::Task<bool> updating = firestore().updateDocument(AppConstant::projectsCollection, data, project.uid);
    const bool updatingDone = co_await std::move(updating);
    if (updatingDone)
        co_return std::nullopt;
    // Puts back the project as it was passed in, undoing the optimistic change in both local
    // copies.
    _upsertProjectLocally(project);
    co_return QStringLiteral("Could not update role");
}

// Covers two cases, told apart by whether memberId is the signed-in user: a member leaving, and
// the owner removing somebody else. The owner can be neither removed nor leave; ownership has to
// be transferred first.
QCoro::Task<std::optional<QString>> ControllerProjectCollaboration::removeMember(QString memberId, ProjectModel project)
{
    const std::optional<CollaborationIdentity> user = identity();
    if (!user)
        co_return QStringLiteral("Not signed in");
    const bool leaving = memberId == user->uid;
    if (leaving && project.isOwner(memberId))
        co_return QStringLiteral("Project owners cannot leave this project");
    if (!leaving && !project.isOwner(user->uid))
        co_return QStringLiteral("Only the project owner can remove members");
    if (!leaving && project.isOwner(memberId))
        co_return QStringLiteral("Cannot remove the project owner");

    const QDateTime time = now();
    ProjectModel copy = project;
    copy.memberRoles.remove(memberId);
    copy.memberUids.removeAll(memberId);
    copy.updatedAt = time;
    // Removal by the owner shows at once. A member who leaves sees no change until the store has
    // agreed, because leaving also drops the project from the dashboard.
    if (!leaving)
        _upsertProjectLocally(copy);
    QCoro::Task<bool> updating = firestore().updateDocument(
        AppConstant::projectsCollection, ProjectMemberSyncHelper::removeMemberUpdateData(memberId, time), project.uid);
    const bool updatingDone = co_await std::move(updating);
    if (!updatingDone) {
        // Only the owner's case changed local state beforehand, so only that case has something to
        // restore.
        if (!leaving)
            _upsertProjectLocally(project);
        co_return QStringLiteral("Could not remove member");
    }
    // The local copy goes only once the membership is really gone, so a
    // refused leave never strands a member without their files.
    if (leaving && m_deps.deleteLocalCopyForLeave) {
        try {
            QCoro::Task<void> deleting = m_deps.deleteLocalCopyForLeave(project.localDiskPath, project.uid);
            co_await std::move(deleting);
        } catch (...) {
            // The membership is already gone at this point, so a failed delete is logged and the
            // rest of the leave still runs instead of being reported as a failure.
            log(QStringLiteral("ControllerProjectCollaboration.removeMember: local delete failed — ") +
                errorText(std::current_exception()) + QLatin1Char('\n'));
        }
    }
    // Runs after the removal has succeeded. Accepted invitations without a membership are what
    // _repairAcceptedInvitations works from, so leaving them as they are could bring the removed
    // member back.
    spawn(_cancelInvitesForRemovedMember(memberId, project), QStringLiteral("cancelInvitesForRemovedMember"));
    if (leaving) {
        // The entry is dropped right away, so the user does not have to wait for the reload
        // started on the next line.
        dashboard().removeProjectLocally(project.uid);
        spawn(dashboard().loadProjects(), QStringLiteral("loadProjects"));
    }
    co_return std::nullopt;
}

// Follows the pages until the store reports no more. A failed page ends the loop, and the
// invitations gathered so far are returned.
QCoro::Task<QList<ProjectInvitationModel>> ControllerProjectCollaboration::_readAllProjectInvitations(
    QList<QueryCondition> conditions)
{
    QList<ProjectInvitationModel> out;
    std::optional<DocumentSnapshot> cursor;
    while (true) {
        ConditionsPageOptions options;
        // The cursor marks a position within this ordering, so each page has to be requested with
        // the same order field.
        options.orderByField = QStringLiteral("createdAt");
        options.startAfter = cursor;
        QCoro::Task<std::optional<FirestorePageResult>> reading = firestore().getDocumentsConditionsPage(
            ProjectInvitationModel::collection, conditions, CRUDFirestore::kDeleteQueryLimit, options);
        const std::optional<FirestorePageResult> page = co_await std::move(reading);
        if (!page)
            break;
        for (const QVariantMap &doc : page->docs)
            out.append(ProjectInvitationModel::fromMap(doc));
        if (!page->hasMore)
            break;
        // The next page starts after the last document of this one. On the first round the cursor
        // is empty, and reading begins at the start.
        cursor = page->lastDocument;
    }
    co_return out;
}

QCoro::Task<void> ControllerProjectCollaboration::_cancelInvitesForRemovedMember(QString memberId, ProjectModel project)
{
    // Every invitation of the project that could still bring the member back:
    // those naming the member (all pages) and e-mail-only ones to an address
    // the member was invited at or signs in with.
    QList<ProjectInvitationModel> found;
    // A set of normalized addresses: when the member's record and an invitation hold the same
    // address, it is queried only once.
    QSet<QString> emails;
    QCoro::Task<std::optional<QVariantMap>> readingUser = firestore().getDocument(AppConstant::usersCollection, memberId);
    const std::optional<QVariantMap> userDoc = co_await std::move(readingUser);
    if (userDoc) {
        const QString email =
            normalizeProjectEmail(userDoc->value(QStringLiteral("userProvider")).toMap().value(QStringLiteral("email")).toString());
        if (!email.isEmpty())
            emails.insert(email);
    }
    QList<QueryCondition> byUid = _projectInvitationConditions(project.uid);
    byUid.append({QStringLiteral("inviteeUid"), memberId, QueryType::isEqualTo});
    QCoro::Task<QList<ProjectInvitationModel>> readingByUid = _readAllProjectInvitations(byUid);
    const QList<ProjectInvitationModel> namingMember = co_await std::move(readingByUid);
    for (const ProjectInvitationModel &invitation : namingMember) {
        found.append(invitation);
        if (!invitation.inviteeEmail.isEmpty())
            emails.insert(normalizeProjectEmail(invitation.inviteeEmail));
    }
    // This search has to follow the one by uid, because the invitations found there may add
    // addresses that the user's record does not hold.
    for (const QString &email : emails) {
        QList<QueryCondition> byEmail = _projectInvitationConditions(project.uid);
        byEmail.append({QStringLiteral("inviteeEmail"), email, QueryType::isEqualTo});
        QCoro::Task<QList<ProjectInvitationModel>> readingByEmail = _readAllProjectInvitations(byEmail);
        const QList<ProjectInvitationModel> toEmail = co_await std::move(readingByEmail);
        for (const ProjectInvitationModel &invitation : toEmail) {
            // Invitations that name a uid are passed over: the member's own were collected above,
            // and one naming somebody else at the same address must stay valid.
            if (!invitation.inviteeUid)
                found.append(invitation);
        }
    }
    const QDateTime time = now();
    for (const ProjectInvitationModel &invitation : found) {
        // Accepted invitations are cancelled along with pending ones, since either kind could
        // restore the membership. Those in another state keep it.
        if (invitation.status != ProjectInvitationStatus::pending &&
            invitation.status != ProjectInvitationStatus::accepted)
            continue;
        const QVariantMap data{{QStringLiteral("status"), toWire(ProjectInvitationStatus::cancelled)},
                               {QStringLiteral("updatedAt"), collabTime(time)}};
        QCoro::Task<bool> updating = firestore().updateDocument(ProjectInvitationModel::collection, data, invitation.uid);
        const bool updatingDone = co_await std::move(updating);
        // One failed update is logged and the loop goes on, so the remaining invitations are still
        // cancelled.
        if (!updatingDone)
            log(QStringLiteral("ControllerProjectCollaboration._cancelInvitesForRemovedMember: could not cancel ") +
                invitation.uid);
    }
}

// Filters after reading, so the limit applies to invitations in any state: a page of five with two
// pending gives two.
QCoro::Task<QList<ProjectInvitationModel>> ControllerProjectCollaboration::loadProjectPendingInvitations(QString projectId)
{
    QCoro::Task<QList<ProjectInvitationModel>> loading = _loadProjectInvitations(projectId, projectInvitationsLimit);
    QList<ProjectInvitationModel> invitations = co_await std::move(loading);
    invitations.removeIf([](const ProjectInvitationModel &invitation) { return !invitation.isPending(); });
    co_return invitations;
}

// Collects each member's name and e-mail and, for the owner only, the addresses of pending
// invitations. Duplicates are not removed.
QCoro::Task<QStringList> ControllerProjectCollaboration::teamSearchPhrases(ProjectModel project)
{
    // An empty invitation list is passed, so the profiles here rest on the user records without
    // help from invitations.
    QCoro::Task<QList<ProjectMemberInfo>> profiles = _memberInfosForProject({}, project);
    const QList<ProjectMemberInfo> members = co_await std::move(profiles);
    QStringList phrases;
    for (const ProjectMemberInfo &member : members)
        phrases << member.displayName << member.email;
    const std::optional<CollaborationIdentity> user = identity();
    if (user && project.isOwner(user->uid)) {
        QCoro::Task<QList<ProjectInvitationModel>> loading = loadProjectPendingInvitations(project.uid);
        const QList<ProjectInvitationModel> pending = co_await std::move(loading);
        for (const ProjectInvitationModel &invitation : pending)
            phrases << invitation.inviteeEmail;
    }
    co_return phrases;
}

// ---- membership watch -------------------------------------------------------

void ControllerProjectCollaboration::watchSelectedProjectMembership(const QString &projectId)
{
    // Asking again for the watched project keeps the running stream instead of restarting it. An
    // empty id also leaves the current watch as it is.
    if (projectId.isEmpty() || projectId == _watchedProjectId)
        return;
    // Has to come before the new id is stored, because stopping clears _watchedProjectId.
    _stopProjectMembershipWatch();
    _watchedProjectId = projectId;
    _membershipSubscription = firestore().streamDocument(
        AppConstant::projectsCollection, projectId,
        [this, projectId](const QVariantMap &map) { _onMembershipSnapshot(projectId, map); },
        [this, projectId](const StoreError &error) {
            log(QStringLiteral("ControllerProjectCollaboration.watchSelectedProjectMembership: ") + error.message());
            // Forgetting the id lets a later call for the same project start a new stream;
            // otherwise the check at the top would take it as still watched. The comparison keeps
            // a late error of an earlier watch from clearing a newer one.
            if (_watchedProjectId == projectId)
                _watchedProjectId.clear();
        });
}

// Separate from the membership watch: it leaves local state alone and hands the subscription to
// the caller, so several can exist side by side. For an empty id the subscription is a default one
// and the listener is not called.
Subscription ControllerProjectCollaboration::followProject(const QString &projectId, ProjectListener onProject)
{
    if (projectId.isEmpty())
        return {};
    return firestore().streamDocument(
        AppConstant::projectsCollection, projectId,
        [onProject = std::move(onProject)](const QVariantMap &map) {
            // The listener receives only snapshots that read as a project; others are skipped and
            // the stream goes on.
            if (const std::optional<ProjectModel> project = projectOfSnapshot(map, QStringLiteral("followProject")))
                onProject(*project);
        },
        [](const StoreError &error) {
            log(QStringLiteral("ControllerProjectCollaboration.followProject: ") + error.message());
        });
}

// Applies a remote snapshot only when it brings something newer than the local copy. Without a
// local copy there is nothing to compare, and the snapshot is taken over as it is.
void ControllerProjectCollaboration::_onMembershipSnapshot(const QString &projectId, const QVariantMap &map)
{
    std::optional<ProjectModel> read = projectOfSnapshot(map, QStringLiteral("watchSelectedProjectMembership"));
    if (!read)
        return;
    ProjectModel &incoming = *read;
    std::optional<ProjectModel> local;
    const std::optional<ProjectModel> &open = projectController().project();
    // The open project is preferred as the point of comparison; the dashboard's entry is used when
    // another project, or none, is open.
    if (open && open->uid == projectId)
        local = open;
    else
        local = dashboard().projectById(projectId);
    if (local) {
        // An empty member list does not replace a known one. With A and B held locally, a snapshot
        // listing nobody is ignored.
        if (incoming.memberUids.isEmpty() && !local->memberUids.isEmpty())
            return;
        // Equal fields need no update, and older ones would undo a newer local change, such as a
        // role shown before its write has finished.
        if (ProjectMemberSyncHelper::collaborationFieldsMatch(*local, incoming) ||
            ProjectMemberSyncHelper::incomingCollaborationIsStale(*local, incoming))
            return;
        // The locally known disk path is carried over, since applying the snapshot as it came
        // could replace it.
        if (local->localDiskPath)
            incoming.localDiskPath = local->localDiskPath;
    }
    _upsertProjectLocally(incoming);
}

// Clearing the id together with the subscription keeps the two in step, so the same project can be
// watched again afterwards.
void ControllerProjectCollaboration::_stopProjectMembershipWatch()
{
    _membershipSubscription.cancel();
    _watchedProjectId.clear();
}

} // namespace orvane
