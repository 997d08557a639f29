/*
 * Handles the ban request inside the app and registers it under the name callers use. The handler
 * validates the request, reads the caller's role from the stored record, applies the directory's
 * ban rule to the target and commits the change. Each refusal is thrown as a callable exception
 * with its own code, so a normal return means the ban status was written.
 */
#include "app/sales/user_admin_embedded_functions.h"

#include "app/account/user_model.h"
#include "app/core/clock.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/backend_app.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/embedded_functions.h"
#include "app/remote/embedded_token_grant.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/sales/user_admin_directory_helper.h"

namespace orvane {

namespace {

// The function is the back end: it checks its caller itself, then writes
// through the back end's own handle, which no client rule binds.
QCoro::Task<QVariantMap> setUserBannedFunction(QVariantMap request, QString callerUid)
{
    const QString caller = callerUid.trimmed();
    const QString target = request.value(QStringLiteral("targetUid")).toString().trimmed();
    const QVariant banned = request.value(QStringLiteral("banned"));
    if (caller.isEmpty())
        throw OrvaneCallableException(QStringLiteral("unauthenticated"), QStringLiteral("Sign in first."));
    // A slash is refused because the id is joined into a document path below, where it would add a
    // segment. `banned` must be a real boolean: the text "true" or the number 1 is rejected, not
    // converted.
    if (target.isEmpty() || target.contains(QLatin1Char('/')) || banned.typeId() != QMetaType::Bool)
        throw OrvaneCallableException(QStringLiteral("invalid-argument"),
                                      QStringLiteral("targetUid and banned are required."));
    CRUDFirestore documents(BackendApp::backEndStore());
    const QDateTime now = Clock::instance().now();
    const std::optional<QVariantMap> callerRecord = co_await documents.getDocument(AppConstant::usersCollection, caller);
    // A caller without a record counts as a member and is refused just below.
    const UserRole role = callerRecord ? UserModel::fromDirectoryMap(*callerRecord, now).userRole : UserRole::member;
    if (role != UserRole::admin && role != UserRole::superAdmin)
        throw OrvaneCallableException(QStringLiteral("permission-denied"),
                                      QStringLiteral("Only administrators can ban users."));
    std::optional<QVariantMap> targetRecord = co_await documents.getDocument(AppConstant::usersCollection, target);
    if (!targetRecord)
        throw OrvaneCallableException(QStringLiteral("not-found"), QStringLiteral("User not found."));
    // `canBanTarget` refuses an empty uid and compares it with the caller's, so the id that was
    // looked up replaces whatever the record holds.
    targetRecord->insert(QStringLiteral("uid"), target);
    if (!UserAdminDirectoryHelper::canBanTarget(role, caller, UserModel::fromDirectoryMap(*targetRecord, now)))
        throw OrvaneCallableException(QStringLiteral("permission-denied"), QStringLiteral("You cannot ban this user."));
    // The ban is kept beside the record too, where no client writes: a user
    // that deletes its record and writes it again stays banned.
    const QVariantMap update{{AppConstant::UserFields::isBanned, banned.toBool()}};
    // Both writes go in one commit, so a single result covers them. The standing document is
    // merged, which leaves its other fields in place.
    WriteBatch batch;
    batch.update(AppConstant::usersCollection + QLatin1Char('/') + target, update);
    batch.set(EmbeddedTokenGrant::standingPath(target), update, WriteMode::Merge);
    const bool written = co_await documents.commitBatch(std::move(batch));
    if (!written)
        throw OrvaneCallableException(QStringLiteral("internal"), QStringLiteral("Could not save the ban status."));
    co_return QVariantMap{{QStringLiteral("ok"), true}, {AppConstant::UserFields::isBanned, banned.toBool()}};
}

} // namespace

void UserAdminEmbeddedFunctions::install()
{
    // Until this has run, the name is not bound to the handler by this code.
    EmbeddedFunctions::registerFunction(QStringLiteral("adminSetUserBanned"), &setUserBannedFunction);
}

} // namespace orvane
