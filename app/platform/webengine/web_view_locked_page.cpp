#include "app/platform/webengine/web_view_locked_page.h"

namespace orvane {

bool WebViewLockedPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Frames a page makes for itself (about:blank, srcdoc) stay inside it;
    // the page itself never leaves the address it was given.
    if (!isMainFrame && (url.scheme() == QLatin1String("about") || url.isEmpty()))
        return true;
    if (isMainFrame && url == m_allowed && type != NavigationTypeLinkClicked && type != NavigationTypeFormSubmitted)
        return true;
    ++m_refused;
    return false;
}

QWebEnginePage *WebViewLockedPage::createWindow(WebWindowType) { return nullptr; }

} // namespace orvane
