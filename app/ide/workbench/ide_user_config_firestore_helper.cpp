/*
 * Reads and writes the IDE part of a user's Firestore document, leaving the conversion of values
 * to IdeUserConfigModel. Both operations are coroutines that take the uid from the caller, who can
 * get it from userUid. Errors thrown inside them are logged and go no further.
 */
#include "app/ide/workbench/ide_user_config_firestore_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/auth_client.h"
#include "app/remote/crud_firestore.h"

namespace orvane {

IdeUserConfigFirestoreHelper::IdeUserConfigFirestoreHelper(CRUDFirestore &firestore, const AuthClient *auth)
    : m_firestore(firestore), m_auth(auth)
{
}

IdeUserConfigFirestoreHelper &IdeUserConfigFirestoreHelper::instance()
{
    // Built on first use. The null auth client makes userUid look up the current client at each
    // call.
    static IdeUserConfigFirestoreHelper helper(CRUDFirestore::instance(), nullptr);
    return helper;
}

std::optional<QString> IdeUserConfigFirestoreHelper::userUid() const
{
    const AuthClient &auth = m_auth ? *m_auth : AuthClient::instance();
    const std::optional<AuthUser> user = auth.currentUser();
    // A user with an empty uid counts as signed out, since no document could be addressed with it.
    if (!user || user->uid.isEmpty())
        return std::nullopt;
    return user->uid;
}

QCoro::Task<std::optional<IdeUserConfigModel>> IdeUserConfigFirestoreHelper::loadForUser(QString uid)
{
    if (uid.isEmpty())
        co_return std::nullopt;
    try {
        QCoro::Task<std::optional<QVariantMap>> read = m_firestore.getDocument(QStringLiteral("Users"), uid);
        const std::optional<QVariantMap> document = co_await std::move(read);
        if (!document)
            co_return std::nullopt;
        const QVariant config = document->value(QStringLiteral("config"));
        // Each level is checked for being a map before it is opened, so a value of another type
        // reads as no configuration.
        if (config.typeId() != QMetaType::QVariantMap)
            co_return std::nullopt;
        const QVariant ide = config.toMap().value(QStringLiteral("ide"));
        if (ide.typeId() != QMetaType::QVariantMap)
            co_return std::nullopt;
        // fromMap throws on some values of the wrong type. Inside this try, that ends as a logged
        // error and an empty result, which the caller cannot tell from a missing document.
        std::optional<IdeUserConfigModel> model = IdeUserConfigModel::fromMap(ide.toMap());
        co_return model;
    } catch (...) {
        log(QStringLiteral("IdeUserConfigFirestoreHelper.loadForCurrentUser: ") +
            errorWithStack(errorText(std::current_exception())));
    }
    co_return std::nullopt;
}

QCoro::Task<void> IdeUserConfigFirestoreHelper::saveForUser(QString uid, IdeUserConfigModel model)
{
    if (uid.isEmpty())
        co_return;
    try {
        // The nesting mirrors the path that loadForUser walks; change both together.
        const QVariantMap data{{QStringLiteral("config"), QVariantMap{{QStringLiteral("ide"), model.toMap()}}}};
        QCoro::Task<std::optional<QString>> write = m_firestore.setDocument(QStringLiteral("Users"), data, uid, true);
        // A failed write is logged below and the task still completes normally, so the caller gets
        // no sign of it.
        co_await std::move(write);
    } catch (...) {
        log(QStringLiteral("IdeUserConfigFirestoreHelper.saveForCurrentUser: ") +
            errorWithStack(errorText(std::current_exception())));
    }
}

} // namespace orvane
