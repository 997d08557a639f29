#pragma once

#include "app/platform/embedded_web_view_controller.h"

#include <QColor>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <list>
#include <memory>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace orvane {

class WebViewContentSchemeHandler;
class WebViewLockedPage;

// One page on Qt WebEngine behind the embedded web view interface. Script
// channels ride on a web channel whose only object forwards (channel name,
// text) pairs to the handlers registered here.
class QtWebEngineWebViewController final : public QObject, public EmbeddedWebViewController {
    Q_OBJECT
public:
    // A preview page (preview true) has no channels and keeps to the origin
    // of the address it loads; the program's pages show only its content.
    QtWebEngineWebViewController(QWebEngineProfile *profile, WebViewContentSchemeHandler *content,
                                 bool preview = false);
    ~QtWebEngineWebViewController() override;

    void addJavaScriptChannel(const QString &name, ChannelHandler handler) override;
    void setOnPageFinished(std::function<void()> callback) override;
    void setOnWebResourceError(std::function<void(const EmbeddedWebResourceError &)> callback) override;
    QUrl currentUrl() const override { return m_currentUrl; }
    void clearCache() override;
    void setBackgroundColor(const QColor &color) override;
    void loadHtmlString(const QString &html) override;
    QCoro::Task<void> executeScript(const QString &script) override;
    QCoro::Task<QString> executeScriptReturningResult(const QString &script) override;
    QWidget *surface() override;
    void dispose() override;

    // The bridge object's entry: a message the page posted on `channel`.
    Q_INVOKABLE void deliver(const QString &channel, const QString &message);
    // For tests of what the page was kept from.
    int refusedNavigations() const;
    int deniedPermissions() const;
    int nativeDisposals() const { return m_nativeDisposals; }

protected:
    QCoro::Task<void> loadUrl(const QUrl &url) override;

private:
    struct PendingResult;
    void installChannelScript();

    QPointer<QWebEngineView> m_view;
    WebViewLockedPage *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    QPointer<WebViewContentSchemeHandler> m_content;
    QMap<QString, ChannelHandler> m_handlers;
    std::function<void()> m_onPageFinished;
    std::function<void(const EmbeddedWebResourceError &)> m_onError;
    QUrl m_currentUrl;
    bool m_preview = false;
    int m_nativeDisposals = 0;
    QUrl m_published;
    std::list<std::shared_ptr<PendingResult>> m_pending;
    bool m_disposed = false;
};

} // namespace orvane
