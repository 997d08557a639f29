#include "app/firebase/integrations/integration_vault_embedded_functions.h"

#include "app/core/ordered_json.h"
#include "app/firebase/integrations/integration_vault_json.h"
#include "app/platform/secure_store.h"
#include "app/remote/embedded_functions.h"
#include "app/remote/orvane_callable_exception.h"

namespace orvane {

namespace {

QString vaultFunctionKey(const QVariantMap &request, const QString &callerUid)
{
    const QString address = request.value(QStringLiteral("providerId")).toString().trimmed();
    if (address.isEmpty())
        throw OrvaneCallableException(QStringLiteral("invalid-argument"), QStringLiteral("providerId is required."));
    if (callerUid.trimmed().isEmpty())
        throw OrvaneCallableException(QStringLiteral("unauthenticated"), QStringLiteral("Sign in first."));
    return QStringLiteral("integration_vault_") + callerUid.trimmed() + QLatin1Char('_') + address;
}

QCoro::Task<QVariantMap> getIntegrationVaultFunction(QVariantMap request, QString callerUid)
{
    const QString key = vaultFunctionKey(request, callerUid);
    std::shared_ptr<SecureStore> store = SecureStore::shared();
    const std::optional<QString> stored = co_await store->read(key);
    QVariantMap reply;
    if (stored) {
        const Json secret = Json::parse(stored->toStdString(), nullptr, false);
        if (secret.is_object())
            reply.insert(QStringLiteral("secret"), IntegrationVaultJson::toVariantMap(secret));
    }
    co_return reply;
}

QCoro::Task<QVariantMap> putIntegrationVaultFunction(QVariantMap request, QString callerUid)
{
    const QString key = vaultFunctionKey(request, callerUid);
    const QVariantMap secret = request.value(QStringLiteral("secret")).toMap();
    std::shared_ptr<SecureStore> store = SecureStore::shared();
    if (secret.isEmpty()) {
        co_await store->remove(key);
    } else {
        QCoro::Task<void> writing = store->write(key, jsonToQString(IntegrationVaultJson::fromVariantMap(secret)));
        co_await std::move(writing);
    }
    co_return QVariantMap{{QStringLiteral("ok"), true}};
}

} // namespace

void IntegrationVaultEmbeddedFunctions::install()
{
    EmbeddedFunctions::registerFunction(QStringLiteral("getIntegrationVault"), &getIntegrationVaultFunction);
    EmbeddedFunctions::registerFunction(QStringLiteral("putIntegrationVault"), &putIntegrationVaultFunction);
}

} // namespace orvane
