#pragma once

#include <QByteArray>
#include <QHash>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace orvane {

// Serves the pages given to embedded web views from memory, each at an
// address of its own on the program's scheme; an unknown address fails.
class WebViewContentSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // A new address for `html`.
    QUrl publish(const QByteArray &html);
    void withdraw(const QUrl &url);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QHash<QString, QByteArray> m_pages;
    quint64 m_next = 0;
};

} // namespace orvane
