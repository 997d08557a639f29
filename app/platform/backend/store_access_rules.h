#pragma once

#include "app/platform/backend/store_caller.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

// The access rules of the document store for writes made through a
// caller-bound handle. A commit is checked as a whole against the state
// before it: every document it changes, with its fields before and after.
//
// - "Projects/<id>": created only with the caller as owner, sole member and
//   "owner"; deleted only by its owner; other writes only by members and
//   staff. "memberUids", "memberRoles", "ownerUid" and "pendingInviteeUids"
//   change only by the owner, except a member removing exactly itself and
//   an invitee's join, which must name a pending invitation of the project
//   addressed to the caller and change exactly what that invitation grants.
// - "Projects/<id>/EditorPresence/<uid>": written only by that user, a
//   member or staff; "isSupport" true only for staff; deleted by that user
//   or the project's owner.
// - Other documents below a project: written and deleted by members and staff.
// - "Notifications/<id>" of type "invitation": created only by the project's
//   owner as inviter with status "pending"; cancelled (from pending or
//   accepted) only by that owner or its invitee; taken from pending to
//   accepted or rejected only by its invitee, naming itself; deleted by the
//   project's owner or the inviter.
// Everything else is left open.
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
};

} // namespace orvane
