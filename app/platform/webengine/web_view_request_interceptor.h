#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace orvane {

// The embedded pages' only way out: every request for an address outside the
// program's own content scheme is refused before it leaves the engine.
class WebViewRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    int refusedCount() const { return m_refused; }

private:
    int m_refused = 0;
};

} // namespace orvane
