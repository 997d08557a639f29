/*
 * Tests a prompt against text patterns in a fixed order and returns a route at the first match; no
 * value means the caller has to decide. The order matters, since a short message can fit several
 * tests: thanks, confirmations, status checks and questions are all tried before the general rule
 * for short follow-ups. Confirmations and follow-ups run in the composer's mode when one is
 * pinned, and otherwise in the chat's sticky mode. The patterns are built once, on first use, and
 * no other state is kept.
 */
#include "app/ai/activity/ai_turn_cost_fast_path.h"

#include "app/ai/activity/ai_turn_rule_hooks.h"
#include "app/ai/model/ai_text_pattern.h"

namespace orvane {
namespace {

// The modes a follow-up may carry on in. Ask, plan and auto_ are left out, so a sticky value of
// those does not count as work in progress.
bool keepsWorkingMode(AiAgentMode mode)
{
    return mode == AiAgentMode::agent || mode == AiAgentMode::debug || mode == AiAgentMode::multitask;
}

AiAgentMode concreteModeOf(AiAgentMode mode) { return AiAgentModeX::fromEffectiveId(AiAgentModeX::id(mode)); }

// Anchored at both ends: "Thank you!" matches, "thanks, now fix the footer" does not and goes on
// to the later tests.
const AiTextPattern &thanksOnlyPattern()
{
    static const AiTextPattern pattern(
        QStringLiteral("^\\s*(thanks?(?:\\s*you)?|thx|ty|appreciate\\s*it)\\s*[.!?]?\\s*$"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

// The whole message must be the confirmation, apart from one closing mark. "ok." matches, "yes,
// but rename it" does not.
const AiTextPattern &confirmationPattern()
{
    static const AiTextPattern pattern(
        QStringLiteral("^\\s*(?:y|yes|yeah|yep|yup|ok|okay|sure|go|go\\s*ahead|go\\s*on|go\\s*for\\s*it|let'?s\\s*go|"
                       "do\\s*it|please|pls|fix\\s*it|you\\s*fix\\s*it|continue|proceed|ship\\s*it|lgtm|"
                       "sounds?\\s*good|that\\s*works?|apply\\s*it|make\\s*the\\s*change)\\s*[.!?]?\\s*$"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

// Tested apart from questions because "status" or "any update" needs no question mark and would
// otherwise pass as a short follow-up to a working mode.
const AiTextPattern &statusCheckPattern()
{
    static const AiTextPattern pattern(
        QStringLiteral("^\\s*(what\\s+changed[?]?|status[?]?|any\\s+update[?]?|done[?]?|did\\s+it\\s+work[?]?|"
                       "still\\s+broken[?]?)\\s*$"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

const AiTextPattern &questionLeadPattern()
{
    static const AiTextPattern pattern(
        QStringLiteral("^\\s*(how|what|why|when|where|which|who|can\\s+i|should\\s+i|is\\s+there|do\\s+i|does|did|"
                       "explain|summarize|review)\\b"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

} // namespace

std::optional<AiTurnModeRouteResult> AiTurnCostFastPath::tryRoute(AiAgentMode composerMode, bool hasAttachments,
                                                                  std::optional<AiAgentMode> stickyMode,
                                                                  const QString &text)
{
    // A pinned Ask or Plan wins over the text, so this comes before the empty check and holds for
    // an empty prompt too.
    if (composerMode == AiAgentMode::ask || composerMode == AiAgentMode::plan)
        return AiTurnModeRouteResult::pinned(composerMode);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        // Without text or attachments there is nothing to judge, so the decision goes back to the
        // caller.
        if (!hasAttachments)
            return std::nullopt;
        return _direct(_stickyOrAgent(composerMode, stickyMode),
                       QStringLiteral("Fast-path: attachment-only → direct Agent"));
    }
    if (thanksOnlyPattern().isMatch(trimmed))
        return _direct(AiAgentMode::ask, QStringLiteral("Fast-path: thanks-only → Ask"));
    // Comes before the question test, so "ok, go ahead?" counts as consent despite its question
    // mark.
    if (_isConfirmation(trimmed)) {
        const AiAgentMode mode = _stickyOrAgent(composerMode, stickyMode);
        return _direct(mode, QStringLiteral("Fast-path: confirmation → direct ") + AiAgentModeX::label(mode));
    }
    if (statusCheckPattern().isMatch(trimmed))
        return _direct(AiAgentMode::ask, QStringLiteral("Fast-path: status check → Ask"));

    // Overrules the question test for requests phrased politely: "fix the header, ok?" ends in a
    // question mark but starts with "fix", so it is not sent to Ask.
    static const AiTextPattern imperativeLead(
        QStringLiteral("^\\s*(please\\s+)?(fix|patch|implement|add|create|build|scaffold|rewrite|migrate|refactor|"
                       "delete|remove|rename|wire)\\b"),
        AiTextPattern::CaseInsensitive);
    const bool question = trimmed.endsWith(QLatin1Char('?')) || questionLeadPattern().isMatch(trimmed);
    // A question longer than 280 characters is not taken as a plain one. It is also too long for
    // the 96-character rule below, so it ends without a route.
    if (question && !imperativeLead.isMatch(trimmed) && trimmed.size() <= 280)
        return _direct(AiAgentMode::ask, QStringLiteral("Fast-path: pure question → Ask"));

    // Needs a working sticky mode. With sticky debug, "also the footer" stays in debug, while "new
    // page for invoices" falls through because it opens new work.
    if (trimmed.size() <= 96 && stickyMode && keepsWorkingMode(*stickyMode) && !_looksLikeNewFeatureAsk(trimmed)) {
        // A sticky mode is present here, so _pinnedOr yields a value for either kind of composer
        // mode and the default is not reached.
        const AiAgentMode mode = _pinnedOr(composerMode, stickyMode).value_or(AiAgentMode::agent);
        return _direct(mode, QStringLiteral("Fast-path: short sticky follow-up → direct ") +
                                 AiAgentModeX::label(*stickyMode));
    }
    return std::nullopt;
}

// Differs from _stickyOrAgent under auto_: a sticky plan or ask is returned as it is here, whereas
// _stickyOrAgent turns it into agent.
AiAgentMode AiTurnCostFastPath::previewEffectiveMode(AiAgentMode composerMode, std::optional<AiAgentMode> stickyMode)
{
    if (composerMode == AiAgentMode::ask || composerMode == AiAgentMode::plan)
        return composerMode;
    if (composerMode != AiAgentMode::auto_)
        return concreteModeOf(composerMode);
    if (!stickyMode || *stickyMode == AiAgentMode::auto_)
        return AiAgentMode::agent;
    return *stickyMode;
}

// The flags keep their defaults: no turn plan, a direct reply, and prior work continued.
AiTurnModeRouteResult AiTurnCostFastPath::_direct(AiAgentMode mode, const QString &reason)
{
    AiTurnModeRouteResult result;
    result.effectiveMode = mode;
    result.reason = reason;
    return result;
}

// A pinned composer mode comes first, then a working sticky mode, then agent. With auto_ and
// sticky ask the result is agent, since a confirmation or an attachment calls for a mode that can
// do work.
AiAgentMode AiTurnCostFastPath::_stickyOrAgent(AiAgentMode composerMode, std::optional<AiAgentMode> stickyMode)
{
    if (composerMode != AiAgentMode::auto_)
        return concreteModeOf(composerMode);
    if (stickyMode && keepsWorkingMode(*stickyMode))
        return *stickyMode;
    return AiAgentMode::agent;
}

std::optional<AiAgentMode> AiTurnCostFastPath::_pinnedOr(AiAgentMode composerMode,
                                                         std::optional<AiAgentMode> stickyMode)
{
    if (composerMode == AiAgentMode::auto_)
        return stickyMode;
    return concreteModeOf(composerMode);
}

bool AiTurnCostFastPath::_isConfirmation(const QString &trimmedText)
{
    if (AiTurnRuleHooks::callIsBareConfirmation(trimmedText))
        return true;
    if (confirmationPattern().isMatch(trimmedText))
        return true;
    // The loose pattern matches anywhere in the text, so it is limited to 64 characters; in a
    // longer message a word like "continue" may be just part of a request.
    if (trimmedText.size() > 64)
        return false;
    // Has to be tested before the loose pattern, or "don't fix it" would count as consent because
    // it contains "fix it".
    static const AiTextPattern negation(QStringLiteral("\\b(don'?t|do not|never|stop|cancel)\\b"),
                                        AiTextPattern::CaseInsensitive);
    // Finds consent inside a short sentence, such as "great, please proceed with that", which the
    // anchored pattern rejects.
    static const AiTextPattern looseConfirmation(
        QStringLiteral("\\b(go\\s*ahead|fix\\s*it|do\\s*it|continue|proceed|ship\\s*it|apply\\s*(?:it|the\\s*change)|"
                       "make\\s*the\\s*change)\\b"),
        AiTextPattern::CaseInsensitive);
    if (negation.isMatch(trimmedText))
        return false;
    return looseConfirmation.isMatch(trimmedText);
}

// A match only blocks the short follow-up rule; tryRoute then returns no route and leaves the
// choice to its caller.
bool AiTurnCostFastPath::_looksLikeNewFeatureAsk(const QString &text)
{
    static const AiTextPattern newFeature(
        QStringLiteral("\\b(new\\s+(screen|page|feature|flow|view)|scaffold|greenfield|from\\s+scratch|"
                       "landing\\s+page|whole\\s+app)\\b"),
        AiTextPattern::CaseInsensitive);
    return newFeature.isMatch(text);
}

} // namespace orvane
