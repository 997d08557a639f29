/*
 * Forwards each request for a web view controller to a platform that loaded() fetches from the
 * engine's module on first use. That first use also makes a global OpenGL share context if there
 * is none. Either the platform or the failure text is then kept and answers later requests.
 */
#include "host/deferred_web_view_platform.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/embedded_web_view_controller.h"
#include "app/platform/embedded_web_view_platform_helper.h"
#include "app/platform/program_module.h"
#include "app/platform/web_engine_sandbox.h"
#include "host/web_engine_module/web_engine_module.h"

#include <QCoreApplication>
#include <QOpenGLContext>

QT_BEGIN_NAMESPACE
// Exported by Qt Gui for the web engine, which sets its shared context the same way.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace orvane {
namespace {

QOpenGLContext *deferredShareContext = nullptr;

// Runs while the application object is being destroyed. The global pointer is cleared before the
// delete so that it never dangles, and only if it still names this context.
void dropDeferredShareContext()
{
    if (QOpenGLContext::globalShareContext() == deferredShareContext)
        qt_gl_set_global_share_context(nullptr);
    delete deferredShareContext;
    deferredShareContext = nullptr;
}

// A share context that already exists is used as it is and stays with its owner; no cleanup is
// registered for it.
void ensureShareContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    deferredShareContext = new QOpenGLContext;
    // The format has to be set before create(), which is when it takes effect.
    deferredShareContext->setFormat(QSurfaceFormat::defaultFormat());
    deferredShareContext->create();
    qAddPostRoutine(dropDeferredShareContext);
    qt_gl_set_global_share_context(deferredShareContext);
}

} // namespace

QStringList DeferredWebViewPlatform::moduleFolders()
{
    return ProgramModule::folders();
}

void DeferredWebViewPlatform::install()
{
    QString reason;
    if (!WebEngineSandbox::canRunHere(&reason)) {
        log(QStringLiteral("Embedded web view not available: ") + reason);
        return;
    }
    EmbeddedWebViewPlatformHelper::registerPlatform(std::make_shared<DeferredWebViewPlatform>());
}

EmbeddedWebViewPlatform &DeferredWebViewPlatform::loaded()
{
    if (m_loaded)
        return *m_loaded;
    // A failure text also marks that loading was tried: once it is set, the module is not looked
    // for again.
    if (m_failure.isEmpty()) {
        ensureShareContext();
        m_loaded = ProgramModule::make<EmbeddedWebViewPlatform>(QLatin1String(kWebEngineModuleName),
                                                                kWebEngineModuleEntry, m_folders,
                                                                QStringLiteral("web engine module"), &m_failure);
        if (!m_loaded)
            log(QStringLiteral("Embedded web view not available: ") + m_failure);
    }
    if (!m_loaded)
        throw OrvaneError(OrvaneError::Kind::State, m_failure);
    return *m_loaded;
}

// Lets the OrvaneError from loaded() through, so a caller gets an exception, not a null pointer,
// when the module cannot be loaded.
std::unique_ptr<EmbeddedWebViewController> DeferredWebViewPlatform::createController()
{
    return loaded().createController();
}

std::unique_ptr<EmbeddedWebViewController> DeferredWebViewPlatform::createPreviewController()
{
    return loaded().createPreviewController();
}

} // namespace orvane
