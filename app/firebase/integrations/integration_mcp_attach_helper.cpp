#include "app/firebase/integrations/integration_mcp_attach_helper.h"

#include "app/ai/model/ai_token_estimator.h"
#include "app/core/log.h"
#include "app/firebase/integrations/firebase_integration_adapter.h"
#include "app/firebase/integrations/integration_binding_helper.h"
#include "app/firebase/integrations/integration_registry_helper.h"
#include "app/platform/cloud_workspace_helper.h"

#include <QDir>
#include <QFile>

namespace orvane {
namespace {

Json projectMcpServersIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    const Json config = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (config.is_discarded() || !config.is_object())
        return Json::object();
    const Json &servers = jsonMember(config, "mcpServers");
    return servers.is_object() ? servers : Json::object();
}

} // namespace

Json IntegrationMcpAttachHelper::mergedMcpServersForEstimate(const QString &projectRoot)
{
    const QString root = projectRoot.trimmed();
    Json merged = Json::object();
    if (root.isEmpty())
        return merged;
    if (!CloudWorkspaceHelper::isVirtualRoot(root)) {
        const QDir folder(root);
        for (const QString &name : {QStringLiteral(".cursor/mcp.json"), QStringLiteral("mcp.json")}) {
            const Json servers = projectMcpServersIn(folder.filePath(name));
            for (const auto &[server, config] : servers.items())
                merged[server] = config;
        }
    }
    QString firebaseProjectId;
    try {
        const std::optional<IntegrationBindingModel> binding = IntegrationBindingHelper::linkedFirebaseBindingSync(root);
        if (binding)
            firebaseProjectId = binding->resourceId.trimmed();
    } catch (const std::exception &error) {
        log(QStringLiteral("IntegrationMcpAttachHelper: no linked project read \u2014 ") + QString::fromUtf8(error.what()));
    }
    if (!firebaseProjectId.isEmpty()) {
        if (const std::optional<Json> firebase = FirebaseIntegrationAdapter::buildMcpServerConfigStub(firebaseProjectId, root))
            merged["orvane-firebase"] = *firebase;
    }
    return merged;
}

qint64 IntegrationMcpAttachHelper::estimateMcpContextTokens(const QString &projectRoot)
{
    const Json servers = mergedMcpServersForEstimate(projectRoot);
    if (servers.empty())
        return 0;
    qint64 tokens = AiTokenEstimator::instance().estimate(jsonToQString(servers), QString());
    for (const IntegrationEntryModel &item : IntegrationRegistryHelper::activeEntries()) {
        if (item.toolCount > 0 && servers.contains(item.mcpServerId.toStdString()))
            tokens += item.toolCount * tokensPerTool;
    }
    return tokens;
}

} // namespace orvane
