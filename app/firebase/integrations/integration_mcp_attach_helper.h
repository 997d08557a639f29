#pragma once

#include "app/core/ordered_json.h"

#include <QString>

namespace orvane {

// The MCP servers attached to a project, as far as the agent's context
// estimate needs them.
class IntegrationMcpAttachHelper {
public:
    static constexpr qint64 tokensPerTool = 110;

    // The project's own servers (the "mcpServers" of ".cursor/mcp.json",
    // then of the top-level "mcp.json", the later file replacing a name both
    // declare), with the Firebase server of a linked project under
    // "orvane-firebase". Empty for a blank root; no own servers for a cloud
    // root.
    static Json mergedMcpServersForEstimate(const QString &projectRoot);
    // 0 when no server is attached; else the tokens of the merged servers'
    // compact JSON text plus 110 for each tool of every active catalogue
    // entry whose server is attached.
    static qint64 estimateMcpContextTokens(const QString &projectRoot);
};

} // namespace orvane
