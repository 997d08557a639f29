#pragma once

#include "app/ai/model/ai_model_effort.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace orvane {

// The agent parameters of one turn.
struct AiCursorTurnModelParams {
    bool fast = false;
    std::optional<QString> thinkingParameterId;
    std::optional<QString> thinkingValue;

    // The wire form: a list of {"id", "value"} maps, fast first.
    QList<QMap<QString, QString>> toSdkParams() const;
    bool isEmpty() const;

    friend bool operator==(const AiCursorTurnModelParams &, const AiCursorTurnModelParams &) = default;
};

class AiCursorTurnModelParamsResolver {
public:
    // The parameters the agent expects for the composer's state; empty for a
    // model id without an agent definition.
    static AiCursorTurnModelParams resolve(bool fastMode, bool maxMode, const QString &modelId,
                                           AiModelEffort effort, bool thinkingEnabled);
};

} // namespace orvane
