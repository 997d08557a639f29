#include "app/platform/webengine/web_view_locked_page.h"

namespace orvane {

WebViewLockedPage::WebViewLockedPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    // Nobody is asked: a page the agent wrote must not reach the camera,
    // the microphone or the user's location through a prompt.
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl &origin, Feature feature) {
        ++m_denied;
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
}

bool WebViewLockedPage::isSameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool WebViewLockedPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Frames a page makes for itself (about:blank, srcdoc) stay inside it;
    // the page itself never leaves the address it was given.
    if (!isMainFrame && (url.scheme() == QLatin1String("about") || url.isEmpty()))
        return true;
    if (m_origin) {
        if (isSameOrigin(url, m_allowed))
            return true;
    } else if (isMainFrame && url == m_allowed && type != NavigationTypeLinkClicked &&
               type != NavigationTypeFormSubmitted) {
        return true;
    }
    ++m_refused;
    return false;
}

QWebEnginePage *WebViewLockedPage::createWindow(WebWindowType) { return nullptr; }

} // namespace orvane
