/*
 * Drives one QWebEngineView whose mode is fixed at construction: addresses load only in a preview,
 * and message channels exist only outside it. An injected script posts page messages over a
 * QWebChannel to the bridge, which hands them to deliver() and so to the handler of that channel.
 * loadHtmlString() publishes the text through the content handler and loads the address it gets
 * back. Script results arrive later and wait in m_pending. dispose() answers those waits with
 * empty text, withdraws the content and schedules the view's deletion; loads and scripts asked for
 * afterwards do nothing.
 */
#include "app/platform/webengine/qt_web_engine_web_view_controller.h"

#include "app/core/errors.h"
#include "app/platform/embedded_web_view_bridge_helper.h"
#include "app/platform/webengine/qt_web_engine_web_view_platform.h"
#include "app/platform/webengine/web_view_channel_bridge.h"
#include "app/platform/webengine/web_view_content_scheme_handler.h"
#include "app/platform/webengine/web_view_locked_page.h"

#include <QFile>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QPromise>
#include <QStringList>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <qcoro/qcorofuture.h>

namespace orvane {

namespace {

constexpr const char *kWebViewBridgeName = "orvaneWebViewBridge";
constexpr const char *kWebViewChannelScriptName = "orvane-web-view-channels";

QString webViewChannelLibrary()
{
    static const QString text = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return text;
}

QString webViewResultText(const QVariant &value)
{
    // Undefined and null both become empty text, so a caller cannot tell them from an empty
    // string.
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    const QJsonValue json = QJsonValue::fromVariant(value);
    // Objects and arrays come back as compact JSON, such as {"a":1}. Strings were returned above
    // as they are, without quotes.
    if (json.isObject() || json.isArray()) {
        const QJsonDocument doc = json.isObject() ? QJsonDocument(json.toObject()) : QJsonDocument(json.toArray());
        return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
    }
    return value.toString();
}

} // namespace

// One awaited script result. Either the engine's callback or dispose() completes it; the first
// call to finish() wins and a later one has no effect.
struct QtWebEngineWebViewController::PendingResult {
    QPromise<QString> promise;
    bool finished = false;

    void finish(const QString &text)
    {
        if (finished)
            return;
        finished = true;
        promise.addResult(text);
        promise.finish();
    }
};

QtWebEngineWebViewController::QtWebEngineWebViewController(QWebEngineProfile *profile,
                                                           WebViewContentSchemeHandler *content, bool preview)
    : m_content(content), m_preview(preview)
{
    // Created without a parent; dispose() schedules its deletion.
    m_view = new QWebEngineView();
    m_page = new WebViewLockedPage(profile, m_view);
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    m_view->setPage(m_page);
    // Laid out like a shown page even while it is never on screen.
    m_view->resize(1280, 720);

    // Empty addresses are ignored, so m_currentUrl keeps the last real one.
    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        if (!url.isEmpty())
            m_currentUrl = url;
    });
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // The page outlives dispose() until the event loop deletes it, so its signals can still
        // arrive and must be checked against m_disposed.
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && !m_disposed && m_onError)
            m_onError(EmbeddedWebViewBridgeHelper::resourceErrorForStatus(info.errorCode()));
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok && !m_disposed && m_onPageFinished)
            m_onPageFinished();
    });
    // A preview stops here and gets no channel, so the web pages it shows have no way to call into
    // the program.
    if (m_preview)
        return;

    m_channel = new QWebChannel(m_page);
    // The bridge hangs on the channel, which can outlive this controller because the view is
    // deleted later. The QPointer is null by then, and the message is dropped.
    QPointer<QtWebEngineWebViewController> self(this);
    auto *bridge = new WebViewChannelBridge(
        [self](const QString &channel, const QString &message) {
            if (self)
                self->deliver(channel, message);
        },
        m_channel);
    m_channel->registerObject(QString::fromLatin1(kWebViewBridgeName), bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
}

QtWebEngineWebViewController::~QtWebEngineWebViewController() { dispose(); }

void QtWebEngineWebViewController::addJavaScriptChannel(const QString &name, ChannelHandler handler)
{
    // Must come first, since installChannelScript() puts the name between quotes in script source
    // without escaping it.
    checkChannelName(name);
    if (m_preview)
        throw OrvaneError(OrvaneError::Kind::State, previewHasNoChannelsMessage);
    m_handlers.insert(name, std::move(handler));
    installChannelScript();
}

void QtWebEngineWebViewController::installChannelScript()
{
    if (m_disposed)
        return;
    QWebEngineScriptCollection &scripts = m_page->scripts();
    // One script serves all channels, so the old one has to go: a second copy would define the
    // same fixed window properties again, which throws in JavaScript. As scripts run at document
    // creation, a channel added after a load appears with the next one.
    for (const QWebEngineScript &old : scripts.find(QString::fromLatin1(kWebViewChannelScriptName)))
        scripts.remove(old);
    QStringList names;
    for (auto it = m_handlers.cbegin(); it != m_handlers.cend(); ++it)
        names.append(QStringLiteral("\"%1\"").arg(it.key()));
    // Messages posted before the channel connects wait in order.
    const QString shim = QStringLiteral(
        "(function(){var bridge=null,waiting=[];"
        "function send(n,m){if(bridge){bridge.post(n,m);}else{waiting.push([n,m]);}}"
        "new QWebChannel(qt.webChannelTransport,function(c){bridge=c.objects.%1;"
        "waiting.forEach(function(p){bridge.post(p[0],p[1]);});waiting=[];});"
        "[%2].forEach(function(n){Object.defineProperty(window,n,{value:Object.freeze({postMessage:"
        "function(m){send(n,String(m));}}),writable:false,configurable:false});});})();")
                              .arg(QString::fromLatin1(kWebViewBridgeName), names.join(QLatin1Char(',')));
    QWebEngineScript script;
    script.setName(QString::fromLatin1(kWebViewChannelScriptName));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // Must be the same world as in setWebChannel(), because qt.webChannelTransport exists only
    // there.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    // The library comes first because the shim uses QWebChannel as soon as it runs.
    script.setSourceCode(webViewChannelLibrary() + QStringLiteral("\n") + shim);
    scripts.insert(script);
}

void QtWebEngineWebViewController::deliver(const QString &channel, const QString &message)
{
    // Only the program's own document may speak: never a page it was
    // somehow moved to.
    if (m_disposed || m_page->url().scheme() != QLatin1String(QtWebEngineWebViewPlatform::kScheme))
        return;
    // A message for an unregistered channel, or one with an empty handler, is dropped.
    const auto found = m_handlers.constFind(channel);
    if (found != m_handlers.constEnd() && *found)
        (*found)(message);
}

void QtWebEngineWebViewController::setOnPageFinished(std::function<void()> callback)
{
    m_onPageFinished = std::move(callback);
}

void QtWebEngineWebViewController::setOnWebResourceError(std::function<void(const EmbeddedWebResourceError &)> callback)
{
    m_onError = std::move(callback);
}

void QtWebEngineWebViewController::clearCache()
{
    if (!m_disposed)
        m_page->profile()->clearHttpCache();
}

int QtWebEngineWebViewController::refusedNavigations() const { return m_page ? m_page->refusedNavigations() : 0; }

int QtWebEngineWebViewController::deniedPermissions() const { return m_page ? m_page->deniedPermissions() : 0; }

QCoro::Task<void> QtWebEngineWebViewController::loadUrl(const QUrl &url)
{
    // A disposed controller returns quietly even where the check below would throw. As this is a
    // coroutine, the error reaches the caller when the task is awaited.
    if (m_disposed)
        co_return;
    // The program's own pages are loaded with loadHtmlString only.
    if (!m_preview)
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("This page shows only the program's content."));
    m_currentUrl = url;
    m_page->allowOrigin(url);
    m_page->load(url);
}

void QtWebEngineWebViewController::setBackgroundColor(const QColor &color)
{
    if (!m_disposed)
        m_page->setBackgroundColor(color);
}

void QtWebEngineWebViewController::loadHtmlString(const QString &html)
{
    if (m_disposed || !m_content)
        return;
    // The former content is withdrawn first, so this controller has at most one address published
    // at a time.
    if (!m_published.isEmpty())
        m_content->withdraw(m_published);
    m_published = m_content->publish(html.toUtf8());
    m_page->allowOnly(m_published);
    m_page->load(m_published);
}

QCoro::Task<void> QtWebEngineWebViewController::executeScript(const QString &script)
{
    const QString result = co_await executeScriptReturningResult(script);
    Q_UNUSED(result);
}

QCoro::Task<QString> QtWebEngineWebViewController::executeScriptReturningResult(const QString &script)
{
    if (m_disposed)
        co_return QString();
    auto pending = std::make_shared<PendingResult>();
    pending->promise.start();
    QFuture<QString> future = pending->promise.future();
    m_pending.push_back(pending);
    // The engine's callback holds only a weak reference, so it does not keep an abandoned result
    // alive, and a late value is dropped.
    std::weak_ptr<PendingResult> weak = pending;
    m_page->runJavaScript(script, QWebEngineScript::MainWorld, [weak](const QVariant &value) {
        if (auto alive = weak.lock())
            alive->finish(webViewResultText(value));
    });
    // The controller may be destroyed during the wait, so members may be touched after co_await
    // only if this pointer is still set.
    QPointer<QtWebEngineWebViewController> self(this);
    const QString text = co_await future;
    if (self)
        m_pending.remove(pending);
    co_return text;
}

QWidget *QtWebEngineWebViewController::surface() { return m_view; }

void QtWebEngineWebViewController::dispose()
{
    if (m_disposed)
        return;
    // Set before anything is torn down, so that a nested call to dispose() returns at once.
    m_disposed = true;
    ++m_nativeDisposals;
    m_handlers.clear();
    m_onPageFinished = nullptr;
    // The list is moved out before the loop, since a coroutine that resumes removes its own entry
    // from m_pending.
    const auto pending = std::exchange(m_pending, {});
    for (const auto &result : pending)
        result->finish(QString());
    if (m_content && !m_published.isEmpty())
        m_content->withdraw(m_published);
    // Deletion waits for the event loop, because dispose() can be called while one of the page's
    // signals is still being handled.
    if (m_view)
        m_view->deleteLater();
}

} // namespace orvane
