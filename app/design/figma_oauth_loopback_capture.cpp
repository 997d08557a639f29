/*
 * Receives the browser's redirect on a loopback port and hands its login code to a waiting
 * coroutine. start() binds the servers and builds the capture, whose handler answers each request
 * with a page and settles the result through complete(). waitForCode() sleeps until that happens,
 * the time limit passes or close() is called. The result is settled once and stays readable
 * afterwards, so it does not matter whether the redirect or the wait comes first.
 */
#include "app/design/figma_oauth_loopback_capture.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/firebase/tooling/oauth_loopback_html_helper.h"
#include "app/platform/loopback_http_server.h"
#include "app/platform/pkce_helper.h"
#include "app/toolchain/preview_port_helper.h"

#include <QHostAddress>
#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace orvane {

namespace {

const QString kFigmaReturnText = QStringLiteral("You can close this tab and return to Orvane Vivodur.");

int &figmaLoopbackPortSlot()
{
    static int port = FigmaOAuthLoopbackHelper::kDefaultLoopbackPort;
    return port;
}

} // namespace

FigmaOAuthLoopbackCapture::FigmaOAuthLoopbackCapture(QString redirectUri, QString expectedState,
                                                     QList<std::shared_ptr<LoopbackHttpServer>> servers)
    : m_redirectUri(std::move(redirectUri)), m_expectedState(std::move(expectedState)), m_servers(std::move(servers))
{
    // The handlers hold a bare `this`, so no server may deliver a request once the capture is
    // gone; the destructor closes them.
    for (const std::shared_ptr<LoopbackHttpServer> &server : std::as_const(m_servers)) {
        server->setHandler([this](const LoopbackHttpRequest &request, LoopbackResponder responder) {
            handleRequest(request, std::move(responder));
        });
    }
}

FigmaOAuthLoopbackCapture::~FigmaOAuthLoopbackCapture() { close(); }

void FigmaOAuthLoopbackCapture::complete(std::optional<QString> code)
{
    // Only the first answer counts.
    if (m_done)
        return;
    // Flag and code are set before the signal, because a woken waiter reads m_code, and its
    // close() may call back into complete().
    m_done = true;
    m_code = std::move(code);
    emit completed();
}

// A method other than GET and the browser's own favicon request are answered without ending the
// wait. Any other request settles it: with the code if the state matches and a code is present,
// otherwise with none.
void FigmaOAuthLoopbackCapture::handleRequest(const LoopbackHttpRequest &request, LoopbackResponder responder)
{
    const auto answer = [&responder](const QString &title, const QString &message, OAuthLoopbackPageTone tone) {
        OAuthLoopbackHtmlHelper::respond(responder, message, OAuthLoopbackProvider::figma, title, tone);
    };
    if (!request.malformed && request.method != "GET") {
        responder.send(405, "text/plain", QByteArray());
        return;
    }
    if (!request.malformed && request.path == QLatin1String("/favicon.ico")) {
        responder.send(404, "text/plain", QByteArray());
        return;
    }
    if (!request.malformed && request.query.hasQueryItem(QStringLiteral("error"))) {
        answer(QStringLiteral("Sign-in cancelled"), kFigmaReturnText, OAuthLoopbackPageTone::cancelled);
        complete(std::nullopt);
        return;
    }
    const QString state = request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).trimmed();
    const QString code = request.query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).trimmed();
    if (!request.malformed && PkceHelper::sameState(m_expectedState, state) && !code.isEmpty()) {
        // The page is sent before complete(), which can wake the waiter and lead to the servers
        // being closed.
        answer(QStringLiteral("Signed in to Figma"), kFigmaReturnText, OAuthLoopbackPageTone::success);
        complete(code);
        return;
    }
    answer(QStringLiteral("Sign-in failed"),
           QStringLiteral("Figma did not return a login code. Return to Orvane Vivodur and try again."),
           OAuthLoopbackPageTone::error);
    complete(std::nullopt);
}

QCoro::Task<std::optional<QString>> FigmaOAuthLoopbackCapture::waitForCode()
{
    // If the redirect has already arrived, its signal is past and waiting for another would hang;
    // the stored code is returned directly.
    if (!m_done) {
        QPointer<FigmaOAuthLoopbackCapture> self(this);
        // A browser that never comes back ends the wait with none.
        TimerHandle limit = Clock::instance().singleShot(kWaitForCodeMs, this, [this] { complete(std::nullopt); });
        co_await qCoro(this, &FigmaOAuthLoopbackCapture::completed);
        limit.cancel();
        // The capture may have been destroyed during the wait, so its members are read only after
        // this check.
        if (!self)
            co_return std::nullopt;
    }
    const std::optional<QString> code = m_code;
    co_return code;
}

void FigmaOAuthLoopbackCapture::close()
{
    // Ends a pending wait with none; a code that was already stored is kept.
    complete(std::nullopt);
    for (const std::shared_ptr<LoopbackHttpServer> &server : std::as_const(m_servers))
        server->close();
}

int FigmaOAuthLoopbackHelper::loopbackPort() { return figmaLoopbackPortSlot(); }

void FigmaOAuthLoopbackHelper::setLoopbackPort(int port)
{
    // Port 0 or 70000, for instance, falls back to the default.
    figmaLoopbackPortSlot() = port > 0 && port <= 65535 ? port : kDefaultLoopbackPort;
}

QString FigmaOAuthLoopbackHelper::redirectUri()
{
    return QStringLiteral("http://127.0.0.1:%1/callback").arg(loopbackPort());
}

QCoro::Task<std::shared_ptr<FigmaOAuthLoopbackCapture>> FigmaOAuthLoopbackHelper::start(QString state)
{
    const int port = loopbackPort();
    QCoro::Task<void> freeing = PreviewPortHelper::ensureLoopbackPortAvailable(port);
    co_await std::move(freeing);
    QList<std::shared_ptr<LoopbackHttpServer>> servers;
    auto ipv4 = std::make_shared<LoopbackHttpServer>();
    if (!ipv4->listen(QHostAddress(QHostAddress::LocalHost), quint16(port)))
        throw OrvaneError(PreviewPortHelper::portInUseMessage(port));
    servers.append(ipv4);
    auto ipv6 = std::make_shared<LoopbackHttpServer>();
    if (ipv6->listen(QHostAddress(QHostAddress::LocalHostIPv6), quint16(port)))
        servers.append(ipv6);
    else
        log(QStringLiteral("FigmaOAuthLoopbackHelper: IPv6 bind skipped \u2014 ") + ipv6->errorString());
    co_return std::make_shared<FigmaOAuthLoopbackCapture>(redirectUri(), state, servers);
}

} // namespace orvane
