/*
 * Runs back-end functions in process: the handler is looked up by name, then awaited with the
 * request and the uid of the signed-in user, never a uid from the request. A function must be
 * registered before it is invoked. The checks go in a fixed order, so an unknown name fails before
 * the sign-in is looked at.
 */
#include "app/remote/embedded_functions.h"

#include "app/platform/backend/backend_app.h"
#include "app/platform/auth_client.h"
#include "app/platform/embedded_auth_client.h"
#include "app/remote/orvane_callable_exception.h"

namespace orvane {

QHash<QString, EmbeddedFunctions::Handler> &EmbeddedFunctions::handlers()
{
    // Built on first use, so a registration made during static start-up finds a ready table.
    static QHash<QString, Handler> registered;
    return registered;
}

void EmbeddedFunctions::registerFunction(const QString &name, Handler handler)
{
    // A second registration under the same name replaces the first.
    handlers().insert(name, std::move(handler));
}

bool EmbeddedFunctions::has(const QString &name) { return !BackendApp::isHosted() && handlers().contains(name); }

void EmbeddedFunctions::clear() { handlers().clear(); }

QCoro::Task<QVariantMap> EmbeddedFunctions::invoke(QString name, QVariantMap request)
{
    // A hosted project answers its functions itself, at their endpoints.
    const Handler handler = BackendApp::isHosted() ? Handler() : handlers().value(name);
    // The handler is a copy, so it stays valid across the awaits below even if the table changes
    // meanwhile.
    if (!handler)
        throw OrvaneCallableException(QStringLiteral("not-found"), name + QStringLiteral(" is not configured on this installation."));
    std::shared_ptr<AuthClient> auth = AuthClient::shared();
    if (!auth || !auth->currentUser())
        throw OrvaneCallableException(QStringLiteral("unauthenticated"), QStringLiteral("Sign in first."));
    QString caller;
    // The embedded account service checks its own bearer; another installed
    // client (a configured provider's) already verified the user it holds.
    if (const auto *embedded = dynamic_cast<const EmbeddedAuthClient *>(auth.get())) {
        const QString token = co_await auth->getIdToken(false);
        const std::optional<QString> verified = embedded->verifyIdToken(token);
        if (!verified)
            throw OrvaneCallableException(QStringLiteral("unauthenticated"), QStringLiteral("Sign in again."));
        caller = *verified;
    } else {
        caller = auth->currentUser()->uid;
    }
    co_return co_await handler(request, caller);
}

} // namespace orvane
