// The web engine as a module of the program, loaded at its first page (see
// DeferredWebViewPlatform): linked into the program, the engine made every
// start create an OpenGL context and map the engine's libraries before the
// first frame, whether or not a page was ever shown.

#include "app/platform/webengine/qt_web_engine_web_view_platform.h"
#include "host/web_engine_module/web_engine_module.h"

#include <QQuickWindow>

extern "C" Q_DECL_EXPORT void orvaneWebEnginePlatform(std::shared_ptr<orvane::EmbeddedWebViewPlatform> *platform)
{
    // What the engine sets up itself when it is loaded before the
    // application object: its pages draw through OpenGL.
    const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Vulkan)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    orvane::QtWebEngineWebViewPlatform::registerContentScheme();
    *platform = std::make_shared<orvane::QtWebEngineWebViewPlatform>();
}
