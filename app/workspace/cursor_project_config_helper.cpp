/*
 * Merges the tool servers named in a local project's own JSON files into one map. loadSync() goes
 * through the paths from _mcpCandidates() in turn, and a file that fails a check is passed over
 * without ending the search.
 */
#include "app/workspace/cursor_project_config_helper.h"

#include "app/platform/cloud_workspace_helper.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {

QStringList CursorProjectConfigHelper::_mcpCandidates(const QString &root)
{
    // The order sets precedence, because the later file is inserted over the earlier one.
    return {QDir(root).filePath(QStringLiteral(".cursor/mcp.json")), QDir(root).filePath(QStringLiteral("mcp.json"))};
}

CursorProjectConfig CursorProjectConfigHelper::loadSync(const QString &projectRoot)
{
    CursorProjectConfig config;
    const QString root = projectRoot.trimmed();
    if (root.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(root))
        return config;
    for (const QString &candidate : _mcpCandidates(root)) {
        QFile file(candidate);
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            continue;
        const QJsonValue servers = doc.object().value(QStringLiteral("mcpServers"));
        if (!servers.isObject())
            continue;
        const QVariantMap entries = servers.toObject().toVariantMap();
        // If both files name "fs", the root file's entry is kept whole; the two entries are not
        // merged field by field.
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            config.mcpServers.insert(it.key(), it.value());
    }
    return config;
}

} // namespace orvane
