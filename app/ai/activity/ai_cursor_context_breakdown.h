#pragma once

#include <QtGlobal>

namespace orvane {

// How the agent's context window is filled, in tokens. The first six parts
// are fixed overhead; summary, conversation and draft give way first when the
// whole must fit a budget.
struct AiCursorContextBreakdown {
    qint64 systemTokens = 0;
    qint64 toolDefinitionTokens = 0;
    qint64 rulesTokens = 0;
    qint64 skillTokens = 0;
    qint64 mcpTokens = 0;
    qint64 subagentTokens = 0;
    qint64 summaryTokens = 0;
    qint64 conversationTokens = 0;
    qint64 draftTokens = 0;

    qint64 fixedTokens() const;
    qint64 totalTokens() const;
    AiCursorContextBreakdown fittedToBudget(qint64 budget) const;

    friend bool operator==(const AiCursorContextBreakdown &, const AiCursorContextBreakdown &) = default;
};

} // namespace orvane
