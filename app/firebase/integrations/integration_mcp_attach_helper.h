#pragma once

#include "app/core/ordered_json.h"

#include <QString>

namespace orvane {

// The MCP servers attached to a project, as far as the agent's context
// estimate needs them.
class IntegrationMcpAttachHelper {
public:
    // The project's own servers: the "mcpServers" of ".cursor/mcp.json" and
    // of the top-level "mcp.json"; the first file wins a name both declare.
    // Empty for a blank or cloud root.
    static Json mergedMcpServersForEstimate(const QString &projectRoot);
    // 0 when no server is attached; else the tokens of the merged servers'
    // JSON text plus 110 for each tool of every catalogued integration whose
    // server is attached.
    static qint64 estimateMcpContextTokens(const QString &projectRoot);
};

} // namespace orvane
