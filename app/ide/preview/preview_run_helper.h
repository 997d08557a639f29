#pragma once

#include "app/ide/preview/debug_session_model.h"

#include <QString>

#include <optional>

namespace orvane {

// When the preview's start, stop and open-in-browser buttons are enabled.
class PreviewRunHelper {
public:
    // An open project (a blank folder counts as none) and no session that is
    // starting, running or paused.
    static bool canStart(const std::optional<QString> &projectRoot, const DebugSessionModel &session);
    // Starting, running, paused or failed.
    static bool canStop(const DebugSessionModel &session);
    // Running with a preview address.
    static bool canOpenInBrowser(const DebugSessionModel &session);
};

} // namespace orvane
