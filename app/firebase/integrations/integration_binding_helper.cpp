#include "app/firebase/integrations/integration_binding_helper.h"

#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/firebase/connect/firebase_project_setup_helper.h"
#include "app/firebase/tooling/firebase_workspace_text_helper.h"
#include "app/platform/project_files.h"

namespace orvane {

IntegrationBindingsCacheModel IntegrationBindingHelper::readCacheSync(const QString &projectRoot)
{
    const QString root = FirebaseWorkspaceTextHelper::normalizeRoot(projectRoot);
    if (root.isEmpty())
        return {};
    const std::optional<QString> text = FirebaseWorkspaceTextHelper::readTextSync(root, cachePath);
    if (!text || text->trimmed().isEmpty())
        return {};
    const Json parsed = Json::parse(text->toStdString(), nullptr, false);
    if (!parsed.is_object())
        return {};
    return IntegrationBindingsCacheModel::fromJson(parsed);
}

QCoro::Task<IntegrationBindingsCacheModel> IntegrationBindingHelper::readCache(QString projectRoot)
{
    co_return readCacheSync(projectRoot);
}

QCoro::Task<void> IntegrationBindingHelper::writeCache(IntegrationBindingsCacheModel cache, QString projectRoot)
{
    const QString root = FirebaseWorkspaceTextHelper::normalizeRoot(projectRoot);
    if (root.isEmpty())
        co_return;
    cache.updatedAt = Clock::instance().now();
    const QString text = QString::fromStdString(cache.toJson().dump()) + QLatin1Char('\n');
    QCoro::Task<bool> writing = appContainer().port<ProjectFiles>().writeFile(text, root, cachePath, true);
    (void)co_await std::move(writing);
}

QCoro::Task<void> IntegrationBindingHelper::upsertBinding(IntegrationBindingModel binding, QString projectRoot)
{
    IntegrationBindingsCacheModel cache = readCacheSync(projectRoot);
    binding.updatedAt = Clock::instance().now();
    cache.put(binding.providerId, binding);
    QCoro::Task<void> writing = writeCache(std::move(cache), std::move(projectRoot));
    co_await std::move(writing);
}

QCoro::Task<void> IntegrationBindingHelper::removeBinding(QString projectRoot)
{
    IntegrationBindingsCacheModel cache = readCacheSync(projectRoot);
    if (!cache.remove(googleProviderId))
        co_return;
    QCoro::Task<void> writing = writeCache(std::move(cache), std::move(projectRoot));
    co_await std::move(writing);
}

std::optional<IntegrationBindingModel> IntegrationBindingHelper::bindingFromConfig(const FirebaseConfigModel &config)
{
    if (!FirebaseProjectSetupHelper::isConfigConnected(config))
        return std::nullopt;
    IntegrationBindingModel binding;
    binding.providerId = googleProviderId;
    binding.resourceId = config.firebaseProjectId.trimmed();
    const QString name = config.firebaseProjectName.trimmed();
    if (!name.isEmpty())
        binding.resourceName = name;
    if (config.appIds.contains(QStringLiteral("identityId")))
        binding.identityId = config.appIds.value(QStringLiteral("identityId")).toString();
    binding.updatedAt = config.updatedAt.toUTC();
    return binding;
}

QCoro::Task<void> IntegrationBindingHelper::syncFirebaseBindingFromConfig(FirebaseConfigModel config,
                                                                          std::optional<QString> identityId,
                                                                          QString projectRoot)
{
    std::optional<IntegrationBindingModel> binding = bindingFromConfig(config);
    if (!binding)
        co_return;
    binding->identityId = std::move(identityId);
    QCoro::Task<void> upserting = upsertBinding(*binding, std::move(projectRoot));
    co_await std::move(upserting);
}

std::optional<IntegrationBindingModel> IntegrationBindingHelper::linkedFirebaseBindingSync(const QString &projectRoot)
{
    std::optional<IntegrationBindingModel> binding = readCacheSync(projectRoot).forProvider(googleProviderId);
    if (!binding || !binding->isLinked())
        return std::nullopt;
    binding->resourceId = binding->resourceId.trimmed();
    return binding;
}

QCoro::Task<std::optional<IntegrationBindingModel>> IntegrationBindingHelper::linkedFirebaseBinding(QString projectId,
                                                                                                   QString projectRoot)
{
    QCoro::Task<std::optional<FirebaseConfigModel>> loading = FirebaseProjectSetupHelper::loadConfig(projectId);
    const std::optional<FirebaseConfigModel> config = co_await std::move(loading);
    const std::optional<IntegrationBindingModel> linked =
        config ? bindingFromConfig(*config) : linkedFirebaseBindingSync(projectRoot);
    co_return linked;
}

QCoro::Task<std::optional<IntegrationBindingModel>> IntegrationBindingHelper::firebaseBinding(QString projectId,
                                                                                             QString projectRoot)
{
    const std::optional<IntegrationBindingModel> cached = linkedFirebaseBindingSync(projectRoot);
    if (cached)
        co_return cached;
    QCoro::Task<std::optional<FirebaseConfigModel>> loading = FirebaseProjectSetupHelper::loadConfig(projectId);
    const std::optional<FirebaseConfigModel> config = co_await std::move(loading);
    const std::optional<IntegrationBindingModel> linked = config ? bindingFromConfig(*config) : std::nullopt;
    if (linked)
        co_return linked;
    QCoro::Task<std::optional<QString>> reading = FirebaseProjectSetupHelper::readLocalFirebaseProjectId(projectRoot);
    const std::optional<QString> localId = co_await std::move(reading);
    if (!localId || localId->trimmed().isEmpty())
        co_return std::nullopt;
    IntegrationBindingModel binding;
    binding.providerId = googleProviderId;
    binding.resourceId = localId->trimmed();
    co_return binding;
}

FirebaseBridgeProjectResolution
IntegrationBindingHelper::resolveBridgeProject(const std::optional<IntegrationBindingModel> &binding)
{
    if (!binding || !binding->isLinked())
        return {std::nullopt, FirebaseBridgeProjectBlockReason::notLinked};
    return {binding->resourceId.trimmed(), std::nullopt};
}

} // namespace orvane
