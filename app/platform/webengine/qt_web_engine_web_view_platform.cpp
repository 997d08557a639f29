/*
 * Gives embedded web views their engine profiles, one for the program's own pages and a separate
 * one for previews. Each profile is built when the first controller of its kind is created and
 * then reused by later ones. Both profiles become children of the application object, so that
 * object must exist before a controller is made. The content scheme has to be registered earlier
 * still, because the program profile installs its handler under that scheme's name.
 */
#include "app/platform/webengine/qt_web_engine_web_view_platform.h"

#include "app/core/log.h"
#include "app/platform/embedded_web_view_platform_helper.h"
#include "app/platform/web_engine_sandbox.h"
#include "app/platform/webengine/qt_web_engine_web_view_controller.h"
#include "app/platform/webengine/web_view_content_scheme_handler.h"
#include "app/platform/webengine/web_view_request_interceptor.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

namespace orvane {

void QtWebEngineWebViewPlatform::registerContentScheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QWebEngineUrlScheme scheme(kScheme);
    // Path syntax has no host part: in orvane-view:page-1 the path is page-1, the key under which
    // the content handler finds the page.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void QtWebEngineWebViewPlatform::prepareBeforeApplication()
{
    registerContentScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

bool QtWebEngineWebViewPlatform::canRunHere(QString *reason) { return WebEngineSandbox::canRunHere(reason); }

void QtWebEngineWebViewPlatform::install()
{
    QString reason;
    if (!canRunHere(&reason)) {
        log(QStringLiteral("Embedded web view not available: ") + reason);
        return;
    }
    EmbeddedWebViewPlatformHelper::registerPlatform(std::make_shared<QtWebEngineWebViewPlatform>());
}

QWebEngineProfile *QtWebEngineWebViewPlatform::profile()
{
    if (m_profile)
        return m_profile;
    // No storage name: nothing of the pages reaches the disk.
    m_profile = new QWebEngineProfile(QCoreApplication::instance());
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setUrlRequestInterceptor(new WebViewRequestInterceptor(m_profile));
    // The handler exists only from this point on, so m_content is null until profile() has run
    // once.
    m_content = new WebViewContentSchemeHandler(m_profile);
    m_profile->installUrlSchemeHandler(kScheme, m_content);
    return m_profile;
}

QWebEngineProfile *QtWebEngineWebViewPlatform::previewProfile()
{
    if (m_previewProfile)
        return m_previewProfile;
    // A profile of its own: the site under construction shares no cookies
    // or cache with the program's pages and never reaches their scheme.
    m_previewProfile = new QWebEngineProfile(QCoreApplication::instance());
    m_previewProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_previewProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_previewProfile->setUrlRequestInterceptor(
        new WebViewRequestInterceptor(m_previewProfile, WebViewRequestInterceptor::Reach::web));
    return m_previewProfile;
}

std::unique_ptr<EmbeddedWebViewController> QtWebEngineWebViewPlatform::createPreviewController()
{
    return std::make_unique<QtWebEngineWebViewController>(previewProfile(), nullptr, true);
}

std::unique_ptr<EmbeddedWebViewController> QtWebEngineWebViewPlatform::createController()
{
    // Fetched on a line of its own because profile() also creates m_content. As two arguments of
    // one call they could be evaluated in either order, and the first controller might get a null
    // handler.
    QWebEngineProfile *shared = profile();
    return std::make_unique<QtWebEngineWebViewController>(shared, m_content);
}

} // namespace orvane
