#pragma once

#include <QString>

namespace orvane {

// Whether the web engine may run in this process. Its sandbox stays on; as
// root Chromium runs only without it, so there the engine is offered only
// when QTWEBENGINE_DISABLE_SANDBOX=1 was set on purpose. Asked at start-up,
// before the engine itself is loaded.
class WebEngineSandbox {
public:
    static bool canRunHere(QString *reason = nullptr);
};

} // namespace orvane
