#pragma once

#include <QString>
#include <QVariantMap>

namespace orvane {

// The agent's tool servers a project configures for itself.
struct CursorProjectConfig {
    // Server name to its configuration, as decoded from JSON.
    QVariantMap mcpServers;
};

// Reads "mcp.json" from ".cursor" and then from the root of a local project
// folder; servers of the later file replace those of the same name. Cloud
// roots have none here. Never throws: an unreadable or malformed file is
// skipped.
class CursorProjectConfigHelper {
public:
    static CursorProjectConfig loadSync(const QString &projectRoot);
    static QStringList _mcpCandidates(const QString &root);
};

} // namespace orvane
