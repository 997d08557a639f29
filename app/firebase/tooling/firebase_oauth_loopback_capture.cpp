#include "app/firebase/tooling/firebase_oauth_loopback_capture.h"

#include "app/core/clock.h"
#include "app/firebase/tooling/oauth_loopback_html_helper.h"
#include "app/platform/loopback_http_server.h"
#include "app/platform/pkce_helper.h"

#include <QCoreApplication>

#include <coroutine>

namespace orvane {

namespace {

const QString kCaptureReturnText = QStringLiteral("You can close this tab and return to Orvane Vivodur.");

// One waiter of waitForCode: woken by the completion or by its own limit.
struct CaptureWait {
    std::coroutine_handle<> handle;
    bool woken = false;

    void wake()
    {
        if (std::exchange(woken, true))
            return;
        // Resumed from the event loop, never inside the request handler or
        // the timer that woke it.
        if (auto h = std::exchange(handle, nullptr))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

struct CaptureWaitAwaiter {
    std::shared_ptr<CaptureWait> wait;
    bool await_ready() const noexcept { return wait->woken; }
    void await_suspend(std::coroutine_handle<> h) noexcept { wait->handle = h; }
    void await_resume() const noexcept {}
};

} // namespace

struct FirebaseOAuthLoopbackCapture::Completion {
    bool done = false;
    std::optional<QString> code;
    QList<std::weak_ptr<CaptureWait>> waiters;

    // Only the first completion counts.
    void complete(std::optional<QString> value)
    {
        if (std::exchange(done, true))
            return;
        code = std::move(value);
        for (const std::weak_ptr<CaptureWait> &weak : std::as_const(waiters)) {
            if (const std::shared_ptr<CaptureWait> wait = weak.lock())
                wait->wake();
        }
        waiters.clear();
    }
};

FirebaseOAuthLoopbackCapture::FirebaseOAuthLoopbackCapture(QString redirectUri, QString expectedState,
                                                           QList<std::shared_ptr<LoopbackHttpServer>> servers)
    : m_redirectUri(std::move(redirectUri)), m_expectedState(std::move(expectedState)),
      m_completion(std::make_shared<Completion>()), m_servers(std::move(servers))
{
    for (const std::shared_ptr<LoopbackHttpServer> &server : std::as_const(m_servers)) {
        server->setHandler([this](const LoopbackHttpRequest &request, LoopbackResponder responder) {
            handleRequest(request, std::move(responder));
        });
    }
}

FirebaseOAuthLoopbackCapture::~FirebaseOAuthLoopbackCapture() { close(); }

void FirebaseOAuthLoopbackCapture::handleRequest(const LoopbackHttpRequest &request, LoopbackResponder responder)
{
    const auto answer = [&responder](const QString &title, const QString &message, OAuthLoopbackPageTone tone) {
        OAuthLoopbackHtmlHelper::respond(responder, message, OAuthLoopbackProvider::firebase, title, tone);
    };
    const auto failed = [&] {
        answer(QStringLiteral("Sign-in failed"),
               QStringLiteral("Firebase did not return a login code. Return to Orvane Vivodur and try again."),
               OAuthLoopbackPageTone::error);
        m_completion->complete(std::nullopt);
    };
    if (request.malformed) {
        failed();
        return;
    }
    if (request.method != "GET") {
        responder.send(405, "text/plain", QByteArray());
        return;
    }
    if (request.path == QLatin1String("/favicon.ico")) {
        responder.send(404, "text/plain", QByteArray());
        return;
    }
    if (request.query.hasQueryItem(QStringLiteral("error"))) {
        answer(QStringLiteral("Sign-in cancelled"), kCaptureReturnText, OAuthLoopbackPageTone::cancelled);
        m_completion->complete(std::nullopt);
        return;
    }
    const QString state = request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).trimmed();
    const QString code = request.query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).trimmed();
    if (PkceHelper::sameState(m_expectedState, state) && !code.isEmpty()) {
        answer(QStringLiteral("Signed in to Firebase"), kCaptureReturnText, OAuthLoopbackPageTone::success);
        m_completion->complete(code);
        return;
    }
    failed();
}

QCoro::Task<std::optional<QString>> FirebaseOAuthLoopbackCapture::waitForCode()
{
    const std::shared_ptr<Completion> completion = m_completion;
    if (!completion->done) {
        auto wait = std::make_shared<CaptureWait>();
        completion->waiters.append(wait);
        TimerHandle limit = Clock::instance().singleShot(kWaitForCodeMs, [wait] { wait->wake(); });
        CaptureWaitAwaiter woken{wait};
        co_await woken;
        limit.cancel();
    }
    const std::optional<QString> code = completion->done ? completion->code : std::nullopt;
    co_return code;
}

void FirebaseOAuthLoopbackCapture::close()
{
    m_completion->complete(std::nullopt);
    for (const std::shared_ptr<LoopbackHttpServer> &server : std::as_const(m_servers))
        server->close();
}

} // namespace orvane
