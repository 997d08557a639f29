#pragma once

#include "app/core/slot_table.h"

#include <QString>

#include <functional>
#include <optional>

namespace orvane {

// What the turn rules need of the turn runner, which sits above this folder:
// its reading of a reply as a confirmation or as taking up the assistant's
// offer. The shell installs the runner's rules at start-up; until then no
// text counts as either.
struct AiTurnRuleHooks {
    std::function<bool(const QString &text)> isBareConfirmation;
    std::function<bool(const std::optional<QString> &latestAssistantText, const QString &reply)>
        looksLikeAcceptingSuggestion;

    ORVANE_SLOTS("AiTurnRuleHooks", isBareConfirmation, looksLikeAcceptingSuggestion)

    static void install(AiTurnRuleHooks hooks);
    static const AiTurnRuleHooks &current();
    static bool callIsBareConfirmation(const QString &text);
    static bool callLooksLikeAcceptingSuggestion(const std::optional<QString> &latestAssistantText,
                                                 const QString &reply);
};

} // namespace orvane
