#pragma once

#include <QWebEngineUrlRequestInterceptor>

namespace orvane {

// The embedded pages' only way out. The program's own pages reach nothing
// but its content scheme; preview pages reach the web (http, https, their
// sockets and in-page data) but never local files or the program's pages.
class WebViewRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    enum class Reach { programContent, web };

    explicit WebViewRequestInterceptor(QObject *parent, Reach reach = Reach::programContent)
        : QWebEngineUrlRequestInterceptor(parent), m_reach(reach)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    int refusedCount() const { return m_refused; }

private:
    Reach m_reach;
    int m_refused = 0;
};

} // namespace orvane
