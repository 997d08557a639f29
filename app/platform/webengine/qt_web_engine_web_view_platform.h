#pragma once

#include "app/platform/embedded_web_view_platform.h"

#include <QString>

class QWebEngineProfile;

namespace orvane {

class WebViewContentSchemeHandler;

// Embedded pages on Qt WebEngine. Every page shares one private, memory-only
// profile that reaches nothing but the program's own content scheme: the
// request interceptor refuses every other address, and pages cannot
// navigate or open windows. The engine's sandbox stays on; as root Chromium
// runs only without it, so there the platform is offered only when
// QTWEBENGINE_DISABLE_SANDBOX=1 was set on purpose.
class QtWebEngineWebViewPlatform final : public EmbeddedWebViewPlatform {
public:
    static constexpr const char *kScheme = "orvane-view";

    // Before the application object: the content scheme and shared GL
    // contexts must be known to the engine before it starts.
    static void prepareBeforeApplication();
    // The content scheme alone: for an engine loaded after the application
    // object, before its first page.
    static void registerContentScheme();
    // Whether the engine may run in this process (see above), and why not.
    static bool canRunHere(QString *reason = nullptr);
    // Registers the platform when it can run here; logs once when it cannot.
    static void install();

    std::unique_ptr<EmbeddedWebViewController> createController() override;
    std::unique_ptr<EmbeddedWebViewController> createPreviewController() override;

private:
    QWebEngineProfile *profile();
    QWebEngineProfile *previewProfile();

    QWebEngineProfile *m_profile = nullptr;
    QWebEngineProfile *m_previewProfile = nullptr;
    WebViewContentSchemeHandler *m_content = nullptr;
};

} // namespace orvane
