#include "app/platform/backend/store_access_rules.h"

#include "app/platform/app_constant.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/backend/store_path.h"

#include <QSet>
#include <QStringList>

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

class RuleContext {
public:
    RuleContext(const StoreCaller &caller, const StoreAccessRules::Reader &read) : m_caller(caller), m_read(read) {}

    const QString &uid() const { return m_caller.uid; }

    // Staff by the caller's user record: "dev", "admin" or "superadmin".
    bool isStaff()
    {
        if (!m_staff) {
            const QString role = ruleText(m_read(AppConstant::usersCollection + QLatin1Char('/') + uid()),
                                          QStringLiteral("userRole"));
            m_staff = role == QLatin1String("dev") || role == QLatin1String("admin") ||
                      role == QLatin1String("superadmin");
        }
        return *m_staff;
    }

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
    const StoreCaller &m_caller;
    const StoreAccessRules::Reader &m_read;
    std::optional<bool> m_staff;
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

void checkUserRecord(RuleContext &ctx, const StoreAccessRules::Change &change)
{
    // Staff rights come from this field, so nobody grants them to himself.
    const QString role = ruleText(change.after, QStringLiteral("userRole"));
    if (role == ruleText(change.before, QStringLiteral("userRole")))
        return;
    const bool staffRole =
        role == QLatin1String("dev") || role == QLatin1String("admin") || role == QLatin1String("superadmin");
    if (staffRole && !ctx.isStaff())
        refuseWrite(change.path, QStringLiteral("only staff grant staff roles"));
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
        const QString &collection = segments.first();
        const bool guardedProject = collection == AppConstant::projectsCollection;
        const bool guardedInvitation =
            collection == AppConstant::notificationsCollection && segments.size() == 2 &&
            (ruleText(change.before, QStringLiteral("type")) == QLatin1String("invitation") ||
             ruleText(change.after, QStringLiteral("type")) == QLatin1String("invitation"));
        const bool guardedUser = collection == AppConstant::usersCollection && segments.size() == 2;
        if (!guardedProject && !guardedInvitation && !guardedUser)
            continue;
        if (!caller || caller->uid.isEmpty())
            refuseWrite(change.path, QStringLiteral("not signed in"));
        if (!ctx)
            ctx.emplace(*caller, read);
        if (guardedUser) {
            checkUserRecord(*ctx, change);
        } else if (guardedInvitation) {
            checkInvitation(*ctx, change);
        } else if (segments.size() == 2) {
            checkProjectDocument(*ctx, change, segments.at(1));
        } else if (segments.size() == 4 && segments.at(2) == AppConstant::editorPresenceSubcollection) {
            checkPresenceDocument(*ctx, change, segments.at(1), segments.at(3));
        } else {
            const std::optional<QVariantMap> project = ctx->project(segments.at(1));
            if (!ctx->isMemberOf(project) && !ctx->isStaff())
                refuseWrite(change.path, QStringLiteral("not a member"));
        }
    }
}

} // namespace orvane
