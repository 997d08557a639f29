/*
 * Plays the browser's part in an OAuth sign-in: fixture tests start a capture on a free port, send
 * it real HTTP requests, and compare the page that comes back with the code waitForCode delivers.
 * The loopback port is a setting shared by the whole helper, so the fixture sets it before start
 * and puts the default back at the end. The capture's waits run on a virtual clock that a test
 * must advance, while network traffic needs the event loop pumped. The last test checks the HTML
 * page builder without any capture.
 */
#include "app/core/http_client.h"
#include "app/firebase/tooling/firebase_oauth_loopback_capture.h"
#include "app/firebase/tooling/firebase_oauth_loopback_helper.h"
#include "app/firebase/tooling/oauth_loopback_html_helper.h"
#include "app/toolchain/preview_port_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/loopback_ports.h"
#include "tests/fixtures/task_runner.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The request paths below spell this value out as st4te, so changing it here alone would turn
// their success pages into failures.
const char *const kState = "st4te";

// A capture on a port of its own, on virtual time.
class FirebaseOAuthLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FirebaseOAuthLoopbackHelper::setLoopbackPort(test::closedLoopbackPort());
        auto started = test::observe(FirebaseOAuthLoopbackHelper::start(QString::fromLatin1(kState)));
        // Events run before the clock moves so that start() can reach its wait on the port probe;
        // only then does advancing by kProbeSettleMs end that wait.
        test::processEvents();
        clock.advance(PreviewPortHelper::kProbeSettleMs);
        ASSERT_TRUE(test::pumpUntil([&] { return started->done; }));
        ASSERT_FALSE(started->error);
        capture = *started->value;
    }
    void TearDown() override
    {
        // GoogleTest also calls TearDown after a fatal failure in SetUp, when there may be no
        // capture yet.
        if (capture)
            capture->close();
        FirebaseOAuthLoopbackHelper::setLoopbackPort(FirebaseOAuthLoopbackHelper::kDefaultLoopbackPort);
    }

    // An IPv6 host must come with its brackets, since the text goes straight into the URL before
    // the colon and port.
    HttpResponse browse(const QString &pathAndQuery, const QByteArray &method = "GET",
                        const QString &host = QStringLiteral("127.0.0.1"))
    {
        HttpRequest request;
        request.method = method;
        request.url = QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(FirebaseOAuthLoopbackHelper::loopbackPort()).arg(pathAndQuery));
        return test::runTask(HttpClient::send(request));
    }
    // Can be called after the deciding request, because the capture remembers its outcome. If
    // nothing was decided, the marker text is returned, so a comparison with nullopt fails too
    // instead of mistaking waiting for a refusal.
    std::optional<QString> codeNow()
    {
        auto code = test::observe(capture->waitForCode());
        test::pumpUntil([&] { return code->done; }, 2000);
        EXPECT_TRUE(code->done) << "the capture is still waiting";
        return code->done ? *code->value : std::optional<QString>(QStringLiteral("<waiting>"));
    }

    test::FakeClock clock;
    std::shared_ptr<FirebaseOAuthLoopbackCapture> capture;
};

TEST_F(FirebaseOAuthLoopbackTest, TheRightStateAndCodeGiveTheSuccessPageAndTheTrimmedCode)
{
    EXPECT_EQ(capture->redirectUri(), QStringLiteral("http://localhost:%1").arg(FirebaseOAuthLoopbackHelper::loopbackPort()));
    auto code = test::observe(capture->waitForCode());
    // The code arrives as " c-1 " once %20 is decoded, and is delivered as "c-1".
    const HttpResponse page = browse(QStringLiteral("/?state=st4te&code=%20c-1%20"));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(page.body.contains("<h1>Signed in to Firebase</h1>"));
    EXPECT_TRUE(page.body.contains("You can close this tab and return to Orvane Vivodur."));
    EXPECT_TRUE(page.body.contains("Orvane + Firebase"));
    ASSERT_TRUE(test::pumpUntil([&] { return code->done; }));
    EXPECT_EQ(*code->value, QStringLiteral("c-1"));
}

TEST_F(FirebaseOAuthLoopbackTest, EachRequestGetsItsPageAndOnlyTheFirstCompletionCounts)
{
    const struct {
        const char *label;
        QString pathAndQuery;
        QByteArray method;
        int status;
        QByteArray heading;
        // The outcome after both requests: nullopt means the first one already ended the sign-in
        // as failed, c-2 means it was turned away and the capture went on waiting.
        std::optional<QString> code;
    } cases[] = {
        {"provider error wins over state and code", "/?state=st4te&code=c-1&error=access_denied", "GET", 200,
         "<h1>Sign-in cancelled</h1>", std::nullopt},
        {"wrong state, then the right one", "/?state=other&code=c-1", "GET", 200, "<h1>Sign-in failed</h1>",
         std::nullopt},
        {"no code", "/callback?state=st4te", "GET", 200, "<h1>Sign-in failed</h1>", std::nullopt},
        {"oversize request", "/?state=st4te&code=c-1&pad=" + QString(9000, QLatin1Char('x')), "GET", 200,
         "<h1>Sign-in failed</h1>", std::nullopt},
        {"POST, then the right one", "/?state=st4te&code=c-1", "POST", 405, "", QStringLiteral("c-2")},
        {"favicon, then the right one", "/favicon.ico?state=st4te&code=c-1", "GET", 404, "", QStringLiteral("c-2")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs a fresh capture because the first completion is final; without the
        // restart the first case would decide all the others.
        TearDown();
        SetUp();
        const HttpResponse first = browse(c.pathAndQuery, c.method);
        EXPECT_EQ(first.status, c.status);
        if (!c.heading.isEmpty())
            EXPECT_TRUE(first.body.contains(c.heading)) << first.body.left(200).toStdString();
        else
            EXPECT_TRUE(first.body.isEmpty());
        // A later correct redirect still gets its page but decides nothing.
        const HttpResponse second = browse(QStringLiteral("/?state=st4te&code=c-2"));
        EXPECT_TRUE(second.body.contains("<h1>Signed in to Firebase</h1>"));
        EXPECT_EQ(codeNow(), c.code);
    }
}

TEST_F(FirebaseOAuthLoopbackTest, TheIpv6LoopbackIsServedToo)
{
    // Port 0 lets the system pick a free port, so this listen fails only where IPv6 loopback
    // itself is unavailable.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    probe.close();
    const HttpResponse page = browse(QStringLiteral("/?state=st4te&code=c-6"), "GET", QStringLiteral("[::1]"));
    EXPECT_TRUE(page.body.contains("<h1>Signed in to Firebase</h1>"));
    EXPECT_EQ(codeNow(), QStringLiteral("c-6"));
}

TEST_F(FirebaseOAuthLoopbackTest, WaitingEndsAfterFiveMinutesOrAtOnceWhenClosed)
{
    auto code = test::observe(capture->waitForCode());
    // One millisecond short of the limit must still be waiting, which pins the exact moment the
    // wait ends.
    clock.advance(FirebaseOAuthLoopbackCapture::kWaitForCodeMs - 1);
    test::processEvents();
    EXPECT_FALSE(code->done);
    clock.advance(1);
    ASSERT_TRUE(test::pumpUntil([&] { return code->done; }));
    EXPECT_EQ(*code->value, std::nullopt);

    capture->close();
    // A new wait on the closed capture ends without the clock being advanced.
    EXPECT_EQ(codeNow(), std::nullopt);
    // The port is free again once the capture is closed.
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, quint16(FirebaseOAuthLoopbackHelper::loopbackPort())));
}

TEST(OAuthLoopbackHtmlHelperTest, TitlesAndMessagesAreShownAsText)
{
    // The apostrophe stays as it is; only the angle brackets, ampersand and double quote are
    // replaced.
    EXPECT_EQ(OAuthLoopbackHtmlHelper::escapeHtml(QStringLiteral("<a&\"b> it's")),
              QStringLiteral("&lt;a&amp;&quot;b&gt; it's"));
    const QString page = OAuthLoopbackHtmlHelper::page(QStringLiteral("x & y"), OAuthLoopbackProvider::figma,
                                                       QStringLiteral("<a&\"b>"), OAuthLoopbackPageTone::error);
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>&lt;a&amp;&quot;b&gt;</h1>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<title>&lt;a&amp;&quot;b&gt; — Orvane + Figma</title>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p>x &amp; y</p>")));
    // Guards against a raw copy of the heading anywhere in the page, beyond the two escaped places
    // checked above.
    EXPECT_FALSE(page.contains(QStringLiteral("<a&")));
    EXPECT_TRUE(page.contains(QStringLiteral("--icon:#ef4444")));
    EXPECT_TRUE(page.contains(QStringLiteral("data:image/png;base64,")));
    EXPECT_TRUE(page.contains(QStringLiteral("prefers-reduced-motion")));
}

} // namespace
} // namespace orvane
