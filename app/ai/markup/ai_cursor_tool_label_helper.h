#pragma once

#include "app/core/ordered_json.h"

#include <QString>

#include <optional>

namespace orvane {

// One-line labels of agent tool calls. Every label passes the one
// confidentiality rule: text that mentions skills never reaches the user.
class AiCursorToolLabelHelper {
public:
    // "Running: <tool> · <summary>", "Using Firebase · deploy…" and the like.
    static QString progressLabel(const QString &toolName, const QString &status,
                                 const std::optional<Json> &args = std::nullopt,
                                 const std::optional<QString> &argsSummary = std::nullopt);

    // Progress labels that are tool-schema residue, not words for the user.
    static bool isJunkProgressLabel(const QString &label);
    static bool isMcpTool(const QString &toolName);
    // For a connected-tool call: "<Product> · <tool>", either alone; empty
    // when the arguments name neither.
    static QString mcpFriendlyDetail(const Json &args);
    // "path: <path>" for a path key, else the first qualifying value (cut at
    // 80 characters); empty when none qualifies.
    static QString summarizeArgs(const Json &args);
    // A comma list of at least two bare identifiers.
    static bool looksLikeSchemaKeyDump(const QString &label);
    static bool leaksConfidentialSkillCopy(const std::optional<QString> &text);

private:
    static QString _mcpProgressLabel(const std::optional<Json> &args, const QString &argsSummary,
                                     const QString &status);
    static QString _redactSkillProgress(const QString &label, const QString &status, const QString &extra);
    static QString _detailFromSummary(const QString &argsSummary);
    static bool _looksLikeMcpArgs(const Json &map);
    static std::optional<QString> _innerMcpToolName(const Json &map);
    static std::optional<QString> _mcpProductName(const Json &map);
    static QString _humanizeIdentifier(const QString &name);
};

} // namespace orvane
