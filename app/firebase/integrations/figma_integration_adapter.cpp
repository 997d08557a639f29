#include "app/firebase/integrations/figma_integration_adapter.h"

#include "app/core/app_container.h"
#include "app/firebase/integrations/figma_sign_in.h"
#include "app/firebase/integrations/integration_identity_vault_helper.h"

namespace orvane {

QCoro::Task<bool> FigmaIntegrationAdapter::signIn(QString userId)
{
    const QString uid = userId.trimmed();
    if (uid.isEmpty())
        co_return false;
    QCoro::Task<std::optional<Json>> authorizing = appContainer().port<FigmaSignIn>().authorize();
    const std::optional<Json> record = co_await std::move(authorizing);
    if (!record || record->empty())
        co_return false;
    QCoro::Task<IntegrationIdentityModel> saving = IntegrationIdentityVaultHelper::saveCredential(
        *record, uid, IntegrationIdentityVaultHelper::figmaProviderId, {QStringLiteral("mcp:connect")},
        QStringLiteral("Figma"));
    co_await std::move(saving);
    co_return true;
}

QCoro::Task<void> FigmaIntegrationAdapter::signOut(QString userId)
{
    const QString uid = userId.trimmed();
    if (uid.isEmpty())
        co_return;
    const QString figma = IntegrationIdentityVaultHelper::figmaProviderId;
    QCoro::Task<QList<IntegrationIdentityModel>> listing = IntegrationIdentityVaultHelper::listIdentities(uid, figma);
    const QList<IntegrationIdentityModel> identities = co_await std::move(listing);
    for (const IntegrationIdentityModel &identity : identities) {
        QCoro::Task<void> deleting = IntegrationIdentityVaultHelper::deleteIdentity(identity.identityId, uid, figma);
        co_await std::move(deleting);
    }
}

} // namespace orvane
