#pragma once

#include "app/ai/model/ai_cursor_usage.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace orvane {

// One segment of the context-usage bar.
struct AiContextSegment {
    QString id;
    QString label;
    qint64 tokens = 0;
    QColor color;

    // A segment of the window or of the agent's reported usage, with the
    // label and colour of its id (empty label and no colour for other ids).
    static AiContextSegment forId(const QString &id, qint64 tokens);

    friend bool operator==(const AiContextSegment &, const AiContextSegment &) = default;
};

// The breakdown of a chat's context window and the usage the agent reported
// for the last run. Everything derived is computed on each call.
struct AiContextUsageReport {
    QList<AiContextSegment> segments;
    // Sum of the eight always-present segments, at least 0 (no draft).
    qint64 contextTokens = 0;
    // 0 or less: unknown.
    qint64 windowTokens = 0;
    qint64 droppedMessageCount = 0;
    std::optional<AiCursorUsage> cursorReportedUsage;

    // The segments in their fixed order from the token counts of system
    // prompt, tool definitions, rules, skills, MCP tools, subagents,
    // summarized conversation, conversation and draft (listed only above 0).
    static AiContextUsageReport fromSegmentTokens(const std::array<qint64, 9> &tokens, qint64 windowTokens,
                                                  qint64 droppedMessageCount,
                                                  std::optional<AiCursorUsage> cursorReportedUsage = std::nullopt);

    qint64 billingContextTokens() const;
    bool isNearLimit() const;
    bool isOverLimit() const;
    int percentFull() const;
    qint64 displaySentTokens() const;
    qint64 orvaneOwnedTokens() const;
    // Segments above 0 tokens, largest first (equal sizes keep their order).
    QList<AiContextSegment> visibleSegments() const;
    QList<AiContextSegment> windowFillSegments() const;
    // At most one segment per id, the last one winning, in the panel's order.
    QList<AiContextSegment> panelSegments() const;
    // The agent's reported usage of the last run, as billed.
    QList<AiContextSegment> lastRunSegments() const;
};

} // namespace orvane
