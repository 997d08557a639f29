/*
 * Drives real web engine pages and checks what comes back by two routes: messages the page posts
 * on named channels, and values that scripts return. The fixture makes one controller for each
 * test, files the messages under their channel's name and counts finished loads. A test loads
 * HTML, turns the event loop until the counter or a message list moves, and then checks. The
 * platform has to be prepared before the application object exists, and a page has to be gone
 * before its platform.
 */
#include "app/ai/blocks/mermaid_webview_helper.h"
#include "app/platform/embedded_web_view_controller.h"
#include "app/platform/webengine/qt_web_engine_web_view_platform.h"

#include "tests/webengine/web_engine_wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSvgRenderer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace orvane;

namespace {

bool waitFor(const std::function<bool()> &done, int ms) { return orvane::test::webEngineWaitFor(done, ms); }

// Turns the event loop until the task has its value. When the time runs out the caller gets T(),
// for a script an empty string, so a result that matters needs its own check.
template<typename T>
T finish(QCoro::Task<T> task, int ms = 10000)
{
    std::optional<T> out;
    // The captures live in the lambda object and not in the coroutine's frame, so body has to stay
    // in scope for as long as the coroutine runs.
    auto body = [&]() -> QCoro::Task<void> { out = co_await std::move(task); };
    auto running = body();
    waitFor([&] { return out.has_value(); }, ms);
    return out.value_or(T());
}

class WebEnginePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QtWebEngineWebViewPlatform::canRunHere());
        page = platform.createController();
        for (const QString &name : {QStringLiteral("MermaidHeight"), QStringLiteral("MermaidError"),
                                    QStringLiteral("MermaidSvg"), QStringLiteral("Probe")}) {
            page->addJavaScriptChannel(name, [this, name](const QString &message) { messages[name].append(message); });
        }
        page->setOnPageFinished([this] { ++finished; });
    }

    void TearDown() override
    {
        // Deletions queued with deleteLater are carried out by the sendPostedEvents call below,
        // while platform still exists.
        page->dispose();
        page.reset();
        // The page goes before the profile it was made with.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared before page: members are destroyed in reverse order, so the platform outlives the
    // controller.
    QtWebEngineWebViewPlatform platform;
    std::unique_ptr<EmbeddedWebViewController> page;
    QMap<QString, QStringList> messages;
    int finished = 0;
};

} // namespace

// The shipped page with the bundled library draws a flowchart with SVG text
// labels, posts its height and the SVG, which QtSvg decodes.
TEST_F(WebEnginePageTest, TheShippedPageDrawsAFlowchartQtSvgCanShow)
{
    const QString html = MermaidWebviewHelper::inlinedShellHtml();
    // Qt's own setHtml is limited to 2 MB of content, so loading this page, above 2,097,152 bytes,
    // also shows that loadHtmlString copes with more.
    ASSERT_GT(html.toUtf8().size(), 2 * 1024 * 1024);
    page->loadHtmlString(html);
    ASSERT_TRUE(waitFor([this] { return finished > 0; }, 30000));

    const QString size = MermaidWebviewHelper::setNaturalSizeJavaScript(false);
    finish(page->executeScriptReturningResult(size));
    const QString render = MermaidWebviewHelper::renderJavaScript(QStringLiteral("graph TD\n  A[Start] --> B[Done]"));
    finish(page->executeScriptReturningResult(render));
    // Waiting for either outcome lets a drawing error fail the test at once with its text, not
    // after 30 seconds of silence.
    ASSERT_TRUE(waitFor([this] { return !messages[QStringLiteral("MermaidSvg")].isEmpty() ||
                                        !messages[QStringLiteral("MermaidError")].isEmpty(); }, 30000));
    ASSERT_TRUE(messages[QStringLiteral("MermaidError")].isEmpty()) << messages[QStringLiteral("MermaidError")].join(
        QLatin1Char('\n')).toStdString();
    // The height is not waited for, so this check needs the page to post it no later than the SVG.
    ASSERT_FALSE(messages[QStringLiteral("MermaidHeight")].isEmpty());
    bool ok = false;
    const double height = messages[QStringLiteral("MermaidHeight")].last().toDouble(&ok);
    EXPECT_TRUE(ok);
    EXPECT_GT(height, 20);

    const QString svg = messages[QStringLiteral("MermaidSvg")].last();
    EXPECT_TRUE(MermaidWebviewHelper::isDecodableSvg(svg));
    EXPECT_TRUE(svg.contains(QStringLiteral("Start")));
    EXPECT_TRUE(svg.contains(QStringLiteral("Done")));
    // QtSvg does not draw foreignObject content, so labels made of HTML would vanish from the
    // picture.
    EXPECT_FALSE(svg.contains(QStringLiteral("foreignObject")));

    // The second way to the drawing: a script reads it out of the page and its result is parsed,
    // with no channel involved.
    const QString polled = finish(page->executeScriptReturningResult(
        QString::fromLatin1(MermaidWebviewHelper::extractSvgJavaScript)));
    const std::optional<QString> parsed = MermaidWebviewHelper::parseExtractedSvg(polled);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(MermaidWebviewHelper::isDecodableSvg(*parsed));

    // A source the library cannot read comes back as an error text.
    messages.clear();
    // The arrow has no target node, which the library's parser rejects.
    const QString broken = MermaidWebviewHelper::renderJavaScript(QStringLiteral("graph TD\n  A -->"));
    finish(page->executeScriptReturningResult(broken));
    EXPECT_TRUE(waitFor([this] { return !messages[QStringLiteral("MermaidError")].isEmpty(); }, 30000));
}

// Nothing leaves the page: a fetch of an outside address is refused, by the
// shipped page's policy and, on a page without one, by the interceptor; the
// page cannot navigate away either.
TEST_F(WebEnginePageTest, APageReachesNothingOutside)
{
    // A server that really listens, so a refusal cannot come from a closed port.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        ++connections;
        delete server.nextPendingConnection();
    });
    const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    // Both handlers post, so the wait below ends whichever way the fetch goes.
    const QString probe = QStringLiteral(
        "fetch('%1').then(function(){window.Probe.postMessage('reached');},"
        "function(){window.Probe.postMessage('refused');});").arg(address);

    for (const QString &html : {MermaidWebviewHelper::inlinedShellHtml(),
                                QStringLiteral("<!DOCTYPE html><html><body><p>plain</p></body></html>")}) {
        messages.clear();
        // The counter runs on across both loads, so each load is measured against its own start.
        const int before = finished;
        page->loadHtmlString(html);
        ASSERT_TRUE(waitFor([&] { return finished > before; }, 30000));
        finish(page->executeScriptReturningResult(probe));
        ASSERT_TRUE(waitFor([this] { return !messages[QStringLiteral("Probe")].isEmpty(); }, 15000));
        EXPECT_EQ(messages[QStringLiteral("Probe")], QStringList{QStringLiteral("refused")});
    }
    // A fetch can be rejected in the page after its request went out, so the word 'refused' is not
    // enough; zero connections shows that nothing was sent.
    EXPECT_EQ(connections, 0);

    const int before = finished;
    finish(page->executeScriptReturningResult(QStringLiteral("window.location.href='%1';").arg(address)));
    // The condition never holds: this just runs the loop for 1500 ms to give the navigation time
    // to happen.
    waitFor([] { return false; }, 1500);
    EXPECT_EQ(finished, before);
    EXPECT_EQ(connections, 0);
    // The second page of the loop is still the one shown.
    EXPECT_EQ(finish(page->executeScriptReturningResult(QStringLiteral("document.body.textContent"))),
              QStringLiteral("plain"));
}

int main(int argc, char **argv)
{
    // Qt WebEngine needs its set-up, such as shared OpenGL contexts, before the application is
    // constructed, so these two lines cannot change places.
    QtWebEngineWebViewPlatform::prepareBeforeApplication();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
