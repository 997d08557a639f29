#pragma once

#include "app/ai/activity/ai_cursor_context_breakdown.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace orvane {

// Estimates the agent's context before a turn. The project's rule files and
// MCP servers are read at most once per root every 20 seconds, and rule
// files are counted again only when their fingerprint changes; both caches
// live for the process.
class AiCursorContextEstimator {
public:
    using TokenCounter = std::function<qint64(const QString &text)>;
    using McpEstimator = std::function<qint64(const QString &projectRoot)>;

    static constexpr qint64 diskOverheadMaxAgeMs = 20000;
    static constexpr int diskOverheadMaxRoots = 9;
    static constexpr int fingerprintRuleFileLimit = 48;
    static constexpr qint64 tokensPerTool = 110;

    static AiCursorContextBreakdown estimate(qint64 messageTokens, const QStringList &toolNames, qint64 draftTokens,
                                             bool includeSubagents, qint64 skillTokens, const QString &projectRoot,
                                             qint64 summaryTokens);
    static qint64 estimateFixedOverheadTokens(const QStringList &toolNames, qint64 skillTokens,
                                              const QString &projectRoot, bool includeSubagentDefs = false);

    // Texts are counted for the model the conversation is bound to; a test
    // may count otherwise. MCP servers come from the integrations unless an
    // estimator is installed. Installing either clears the caches.
    static void setTokenCounterForTest(TokenCounter counter);
    static void setMcpEstimator(McpEstimator estimator);
    static void resetCaches();

    static qint64 _leanSystemPromptTokens();
    static qint64 _estimateToolDefinitionTokens(const QStringList &toolNames);
    static qint64 _estimateSubagentDefinitionTokens();
    static qint64 _estimateProjectRulesTokens(const QString &projectRoot);
    static QString _projectRulesFingerprint(const QString &projectRoot);
    static qint64 _readTextTokens(const TokenCounter &counter, const QString &path);
    static QString _posixJoin(const QString &root, const QString &child);
    // The roots of the disk overhead cache, first inserted first.
    static QStringList _diskOverheadCacheRoots();
};

} // namespace orvane
