#include "app/firebase/integrations/integration_mcp_attach_helper.h"

#include "app/ai/model/ai_token_estimator.h"
#include "app/platform/cloud_workspace_helper.h"

#include <QDir>
#include <QFile>

namespace orvane {
namespace {

struct McpIntegrationTools {
    const char *mcpServerId;
    qint64 toolCount;
};

constexpr McpIntegrationTools mcpIntegrationCatalogue[] = {{"orvane-firebase", 48}, {"orvane-figma", 28}};
constexpr qint64 mcpTokensPerTool = 110;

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
    if (root.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(root))
        return merged;
    const QDir folder(root);
    for (const QString &name : {QStringLiteral(".cursor/mcp.json"), QStringLiteral("mcp.json")}) {
        const Json servers = projectMcpServersIn(folder.filePath(name));
        for (const auto &[server, config] : servers.items()) {
            if (!merged.contains(server))
                merged[server] = config;
        }
    }
    return merged;
}

qint64 IntegrationMcpAttachHelper::estimateMcpContextTokens(const QString &projectRoot)
{
    const Json servers = mergedMcpServersForEstimate(projectRoot);
    if (servers.empty())
        return 0;
    qint64 tokens = AiTokenEstimator::instance().estimate(jsonToQString(servers), QString());
    for (const McpIntegrationTools &integration : mcpIntegrationCatalogue) {
        if (servers.contains(integration.mcpServerId))
            tokens += integration.toolCount * mcpTokensPerTool;
    }
    return tokens;
}

} // namespace orvane
