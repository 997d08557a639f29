#include "app/platform/webengine/web_view_request_interceptor.h"

#include "app/platform/webengine/qt_web_engine_web_view_platform.h"

#include <QWebEngineUrlRequestInfo>

namespace orvane {

void WebViewRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (info.requestUrl().scheme() == QLatin1String(QtWebEngineWebViewPlatform::kScheme))
        return;
    ++m_refused;
    info.block(true);
}

} // namespace orvane
