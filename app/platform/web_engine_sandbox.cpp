/*
 * Refuses the web engine to an effective root user unless QTWEBENGINE_DISABLE_SANDBOX is exactly
 * "1"; `reason` is written only on refusal and may be null.
 */
#include "app/platform/web_engine_sandbox.h"

#include <QByteArray>

#include <unistd.h>

namespace orvane {

bool WebEngineSandbox::canRunHere(QString *reason)
{
    if (::geteuid() == 0 && qgetenv("QTWEBENGINE_DISABLE_SANDBOX") != "1") {
        if (reason)
            *reason = QStringLiteral("the web engine's sandbox cannot run as root; set QTWEBENGINE_DISABLE_SANDBOX=1 "
                                     "to run it without one");
        return false;
    }
    return true;
}

} // namespace orvane
