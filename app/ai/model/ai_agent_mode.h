#pragma once

#include <QString>

namespace orvane {

enum class AiAgentMode { auto_, agent, plan, debug, multitask, ask };

struct AiAgentModeX {
    // The mode's name ("auto", "agent", ...).
    static QString id(AiAgentMode mode);
    static QString label(AiAgentMode mode);
    // Exact match of an id; `auto` when none matches.
    static AiAgentMode fromId(const QString &id);
    // The mode a turn actually runs in: never `auto`.
    static AiAgentMode fromEffectiveId(const QString &id);
    static QString autoSwitchNotice(bool autoModeOn, AiAgentMode previous, AiAgentMode next);
    static QString modeSuggestionNotice();
};

} // namespace orvane
