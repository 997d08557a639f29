/*
 * Releases a web view's engine page on demand; a null controller counts as nothing to do, and a
 * failed dispose ends as a log line.
 */
#include "app/platform/embedded_web_view_lifecycle_helper.h"

#include "app/core/log.h"
#include "app/core/errors.h"
#include "app/platform/embedded_web_view_controller.h"

namespace orvane {

QCoro::Task<void> EmbeddedWebViewLifecycleHelper::disposeController(EmbeddedWebViewController *controller)
{
    if (!controller)
        co_return;
    try {
        controller->dispose();
    } catch (...) {
        log(QStringLiteral("EmbeddedWebViewController.disposeNative: ") + errorText(std::current_exception()));
    }
    co_return;
}

} // namespace orvane
