#pragma once

#include "app/ai/model/ai_context_usage_report.h"
#include "app/ai/model/ai_cursor_usage.h"
#include "app/remote/message_model.h"

#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace orvane {

// The chat history that fits the model's context window.
struct ConversationContextWindow {
    // Oldest first.
    QList<MessageModel> messages;
    // Fixed and draft tokens plus the included messages, capped at the window.
    qint64 usedTokens = 0;
    qint64 windowTokens = 0;
    // Eligible (not excluded) messages that did not fit.
    qint64 droppedCount = 0;

    double usageRatio() const;
    bool isNearLimit() const { return usageRatio() >= 0.85; }
};

// Decides how much of a chat's history goes with the next turn and reports
// how the context window fills; holds the token-count formats of the
// assistant's texts.
class ConversationContextHelper {
public:
    // Calibrated token count of a text for a model id ("" when none is bound).
    using Estimator = std::function<qint64(const QString &text, const QString &modelId)>;
    // An earlier assistant reply rewritten for the model's context.
    using HistorySanitizer = std::function<QString(const QString &reply)>;

    static constexpr qint64 kBudgetReserve = 512;
    static constexpr qint64 kMinimumMessageCap = 512;
    static constexpr qsizetype kLengthEstimateThreshold = 2000;

    // The process-wide helper on the calibrated estimator and the history
    // sanitizer.
    static ConversationContextHelper &instance();
    ConversationContextHelper(Estimator estimator, HistorySanitizer sanitizer);

    ConversationContextWindow compute(qint64 summaryTokens, const QSet<QString> &excludedMessageIds,
                                      const QList<MessageModel> &messages, const QString &draftText,
                                      qint64 windowTokens, qint64 fixedTokens) const;

    qint64 estimateTokens(const QString &text) const;
    void bindModelId(const QString &modelId);
    std::optional<QString> boundModelId() const { return m_modelId; }
    QString contentForContextEstimate(const MessageModel &message) const;
    qint64 estimateMessageTokens(const MessageModel &message) const;
    static qint64 perMessageTokenCap(qint64 windowTokens);
    qint64 estimateMessageTokensForBudget(const MessageModel &message, qint64 windowTokens) const;

    // The excluded ids whose messages would otherwise be sent.
    QSet<QString> manualExclusions(qint64 summaryTokens, const QList<MessageModel> &messages,
                                   const QString &draftText, const QSet<QString> &excludedMessageIds,
                                   qint64 windowTokens, qint64 fixedTokens) const;

    // `breakdown`: system prompt, tool definitions, rules, skills, MCP tools,
    // subagents, summarized conversation, conversation, draft.
    static AiContextUsageReport buildCursorUsageReport(const std::array<qint64, 9> &breakdown, qint64 windowTokens,
                                                       qint64 droppedMessageCount,
                                                       std::optional<AiCursorUsage> cursorReportedUsage = std::nullopt);
    static AiContextUsageReport emptyCursorUsageReport(qint64 windowTokens);
    // Over a positive window the six fixed parts stay and the rest of the
    // window goes to the summarized conversation, the conversation and the
    // draft, in that order.
    static std::array<qint64, 9> fittedToBudget(const std::array<qint64, 9> &breakdown, qint64 windowTokens);

    static QString formatTokenCountPrecise(qint64 count);
    static QString _formatCompactNumber(qint64 count);
    static QString _formatGroupedNumber(qint64 count);

private:
    Estimator m_estimator;
    HistorySanitizer m_sanitizer;
    std::optional<QString> m_modelId;
};

} // namespace orvane
