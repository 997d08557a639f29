/*
 * Picks a turn's mode in up to three steps. A pinned Ask or Plan is returned at once; auto_ goes
 * through the fast path and then, if that has no answer, a question heuristic; another pinned mode
 * is used directly. The result is then fitted to the composer's mode, which adds the pin to the
 * reason. The route is a coroutine but awaits nothing, and the router holds no state between
 * turns.
 */
#include "app/ai/activity/ai_turn_mode_router.h"

#include "app/ai/activity/ai_turn_cost_fast_path.h"
#include "app/ai/model/ai_text_pattern.h"
#include "app/core/ordered_json.h"

namespace orvane {
namespace {

AiTurnModeRouteResult routeResultWith(AiAgentMode mode, const QString &reason)
{
    AiTurnModeRouteResult result;
    result.effectiveMode = mode;
    result.reason = reason;
    return result;
}

bool isAskOrPlan(AiAgentMode mode) { return mode == AiAgentMode::ask || mode == AiAgentMode::plan; }

} // namespace

AiTurnModeRouteResult AiTurnModeRouteResult::pinned(AiAgentMode mode)
{
    return routeResultWith(mode, QStringLiteral("Pinned ") + AiAgentModeX::label(mode) + QStringLiteral(" mode"));
}

// The sticky mode is kept when there is one, whatever it is, and agent is used otherwise. The
// reason reads the same in both cases, so the mode has to be taken from effectiveMode.
AiTurnModeRouteResult AiTurnModeRouteResult::fallback(std::optional<AiAgentMode> mode)
{
    return routeResultWith(mode.value_or(AiAgentMode::agent), QStringLiteral("Router fallback — direct Agent reply"));
}

QString AiTurnModeRouteResult::toString() const
{
    Json json = Json::object();
    // toStdString encodes as UTF-8, so the arrows and dashes in the reasons survive the
    // conversion.
    json["effectiveMode"] = AiAgentModeX::id(effectiveMode).toStdString();
    json["needsTurnPlan"] = needsTurnPlan;
    json["replyDirectly"] = replyDirectly;
    json["continuesPriorWork"] = continuesPriorWork;
    json["reason"] = reason.toStdString();
    return jsonToQString(json);
}

AiTurnModeRouter &AiTurnModeRouter::instance()
{
    static AiTurnModeRouter router;
    return router;
}

// The text is taken by value, so the coroutine holds its own copy and does not depend on the
// caller's string.
QCoro::Task<AiTurnModeRouteOutcome> AiTurnModeRouter::route(AiAgentMode composerMode, bool hasAttachments,
                                                            std::optional<AiAgentMode> stickyMode, QString text) const
{
    AiTurnModeRouteOutcome outcome;
    if (isAskOrPlan(composerMode)) {
        outcome.route = AiTurnModeRouteResult::pinned(composerMode);
        co_return outcome;
    }
    AiTurnModeRouteResult result;
    if (composerMode == AiAgentMode::auto_) {
        // With no sticky mode, "rename the login button" matches no fast pattern, is no question
        // for the heuristic either, and ends as agent.
        const std::optional<AiTurnModeRouteResult> fast =
            AiTurnCostFastPath::tryRoute(AiAgentMode::auto_, hasAttachments, stickyMode, text);
        result = fast ? *fast : heuristicFallback(stickyMode, text);
    } else {
        result = routeResultWith(AiAgentModeX::fromEffectiveId(AiAgentModeX::id(composerMode)),
                                 QStringLiteral("Native harness — pinned composer mode"));
    }
    // Leaves an auto_ result unchanged. For a pinned mode the reason becomes "Pinned", the mode's
    // label, and then the native harness text set above.
    outcome.route = _clampToComposer(result, composerMode);
    co_return outcome;
}

// Broader than the fast path on questions: it knows leads such as "could" and "is" and has no
// length limit. "could you check the logs", without a question mark, goes to Ask here when the
// fast path gave no route.
AiTurnModeRouteResult AiTurnModeRouter::heuristicFallback(std::optional<AiAgentMode> stickyMode,
                                                          const QString &text) const
{
    static const AiTextPattern questionLead(
        QStringLiteral("^\\s*(what|which|who|where|when|why|how|should|can|could|would|is|are|do|does|did)\\b"),
        AiTextPattern::CaseInsensitive);
    static const AiTextPattern imperativeLead(
        QStringLiteral("^\\s*(please\\s+)?(implement|fix|add|create|build|wire|patch|delete)\\b"),
        AiTextPattern::CaseInsensitive);
    const QString trimmed = text.trimmed();
    const bool question = trimmed.endsWith(QLatin1Char('?')) || questionLead.isMatch(trimmed);
    // An imperative start outweighs a question mark, so "add a test?" is treated as work and not
    // as a question.
    if (question && !imperativeLead.isMatch(trimmed))
        return routeResultWith(AiAgentMode::ask, QStringLiteral("Heuristic fallback — question → Ask"));
    // Also the end for an empty prompt without attachments, which then runs in the sticky mode or
    // agent.
    return AiTurnModeRouteResult::fallback(stickyMode);
}

// Lets Ask and Plan results stand under a pinned working mode but replaces any other mode with the
// composer's. A multitask result under a pinned agent runs as agent, while an ask result stays ask
// and its reason names both modes.
AiTurnModeRouteResult AiTurnModeRouter::_clampToComposer(const AiTurnModeRouteResult &result,
                                                         AiAgentMode composerMode)
{
    if (composerMode == AiAgentMode::auto_)
        return result;
    if (isAskOrPlan(composerMode))
        return AiTurnModeRouteResult::pinned(composerMode);
    const QString composerLabel = AiAgentModeX::label(composerMode);
    if (isAskOrPlan(result.effectiveMode)) {
        return routeResultWith(result.effectiveMode, QStringLiteral("Pinned ") + composerLabel + QStringLiteral(" → ") +
                                                         AiAgentModeX::label(result.effectiveMode) +
                                                         QStringLiteral(" — ") + result.reason);
    }
    return routeResultWith(AiAgentModeX::fromEffectiveId(AiAgentModeX::id(composerMode)),
                           QStringLiteral("Pinned ") + composerLabel + QStringLiteral(" — ") + result.reason);
}

} // namespace orvane
