/*
 * Holds published HTML in memory and answers the engine's GET requests for it until the page is
 * withdrawn.
 */
#include "app/platform/webengine/web_view_content_scheme_handler.h"

#include "app/platform/webengine/qt_web_engine_web_view_platform.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

namespace orvane {

QUrl WebViewContentSchemeHandler::publish(const QByteArray &html)
{
    // The counter only grows, so a withdrawn address is not handed out again: the first page is
    // page-1, the next page-2.
    const QString key = QStringLiteral("page-%1").arg(++m_next);
    m_pages.insert(key, html);
    return QUrl(QString::fromLatin1(QtWebEngineWebViewPlatform::kScheme) + QStringLiteral(":") + key);
}

void WebViewContentSchemeHandler::withdraw(const QUrl &url) { m_pages.remove(url.path()); }

void WebViewContentSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const auto found = m_pages.constFind(job->requestUrl().path());
    if (job->requestMethod() != QByteArrayLiteral("GET") || found == m_pages.constEnd()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job is the buffer's parent, so the body outlives this call and is freed with the job.
    auto *body = new QBuffer(job);
    body->setData(*found);
    body->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
}

} // namespace orvane
