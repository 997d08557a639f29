#pragma once

#include "app/ai/activity/ai_turn_mode_router.h"

namespace orvane {

// Cheap text patterns that route thanks, confirmations, status checks, pure
// questions and short follow-ups without the fallback heuristics.
class AiTurnCostFastPath {
public:
    static std::optional<AiTurnModeRouteResult> tryRoute(AiAgentMode composerMode, bool hasAttachments,
                                                         std::optional<AiAgentMode> stickyMode, const QString &text);
    // The mode a context usage preview assumes before anything is typed.
    static AiAgentMode previewEffectiveMode(AiAgentMode composerMode, std::optional<AiAgentMode> stickyMode);

    static AiTurnModeRouteResult _direct(AiAgentMode mode, const QString &reason);
    static AiAgentMode _stickyOrAgent(AiAgentMode composerMode, std::optional<AiAgentMode> stickyMode);
    static std::optional<AiAgentMode> _pinnedOr(AiAgentMode composerMode, std::optional<AiAgentMode> stickyMode);
    static bool _isConfirmation(const QString &trimmedText);
    static bool _looksLikeNewFeatureAsk(const QString &text);
};

} // namespace orvane
