#pragma once

#include "app/core/ordered_json.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The design workbench's Figma sign-in in the browser. Registered at start-up.
class FigmaSignIn {
public:
    static constexpr const char *portName = "FigmaSignIn";

    virtual ~FigmaSignIn() = default;

    // The token record of a completed sign-in; none when no authorisation
    // arrived in time. Failures are thrown with a sentence for the user.
    virtual QCoro::Task<std::optional<Json>> authorize() = 0;
};

} // namespace orvane
