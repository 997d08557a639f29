#pragma once

#include "app/ai/model/ai_agent_mode.h"
#include "app/core/ordered_json.h"

#include <QString>

#include <optional>

namespace orvane {

// What one effective composer mode means for an agent turn: the request's
// wire fields, which extra legs the runner may take, and the binding text the
// task message opens with.
struct AiCursorModeContract {
    QString wireMode;
    bool answerOnly = false;
    bool runsDeliveryContinuations = false;
    bool editsProject = false;
    bool runsCriticLeg = false;
    bool revertsProjectWrites = false;
    bool sendsSubagents = false;
    bool autoReview = false;
    QString modeInstruction;

    // Auto, and anything that is no concrete mode, runs as Agent.
    static AiCursorModeContract forEffectiveMode(AiAgentMode mode);

    // The sub-agents a turn may hand to the agent, keyed by name in the order
    // the agent lists them. With model parameters every entry carries them.
    static Json cursorSubagentDefinitions(const Json &modelParams = Json::object());

    // The mode the agent asked to switch to through a tool call: "plan",
    // "agent" or the requested id as given ("ask", "debug").
    static std::optional<QString> switchModeTargetFromToolCall(const Json &arguments, const Json &result,
                                                               const std::optional<QString> &toolName);
    static std::optional<QString> planBodyFromToolCall(const Json &arguments, const Json &result,
                                                       const std::optional<QString> &toolName);
    static std::optional<QString> planBodyFromAssistantResponse(const QString &reply);

    // The paragraph on sub-agents that closes the Plan, Debug and Agent texts.
    static const QString &subagentParagraph();

    friend bool operator==(const AiCursorModeContract &, const AiCursorModeContract &) = default;
};

} // namespace orvane
