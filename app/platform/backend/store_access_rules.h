#pragma once

#include "app/platform/backend/query.h"
#include "app/platform/backend/store_caller.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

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
//   administrators write any user's "personalCursorApiKey" together with its
//   "personalCursorApiKeyFingerprint" (both set or both removed) and
//   "updatedAt". The user may delete
//   its own record. "Users/<uid>/Errors/<id>": created and deleted by that
//   user. "Users/<uid>/AiTurns/<id>" and "Users/<uid>/AiTurnLedger/<id>"
//   (billed AI turns and their holds): no client, not even that user.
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
// Reads (documents alone, in lists and in live listeners):
// - A support ticket and its messages: the ticket's owner and support staff;
//   a message marked "staffOnly" support staff only. A list leaves out what
//   the caller may not read; a document read alone is refused.
// - A user record's "personalCursorApiKey" is shown only to that user.
// - Listing user records without an equality filter is refused, unless the
//   caller has a staff role (any role but member and sales).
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

    // True when documents at this path may be hidden or trimmed for a
    // reader; other documents are read as stored.
    static bool guardsRead(const QString &documentPath);
    // Throws StoreError "permission-denied" when the query as a whole is not
    // the caller's to run.
    static void checkQuery(const std::optional<StoreCaller> &caller, const Query &query, const Reader &read);

    // What one reader sees of guarded documents; one per read or query, so
    // the caller's role and a ticket's owner are looked up once.
    class ReadCheck {
    public:
        ReadCheck(std::optional<StoreCaller> caller, Reader read);

        struct Verdict {
            bool shown = true;
            QStringList withheldFields;
        };
        Verdict verdict(const QString &documentPath, const QVariantMap &fields);

    private:
        bool isSupportStaff();
        bool keepsAccounts();
        QString ticketOwner(const QString &ticketPath);

        std::optional<StoreCaller> m_caller;
        Reader m_read;
        std::optional<bool> m_supportStaff;
        std::optional<bool> m_keepsAccounts;
        QHash<QString, QString> m_ticketOwners;
    };
};

} // namespace orvane
