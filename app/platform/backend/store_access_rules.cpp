/*
 * Decides whether a caller may make a set of document writes, by throwing PermissionDenied at the
 * first write that breaks a rule and returning quietly otherwise. StoreAccessRules::check() splits
 * each path, finds the matching row of the rule table, tests the kind of write against that row
 * and then runs its check function with the states before and after. The check functions share one
 * StoreRuleContext, which answers who the caller is and reads other documents, including their
 * state after the commit. They rely on check() having filtered the kind of write, so a create-only
 * rule may read `after` without testing it. The public lists at the end hold the roles and field
 * names that the rules refer to.
 */
#include "app/platform/backend/store_access_rules.h"

#include "app/platform/app_constant.h"
#include "app/platform/backend/agent_key_record.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/backend/store_path.h"
#include "app/platform/backend/store_rule_context.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace orvane {

namespace {

using RuleMemberFields = AppConstant::ProjectMemberFields;

// The update time moves along with other edits, so several rules below leave it out when they
// compare the two states.
const QString kRulesUpdatedAt = QStringLiteral("updatedAt");

// Ends a check by throwing. Being noreturn, it lets the code after a refusal rely on the refused
// condition being false, for example that an optional holds a value.
[[noreturn]] void refuseWrite(const QString &path, const QString &why)
{
    throw StoreError(StoreCode::PermissionDenied, QStringLiteral("Missing or insufficient permissions to write %1: %2")
                                                      .arg(path, why));
}

// A missing document counts as having no roles, so a created or deleted project can be compared
// without a special case.
QVariantMap ruleRoles(const std::optional<QVariantMap> &map)
{
    return map ? map->value(RuleMemberFields::memberRoles).toMap() : QVariantMap();
}

// Takes the list by value and keeps the order of what remains, which matters because the results
// are compared as ordered lists.
QStringList withoutUid(QStringList list, const QString &uid)
{
    list.removeAll(uid);
    return list;
}

// Every field but the excluded ones is unchanged.
bool sameExcept(const QVariantMap &before, const QVariantMap &after, const QSet<QString> &excluded)
{
    // Keys of both sides are gathered so that a field that was added or removed is looked at as
    // well as one that was edited.
    QSet<QString> keys;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        keys.insert(it.key());
    for (auto it = after.constBegin(); it != after.constEnd(); ++it)
        keys.insert(it.key());
    for (const QString &key : keys) {
        if (excluded.contains(key))
            continue;
        // Presence is compared apart from the value: a field holding null and an absent field
        // could look alike through value(), yet going from one to the other is a change.
        if (before.contains(key) != after.contains(key) || before.value(key) != after.value(key))
            return false;
    }
    return true;
}

// The fields that decide who belongs to a project. The self-removal and join rules check these
// four one by one and exclude them from the comparison of the rest.
const QSet<QString> &membershipFields()
{
    static const QSet<QString> fields{RuleMemberFields::memberUids, RuleMemberFields::memberRoles,
                                      RuleMemberFields::ownerUid, RuleMemberFields::pendingInviteeUids};
    return fields;
}

// Must cover the same four fields as membershipFields(): a difference missed here would let
// checkProjectDocument() treat a membership change as an ordinary edit by a member.
bool membershipUnchanged(const std::optional<QVariantMap> &before, const std::optional<QVariantMap> &after)
{
    return StoreRuleValues::list(before, RuleMemberFields::memberUids) == StoreRuleValues::list(after, RuleMemberFields::memberUids) &&
           ruleRoles(before) == ruleRoles(after) &&
           StoreRuleValues::text(before, RuleMemberFields::ownerUid) == StoreRuleValues::text(after, RuleMemberFields::ownerUid) &&
           StoreRuleValues::list(before, RuleMemberFields::pendingInviteeUids) ==
               StoreRuleValues::list(after, RuleMemberFields::pendingInviteeUids);
}

// True when the write does nothing except take the caller out of the project. The expected result
// is computed from `before` and compared with `after`: with members [a, b, c] and caller b, the
// new list must be [a, c], b's role must be gone and the other roles must be as they were. A write
// that also drops a second member or edits another field fails.
bool isSelfRemoval(StoreRuleContext &ctx, const QVariantMap &before, const QVariantMap &after)
{
    const QString uid = ctx.uid();
    // Someone who is not a member has nothing to leave; without this test, such a caller could
    // pass by clearing just its pending invitation.
    if (!StoreRuleValues::list(before, RuleMemberFields::memberUids).contains(uid))
        return false;
    QVariantMap roles = ruleRoles(before);
    roles.remove(uid);
    QSet<QString> excluded = membershipFields();
    excluded.insert(kRulesUpdatedAt);
    return StoreRuleValues::list(after, RuleMemberFields::memberUids) ==
               withoutUid(StoreRuleValues::list(before, RuleMemberFields::memberUids), uid) &&
           ruleRoles(after) == roles &&
           StoreRuleValues::text(after, RuleMemberFields::ownerUid) == StoreRuleValues::text(before, RuleMemberFields::ownerUid) &&
           StoreRuleValues::list(after, RuleMemberFields::pendingInviteeUids) ==
               withoutUid(StoreRuleValues::list(before, RuleMemberFields::pendingInviteeUids), uid) &&
           sameExcept(before, after, excluded);
}

// The invitee's own join: exactly what the pending invitation it names grants.
bool isInvitationJoin(StoreRuleContext &ctx, const QString &projectId, const QVariantMap &before, const QVariantMap &after)
{
    // The joining write names its invitation in the project document itself, which is how the rule
    // knows which record to look up.
    const QString invitationId = StoreRuleValues::text(after, RuleMemberFields::joinInvitationId);
    // The id becomes one segment of a path below; a slash in it would make the read address a
    // document elsewhere.
    if (invitationId.isEmpty() || invitationId.contains(QLatin1Char('/')))
        return false;
    const std::optional<QVariantMap> invitation =
        ctx.read(AppConstant::notificationsCollection + QLatin1Char('/') + invitationId);
    // The invitation must be a pending one for this very project and addressed to the caller, so
    // one for another project, or one already answered or cancelled, grants nothing here.
    if (!invitation || StoreRuleValues::text(invitation, QStringLiteral("type")) != QLatin1String("invitation") ||
        StoreRuleValues::text(invitation, QStringLiteral("projectId")) != projectId ||
        StoreRuleValues::text(invitation, QStringLiteral("status")) != QLatin1String("pending") || !ctx.isInvitee(invitation))
        return false;
    // Any role text other than "edit" or "owner" falls back to "view", the least of the three, so
    // an unknown or missing role still allows a join but grants no more.
    QString role = StoreRuleValues::text(invitation, QStringLiteral("role"));
    if (role != QLatin1String("edit") && role != QLatin1String("owner"))
        role = QStringLiteral("view");
    const QString uid = ctx.uid();

    // The expected membership is built from the old one and compared as a whole with what was
    // written. A new member goes to the end, so [a] joined by b must become [a, b]; [b, a] is
    // refused. Someone who is already a member is not listed twice and just gets the invited role.
    QStringList members = StoreRuleValues::list(before, RuleMemberFields::memberUids);
    if (!members.contains(uid))
        members.append(uid);
    QVariantMap roles = ruleRoles(before);
    roles.insert(uid, role);
    QString owner = StoreRuleValues::text(before, RuleMemberFields::ownerUid);
    // An "owner" invitation hands the project over. If a invites b this way, the result must have
    // b as ownerUid with the role "owner" and a with the role "edit", so there are not two owners
    // in the role map.
    if (role == QLatin1String("owner")) {
        owner = uid;
        const QString inviter = StoreRuleValues::text(invitation, QStringLiteral("inviterUid")).trimmed();
        if (!inviter.isEmpty() && inviter != uid)
            roles.insert(inviter, QStringLiteral("edit"));
    }
    QSet<QString> excluded = membershipFields();
    excluded.insert(kRulesUpdatedAt);
    // The write sets this field to name its invitation, so it has to be exempt from the comparison
    // of the other fields.
    excluded.insert(RuleMemberFields::joinInvitationId);
    return StoreRuleValues::list(after, RuleMemberFields::memberUids) == members && ruleRoles(after) == roles &&
           StoreRuleValues::text(after, RuleMemberFields::ownerUid) == owner &&
           StoreRuleValues::list(after, RuleMemberFields::pendingInviteeUids) ==
               withoutUid(StoreRuleValues::list(before, RuleMemberFields::pendingInviteeUids), uid) &&
           sameExcept(before, after, excluded);
}

// Splits the cases by which side is missing: no `before` is a creation, no `after` a deletion, and
// both an update. An update by the owner passes whatever it changes; other callers may edit as
// members or staff while the membership stays as it is, or else change the membership by leaving
// or by accepting an invitation.
void checkProjectDocument(StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QString &projectId)
{
    const QString uid = ctx.uid();
    if (!change.before) {
        if (StoreRuleValues::text(change.after, RuleMemberFields::ownerUid) != uid ||
            StoreRuleValues::list(change.after, RuleMemberFields::memberUids) != QStringList{uid} ||
            ruleRoles(change.after) != QVariantMap{{uid, QStringLiteral("owner")}})
            refuseWrite(change.path, QStringLiteral("a project starts with its creator as sole owner"));
        return;
    }
    // Ownership is read from the stored state, never from the written one; otherwise a write could
    // name its sender as owner and thereby permit itself.
    const bool owner = StoreRuleValues::text(change.before, RuleMemberFields::ownerUid) == uid;
    if (!change.after) {
        if (!owner)
            refuseWrite(change.path, QStringLiteral("only the owner deletes a project"));
        return;
    }
    if (owner)
        return;
    // Membership too is judged by the state before the write. Staff may edit a project they do not
    // belong to, but this branch gives them no way to alter who does.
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

// A presence document is named after its user, so the id in the path is compared with the caller,
// who must also be a member of the project or staff.
void checkPresenceDocument(StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QString &projectId,
                           const QString &presenceUid)
{
    const std::optional<QVariantMap> project = ctx.project(projectId);
    const bool allowedUser = presenceUid == ctx.uid() && (ctx.isMemberOf(project) || ctx.isStaff());
    if (!change.after) {
        // The project owner may remove another user's presence, for instance one left behind, but
        // cannot create or change it.
        if (!allowedUser && StoreRuleValues::text(project, RuleMemberFields::ownerUid) != ctx.uid())
            refuseWrite(change.path, QStringLiteral("not this user's presence"));
        return;
    }
    if (!allowedUser)
        refuseWrite(change.path, QStringLiteral("not this user's presence"));
    const QVariant support = change.after->value(AppConstant::PresenceFields::isSupport);
    if (support.metaType().id() == QMetaType::Bool && support.toBool() && !ctx.isStaff())
        refuseWrite(change.path, QStringLiteral("only staff are support"));
}

// Rules for an invitation's life: the project owner creates it as "pending", the invitee answers
// it, and the owner or invitee may cancel it. Creation also ties inviterUid to the caller, so
// nobody invites in another's name.
void checkInvitation(StoreRuleContext &ctx, const StoreAccessRules::Change &change)
{
    const QString uid = ctx.uid();
    if (!change.before) {
        if (StoreRuleValues::text(change.after, QStringLiteral("inviterUid")) != uid ||
            StoreRuleValues::text(change.after, QStringLiteral("status")) != QLatin1String("pending") ||
            !ctx.ownsProject(StoreRuleValues::text(change.after, QStringLiteral("projectId"))))
            refuseWrite(change.path, QStringLiteral("only the project owner invites"));
        return;
    }
    // The project is taken from the stored invitation, so the permission does not depend on what
    // the write claims.
    const QString projectId = StoreRuleValues::text(change.before, QStringLiteral("projectId"));
    if (!change.after) {
        if (!ctx.ownsProject(projectId) && StoreRuleValues::text(change.before, QStringLiteral("inviterUid")) != uid)
            refuseWrite(change.path, QStringLiteral("not this project's owner"));
        return;
    }
    const QSet<QString> answerFields{QStringLiteral("status"), QStringLiteral("inviteeUid"), kRulesUpdatedAt};
    // Everything outside the answer is frozen, including role, project and type. Without this an
    // invitee could raise its own role from "view" to "owner" while accepting, and
    // isInvitationJoin() would then grant it.
    if (!sameExcept(*change.before, *change.after, answerFields))
        refuseWrite(change.path, QStringLiteral("an invitation changes only its answer"));
    const QString from = StoreRuleValues::text(change.before, QStringLiteral("status"));
    const QString to = StoreRuleValues::text(change.after, QStringLiteral("status"));
    // Both the text and the presence of inviteeUid must match, so that adding an empty field also
    // counts as a change.
    const bool inviteeKept =
        StoreRuleValues::text(change.before, QStringLiteral("inviteeUid")) == StoreRuleValues::text(change.after, QStringLiteral("inviteeUid")) &&
        change.before->contains(QStringLiteral("inviteeUid")) == change.after->contains(QStringLiteral("inviteeUid"));
    // Allowed moves are pending or accepted to "cancelled", and pending to "accepted" or
    // "rejected". Anything else ends in the refusal below, such as rejected to accepted, or a
    // write that leaves the status at pending.
    if (to == QLatin1String("cancelled") && (from == QLatin1String("pending") || from == QLatin1String("accepted"))) {
        if (inviteeKept && (ctx.ownsProject(projectId) || ctx.isInvitee(change.before)))
            return;
    } else if (from == QLatin1String("pending") && (to == QLatin1String("accepted") || to == QLatin1String("rejected"))) {
        // Whether the caller is the invitee is judged by the stored invitation, and the answer
        // must record the caller's own uid.
        if (ctx.isInvitee(change.before) && StoreRuleValues::text(change.after, QStringLiteral("inviteeUid")) == uid)
            return;
    }
    refuseWrite(change.path, QStringLiteral("not allowed to answer this invitation"));
}

// Names the fields that were added, removed or given another value. A missing side counts as an
// empty document, so a creation reports every field it writes: {a: 1, b: 2} to {b: 3, c: 4} gives
// a, b and c.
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
bool userProviderIsCallers(const StoreRuleContext &ctx, const std::optional<QVariantMap> &before, const QVariant &value)
{
    // A null or removed identity block names nobody, so there is nothing to check.
    if (value.isNull())
        return true;
    if (value.metaType().id() != QMetaType::QVariantMap)
        return false;
    const QVariantMap provider = value.toMap();
    // The uid may be left out, but if it is there it must be the caller's.
    if (provider.contains(QStringLiteral("uid")) && provider.value(QStringLiteral("uid")).toString() != ctx.uid())
        return false;
    const QString emailKey = QStringLiteral("email");
    const QVariant email = provider.value(emailKey);
    if (email.isNull())
        return true;
    if (email.metaType().id() != QMetaType::QString)
        return false;
    // The stored address is accepted exactly as it was, which lets a user save other parts of the
    // block even when the credential carries no e-mail or a different one.
    const QVariant kept = before ? before->value(QStringLiteral("userProvider")).toMap().value(emailKey) : QVariant();
    const QString credential = ctx.caller().email.trimmed().toLower();
    return (!kept.isNull() && kept == email) ||
           (!credential.isEmpty() && email.toString().trimmed().toLower() == credential);
}

// After the commit the user record shows the fingerprint of the key its
// private record holds, and none without a key: the key and its
// fingerprint arrive in one commit, so the directory never shows a key
// that is not the one in force.
bool agentKeyAgreesAfter(StoreRuleContext &ctx, const QString &uid)
{
    // Both records are read as they will stand after the whole commit, so the order of the two
    // writes inside it does not matter, and writing just one of them fails if the other no longer
    // agrees.
    const std::optional<QVariantMap> user = ctx.readAfter(StoreRuleValues::userRecordPath(uid));
    const std::optional<QVariantMap> secret = ctx.readAfter(AgentKeyRecord::path(uid));
    const std::optional<QString> key = secret ? AgentKeyRecord::keyOf(*secret) : std::nullopt;
    // Without a usable key the user record must not have the fingerprint field at all; an empty or
    // null one is refused too.
    if (!key)
        return !user || !user->contains(AgentKeyRecord::fingerprintField);
    const QVariant shown = user ? user->value(AgentKeyRecord::fingerprintField) : QVariant();
    return shown.metaType().id() == QMetaType::QString && shown.toString() == AgentKeyRecord::fingerprint(*key);
}

// Administrators assign a user's personal agent key, their own too: on the
// user record only its fingerprint (which the directory shows in its place)
// and the update time change, and a key an older release left there may
// only go.
bool isAdministratorKeyWrite(StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QString &uid)
{
    // A false result is not a refusal: checkUserRecord() then goes on with the rules for a user's
    // own record.
    if (!change.before || !change.after)
        return false;
    static const QSet<QString> allowed{AgentKeyRecord::keyField, AgentKeyRecord::fingerprintField, kRulesUpdatedAt};
    // This contains() takes a set and asks whether all changed fields lie within the allowed
    // three. The second test makes removal the sole permitted change to the key field, since after
    // the write it must be absent.
    if (!allowed.contains(ruleChangedFields(change.before, change.after)) ||
        change.after->contains(AgentKeyRecord::keyField))
        return false;
    return ctx.isAdministrator() && agentKeyAgreesAfter(ctx, uid);
}

// "Users/<uid>/Private/agent": the key alone, set or removed by an
// administrator with the fingerprint; no client else writes a user's
// secrets, that user neither.
void checkPrivateRecord(StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments)
{
    if (segments.at(3) != AgentKeyRecord::recordId || !ctx.isAdministrator())
        refuseWrite(change.path, QStringLiteral("a user's private record is written by administrators only"));
    // Both halves are needed: the key list rejects additional fields, and keyOf() rejects a lone
    // key field whose value it does not accept. A deletion has no `after` and goes straight to the
    // agreement test.
    if (change.after &&
        (change.after->keys() != QStringList{AgentKeyRecord::keyField} || !AgentKeyRecord::keyOf(*change.after)))
        refuseWrite(change.path, QStringLiteral("the private record holds exactly one key"));
    if (!agentKeyAgreesAfter(ctx, segments.at(1)))
        refuseWrite(change.path, QStringLiteral("the key and its fingerprint are written in one commit"));
}

// The administrators' key write is tried first, as it may touch another user's record. After that
// the record must be the caller's own; its user may delete it, and otherwise each changed field
// has to be on a list of permitted ones.
void checkUserRecord(StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments)
{
    if (isAdministratorKeyWrite(ctx, change, segments.at(1)))
        return;
    if (segments.at(1) != ctx.uid())
        refuseWrite(change.path, QStringLiteral("a user record is written only by its own user"));
    if (!change.after)
        return;
    const QSet<QString> changed = ruleChangedFields(change.before, change.after);
    for (const QString &field : changed) {
        // Legacy fields may disappear but not be set. Dropping "city" passes; writing a new "city"
        // falls through to the next test and is refused, because it is not among the client-owned
        // fields.
        if (StoreAccessRules::legacyUserFields().contains(field) && !change.after->contains(field))
            continue;
        if (!StoreAccessRules::clientOwnedUserFields().contains(field))
            refuseWrite(change.path, QStringLiteral("the field %1 is not the user's to write").arg(field));
    }
    const QString identity = QStringLiteral("userProvider");
    // The block is tested just when it changed, so an older identity that would not pass today
    // does not hinder other edits.
    if (changed.contains(identity) && !userProviderIsCallers(ctx, change.before, change.after->value(identity)))
        refuseWrite(change.path, QStringLiteral("the identity block names another user or e-mail"));
}

void checkUserErrorRecord(StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments)
{
    if (segments.at(1) != ctx.uid())
        refuseWrite(change.path, QStringLiteral("not this user's error record"));
}

// Error reports come also from before sign-in; they name at most the caller.
void checkErrorReport(const std::optional<StoreCaller> &caller, const StoreAccessRules::Change &change)
{
    // Error reports skip the rule table and its test for the kind of write, so updates and
    // deletions are turned away here.
    if (change.before || !change.after)
        refuseWrite(change.path, QStringLiteral("an error report is only created"));
    const QVariant named = change.after->value(QStringLiteral("uid"));
    if (named.isNull())
        return;
    // A report without a uid has already passed, signed in or not. One that names a user needs a
    // signed-in caller with that uid.
    if (!caller || caller->uid.isEmpty() || named.toString() != caller->uid)
        refuseWrite(change.path, QStringLiteral("an error report names only its own user"));
}

// Shared by chats, their messages and other project subcollections. The project id is segment 1 in
// all of those patterns, and access follows the membership of that project instead of anything in
// the written document.
void checkProjectContent(StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments)
{
    const std::optional<QVariantMap> project = ctx.project(segments.at(1));
    if (!ctx.isMemberOf(project) && !ctx.isStaff())
        refuseWrite(change.path, QStringLiteral("not a member"));
}

void checkNotification(StoreRuleContext &ctx, const StoreAccessRules::Change &change)
{
    const QString invitationType = QStringLiteral("invitation");
    // Either side being an invitation is enough. A write that turns an invitation into another
    // type therefore still meets the invitation rules, where the frozen type field refuses it.
    if (StoreRuleValues::text(change.before, QStringLiteral("type")) == invitationType ||
        StoreRuleValues::text(change.after, QStringLiteral("type")) == invitationType) {
        checkInvitation(ctx, change);
        return;
    }
    // Other notifications can be deleted by clients but not created or changed, so from here on
    // `after` is absent and the fields are read from `before`.
    if (change.after)
        refuseWrite(change.path, QStringLiteral("only invitations are written by clients"));
    if (!ctx.ownsProject(StoreRuleValues::text(change.before, QStringLiteral("projectId"))) &&
        StoreRuleValues::text(change.before, QStringLiteral("inviterUid")) != ctx.uid())
        refuseWrite(change.path, QStringLiteral("not this project's owner"));
}

// The table allows just deletion here, so the project is read from the stored listing.
void checkMarketplaceListing(StoreRuleContext &ctx, const StoreAccessRules::Change &change)
{
    if (!ctx.ownsProject(StoreRuleValues::text(change.before, QStringLiteral("projectId"))))
        refuseWrite(change.path, QStringLiteral("not this project's owner"));
}

// A ticket has two kinds of writer. Staff may change anything but its owner and project, subject
// to the reply lock; the customer who owns it may change a short list of fields. A caller who is
// both is treated as staff, because that branch comes first.
void checkSupportTicket(StoreRuleContext &ctx, const StoreAccessRules::Change &change)
{
    const QString owner = QStringLiteral("ownerUid");
    const QString lockUid = AppConstant::SupportLockFields::uid;
    if (!change.before) {
        // A new ticket must not contain a lock field even with an empty value, so it cannot start
        // out reserved for somebody.
        const bool lockFree = std::none_of(StoreAccessRules::ticketLockFields().begin(), StoreAccessRules::ticketLockFields().end(),
                                           [&](const QString &field) { return change.after->contains(field); });
        if (StoreRuleValues::text(change.after, owner) != ctx.uid() ||
            StoreRuleValues::text(change.after, QStringLiteral("status")) != QLatin1String("open") || !lockFree)
            refuseWrite(change.path, QStringLiteral("a ticket is opened by its owner, open and unlocked"));
        return;
    }
    if (!change.after) {
        if (!ctx.isStaff())
            refuseWrite(change.path, QStringLiteral("only support staff delete tickets"));
        return;
    }
    const QSet<QString> changed = ruleChangedFields(change.before, change.after);
    // Checked before the split by role, so it binds staff as well.
    if (changed.contains(owner) || changed.contains(QStringLiteral("projectId")))
        refuseWrite(change.path, QStringLiteral("a ticket keeps its owner and project"));
    if (ctx.isStaff()) {
        const bool lockChanged = std::any_of(changed.begin(), changed.end(),
                                             [](const QString &field) { return StoreAccessRules::ticketLockFields().contains(field); });
        const QString holder = StoreRuleValues::text(change.after, lockUid);
        // Touching any lock field requires that the lock ends up with the caller, or that the
        // caller releases its own. If s1 holds it, s1 may clear it and s2 may take it over by
        // writing s2, but s2 may neither clear it nor refresh it in s1's name.
        if (lockChanged && holder != ctx.uid() && !(holder.isEmpty() && StoreRuleValues::text(change.before, lockUid) == ctx.uid()))
            refuseWrite(change.path, QStringLiteral("the reply lock is held only for oneself"));
        return;
    }
    if (StoreRuleValues::text(change.before, owner) != ctx.uid())
        refuseWrite(change.path, QStringLiteral("not this user's ticket"));
    static const QSet<QString> ownerFields{QStringLiteral("unreadCount"), QStringLiteral("ownerUnreadCount"),
                                           QStringLiteral("lastMessageAt"), QStringLiteral("lastMessagePreview"),
                                           QStringLiteral("updatedAt")};
    // Compares whole documents, so the status, for example, is out of the owner's reach.
    if (!sameExcept(*change.before, *change.after, ownerFields))
        refuseWrite(change.path, QStringLiteral("the owner changes only the counters and the last message"));
}

void checkSupportMessage(StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments)
{
    // Index 3 is the ticket id because the collection path in front of it has three segments; a
    // path constant of another depth would need another index here and for the feedback comments.
    const QString ticketId = segments.at(3);
    const std::optional<QVariantMap> ticket =
        ctx.read(AppConstant::supportTicketsPath + QLatin1Char('/') + ticketId);
    if (!ticket)
        refuseWrite(change.path, QStringLiteral("no such ticket"));
    // The mere presence of one of these fields is refused, whatever its value, and that holds for
    // staff too.
    for (const char *field : {"systemKind", "deployOrderPaid", "staffTasks"}) {
        if (change.after->contains(QLatin1String(field)))
            refuseWrite(change.path, QStringLiteral("%1 is set by the back end").arg(QLatin1String(field)));
    }
    // Every client message says it is for the customer too; only the back
    // end files staff notes.
    const QVariant staffOnly = change.after->value(QStringLiteral("staffOnly"));
    // If present, the field must be a real boolean false. A string or number is refused as well,
    // so readers that convert values loosely cannot take it for true.
    if (change.after->contains(QStringLiteral("staffOnly")) &&
        (staffOnly.metaType().id() != QMetaType::Bool || staffOnly.toBool()))
        refuseWrite(change.path, QStringLiteral("staff notes are filed by the back end"));
    const QString namedTicket = StoreRuleValues::text(change.after, QStringLiteral("ticketId"));
    // The sender must be the caller. The ticketId field is optional, but when given it has to
    // agree with the path, or the message would claim to belong to another ticket than the one it
    // is stored under.
    if (StoreRuleValues::text(change.after, QStringLiteral("senderUid")) != ctx.uid() ||
        (change.after->contains(QStringLiteral("ticketId")) && namedTicket != ticketId))
        refuseWrite(change.path, QStringLiteral("a message is sent in one's own name to its own ticket"));
    if (ctx.isStaff())
        return;
    const QVariant asStaff = change.after->value(QStringLiteral("isStaff"));
    // Customers write under their own tickets and may not mark a message as coming from staff; the
    // staff branch above has already returned.
    if (StoreRuleValues::text(ticket, QStringLiteral("ownerUid")) != ctx.uid() ||
        (asStaff.metaType().id() == QMetaType::Bool && asStaff.toBool()))
        refuseWrite(change.path, QStringLiteral("not this user's ticket"));
}

// Changes and deletions never get this far, because the table lists this path as create-only; that
// is what makes the feedback final.
void checkResponseFeedback(StoreRuleContext &ctx, const StoreAccessRules::Change &change)
{
    if (StoreRuleValues::text(change.after, QStringLiteral("userUid")) != ctx.uid())
        refuseWrite(change.path, QStringLiteral("feedback is given once, in one's own name"));
}

// Reached for deletions alone, so ownership is read from the stored record.
void checkBillingRecord(StoreRuleContext &ctx, const StoreAccessRules::Change &change)
{
    if (StoreRuleValues::text(change.before, QStringLiteral("userUid")) != ctx.uid())
        refuseWrite(change.path, QStringLiteral("billing records are the back end's; a user only deletes its own"));
}

void checkReleaseLibrary(StoreRuleContext &ctx, const StoreAccessRules::Change &change)
{
    if (!ctx.isAdministrator())
        refuseWrite(change.path, QStringLiteral("only administrators publish releases"));
}

// The fields that describe a reopening. They may not be present when an item is created, and later
// they fall under the same rule as the status.
const QSet<QString> &feedbackReopenFields()
{
    static const QSet<QString> fields{QStringLiteral("reopenedByUid"), QStringLiteral("reopenedByDisplayName"),
                                      QStringLiteral("reopenedAt")};
    return fields;
}

// Gives a number only when the stored type is an integer. A missing field, text or a
// floating-point 3.0 gives nullopt, which equals no number in the comparisons of the callers, so
// such a count is refused.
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
    const QStringList was = StoreRuleValues::list(before, QStringLiteral("voterUids"));
    const QStringList now = StoreRuleValues::list(after, QStringLiteral("voterUids"));
    // With the caller removed, both lists must be the same in content and order, so nobody else's
    // vote is touched. The count guards against voting twice: c may turn [a, b] into [a, b, c],
    // but not into [a, b, c, c].
    if (withoutUid(was, uid) != withoutUid(now, uid) || now.count(uid) > 1)
        return false;
    // The count must agree with the new list, so [a, b, c] needs a voteCount of 3. Changing the
    // list without the count, or the count alone, fails here.
    return ruleWholeNumber(after, QStringLiteral("voteCount")) == qint64(now.size());
}

// A signed-in user's comment on a completed item takes it back to work in
// its own name.
bool isReopenByCaller(const QString &uid, const QVariantMap &before, const QVariantMap &after)
{
    // All parts must hold together in the written state: the status, the caller's uid, a display
    // name that is not blank and a time. The old status is compared without regard to case, so
    // "Done" counts as completed.
    return StoreRuleValues::text(after, QStringLiteral("status")) == QLatin1String("in_progress") &&
           QStringList{QStringLiteral("completed"), QStringLiteral("done"), QStringLiteral("shipped")}.contains(
               StoreRuleValues::text(before, QStringLiteral("status")).toLower()) &&
           StoreRuleValues::text(after, QStringLiteral("reopenedByUid")) == uid &&
           !StoreRuleValues::text(after, QStringLiteral("reopenedByDisplayName")).trimmed().isEmpty() &&
           after.value(QStringLiteral("reopenedAt")).isValid();
}

// Creation fixes the starting state, deletion is for administrators, and an update is judged field
// by field. Each changed field must pass its own rule, so a write that mixes a valid vote with a
// forbidden status change is refused as a whole.
void checkFeedbackItem(StoreRuleContext &ctx, const StoreAccessRules::Change &change)
{
    const QString uid = ctx.uid();
    if (!change.before) {
        const bool reopenFree = std::none_of(feedbackReopenFields().begin(), feedbackReopenFields().end(),
                                             [&](const QString &field) { return change.after->contains(field); });
        // The author is the first voter, so the list holds just that uid and the count is 1; the
        // unread count must be written explicitly as 0, since a missing one does not compare
        // equal.
        if (StoreRuleValues::text(change.after, QStringLiteral("authorUid")) != uid ||
            StoreRuleValues::text(change.after, QStringLiteral("status")) != QLatin1String("under_review") ||
            StoreRuleValues::list(change.after, QStringLiteral("voterUids")) != QStringList{uid} ||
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
    const bool author = StoreRuleValues::text(change.before, QStringLiteral("authorUid")) == uid;
    for (const QString &field : changed) {
        // These fields stay as created for everybody, staff and administrators included.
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
            // A missing or non-integer count is taken as 0. From 2, the author may write just 0
            // and another user just 3, so a client can neither skip ahead nor wipe the author's
            // unread mark.
            const qint64 was = ruleWholeNumber(change.before, field).value_or(0);
            const std::optional<qint64> now = ruleWholeNumber(change.after, field);
            const bool reset = author && now == qint64(0);
            const bool raised = !author && now == was + 1;
            if (!reset && !raised)
                refuseWrite(change.path, QStringLiteral("the author resets its count, others raise it by one"));
            continue;
        }
        if (field == QLatin1String("status") || feedbackReopenFields().contains(field)) {
            // Staff may set any status. Others pass only with a complete reopening, which is
            // judged on the whole document and so gives the same answer for each of the four
            // fields.
            if (!ctx.isStaff() && !isReopenByCaller(uid, before, after))
                refuseWrite(change.path, QStringLiteral("only support staff change the status"));
            continue;
        }
        // A field without a rule is refused, so a new feedback field stays closed to clients until
        // a branch is added for it.
        refuseWrite(change.path, QStringLiteral("no rule allows writing %1").arg(field));
    }
}

void checkFeedbackComment(StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments)
{
    if (!change.after) {
        if (!ctx.isAdministrator())
            refuseWrite(change.path, QStringLiteral("comments go only with their item"));
        return;
    }
    // The first four segments are the path of the item the comment belongs to; reading it makes
    // sure that no comment is filed under an item that does not exist.
    const QString itemPath = segments.mid(0, 4).join(QLatin1Char('/'));
    if (StoreRuleValues::text(change.after, QStringLiteral("authorUid")) != ctx.uid() || !ctx.read(itemPath))
        refuseWrite(change.path, QStringLiteral("a comment is written in one's own name under an item"));
}

void checkChangelogNote(StoreRuleContext &ctx, const StoreAccessRules::Change &change)
{
    if (!ctx.isAdministrator())
        refuseWrite(change.path, QStringLiteral("notes are written by the back end; administrators delete them"));
}

using RuleWriteCheck = std::function<void(StoreRuleContext &, const StoreAccessRules::Change &, const QStringList &)>;

// One row of the rule table: a path pattern, the kinds of write that may happen there and the
// check that decides the particular case.
struct RulePathEntry {
    QStringList pattern;
    StoreAccessRules::Writes writes; // the rest is refused before the rule is asked
    RuleWriteCheck rule;
};

using Write = StoreAccessRules::Write;
// A row with this mask leaves the whole decision to its check function, which must then handle a
// missing `before` as well as a missing `after`.
const StoreAccessRules::Writes kAnyWrite = Write::Create | Write::Update | Write::Delete;

// Every collection a client writes, with its rule. A path matching none is refused.
const std::vector<RulePathEntry> &ruleWriteTable()
{
    const QString any = QStringLiteral("*");
    const QString projects = AppConstant::projectsCollection;
    const QString chats = AppConstant::chatsSubcollection;
    // Built once, on first use, and searched from the top, so the first matching row decides. A
    // "*" stands where a document id sits, and the check functions read ids by position, so a
    // pattern and its indices must change together. The lambdas adapt checks that need no
    // segments, or just some of them, to the common signature.
    static const std::vector<RulePathEntry> rules{
        {{AppConstant::usersCollection, any}, kAnyWrite, &checkUserRecord},
        {{AppConstant::usersCollection, any, AppConstant::userErrorsSubcollection, any}, Write::Create | Write::Delete, &checkUserErrorRecord},
        {{AppConstant::usersCollection, any, AgentKeyRecord::privateSubcollection, any}, kAnyWrite, &checkPrivateRecord},
        {{projects, any}, kAnyWrite,
         [](StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments) {
             checkProjectDocument(ctx, change, segments.at(1));
         }},
        {{projects, any, AppConstant::editorPresenceSubcollection, any}, kAnyWrite,
         [](StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &segments) {
             checkPresenceDocument(ctx, change, segments.at(1), segments.at(3));
         }},
        {{projects, any, chats, any}, kAnyWrite, &checkProjectContent},
        {{projects, any, chats, any, AppConstant::chatMessagesSubcollection, any}, kAnyWrite, &checkProjectContent},
        {{projects, any, AppConstant::gitRefsSubcollection, any}, kAnyWrite, &checkProjectContent},
        {{projects, any, AppConstant::firebaseConfigSubcollection, any}, kAnyWrite, &checkProjectContent},
        {{AppConstant::notificationsCollection, any}, kAnyWrite,
         [](StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkNotification(ctx, change);
         }},
        {{AppConstant::marketplaceCollection, any}, Write::Delete,
         [](StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkMarketplaceListing(ctx, change);
         }},
        {StoreRuleValues::splitPath(AppConstant::supportTicketsPath) << any, kAnyWrite,
         [](StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkSupportTicket(ctx, change);
         }},
        {StoreRuleValues::splitPath(AppConstant::supportTicketsPath) << any << AppConstant::supportMessagesSubcollection << any,
         Write::Create, &checkSupportMessage},
        {StoreRuleValues::splitPath(AppConstant::aiFeedbackPath()) << any, Write::Create,
         [](StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkResponseFeedback(ctx, change);
         }},
        {StoreRuleValues::splitPath(AppConstant::transactionHistoryPath) << any, Write::Delete,
         [](StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkBillingRecord(ctx, change);
         }},
        {StoreRuleValues::splitPath(AppConstant::roadmapFeedbackPath) << any, kAnyWrite,
         [](StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkFeedbackItem(ctx, change);
         }},
        {StoreRuleValues::splitPath(AppConstant::roadmapFeedbackPath) << any << AppConstant::roadmapCommentsSubcollection << any,
         Write::Create | Write::Delete, &checkFeedbackComment},
        {StoreRuleValues::splitPath(AppConstant::changelogPath) << any, Write::Delete,
         [](StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkChangelogNote(ctx, change);
         }},
        {StoreRuleValues::splitPath(AppConstant::releaseLibraryPath) << any, kAnyWrite,
         [](StoreRuleContext &ctx, const StoreAccessRules::Change &change, const QStringList &) {
             checkReleaseLibrary(ctx, change);
         }},
    };
    return rules;
}

// Error reports come also from before sign-in, so their rule is asked
// before the caller is.
const QStringList &errorReportPattern()
{
    static const QStringList pattern{AppConstant::errorsCollection, QStringLiteral("*")};
    return pattern;
}

// Gives the word for the refusal message. Delete leaves the switch for the final return, so there
// is a result on every path.
const char *writeName(Write write)
{
    switch (write) {
    case Write::Create:
        return "create";
    case Write::Update:
        return "update";
    case Write::Delete:
        break;
    }
    return "delete";
}

} // namespace

// Checks a whole commit before it is let through. It stops at the first refusal by throwing, so
// the caller must treat the changes as one unit and apply none of them unless this returns.
void StoreAccessRules::check(const std::optional<StoreCaller> &caller, const std::vector<Change> &changes,
                             const Reader &read)
{
    std::optional<StoreRuleContext> ctx;
    for (const Change &change : changes) {
        // Absent before and after means that nothing is stored or removed, as when a missing
        // document is deleted, so there is nothing to permit.
        if (!change.before && !change.after)
            continue;
        const QStringList segments = StorePath::document(change.path).segments();
        if (StoreRuleValues::pathIs(segments, errorReportPattern())) {
            checkErrorReport(caller, change);
            continue;
        }
        if (!caller || caller->uid.isEmpty())
            refuseWrite(change.path, QStringLiteral("not signed in"));
        // Created at the first change that needs it and then reused, so a commit of nothing but
        // error reports needs no context. It is given the full list of changes because readAfter()
        // has to see writes that come later in the same commit.
        if (!ctx) {
            ctx.emplace(*caller, read);
            ctx->setCommit(&changes);
        }
        const auto &rules = ruleWriteTable();
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&](const RulePathEntry &candidate) { return StoreRuleValues::pathIs(segments, candidate.pattern); });
        if (rule == rules.end())
            refuseWrite(change.path, QStringLiteral("no rule allows writing here"));
        // Both sides missing was ruled out above, so the three cases are complete.
        const Write write = !change.before ? Write::Create : !change.after ? Write::Delete : Write::Update;
        // This has to come before the rule: checkSupportMessage(), for one, reads `after` without
        // a test and depends on deletions being stopped here.
        if (!rule->writes.testFlag(write))
            refuseWrite(change.path, QStringLiteral("no rule allows a %1 here").arg(QLatin1String(writeName(write))));
        rule->rule(*ctx, change, segments);
    }
}

std::vector<StoreAccessRules::WriteRulePath> StoreAccessRules::writeRulePaths()
{
    // The error report path is not in the table, so it is added by hand, with the create-only
    // limit that checkErrorReport() enforces; the two must be kept in step.
    std::vector<WriteRulePath> paths{{errorReportPattern().join(QLatin1Char('/')), Write::Create}};
    for (const RulePathEntry &entry : ruleWriteTable())
        paths.push_back({entry.pattern.join(QLatin1Char('/')), entry.writes});
    return paths;
}

const QStringList &StoreAccessRules::roles(RoleSet set)
{
    // The first two lists must stay ahead of the others, which are copied from them. Staff comes
    // out as dev, admin, superadmin, accountant and salesmanager, and Accounts as admin,
    // superadmin and accountant. A role added to `support` therefore also joins Staff, while one
    // added to `administrators` joins Accounts but not SupportStaff.
    static const QStringList support{QStringLiteral("dev"), QStringLiteral("admin"), QStringLiteral("superadmin")};
    static const QStringList administrators{QStringLiteral("admin"), QStringLiteral("superadmin")};
    static const QStringList staff = QStringList(support) << QStringLiteral("accountant") << QStringLiteral("salesmanager");
    static const QStringList accounts = QStringList(administrators) << QStringLiteral("accountant");
    switch (set) {
    case RoleSet::SupportStaff:
        return support;
    case RoleSet::Administrators:
        return administrators;
    case RoleSet::Staff:
        return staff;
    case RoleSet::Accounts:
        break;
    }
    return accounts;
}

// Everything else on a user record (role, balances, ban, agent key,
// discount, access expiry, sales figures) is written by staff tools and the
// back end only.
const QStringList &StoreAccessRules::clientOwnedUserFields()
{
    // Adding a name here lets users write that field on their own record without further checks,
    // except for userProvider, whose content is tested separately.
    static const QStringList fields{QStringLiteral("userProvider"), QStringLiteral("provider"),
                                    QStringLiteral("sessionId"),    QStringLiteral("createdAt"),
                                    QStringLiteral("updatedAt"),    QStringLiteral("profile"),
                                    QStringLiteral("composerSettings"), QStringLiteral("config")};
    return fields;
}

const QStringList &StoreAccessRules::legacyUserFields()
{
    // Users may remove these fields from their record but not set them; checkUserRecord() draws
    // that line by looking at whether the field is still there after the write.
    static const QStringList fields{QStringLiteral("companyName"), QStringLiteral("city"), QStringLiteral("country"),
                                    QStringLiteral("jobTitle"), QStringLiteral("profileComplete")};
    return fields;
}

const QStringList &StoreAccessRules::ticketLockFields()
{
    // The parts of a ticket's reply lock. They are treated as a group: changing just the heartbeat
    // is judged like taking the lock.
    static const QStringList fields{AppConstant::SupportLockFields::uid, AppConstant::SupportLockFields::displayName,
                                    AppConstant::SupportLockFields::heartbeatAt};
    return fields;
}

} // namespace orvane
