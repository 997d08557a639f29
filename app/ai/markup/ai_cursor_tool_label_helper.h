#pragma once

#include "app/core/ordered_json.h"

#include <QString>

namespace orvane {

// One-line labels of agent tool calls.
class AiCursorToolLabelHelper {
public:
    // Progress labels that are tool-schema residue, not words for the user.
    static bool isJunkProgressLabel(const QString &label);

    // For a call of an MCP tool (arguments naming a server and a tool):
    // "<Server> · <Tool>" humanised; empty otherwise.
    static QString mcpFriendlyDetail(const Json &args);
    // The first line of the first non-empty of the path keys, command,
    // query, prompt, url, uri, pattern, globPattern, description, toolName.
    static QString summarizeArgs(const Json &args);
    // A comma list of more than three bare identifiers.
    static bool looksLikeSchemaKeyDump(const QString &label);
    static QString humanize(const QString &name);
};

} // namespace orvane
