/*
 * Holds one process-wide set of rule hooks, which install replaces as a whole and the call
 * functions consult on each use.
 */
#include "app/ai/activity/ai_turn_rule_hooks.h"

namespace orvane {
namespace {

AiTurnRuleHooks &installedTurnRuleHooks()
{
    static AiTurnRuleHooks hooks;
    return hooks;
}

} // namespace

void AiTurnRuleHooks::install(AiTurnRuleHooks hooks) { installedTurnRuleHooks() = std::move(hooks); }

const AiTurnRuleHooks &AiTurnRuleHooks::current() { return installedTurnRuleHooks(); }

bool AiTurnRuleHooks::callIsBareConfirmation(const QString &text)
{
    const auto &check = installedTurnRuleHooks().isBareConfirmation;
    // Calling an empty std::function throws, so the test on the left must come first; it makes a
    // missing hook answer false.
    return check && check(text);
}

bool AiTurnRuleHooks::callLooksLikeAcceptingSuggestion(const std::optional<QString> &latestAssistantText,
                                                       const QString &reply)
{
    const auto &check = installedTurnRuleHooks().looksLikeAcceptingSuggestion;
    return check && check(latestAssistantText, reply);
}

} // namespace orvane
