#pragma once

#include "app/platform/backend/query.h"
#include "app/platform/backend/store_caller.h"

#include <QFlags>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

class StoreRuleContext;

// The access rules of the document store for a caller-bound handle. They deny
// by default: a write to a path that no rule below covers is refused. A commit
// is checked as a whole against the state before it (every document it
// changes, with its fields before and after), so one refused change refuses
// the commit. "Staff" is the role of the caller's own user record as the
// program reads it (any case): support staff are dev, admin and superadmin;
// administrators admin and superadmin.
//
// Writes:
// - "Users/<uid>": only that user, and only the fields the client owns
//   ("userProvider" naming itself and its credential's e-mail or the one it
//   held, "provider", "sessionId", "createdAt", "updatedAt", "profile",
//   "composerSettings", "config"), plus removing the legacy flat profile keys; role, balances, ban, agent
//   key, discount and sales figures are the back end's, except that
//   administrators write any user's "personalCursorApiKeyFingerprint" (and
//   remove a key an older release kept there) with "updatedAt". The user may
//   delete
//   its own record. "Users/<uid>/Errors/<id>": created and deleted by that
//   user. "Users/<uid>/AiTurns/<id>" and "Users/<uid>/AiTurnLedger/<id>"
//   (billed AI turns and their holds): no client, not even that user.
//   "Users/<uid>/Private/agent" (the agent key): administrators only.
// - "Errors/<id>": created only, by anyone, naming no other user in "uid".
// - "Projects/<id>": created only with the caller as owner, sole member and
//   "owner"; deleted only by its owner; other writes only by members and
//   staff. "memberUids", "memberRoles", "ownerUid" and "pendingInviteeUids"
//   change only by the owner, except a member removing exactly itself and
//   an invitee's join, which must name a pending invitation of the project
//   addressed to the caller and change exactly what that invitation grants.
// - "Projects/<id>/EditorPresence/<uid>": written only by that user, a
//   member or staff; "isSupport" true only for staff; deleted by that user
//   or the project's owner.
// - The project's chats with their messages, git refs and app-service
//   configuration: written and deleted by members and staff.
// - "Notifications/<id>" of type "invitation": created only by the project's
//   owner as inviter with status "pending"; cancelled (from pending or
//   accepted) only by that owner or its invitee; taken from pending to
//   accepted or rejected only by its invitee, naming itself. A notification
//   of a project is deleted by the project's owner or its inviter.
// - "Marketplace/<id>": a project's listings are deleted by its owner.
// - "Support/tickets/SupportTickets/<id>": opened by its owner for itself;
//   the owner then changes only the read counters and the last-message
//   fields; support staff change the rest but the owner and project, and
//   hold the reply lock only for themselves. Its "Messages": written once by
//   the ticket's owner (never as staff) or by support staff, in their own
//   name, never with the fields only the back end sets.
// - "AI/agent/feedback/<id>": created once, by the user it names.
// - "Billing/commerce/TransactionHistory/<id>": the user it names deletes it
//   (with its account); nothing else.
// - "Product/Releases/Library/<id>": administrators.
//
// Reads (documents alone, in transactions and in live listeners), by the
// rows of one table; what no row names is refused, and a missing document
// reads as absent:
// - "Users/<uid>": any signed-in caller; its "Errors", "AiTurns",
//   "AiTurnLedger" and "Private": that user only. "Errors/<id>":
//   administrators.
// - "Projects/<id>": its members, support staff and its pending invitees;
//   its chats and their messages, git refs, app-service configuration and
//   editor presence: members and support staff.
// - "Notifications/<id>": its inviter, its invitee (by id, or by the
//   credential's e-mail) and the project's owner.
// - Response feedback: the user it names; billing records: the user it
//   names, accountants and administrators.
// - A support ticket: its owner and support staff; its messages: support
//   staff, and the ticket's owner those not marked "staffOnly".
// - "Product/Releases/Library": administrators; the rest of "Product" and
//   "Marketplace": any signed-in caller.
//
// Lists are never filtered: a query is refused unless its path, one of its
// filters or the caller's role proves that every document it can return is
// the caller's to read (see checkQuery).
class StoreAccessRules {
public:
    struct Change {
        QString path;
        std::optional<QVariantMap> before; // none: did not exist
        std::optional<QVariantMap> after;  // none: deleted
    };
    // A stored document's fields as they were before the commit.
    using Reader = std::function<std::optional<QVariantMap>(const QString &documentPath)>;

    // Throws StoreError "permission-denied" for the first refused change.
    static void check(const std::optional<StoreCaller> &caller, const std::vector<Change> &changes,
                      const Reader &read);

    // The role sets the rules name, kept as data so the hosted rule file is
    // checked against the same roles.
    enum class RoleSet {
        SupportStaff,   // dev, admin, superadmin
        Administrators, // admin, superadmin
        Staff,          // every role above a plain user's
        Accounts,       // accountants and administrators
    };
    static const QStringList &roles(RoleSet set);

    // A collection the read rules name: its document path ("*" stands for
    // any one segment) and the roles that list it without a proving filter.
    struct ReadRulePath {
        QString path;
        std::optional<RoleSet> listsUnfiltered;
    };
    static std::vector<ReadRulePath> readRulePaths();

    enum class Write { Create = 0x1, Update = 0x2, Delete = 0x4 };
    Q_DECLARE_FLAGS(Writes, Write)
    // A collection the write rules name and the writes any caller may make
    // there; every other write is refused before its rule is asked.
    struct WriteRulePath {
        QString path;
        Writes writes;
    };
    static std::vector<WriteRulePath> writeRulePaths();

    // The fields of a user record its own user writes, and the flat profile
    // fields of older records it may only remove.
    static const QStringList &clientOwnedUserFields();
    static const QStringList &legacyUserFields();
    // The reply lock of a support ticket, held by support staff only for themselves.
    static const QStringList &ticketLockFields();

    // One filter that proves a list readable: `field` `op` the value the
    // caller brings. Kept as data so the hosted rule file is checked
    // against the same rows.
    struct ListProof {
        enum class Value {
            CallerUid,         // the caller's uid
            CallerEmail,       // the credential's e-mail, any case
            ProjectCallerOwns, // the id of a project the caller owns
            False,             // false, from the owner of the parent ticket
            AnyWithSmallPage,  // any equality, with a limit of at most kSmallPage
        };
        QString collection; // "*" stands for any one segment
        QString field;      // empty: any field
        QueryOperator op = QueryOperator::Equal;
        Value value = Value::CallerUid;
    };
    static constexpr int kSmallPage = 10;
    static const std::vector<ListProof> &listProofs();

    // Whether the read rule of this document looks at its fields; the
    // others are decided by its path and the caller alone.
    static bool readsFields(const QString &documentPath);
    // Throws StoreError "permission-denied" unless the query as a whole is
    // the caller's to run: its path proves it (a project's chats for a
    // member), the caller's role lists the collection unfiltered (support
    // staff, the projects), or one of its filters names the caller as the
    // rule does ("memberUids" array-contains the caller). A filter that
    // names another user proves nothing.
    static void checkQuery(const std::optional<StoreCaller> &caller, const Query &query, const Reader &read);

    // What a call does to a stored object or folder.
    enum class FileAccess {
        Read,      // its bytes, or a folder's listing
        Create,    // an object where none is
        Overwrite, // new bytes for an object that is there
        Delete,
    };
    // The file store's rules, which the hosted file rules mirror, per
    // prefix; a prefix no rule names is refused, and nobody signed in
    // touches nothing but the published installers:
    // - "Projects/<id>/...": the project's members and support staff.
    // - "Support/<ticket>/...": the ticket's owner and support staff.
    // - "Feedback/<item>/...": read and created by any signed-in caller (the
    //   board uploads before its item exists), never overwritten; deleted
    //   only while no item of that id exists (an upload whose item failed).
    // - "Skills/...": read by any signed-in caller.
    // - "AppReleases/public/...": read by anyone; "AppReleases/...":
    //   administrators.
    // `path` is an object name or a folder of them.
    static bool allowsFile(const std::optional<StoreCaller> &caller, const QString &path, FileAccess access,
                           const Reader &read);

    // What one reader sees of stored documents; one per read or query, so
    // the caller's role, projects and tickets are looked up once.
    class ReadCheck {
    public:
        ReadCheck(std::optional<StoreCaller> caller, Reader read);
        ~ReadCheck();
        ReadCheck(const ReadCheck &) = delete;
        ReadCheck &operator=(const ReadCheck &) = delete;

        // Whether the caller may read the stored document; `fields` may be
        // empty when readsFields() is false for the path. A readable
        // document is read whole: no rule hides a field of it.
        bool allows(const QString &documentPath, const QVariantMap &fields);

    private:
        std::unique_ptr<StoreRuleContext> m_context; // none: nobody signed in
    };
};

Q_DECLARE_OPERATORS_FOR_FLAGS(StoreAccessRules::Writes)

} // namespace orvane
