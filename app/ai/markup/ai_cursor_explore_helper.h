#pragma once

#include "app/core/ordered_json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

class AiToolPayloadMap;

// The exploration block the agent's reads and searches are listed in: one
// per reply, rewritten in place where it first appeared.
class AiCursorExploreHelper {
public:
    static bool isExploreTool(const QString &toolName);
    static bool shouldRecordStatus(const QString &toolStatus);
    // Identifies a call without a call id by its tool and arguments.
    static QString dedupeKey(const std::optional<Json> &args, const QString &argsSummary, const QString &toolName);
    // "explore: src/app.ts:10-29", "grep: TODO in lib" ...; none for a tool
    // that explores nothing or a call without the value its line needs.
    static std::optional<QString> exploreLineFromToolCall(const std::optional<Json> &args,
                                                          const QString &argsSummary, const QString &toolName);

    static const QString &marker();
    // None for no lines.
    static std::optional<QString> activityFenceFromLines(const QStringList &lines);
    static QString upsertSynthesizedFence(const QString &text, const QString &block);

private:
    static std::optional<QString> _readLine(const AiToolPayloadMap &args, const QString &argsSummary);
    static std::optional<QString> _grepLine(const AiToolPayloadMap &args);
    static std::optional<QString> _globLine(const AiToolPayloadMap &args);
    static std::optional<QString> _semanticLine(const AiToolPayloadMap &args);
    static std::optional<QString> _webSearchLine(const AiToolPayloadMap &args);
    static std::optional<QString> _browseLine(const AiToolPayloadMap &args);
    static std::optional<QString> _fetchLine(const AiToolPayloadMap &args);
    static std::optional<QString> _pathFromSummary(const QString &argsSummary);
};

} // namespace orvane
