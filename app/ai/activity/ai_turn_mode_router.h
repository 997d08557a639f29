#pragma once

#include "app/ai/model/ai_agent_mode.h"
#include "app/ai/model/ai_vertex_usage.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The mode one turn runs in and why it was chosen.
struct AiTurnModeRouteResult {
    AiAgentMode effectiveMode = AiAgentMode::agent;
    bool needsTurnPlan = false;
    bool replyDirectly = true;
    bool continuesPriorWork = true;
    QString reason;

    static AiTurnModeRouteResult pinned(AiAgentMode mode);
    static AiTurnModeRouteResult fallback(std::optional<AiAgentMode> mode);

    // The JSON form the chat sessions log, keys in field order.
    QString toString() const;

    friend bool operator==(const AiTurnModeRouteResult &, const AiTurnModeRouteResult &) = default;
};

struct AiTurnModeRouteOutcome {
    AiTurnModeRouteResult route;
    // Routing asks no model, so there is never usage to bill.
    std::optional<AiVertexUsage> usage;
};

// Decides a turn's effective mode from the composer's mode, the chat's sticky
// mode and the prompt, without calling a model.
class AiTurnModeRouter {
public:
    static AiTurnModeRouter &instance();

    QCoro::Task<AiTurnModeRouteOutcome> route(AiAgentMode composerMode, bool hasAttachments,
                                              std::optional<AiAgentMode> stickyMode, QString text) const;
    AiTurnModeRouteResult heuristicFallback(std::optional<AiAgentMode> stickyMode, const QString &text) const;
    static AiTurnModeRouteResult _clampToComposer(const AiTurnModeRouteResult &result, AiAgentMode composerMode);

private:
    AiTurnModeRouter() = default;
};

} // namespace orvane
