#pragma once

#include "app/ai/model/ai_model_effort.h"
#include "app/ai/model/ai_model_option.h"

#include <QList>
#include <QStringList>

namespace orvane {

// What the composer may offer for a model's reasoning.
struct CursorModelThinkingCapabilities {
    bool supportsThinkingToggle = false;
    bool thinkingAlwaysOn = false;
    QList<AiModelEffort> effortLevels;

    friend bool operator==(const CursorModelThinkingCapabilities &,
                           const CursorModelThinkingCapabilities &) = default;
};

class CursorModelThinkingHelper {
public:
    // Derived from the agent definition of the model's agent id.
    static CursorModelThinkingCapabilities capabilitiesFor(const AiModelOption &model);
    static bool supportsThinkingToggle(const AiModelOption &model);
    static bool supportsEffort(const AiModelOption &model);
    // The efforts named by agent values, each once, in order of first appearance.
    static QList<AiModelEffort> effortLevelsFromApiValues(const QStringList &values);

private:
    static bool _hasOffValue(const QStringList &values);
};

} // namespace orvane
