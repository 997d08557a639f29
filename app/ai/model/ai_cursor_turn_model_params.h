#pragma once

#include "app/core/ordered_json.h"

#include <QString>

namespace orvane {

// The model parameters of one agent turn.
struct AiCursorTurnModelParams {
    bool fastMode = false;
    // The thinking or effort parameter, when the model has one.
    QString paramId;
    QString paramValue;

    // [{id "fast", value "true"}] when fast, then {id, value} of the
    // parameter when both are set.
    Json toSdkParams() const
    {
        Json params = Json::array();
        if (fastMode)
            params.push_back(Json{{"id", "fast"}, {"value", "true"}});
        if (!paramId.trimmed().isEmpty() && !paramValue.trimmed().isEmpty())
            params.push_back(Json{{"id", paramId.trimmed().toStdString()}, {"value", paramValue.trimmed().toStdString()}});
        return params;
    }
};

} // namespace orvane
