/*
 * Checks the two kinds of page the platform makes: a program page, which talks to the program on
 * named channels, and a preview, which takes no channel and is kept on its own origin. Loopback
 * servers that count their requests play the sites, so a blocked navigation shows as a count that
 * stays at zero. Tasks are run by a helper that turns errors into text, which lets a test compare
 * strings, with an empty one for success. Pages belong to the fixture, which disposes them before
 * the platform goes.
 */
#include "app/core/errors.h"
#include "app/platform/embedded_web_view_controller.h"
#include "app/platform/embedded_web_view_lifecycle_helper.h"
#include "app/platform/loopback_http_server.h"
#include "app/platform/webengine/qt_web_engine_web_view_controller.h"
#include "app/platform/webengine/qt_web_engine_web_view_platform.h"

#include "tests/webengine/web_engine_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace orvane {
namespace {

bool previewWaitFor(const std::function<bool()> &done, int ms) { return test::webEngineWaitFor(done, ms); }

// Runs a task to its end; the error, if any, comes back as text.
template<typename T>
QString previewRun(QCoro::Task<T> task, T *out = nullptr, int ms = 15000)
{
    // Set on both the normal and the failing path, so it tells a task that ended from one that ran
    // out of time.
    bool done = false;
    QString error;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            // A void task has no value to store, and the other branch would not compile for it.
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
            } else {
                T value = co_await std::move(task);
                if (out)
                    *out = value;
            }
        } catch (...) {
            // Caught inside the coroutine: an exception that left it would skip the line that sets
            // done, and the caller would wait out the full time.
            error = errorText(std::current_exception());
        }
        done = true;
    };
    auto running = body();
    previewWaitFor([&] { return done; }, ms);
    // A timeout has its own text, so it cannot be taken for the empty string of a success.
    return done ? error : QStringLiteral("not finished");
}

// The error text is dropped here, so a script that fails or takes too long gives an empty string.
QString previewScript(EmbeddedWebViewController &page, const QString &script)
{
    QString result;
    previewRun(page.executeScriptReturningResult(script), &result);
    return result;
}

// A site on 127.0.0.1 whose pages the test writes.
class PreviewSite {
public:
    // The handler keeps this, so a site must stay where it was built. Port 0 lets the system pick
    // a free port, which origin() reads back afterwards.
    PreviewSite()
    {
        server.listen(0);
        server.setHandler([this](const LoopbackHttpRequest &request, LoopbackResponder responder) {
            // Counted before the path is looked up, so a request answered with 404 counts too and
            // a count of zero means that no request came at all.
            ++requests;
            paths.append(request.path);
            responder.send(pages.contains(request.path) ? 200 : 404, "text/html; charset=utf-8",
                           pages.value(request.path, QByteArray("missing")));
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); }

    LoopbackHttpServer server;
    QMap<QString, QByteArray> pages;
    QStringList paths;
    int requests = 0;
};

class WebViewPreviewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto &page : pages)
            page->dispose();
        pages.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The reference is to the controller and not to its slot in the vector, so it stays valid when
    // a later call makes the vector grow.
    EmbeddedWebViewController &make(bool preview)
    {
        pages.push_back(preview ? platform.createPreviewController() : platform.createController());
        return *pages.back();
    }

    QtWebEngineWebViewPlatform platform;
    std::vector<std::unique_ptr<EmbeddedWebViewController>> pages;
};

// A srcdoc frame would normally share its parent's origin; a sandbox with only allow-scripts gives
// it an opaque one. Each attempt in the frame has its own try block, so one that throws does not
// keep the next from running.
TEST_F(WebViewPreviewTest, AProgramPageSpeaksOnlyFromItsMainFrameOnNamedChannels)
{
    EmbeddedWebViewController &page = make(false);
    QStringList received;
    page.addJavaScriptChannel(QStringLiteral("MermaidSvg"), [&](const QString &m) { received.append(m); });
    // Neither name is a JavaScript identifier: one starts with a digit, the other holds a hyphen.
    for (const char *bad : {"1bad", "a-b"}) {
        try {
            page.addJavaScriptChannel(QString::fromLatin1(bad), [](const QString &) {});
            ADD_FAILURE() << bad;
        } catch (const OrvaneError &error) {
            EXPECT_EQ(error.message(), "Invalid JavaScript channel");
        }
    }
    int finished = 0;
    page.setOnPageFinished([&] { ++finished; });
    // The sandboxed frame is another origin: it sees no channel of its own
    // and cannot reach its parent's.
    // The main frame speaks once more when the frame has loaded, that is
    // after the frame's own script ran: whatever that script could send
    // has come by then, on the same channel.
    page.loadHtmlString(QStringLiteral(
        "<!DOCTYPE html><html><body><script>window.MermaidSvg.postMessage('x');</script>"
        "<iframe sandbox='allow-scripts' onload=\"window.MermaidSvg.postMessage('loaded')\" srcdoc=\"<script>"
        "try{window.MermaidSvg.postMessage('own');}catch(e){}"
        "try{parent.MermaidSvg.postMessage('parent');}catch(e){}"
        "try{window.top.MermaidSvg.postMessage('top');}catch(e){}"
        "</script>\"></iframe></body></html>"));
    ASSERT_TRUE(previewWaitFor([&] { return finished > 0 && received.contains(QStringLiteral("loaded")); }, 30000));
    // The whole list is compared, so an 'own', 'parent' or 'top' from the frame would fail the
    // test.
    EXPECT_EQ(received, (QStringList{QStringLiteral("x"), QStringLiteral("loaded")}));
}

TEST_F(WebViewPreviewTest, APreviewStaysOnItsOriginAndIsGrantedNothing)
{
    // Both sites are on the same host, but their different ports make them different origins.
    PreviewSite site, other;
    other.pages.insert(QStringLiteral("/"), "<p>elsewhere</p>");
    site.pages.insert(QStringLiteral("/"), "<!DOCTYPE html><p id=t>home</p><a id=inner href='/b'>b</a>");
    site.pages.insert(QStringLiteral("/b"), "<!DOCTYPE html><p id=t>second</p>");
    // The counters read below are reached through the engine's own controller type. static_cast
    // checks nothing at run time, so this relies on the platform making controllers of that type.
    auto &page = static_cast<QtWebEngineWebViewController &>(make(true));
    int finished = 0;
    page.setOnPageFinished([&] { ++finished; });
    EXPECT_THROW(page.addJavaScriptChannel(QStringLiteral("MermaidSvg"), [](const QString &) {}), OrvaneError);

    // QUrl reads this text as a relative path without a scheme, so the task fails before any page
    // is loaded.
    EXPECT_EQ(previewRun(page.loadRequest(QUrl(QStringLiteral("example.org")))), "ArgumentError: Missing scheme");
    EXPECT_TRUE(page.currentUrl().isEmpty());
    EXPECT_EQ(page.refusedNavigations(), 0) << "refused before the engine saw it";

    EXPECT_EQ(previewRun(page.loadRequest(QUrl(site.origin() + QStringLiteral("/")))), "");
    ASSERT_TRUE(previewWaitFor([&] { return finished >= 1; }, 30000));
    EXPECT_EQ(previewScript(page, QStringLiteral("document.getElementById('t').textContent")), "home");

    // Within the origin a link is followed; another origin is refused.
    previewScript(page, QStringLiteral("document.getElementById('inner').click();"));
    // The first load counted one, the followed link makes it two.
    ASSERT_TRUE(previewWaitFor([&] { return finished >= 2; }, 30000));
    EXPECT_EQ(previewScript(page, QStringLiteral("document.getElementById('t').textContent")), "second");
    previewScript(page, QStringLiteral("window.location.href='%1/';").arg(other.origin()));
    previewScript(page, QStringLiteral("window.open('%1/');").arg(other.origin()));
    // Nothing signals a navigation that did not happen, so the test gives both attempts 1500 ms
    // and then looks at the counts.
    previewWaitFor([] { return false; }, 1500);
    EXPECT_EQ(other.requests, 0);
    // Two attempts were made but only one has to be counted: window.open need not get as far as a
    // navigation.
    EXPECT_GE(page.refusedNavigations(), 1);
    EXPECT_EQ(previewScript(page, QStringLiteral("document.getElementById('t').textContent")), "second");

    // Permissions are denied without a prompt; local files stay unread.
    previewScript(page, QStringLiteral("window.perm='asked';Notification.requestPermission().then(function(r){window.perm=r;});"
                                       "fetch('file:///etc/hostname').then(function(){window.file='read';},"
                                       "function(){window.file='refused';});"));
    // The promise settles later, so the page keeps 'asked' until then and the test polls for a
    // change.
    ASSERT_TRUE(previewWaitFor([&] { return previewScript(page, QStringLiteral("window.perm")) != "asked"; }, 15000));
    EXPECT_EQ(previewScript(page, QStringLiteral("window.perm")), "denied");
    EXPECT_GE(page.deniedPermissions(), 1);
    // While the fetch is pending window.file is undefined; the fallback turns that into an empty
    // string that the wait can test.
    ASSERT_TRUE(previewWaitFor([&] { return !previewScript(page, QStringLiteral("window.file||''")).isEmpty(); }, 15000));
    EXPECT_EQ(previewScript(page, QStringLiteral("window.file")), "refused");
}

TEST_F(WebViewPreviewTest, AFailedLoadReportsItsKindAndDisposalHappensOnce)
{
    auto &page = static_cast<QtWebEngineWebViewController &>(make(true));
    std::optional<EmbeddedWebResourceError> failure;
    page.setOnWebResourceError([&](const EmbeddedWebResourceError &error) { failure = error; });
    quint16 closedPort = 0;
    {
        // The system hands this server a free port, and when the block ends nothing listens there
        // any more, so a connection to it is refused.
        LoopbackHttpServer probe;
        ASSERT_TRUE(probe.listen(0));
        closedPort = probe.port();
    }
    // An empty text means only that the request was started; the failed connection is reported to
    // the callback set above.
    EXPECT_EQ(previewRun(page.loadRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)))), "");
    ASSERT_TRUE(previewWaitFor([&] { return failure.has_value(); }, 30000));
    EXPECT_EQ(failure->kind, EmbeddedWebResourceError::Kind::connection) << failure->description.toStdString();

    previewRun(EmbeddedWebViewLifecycleHelper::disposeController(&page));
    // The second call must find the page already disposed. It also stays in the fixture's list, so
    // TearDown calls dispose on it again.
    previewRun(EmbeddedWebViewLifecycleHelper::disposeController(&page));
    EXPECT_EQ(page.nativeDisposals(), 1);
}

} // namespace
} // namespace orvane
