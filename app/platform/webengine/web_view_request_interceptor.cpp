/*
 * Blocks and counts requests whose scheme lies outside the reach chosen for the profile, and
 * leaves the others untouched.
 */
#include "app/platform/webengine/web_view_request_interceptor.h"

#include "app/platform/webengine/qt_web_engine_web_view_platform.h"

#include <QWebEngineUrlRequestInfo>

namespace orvane {

void WebViewRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QString scheme = info.requestUrl().scheme().toLower();
    if (m_reach == Reach::programContent && scheme == QLatin1String(QtWebEngineWebViewPlatform::kScheme))
        return;
    // A list of what is allowed: a scheme missing here, such as ftp, falls through to the refusal
    // below.
    static const QStringList webSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"),
                                        QStringLiteral("wss"), QStringLiteral("data"), QStringLiteral("blob")};
    if (m_reach == Reach::web && webSchemes.contains(scheme))
        return;
    ++m_refused;
    info.block(true);
}

} // namespace orvane
