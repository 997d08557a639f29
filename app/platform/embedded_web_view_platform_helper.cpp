/*
 * Keeps one process-wide shared pointer to the web view platform, which registration replaces and
 * lookups copy. A caller that holds its copy keeps that platform alive after the slot is given
 * another one or nullptr.
 */
#include "app/platform/embedded_web_view_platform_helper.h"

#include "app/platform/embedded_web_view_platform.h"

#include <utility>

namespace orvane {

namespace {
std::shared_ptr<EmbeddedWebViewPlatform> &webViewPlatformSlot()
{
    // Built on first use, so it exists whatever the order of static initialisation.
    static std::shared_ptr<EmbeddedWebViewPlatform> slot;
    return slot;
}
} // namespace

void EmbeddedWebViewPlatformHelper::registerPlatform(std::shared_ptr<EmbeddedWebViewPlatform> platform)
{
    webViewPlatformSlot() = std::move(platform);
}

void EmbeddedWebViewPlatformHelper::setPlatformForTests(std::shared_ptr<EmbeddedWebViewPlatform> platform)
{
    webViewPlatformSlot() = std::move(platform);
}

std::shared_ptr<EmbeddedWebViewPlatform> EmbeddedWebViewPlatformHelper::platform()
{
    return webViewPlatformSlot();
}

bool EmbeddedWebViewPlatformHelper::isRegistered()
{
    return static_cast<bool>(webViewPlatformSlot());
}

} // namespace orvane
