#include "app/platform/backend/store_access_rules.h"

#include "app/platform/app_constant.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/backend/store_path.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace orvane {

namespace {

using RuleMemberFields = AppConstant::ProjectMemberFields;

const QString kRulesUpdatedAt = QStringLiteral("updatedAt");

[[noreturn]] void refuseWrite(const QString &path, const QString &why)
{
    throw StoreError(StoreCode::PermissionDenied, QStringLiteral("Missing or insufficient permissions to write %1: %2")
                                                      .arg(path, why));
}

QString ruleText(const std::optional<QVariantMap> &map, const QString &key)
{
    if (!map)
        return QString();
    const QVariant value = map->value(key);
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

QStringList ruleList(const std::optional<QVariantMap> &map, const QString &key)
{
    QStringList out;
    if (!map)
        return out;
    for (const QVariant &value : map->value(key).toList())
        out.append(value.toString());
    return out;
}

QVariantMap ruleRoles(const std::optional<QVariantMap> &map)
{
    return map ? map->value(RuleMemberFields::memberRoles).toMap() : QVariantMap();
}

QStringList withoutUid(QStringList list, const QString &uid)
{
    list.removeAll(uid);
    return list;
}

// Every field but the excluded ones is unchanged.
bool sameExcept(const QVariantMap &before, const QVariantMap &after, const QSet<QString> &excluded)
{
    QSet<QString> keys;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        keys.insert(it.key());
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        keys.insert(it.key());
    for (const QString &key : keys) {
        if (excluded.contains(key))
            continue;
        if (before.contains(key) != after.contains(key) || before.value(key) != after.value(key))
            return false;
    }
    return true;
}

const QSet<QString> &membershipFields()
{
    static const QSet<QString> fields{RuleMemberFields::memberUids, RuleMemberFields::memberRoles,
                                      RuleMemberFields::ownerUid, RuleMemberFields::pendingInviteeUids};
    return fields;
}

bool membershipUnchanged(const std::optional<QVariantMap> &before, const std::optional<QVariantMap> &after)
{
    return ruleList(before, RuleMemberFields::memberUids) == ruleList(after, RuleMemberFields::memberUids) &&
           ruleRoles(before) == ruleRoles(after) &&
           ruleText(before, RuleMemberFields::ownerUid) == ruleText(after, RuleMemberFields::ownerUid) &&
           ruleList(before, RuleMemberFields::pendingInviteeUids) ==
               ruleList(after, RuleMemberFields::pendingInviteeUids);
}

// The role of a user record as the program reads it: lower-cased, not trimmed.
QString ruleStoredRole(const std::optional<QVariantMap> &userRecord)
{
    return ruleText(userRecord, QStringLiteral("userRole")).toLower();
}

bool isSupportStaffRole(const QString &role)
{
    return role == QLatin1String("dev") || role == QLatin1String("admin") || role == QLatin1String("superadmin");
}

bool isAdministratorRole(const QString &role)
{
    return role == QLatin1String("admin") || role == QLatin1String("superadmin");
}

// Every role above a plain user's: staff of support, accounts and sales.
bool isStaffRole(const QString &role)
{
    return isSupportStaffRole(role) || role == QLatin1String("accountant") || role == QLatin1String("salesmanager");
}

QString ruleUserRecordPath(const QString &uid) { return AppConstant::usersCollection + QLatin1Char('/') + uid; }

class RuleContext {
public:
    RuleContext(const StoreCaller &caller, const StoreAccessRules::Reader &read) : m_caller(caller), m_read(read) {}

    const QString &uid() const { return m_caller.uid; }
    const StoreCaller &caller() const { return m_caller; }

    // Support staff by the caller's own user record.
    bool isStaff() { return isSupportStaffRole(role()); }
    bool isAdministrator() { return isAdministratorRole(role()); }

    std::optional<QVariantMap> project(const QString &projectId)
    {
        if (projectId.isEmpty() || projectId.contains(QLatin1Char('/')))
            return std::nullopt;
        return m_read(AppConstant::projectsCollection + QLatin1Char('/') + projectId);
    }

    bool ownsProject(const QString &projectId)
    {
        return ruleText(project(projectId), RuleMemberFields::ownerUid) == uid();
    }

    bool isMemberOf(const std::optional<QVariantMap> &project)
    {
        return project && ruleList(project, RuleMemberFields::memberUids).contains(uid());
    }

    // The invitation is addressed to the caller: by its invitee id when it
    // names one, else by the sign-in credential's e-mail.
    bool isInvitee(const std::optional<QVariantMap> &invitation) const
    {
        const QString inviteeUid = ruleText(invitation, QStringLiteral("inviteeUid"));
        if (!inviteeUid.isEmpty())
            return inviteeUid == uid();
        const QString email = m_caller.email.trimmed().toLower();
        return !email.isEmpty() && ruleText(invitation, QStringLiteral("inviteeEmail")).trimmed().toLower() == email;
    }

    std::optional<QVariantMap> read(const QString &path) { return m_read(path); }

private:
    const QString &role()
    {
        if (!m_role)
            m_role = ruleStoredRole(m_read(ruleUserRecordPath(uid())));
        return *m_role;
    }

    const StoreCaller &m_caller;
    const StoreAccessRules::Reader &m_read;
    std::optional<QString> m_role;
};

bool isSelfRemoval(RuleContext &ctx, const QVariantMap &before, const QVariantMap &after)
{
    const QString uid = ctx.uid();
    if (!ruleList(before, RuleMemberFields::memberUids).contains(uid))
        return false;
    QVariantMap roles = ruleRoles(before);
    roles.remove(uid);
    QSet<QString> excluded = membershipFields();
    excluded.insert(kRulesUpdatedAt);
    return ruleList(after, RuleMemberFields::memberUids) ==
               withoutUid(ruleList(before, RuleMemberFields::memberUids), uid) &&
           ruleRoles(after) == roles &&
           ruleText(after, RuleMemberFields::ownerUid) == ruleText(before, RuleMemberFields::ownerUid) &&
           ruleList(after, RuleMemberFields::pendingInviteeUids) ==
               withoutUid(ruleList(before, RuleMemberFields::pendingInviteeUids), uid) &&
           sameExcept(before, after, excluded);
}

// The invitee's own join: exactly what the pending invitation it names grants.
bool isInvitationJoin(RuleContext &ctx, const QString &projectId, const QVariantMap &before, const QVariantMap &after)
{
    const QString invitationId = ruleText(after, RuleMemberFields::joinInvitationId);
    if (invitationId.isEmpty() || invitationId.contains(QLatin1Char('/')))
        return false;
    const std::optional<QVariantMap> invitation =
        ctx.read(AppConstant::notificationsCollection + QLatin1Char('/') + invitationId);
    if (!invitation || ruleText(invitation, QStringLiteral("type")) != QLatin1String("invitation") ||
        ruleText(invitation, QStringLiteral("projectId")) != projectId ||
        ruleText(invitation, QStringLiteral("status")) != QLatin1String("pending") || !ctx.isInvitee(invitation))
        return false;
    QString role = ruleText(invitation, QStringLiteral("role"));
    if (role != QLatin1String("edit") && role != QLatin1String("owner"))
        role = QStringLiteral("view");
    const QString uid = ctx.uid();

    QStringList members = ruleList(before, RuleMemberFields::memberUids);
    if (!members.contains(uid))
        members.append(uid);
    QVariantMap roles = ruleRoles(before);
    roles.insert(uid, role);
    QString owner = ruleText(before, RuleMemberFields::ownerUid);
    if (role == QLatin1String("owner")) {
        owner = uid;
        const QString inviter = ruleText(invitation, QStringLiteral("inviterUid")).trimmed();
        if (!inviter.isEmpty() && inviter != uid)
            roles.insert(inviter, QStringLiteral("edit"));
    }
    QSet<QString> excluded = membershipFields();
    excluded.insert(kRulesUpdatedAt);
    excluded.insert(RuleMemberFields::joinInvitationId);
    return ruleList(after, RuleMemberFields::memberUids) == members && ruleRoles(after) == roles &&
           ruleText(after, RuleMemberFields::ownerUid) == owner &&
           ruleList(after, RuleMemberFields::pendingInviteeUids) ==
               withoutUid(ruleList(before, RuleMemberFields::pendingInviteeUids), uid) &&
           sameExcept(before, after, excluded);
}

void checkProjectDocument(RuleContext &ctx, const StoreAccessRules::Change &change, const QString &projectId)
{
    const QString uid = ctx.uid();
    if (!change.before) {
        if (ruleText(change.after, RuleMemberFields::ownerUid) != uid ||
            ruleList(change.after, RuleMemberFields::memberUids) != QStringList{uid} ||
            ruleRoles(change.after) != QVariantMap{{uid, QStringLiteral("owner")}})
            refuseWrite(change.path, QStringLiteral("a project starts with its creator as sole owner"));
        return;
    }
    const bool owner = ruleText(change.before, RuleMemberFields::ownerUid) == uid;
    if (!change.after) {
        if (!owner)
            refuseWrite(change.path, QStringLiteral("only the owner deletes a project"));
        return;
    }
    if (owner)
        return;
    if (membershipUnchanged(change.before, change.after)) {
        if (!ctx.isMemberOf(change.before) && !ctx.isStaff())
            refuseWrite(change.path, QStringLiteral("not a member"));
        return;
    }
    if (isSelfRemoval(ctx, *change.before, *change.after) ||
        isInvitationJoin(ctx, projectId, *change.before, *change.after))
        return;
    refuseWrite(change.path, QStringLiteral("only the owner changes the membership"));
}

void checkPresenceDocument(RuleContext &ctx, const StoreAccessRules::Change &change, const QString &projectId,
                           const QString &presenceUid)
{
    const std::optional<QVariantMap> project = ctx.project(projectId);
    const bool allowedUser = presenceUid == ctx.uid() && (ctx.isMemberOf(project) || ctx.isStaff());
    if (!change.after) {
        if (!allowedUser && ruleText(project, RuleMemberFields::ownerUid) != ctx.uid())
            refuseWrite(change.path, QStringLiteral("not this user's presence"));
        return;
    }
    if (!allowedUser)
        refuseWrite(change.path, QStringLiteral("not this user's presence"));
    const QVariant support = change.after->value(AppConstant::PresenceFields::isSupport);
    if (support.metaType().id() == QMetaType::Bool && support.toBool() && !ctx.isStaff())
        refuseWrite(change.path, QStringLiteral("only staff are support"));
}

void checkInvitation(RuleContext &ctx, const StoreAccessRules::Change &change)
{
    const QString uid = ctx.uid();
    if (!change.before) {
        if (ruleText(change.after, QStringLiteral("inviterUid")) != uid ||
            ruleText(change.after, QStringLiteral("status")) != QLatin1String("pending") ||
            !ctx.ownsProject(ruleText(change.after, QStringLiteral("projectId"))))
            refuseWrite(change.path, QStringLiteral("only the project owner invites"));
        return;
    }
    const QString projectId = ruleText(change.before, QStringLiteral("projectId"));
    if (!change.after) {
        if (!ctx.ownsProject(projectId) && ruleText(change.before, QStringLiteral("inviterUid")) != uid)
            refuseWrite(change.path, QStringLiteral("not this project's owner"));
        return;
    }
    const QSet<QString> answerFields{QStringLiteral("status"), QStringLiteral("inviteeUid"), kRulesUpdatedAt};
    if (!sameExcept(*change.before, *change.after, answerFields))
        refuseWrite(change.path, QStringLiteral("an invitation changes only its answer"));
    const QString from = ruleText(change.before, QStringLiteral("status"));
    const QString to = ruleText(change.after, QStringLiteral("status"));
    const bool inviteeKept =
        ruleText(change.before, QStringLiteral("inviteeUid")) == ruleText(change.after, QStringLiteral("inviteeUid")) &&
        change.before->contains(QStringLiteral("inviteeUid")) == change.after->contains(QStringLiteral("inviteeUid"));
    if (to == QLatin1String("cancelled") && (from == QLatin1String("pending") || from == QLatin1String("accepted"))) {
        if (inviteeKept && (ctx.ownsProject(projectId) || ctx.isInvitee(change.before)))
            return;
    } else if (from == QLatin1String("pending") && (to == QLatin1String("accepted") || to == QLatin1String("rejected"))) {
        if (ctx.isInvitee(change.before) && ruleText(change.after, QStringLiteral("inviteeUid")) == uid)
            return;
    }
    refuseWrite(change.path, QStringLiteral("not allowed to answer this invitation"));
}

// The fields of a user record that its own user writes; everything else
// (role, balances, ban, agent key, discount, access expiry, sales figures)
// is written by staff tools and the back end only.
const QSet<QString> &clientOwnedUserFields()
{
    static const QSet<QString> fields{QStringLiteral("userProvider"), QStringLiteral("provider"),
                                      QStringLiteral("sessionId"),    QStringLiteral("createdAt"),
                                      QStringLiteral("updatedAt"),    QStringLiteral("profile"),
                                      QStringLiteral("composerSettings"), QStringLiteral("config")};
    return fields;
}

// Older records kept the profile at the top level; the client only removes them.
const QSet<QString> &legacyProfileFields()
{
    static const QSet<QString> fields{QStringLiteral("companyName"), QStringLiteral("city"), QStringLiteral("country"),
                                      QStringLiteral("jobTitle"), QStringLiteral("profileComplete")};
    return fields;
}

QSet<QString> ruleChangedFields(const std::optional<QVariantMap> &before, const std::optional<QVariantMap> &after)
{
    const QVariantMap from = before.value_or(QVariantMap());
    const QVariantMap to = after.value_or(QVariantMap());
    QSet<QString> changed;
    for (auto it = from.constBegin(); it != from.constEnd(); ++it) {
        if (!to.contains(it.key()) || to.value(it.key()) != it.value())
            changed.insert(it.key());
    }
    for (auto it = to.constBegin(); it != to.constEnd(); ++it) {
        if (!from.contains(it.key()))
            changed.insert(it.key());
    }
    return changed;
}

// The identity block names the record's own user, and an e-mail only when it
// is the one the sign-in credential carries or the one it held before:
// invitations find users by it.
bool userProviderIsCallers(const RuleContext &ctx, const std::optional<QVariantMap> &before, const QVariant &value)
{
    if (value.isNull())
        return true;
    if (value.metaType().id() != QMetaType::QVariantMap)
        return false;
    const QVariantMap provider = value.toMap();
    if (provider.contains(QStringLiteral("uid")) && provider.value(QStringLiteral("uid")).toString() != ctx.uid())
        return false;
    const QString emailKey = QStringLiteral("email");
    const QVariant email = provider.value(emailKey);
    if (email.isNull())
        return true;
    if (email.metaType().id() != QMetaType::QString)
        return false;
    const QVariant kept = before ? before->value(QStringLiteral("userProvider")).toMap().value(emailKey) : QVariant();
    const QString credential = ctx.caller().email.trimmed().toLower();
    return (!kept.isNull() && kept == email) ||
           (!credential.isEmpty() && email.toString().trimmed().toLower() == credential);
}

// Administrators assign a user's personal agent key, their own too: the key
// with its fingerprint (which the directory shows in its place), both set or
// both removed in the one write, and the update time; nothing else.
bool isAdministratorKeyWrite(RuleContext &ctx, const StoreAccessRules::Change &change)
{
    if (!change.before || !change.after)
        return false;
    const QString key = AppConstant::UserFields::personalCursorApiKey;
    const QString fingerprint = QStringLiteral("personalCursorApiKeyFingerprint");
    static const QSet<QString> allowed{key, fingerprint, kRulesUpdatedAt};
    const QSet<QString> changed = ruleChangedFields(change.before, change.after);
    if (changed.isEmpty() || !allowed.contains(changed) || !(changed.contains(key) || changed.contains(fingerprint)))
        return false;
    auto filled = [&](const QString &field) {
        const QVariant value = change.after->value(field);
        return value.metaType().id() == QMetaType::QString && !value.toString().trimmed().isEmpty();
    };
    const bool keyKept = filled(key);
    if (keyKept != filled(fingerprint))
        return false;
    if (!keyKept && (change.after->contains(key) || change.after->contains(fingerprint)))
        return false;
    return ctx.isAdministrator();
}

void checkUserRecord(RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments)
{
    if (isAdministratorKeyWrite(ctx, change))
        return;
    if (segments.at(1) != ctx.uid())
        refuseWrite(change.path, QStringLiteral("a user record is written only by its own user"));
    if (!change.after)
        return;
    const QSet<QString> changed = ruleChangedFields(change.before, change.after);
    for (const QString &field : changed) {
        if (legacyProfileFields().contains(field) && !change.after->contains(field))
            continue;
        if (!clientOwnedUserFields().contains(field))
            refuseWrite(change.path, QStringLiteral("the field %1 is not the user's to write").arg(field));
    }
    const QString identity = QStringLiteral("userProvider");
    if (changed.contains(identity) && !userProviderIsCallers(ctx, change.before, change.after->value(identity)))
        refuseWrite(change.path, QStringLiteral("the identity block names another user or e-mail"));
}

void checkUserErrorRecord(RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments)
{
    if (segments.at(1) != ctx.uid())
        refuseWrite(change.path, QStringLiteral("not this user's error record"));
    if (change.before && change.after)
        refuseWrite(change.path, QStringLiteral("an error record is never changed"));
}

// Error reports come also from before sign-in; they name at most the caller.
void checkErrorReport(const std::optional<StoreCaller> &caller, const StoreAccessRules::Change &change)
{
    if (change.before || !change.after)
        refuseWrite(change.path, QStringLiteral("an error report is only created"));
    const QVariant named = change.after->value(QStringLiteral("uid"));
    if (named.isNull())
        return;
    if (!caller || caller->uid.isEmpty() || named.toString() != caller->uid)
        refuseWrite(change.path, QStringLiteral("an error report names only its own user"));
}

void checkProjectContent(RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments)
{
    const std::optional<QVariantMap> project = ctx.project(segments.at(1));
    if (!ctx.isMemberOf(project) && !ctx.isStaff())
        refuseWrite(change.path, QStringLiteral("not a member"));
}

void checkNotification(RuleContext &ctx, const StoreAccessRules::Change &change)
{
    const QString invitationType = QStringLiteral("invitation");
    if (ruleText(change.before, QStringLiteral("type")) == invitationType ||
        ruleText(change.after, QStringLiteral("type")) == invitationType) {
        checkInvitation(ctx, change);
        return;
    }
    if (change.after)
        refuseWrite(change.path, QStringLiteral("only invitations are written by clients"));
    if (!ctx.ownsProject(ruleText(change.before, QStringLiteral("projectId"))) &&
        ruleText(change.before, QStringLiteral("inviterUid")) != ctx.uid())
        refuseWrite(change.path, QStringLiteral("not this project's owner"));
}

void checkMarketplaceListing(RuleContext &ctx, const StoreAccessRules::Change &change)
{
    if (change.after)
        refuseWrite(change.path, QStringLiteral("listings are written by the back end"));
    if (!ctx.ownsProject(ruleText(change.before, QStringLiteral("projectId"))))
        refuseWrite(change.path, QStringLiteral("not this project's owner"));
}

const QSet<QString> &ticketLockFields()
{
    static const QSet<QString> fields{AppConstant::SupportLockFields::uid, AppConstant::SupportLockFields::displayName,
                                      AppConstant::SupportLockFields::heartbeatAt};
    return fields;
}

void checkSupportTicket(RuleContext &ctx, const StoreAccessRules::Change &change)
{
    const QString owner = QStringLiteral("ownerUid");
    const QString lockUid = AppConstant::SupportLockFields::uid;
    if (!change.before) {
        const bool lockFree = std::none_of(ticketLockFields().begin(), ticketLockFields().end(),
                                           [&](const QString &field) { return change.after->contains(field); });
        if (ruleText(change.after, owner) != ctx.uid() ||
            ruleText(change.after, QStringLiteral("status")) != QLatin1String("open") || !lockFree)
            refuseWrite(change.path, QStringLiteral("a ticket is opened by its owner, open and unlocked"));
        return;
    }
    if (!change.after) {
        if (!ctx.isStaff())
            refuseWrite(change.path, QStringLiteral("only support staff delete tickets"));
        return;
    }
    const QSet<QString> changed = ruleChangedFields(change.before, change.after);
    if (changed.contains(owner) || changed.contains(QStringLiteral("projectId")))
        refuseWrite(change.path, QStringLiteral("a ticket keeps its owner and project"));
    if (ctx.isStaff()) {
        const bool lockChanged = std::any_of(changed.begin(), changed.end(),
                                             [](const QString &field) { return ticketLockFields().contains(field); });
        const QString holder = ruleText(change.after, lockUid);
        if (lockChanged && holder != ctx.uid() && !(holder.isEmpty() && ruleText(change.before, lockUid) == ctx.uid()))
            refuseWrite(change.path, QStringLiteral("the reply lock is held only for oneself"));
        return;
    }
    if (ruleText(change.before, owner) != ctx.uid())
        refuseWrite(change.path, QStringLiteral("not this user's ticket"));
    static const QSet<QString> ownerFields{QStringLiteral("unreadCount"), QStringLiteral("ownerUnreadCount"),
                                           QStringLiteral("lastMessageAt"), QStringLiteral("lastMessagePreview"),
                                           QStringLiteral("updatedAt")};
    if (!sameExcept(*change.before, *change.after, ownerFields))
        refuseWrite(change.path, QStringLiteral("the owner changes only the counters and the last message"));
}

void checkSupportMessage(RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments)
{
    if (change.before)
        refuseWrite(change.path, QStringLiteral("a support message is written once"));
    const QString ticketId = segments.at(3);
    const std::optional<QVariantMap> ticket =
        ctx.read(AppConstant::supportTicketsPath + QLatin1Char('/') + ticketId);
    if (!ticket)
        refuseWrite(change.path, QStringLiteral("no such ticket"));
    for (const char *field : {"staffOnly", "systemKind", "deployOrderPaid", "staffTasks"}) {
        if (change.after->contains(QLatin1String(field)))
            refuseWrite(change.path, QStringLiteral("%1 is set by the back end").arg(QLatin1String(field)));
    }
    const QString namedTicket = ruleText(change.after, QStringLiteral("ticketId"));
    if (ruleText(change.after, QStringLiteral("senderUid")) != ctx.uid() ||
        (change.after->contains(QStringLiteral("ticketId")) && namedTicket != ticketId))
        refuseWrite(change.path, QStringLiteral("a message is sent in one's own name to its own ticket"));
    if (ctx.isStaff())
        return;
    const QVariant asStaff = change.after->value(QStringLiteral("isStaff"));
    if (ruleText(ticket, QStringLiteral("ownerUid")) != ctx.uid() ||
        (asStaff.metaType().id() == QMetaType::Bool && asStaff.toBool()))
        refuseWrite(change.path, QStringLiteral("not this user's ticket"));
}

void checkResponseFeedback(RuleContext &ctx, const StoreAccessRules::Change &change)
{
    if (change.before || !change.after || ruleText(change.after, QStringLiteral("userUid")) != ctx.uid())
        refuseWrite(change.path, QStringLiteral("feedback is given once, in one's own name"));
}

void checkBillingRecord(RuleContext &ctx, const StoreAccessRules::Change &change)
{
    if (change.after || ruleText(change.before, QStringLiteral("userUid")) != ctx.uid())
        refuseWrite(change.path, QStringLiteral("billing records are the back end's; a user only deletes its own"));
}

void checkAiTurnLedgerRecord(RuleContext &, const StoreAccessRules::Change &change, const QStringList &)
{
    refuseWrite(change.path, QStringLiteral("AI turn records and holds are the back end's"));
}

void checkReleaseLibrary(RuleContext &ctx, const StoreAccessRules::Change &change)
{
    if (!ctx.isAdministrator())
        refuseWrite(change.path, QStringLiteral("only administrators publish releases"));
}

const QSet<QString> &feedbackReopenFields()
{
    static const QSet<QString> fields{QStringLiteral("reopenedByUid"), QStringLiteral("reopenedByDisplayName"),
                                      QStringLiteral("reopenedAt")};
    return fields;
}

std::optional<qint64> ruleWholeNumber(const std::optional<QVariantMap> &map, const QString &key)
{
    if (!map || !map->contains(key))
        return std::nullopt;
    const QVariant value = map->value(key);
    const int type = value.metaType().id();
    if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::UInt ||
        type == QMetaType::ULongLong)
        return value.toLongLong();
    return std::nullopt;
}

// The caller's vote is the only entry that changed, and the count is the
// number of voters that stay.
bool isOwnVoteChange(const QString &uid, const QVariantMap &before, const QVariantMap &after)
{
    const QStringList was = ruleList(before, QStringLiteral("voterUids"));
    const QStringList now = ruleList(after, QStringLiteral("voterUids"));
    if (withoutUid(was, uid) != withoutUid(now, uid) || now.count(uid) > 1)
        return false;
    return ruleWholeNumber(after, QStringLiteral("voteCount")) == qint64(now.size());
}

// A signed-in user's comment on a completed item takes it back to work in
// its own name.
bool isReopenByCaller(const QString &uid, const QVariantMap &before, const QVariantMap &after)
{
    return ruleText(after, QStringLiteral("status")) == QLatin1String("in_progress") &&
           QStringList{QStringLiteral("completed"), QStringLiteral("done"), QStringLiteral("shipped")}.contains(
               ruleText(before, QStringLiteral("status")).toLower()) &&
           ruleText(after, QStringLiteral("reopenedByUid")) == uid &&
           !ruleText(after, QStringLiteral("reopenedByDisplayName")).trimmed().isEmpty() &&
           after.value(QStringLiteral("reopenedAt")).isValid();
}

void checkFeedbackItem(RuleContext &ctx, const StoreAccessRules::Change &change)
{
    const QString uid = ctx.uid();
    if (!change.before) {
        const bool reopenFree = std::none_of(feedbackReopenFields().begin(), feedbackReopenFields().end(),
                                             [&](const QString &field) { return change.after->contains(field); });
        if (ruleText(change.after, QStringLiteral("authorUid")) != uid ||
            ruleText(change.after, QStringLiteral("status")) != QLatin1String("under_review") ||
            ruleList(change.after, QStringLiteral("voterUids")) != QStringList{uid} ||
            ruleWholeNumber(change.after, QStringLiteral("voteCount")) != qint64(1) ||
            ruleWholeNumber(change.after, QStringLiteral("authorUnreadCount")) != qint64(0) || !reopenFree)
            refuseWrite(change.path, QStringLiteral("an item starts under review with its author as sole voter"));
        return;
    }
    if (!change.after) {
        if (!ctx.isAdministrator())
            refuseWrite(change.path, QStringLiteral("only administrators delete feedback"));
        return;
    }
    const QVariantMap &before = *change.before;
    const QVariantMap &after = *change.after;
    const QSet<QString> changed = ruleChangedFields(change.before, change.after);
    static const QSet<QString> fixed{QStringLiteral("title"), QStringLiteral("type"), QStringLiteral("description"),
                                     QStringLiteral("authorUid"), QStringLiteral("authorDisplayName"),
                                     QStringLiteral("authorPhotoUrl"), QStringLiteral("createdAt"),
                                     QStringLiteral("attachments")};
    const bool author = ruleText(change.before, QStringLiteral("authorUid")) == uid;
    for (const QString &field : changed) {
        if (fixed.contains(field))
            refuseWrite(change.path, QStringLiteral("%1 is fixed when the item is created").arg(field));
        if (field == kRulesUpdatedAt)
            continue;
        if (field == QLatin1String("voterUids") || field == QLatin1String("voteCount")) {
            if (!isOwnVoteChange(uid, before, after))
                refuseWrite(change.path, QStringLiteral("a user changes only its own vote"));
            continue;
        }
        if (field == QLatin1String("authorUnreadCount")) {
            const qint64 was = ruleWholeNumber(change.before, field).value_or(0);
            const std::optional<qint64> now = ruleWholeNumber(change.after, field);
            const bool reset = author && now == qint64(0);
            const bool raised = !author && now == was + 1;
            if (!reset && !raised)
                refuseWrite(change.path, QStringLiteral("the author resets its count, others raise it by one"));
            continue;
        }
        if (field == QLatin1String("status") || feedbackReopenFields().contains(field)) {
            if (!ctx.isStaff() && !isReopenByCaller(uid, before, after))
                refuseWrite(change.path, QStringLiteral("only support staff change the status"));
            continue;
        }
        refuseWrite(change.path, QStringLiteral("no rule allows writing %1").arg(field));
    }
}

void checkFeedbackComment(RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments)
{
    if (!change.after) {
        if (!ctx.isAdministrator())
            refuseWrite(change.path, QStringLiteral("comments go only with their item"));
        return;
    }
    if (change.before)
        refuseWrite(change.path, QStringLiteral("a comment is never changed"));
    const QString itemPath = segments.mid(0, 4).join(QLatin1Char('/'));
    if (ruleText(change.after, QStringLiteral("authorUid")) != ctx.uid() || !ctx.read(itemPath))
        refuseWrite(change.path, QStringLiteral("a comment is written in one's own name under an item"));
}

void checkChangelogNote(RuleContext &ctx, const StoreAccessRules::Change &change)
{
    if (change.after || !ctx.isAdministrator())
        refuseWrite(change.path, QStringLiteral("notes are written by the back end; administrators delete them"));
}

// The segments of a path against a pattern whose "*" stands for any one segment.
bool rulePathIs(const QStringList &segments, const QStringList &pattern)
{
    if (segments.size() != pattern.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) != QLatin1String("*") && pattern.at(i) != segments.at(i))
            return false;
    }
    return true;
}

QStringList ruleSplitPath(const QString &path) { return path.split(QLatin1Char('/')); }

using RuleWriteCheck = std::function<void(RuleContext &, const StoreAccessRules::Change &, const QStringList &)>;

struct RulePathEntry {
    QStringList pattern;
    RuleWriteCheck rule;
};

// Every collection a client writes, with its rule. A path matching none is refused.
const std::vector<RulePathEntry> &ruleWriteTable()
{
    const QString any = QStringLiteral("*");
    const QString projects = AppConstant::projectsCollection;
    const QString chats = AppConstant::chatsSubcollection;
    static const std::vector<RulePathEntry> rules{
        {{AppConstant::usersCollection, any}, &checkUserRecord},
        {{AppConstant::usersCollection, any, AppConstant::userErrorsSubcollection, any}, &checkUserErrorRecord},
        {{AppConstant::usersCollection, any, QStringLiteral("AiTurns"), any}, &checkAiTurnLedgerRecord},
        {{AppConstant::usersCollection, any, QStringLiteral("AiTurnLedger"), any}, &checkAiTurnLedgerRecord},
        {{projects, any},
         [](RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments) {
             checkProjectDocument(ctx, change, segments.at(1));
         }},
        {{projects, any, AppConstant::editorPresenceSubcollection, any},
         [](RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments) {
             checkPresenceDocument(ctx, change, segments.at(1), segments.at(3));
         }},
        {{projects, any, chats, any}, &checkProjectContent},
        {{projects, any, chats, any, AppConstant::chatMessagesSubcollection, any}, &checkProjectContent},
        {{projects, any, AppConstant::gitRefsSubcollection, any}, &checkProjectContent},
        {{projects, any, AppConstant::firebaseConfigSubcollection, any}, &checkProjectContent},
        {{AppConstant::notificationsCollection, any},
         [](RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkNotification(ctx, change);
         }},
        {{AppConstant::marketplaceCollection, any},
         [](RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkMarketplaceListing(ctx, change);
         }},
        {ruleSplitPath(AppConstant::supportTicketsPath) << any,
         [](RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkSupportTicket(ctx, change);
         }},
        {ruleSplitPath(AppConstant::supportTicketsPath) << any << AppConstant::supportMessagesSubcollection << any,
         &checkSupportMessage},
        {ruleSplitPath(AppConstant::aiFeedbackPath()) << any,
         [](RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkResponseFeedback(ctx, change);
         }},
        {ruleSplitPath(AppConstant::transactionHistoryPath) << any,
         [](RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkBillingRecord(ctx, change);
         }},
        {ruleSplitPath(AppConstant::roadmapFeedbackPath) << any,
         [](RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkFeedbackItem(ctx, change);
         }},
        {ruleSplitPath(AppConstant::roadmapFeedbackPath) << any << AppConstant::roadmapCommentsSubcollection << any,
         &checkFeedbackComment},
        {ruleSplitPath(AppConstant::changelogPath) << any,
         [](RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkChangelogNote(ctx, change);
         }},
        {ruleSplitPath(AppConstant::releaseLibraryPath) << any,
         [](RuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkReleaseLibrary(ctx, change);
         }},
    };
    return rules;
}

bool isSupportTicketPath(const QStringList &segments)
{
    return rulePathIs(segments, ruleSplitPath(AppConstant::supportTicketsPath) << QStringLiteral("*"));
}

bool isSupportMessagePath(const QStringList &segments)
{
    return rulePathIs(segments, ruleSplitPath(AppConstant::supportTicketsPath)
                                << QStringLiteral("*") << AppConstant::supportMessagesSubcollection
                                << QStringLiteral("*"));
}

bool isUserRecordPath(const QStringList &segments)
{
    return segments.size() == 2 && segments.first() == AppConstant::usersCollection;
}

// The collections of a user's money: purchases and debits, subscriptions,
// store-deploy orders. Each document names its user in "userUid".
const QStringList &billingRecordCollections()
{
    static const QStringList collections{AppConstant::transactionHistoryPath, AppConstant::subscriptionsPath,
                                         AppConstant::deployOrdersPath};
    return collections;
}

bool isBillingRecordPath(const QStringList &segments)
{
    return segments.size() == 4 &&
           billingRecordCollections().contains(segments.mid(0, 3).join(QLatin1Char('/')));
}

// Who sees every user's money: the accountants and the administrators.
bool isAccountingRole(const QString &role)
{
    return role == QLatin1String("accountant") || isAdministratorRole(role);
}

const QString kRuleUserUid = QStringLiteral("userUid");

// A list of a user's money must prove by its own filter that it lists only
// the caller's records, unless the caller keeps the accounts.
void checkBillingQuery(const std::optional<StoreCaller> &caller, const Query &query,
                       const StoreAccessRules::Reader &read)
{
    if (caller && !caller->uid.isEmpty()) {
        const bool ownOnly = std::any_of(query.filters().begin(), query.filters().end(), [&](const QueryFilter &f) {
            return f.op == QueryOperator::Equal && f.field == FieldPath::parse(kRuleUserUid) &&
                   f.value == StoreValue::string(caller->uid);
        });
        if (ownOnly || isAccountingRole(ruleStoredRole(read(ruleUserRecordPath(caller->uid)))))
            return;
    }
    throw StoreError(StoreCode::PermissionDenied,
                     QStringLiteral("Missing or insufficient permissions to list %1 without the filter %2 on the "
                                    "caller")
                         .arg(query.collectionPath(), kRuleUserUid));
}

} // namespace

void StoreAccessRules::check(const std::optional<StoreCaller> &caller, const std::vector<Change> &changes,
                             const Reader &read)
{
    std::optional<RuleContext> ctx;
    for (const Change &change : changes) {
        if (!change.before && !change.after)
            continue;
        const QStringList segments = StorePath::document(change.path).segments();
        if (rulePathIs(segments, {AppConstant::errorsCollection, QStringLiteral("*")})) {
            checkErrorReport(caller, change);
            continue;
        }
        if (!caller || caller->uid.isEmpty())
            refuseWrite(change.path, QStringLiteral("not signed in"));
        if (!ctx)
            ctx.emplace(*caller, read);
        const auto &rules = ruleWriteTable();
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&](const RulePathEntry &candidate) { return rulePathIs(segments, candidate.pattern); });
        if (rule == rules.end())
            refuseWrite(change.path, QStringLiteral("no rule allows writing here"));
        rule->rule(*ctx, change, segments);
    }
}

bool StoreAccessRules::guardsRead(const QString &documentPath)
{
    const QStringList segments = ruleSplitPath(documentPath);
    return isUserRecordPath(segments) || isSupportTicketPath(segments) || isSupportMessagePath(segments) ||
           isBillingRecordPath(segments);
}

void StoreAccessRules::checkQuery(const std::optional<StoreCaller> &caller, const Query &query, const Reader &read)
{
    if (billingRecordCollections().contains(query.collectionPath())) {
        checkBillingQuery(caller, query, read);
        return;
    }
    if (query.collectionPath() != AppConstant::usersCollection)
        return;
    const bool narrowed = std::any_of(query.filters().begin(), query.filters().end(),
                                      [](const QueryFilter &filter) { return filter.op == QueryOperator::Equal; });
    if (narrowed)
        return;
    if (!caller || caller->uid.isEmpty() || !isStaffRole(ruleStoredRole(read(ruleUserRecordPath(caller->uid)))))
        throw StoreError(StoreCode::PermissionDenied,
                         QStringLiteral("Missing or insufficient permissions to list %1 without a filter")
                             .arg(query.collectionPath()));
}

StoreAccessRules::ReadCheck::ReadCheck(std::optional<StoreCaller> caller, Reader read)
    : m_caller(std::move(caller)), m_read(std::move(read))
{
    if (m_caller && m_caller->uid.isEmpty())
        m_caller.reset();
}

bool StoreAccessRules::ReadCheck::keepsAccounts()
{
    if (!m_keepsAccounts)
        m_keepsAccounts = m_caller && isAccountingRole(ruleStoredRole(m_read(ruleUserRecordPath(m_caller->uid))));
    return *m_keepsAccounts;
}

bool StoreAccessRules::ReadCheck::isSupportStaff()
{
    if (!m_supportStaff)
        m_supportStaff = m_caller && isSupportStaffRole(ruleStoredRole(m_read(ruleUserRecordPath(m_caller->uid))));
    return *m_supportStaff;
}

QString StoreAccessRules::ReadCheck::ticketOwner(const QString &ticketPath)
{
    auto found = m_ticketOwners.constFind(ticketPath);
    if (found == m_ticketOwners.constEnd())
        found = m_ticketOwners.insert(ticketPath, ruleText(m_read(ticketPath), QStringLiteral("ownerUid")));
    return *found;
}

StoreAccessRules::ReadCheck::Verdict StoreAccessRules::ReadCheck::verdict(const QString &documentPath,
                                                                         const QVariantMap &fields)
{
    const QStringList segments = ruleSplitPath(documentPath);
    Verdict verdict;
    if (isUserRecordPath(segments)) {
        const QString key = AppConstant::UserFields::personalCursorApiKey;
        if (fields.contains(key) && (!m_caller || m_caller->uid != segments.at(1)))
            verdict.withheldFields.append(key);
        return verdict;
    }
    if (isBillingRecordPath(segments)) {
        verdict.shown = m_caller && (ruleText(fields, kRuleUserUid) == m_caller->uid || keepsAccounts());
        return verdict;
    }
    if (isSupportTicketPath(segments)) {
        verdict.shown = m_caller && (isSupportStaff() ||
                                     ruleText(fields, QStringLiteral("ownerUid")) == m_caller->uid);
        return verdict;
    }
    if (isSupportMessagePath(segments)) {
        const QVariant staffOnly = fields.value(QStringLiteral("staffOnly"));
        const bool forStaff = staffOnly.metaType().id() == QMetaType::Bool && staffOnly.toBool();
        const QString ticketPath = segments.mid(0, 4).join(QLatin1Char('/'));
        verdict.shown = m_caller && (isSupportStaff() || (!forStaff && ticketOwner(ticketPath) == m_caller->uid));
    }
    return verdict;
}

} // namespace orvane
