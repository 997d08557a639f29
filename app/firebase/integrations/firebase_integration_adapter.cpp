#include "app/firebase/integrations/firebase_integration_adapter.h"

#include "app/core/app_container.h"
#include "app/core/ordered_json.h"
#include "app/firebase/integrations/integration_binding_helper.h"
#include "app/firebase/integrations/integration_identity_vault_helper.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/toolchain/toolchain_ide_port.h"

#include <QDir>

namespace orvane {

std::optional<QString> FirebaseIntegrationAdapter::currentOrvaneUid() { return FirebaseCliHelper::_currentOrvaneUid(); }

QCoro::Task<void> FirebaseIntegrationAdapter::persistLoginToVault()
{
    const std::optional<QString> uid = currentOrvaneUid();
    if (!uid)
        co_return;
    const std::optional<Json> record = FirebaseCliHelper::readLegacyConfigstoreBlob();
    if (!record || record->empty())
        co_return;
    QStringList scopes;
    const Json &loginScopes = jsonMember(*record, "loginScopes");
    if (loginScopes.is_array()) {
        for (const Json &scope : loginScopes)
            scopes.append(jsonValueText(scope));
    }
    const QString email = jsonText(jsonMember(*record, "user"), "email").trimmed();
    const std::optional<QString> label = email.isEmpty() ? std::nullopt : std::optional<QString>(email);
    QCoro::Task<IntegrationIdentityModel> saving = IntegrationIdentityVaultHelper::saveCredential(
        *record, *uid, IntegrationIdentityVaultHelper::googleProviderId, scopes, label);
    const IntegrationIdentityModel identity = co_await std::move(saving);
    FirebaseCliHelper::writeConfigstoreBlob(*record);

    if (!appContainer().hasPort<ToolchainIdePort>())
        co_return;
    const std::optional<ToolchainOpenProject> open = appContainer().port<ToolchainIdePort>().openProject();
    const QString path = open ? open->localDiskPath.trimmed() : QString();
    if (path.isEmpty())
        co_return;
    const QString root = ProjectDiskSyncHelper::resolveSupportedProjectRoot(path).value_or(path);
    QCoro::Task<std::optional<IntegrationBindingModel>> reading = IntegrationBindingHelper::firebaseBinding(open->uid, root);
    const std::optional<IntegrationBindingModel> binding = co_await std::move(reading);
    if (!binding || !binding->isLinked())
        co_return;
    QCoro::Task<void> stamping = IntegrationBindingHelper::upsertBinding(binding->copyWith(identity.identityId), root);
    co_await std::move(stamping);
}

QCoro::Task<void> FirebaseIntegrationAdapter::clearGoogleIdentities(QString userId)
{
    const QString uid = userId.trimmed();
    if (uid.isEmpty())
        co_return;
    QCoro::Task<QList<IntegrationIdentityModel>> listing =
        IntegrationIdentityVaultHelper::listIdentities(uid, IntegrationIdentityVaultHelper::googleProviderId);
    const QList<IntegrationIdentityModel> identities = co_await std::move(listing);
    for (const IntegrationIdentityModel &identity : identities) {
        QCoro::Task<void> deleting = IntegrationIdentityVaultHelper::deleteIdentity(
            identity.identityId, uid, IntegrationIdentityVaultHelper::googleProviderId);
        co_await std::move(deleting);
    }
}

std::optional<Json> FirebaseIntegrationAdapter::buildMcpServerConfigStub(const QString &firebaseProjectId,
                                                                     const QString &projectRoot)
{
    // The pinned tools, never "@latest": what the agent runs is what this
    // installation was tested with.
    const QStringList argv{QStringLiteral("npx"),
                           QStringLiteral("-y"),
                           QStringLiteral("firebase-tools@") + FirebaseCliHelper::pinnedFirebaseToolsVersion(),
                           QStringLiteral("mcp"),
                           QStringLiteral("--dir"),
                           mcpWorkingDirectory(projectRoot)};
    return mcpStdioPayload(argv, firebaseProjectId);
}

std::optional<Json> FirebaseIntegrationAdapter::mcpStdioPayload(const QStringList &argv, const QString &firebaseProjectId)
{
    const QString projectId = firebaseProjectId.trimmed();
    if (argv.isEmpty() || argv.first().trimmed().isEmpty() || projectId.isEmpty())
        return std::nullopt;
    Json args = Json::array();
    for (qsizetype i = 1; i < argv.size(); ++i)
        args.push_back(argv.at(i).toStdString());
    Json payload = Json::object();
    payload["command"] = argv.first().trimmed().toStdString();
    payload["args"] = args;
    payload["env"] = Json{{"FIREBASE_PROJECT", projectId.toStdString()}};
    return payload;
}

QString FirebaseIntegrationAdapter::mcpWorkingDirectory(const QString &projectRoot)
{
    const QString root = projectRoot.trimmed();
    if (root.isEmpty())
        return QString();
    const QString absolute = QDir(root).absolutePath();
    return absolute.isEmpty() ? root : absolute;
}

} // namespace orvane
