/*
 * Checks the helpers between a web page and the program, then the life of one controller built on
 * a fake platform. Posted messages, channel names and load statuses go through static functions
 * and are compared case by case. The last test drives a page from a refused load through a good
 * one to disposal, reading the fake's records to see what reached the engine.
 */
#include "app/core/errors.h"
#include "app/platform/embedded_web_view_bridge_helper.h"
#include "app/platform/embedded_web_view_lifecycle_helper.h"

#include "tests/fixtures/fake_web_view.h"
#include "tests/fixtures/task_runner.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Parsed = std::optional<std::pair<QString, QString>>;

TEST(EmbeddedWebViewBridgeTest, PostedMessagesReachOnlyANamedChannel)
{
    // A message needs a non-empty channel to get through, while a missing message text only
    // becomes an empty string. Whatever cannot be read as an object gives nullopt and never an
    // exception, since the page decides what it posts.
    const struct {
        const char *label;
        QVariant message;
        Parsed expected;
    } cases[] = {
        {"map", QVariantMap{{"channel", "MermaidSvg"}, {"message", "x"}}, std::make_pair(QString("MermaidSvg"), QString("x"))},
        {"map without message", QVariantMap{{"channel", "A"}}, std::make_pair(QString("A"), QString())},
        {"JSON text", QString(R"(  {"channel":"MermaidSvg","message":"<svg/>"} )"),
         std::make_pair(QString("MermaidSvg"), QString("<svg/>"))},
        {"map without channel", QVariantMap{{"message", "x"}}, std::nullopt},
        {"JSON without channel", QString(R"({"message":"x"})"), std::nullopt},
        {"empty channel", QVariantMap{{"channel", ""}, {"message", "x"}}, std::nullopt},
        {"undecodable text", QString("{channel:"), std::nullopt},
        {"blank text", QString("   "), std::nullopt},
        {"JSON array", QString(R"([{"channel":"A"}])"), std::nullopt},
        {"number", QVariant(5), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EmbeddedWebViewBridgeHelper::parsePostedWebMessage(c.message), c.expected) << c.label;
}

TEST(EmbeddedWebViewBridgeTest, ChannelNamesAreCheckedBeforeAnyScriptIsBuilt)
{
    for (const char *good : {"MermaidSvg", "_x", "a1"}) {
        EXPECT_TRUE(EmbeddedWebViewBridgeHelper::isJavaScriptChannelName(good)) << good;
        // The name is written between single quotes in the script, which is why its form matters:
        // a quote inside it would end the literal and let the rest run as code.
        EXPECT_TRUE(EmbeddedWebViewBridgeHelper::documentCreatedChannelScript(good).contains(
            QStringLiteral("const name='%1'").arg(good)));
    }
    // The name ending in a line break guards against a pattern closed with $, which in many
    // regular expression engines also matches just before a final newline.
    for (const char *bad : {"1bad", "a-b", "", "a b", "x'};alert(1);//", "a\n"}) {
        EXPECT_FALSE(EmbeddedWebViewBridgeHelper::isJavaScriptChannelName(bad)) << bad;
        try {
            (void)EmbeddedWebViewBridgeHelper::documentCreatedChannelScript(bad);
            // ADD_FAILURE() does not leave the test, so the remaining names are still tried.
            ADD_FAILURE() << bad;
        } catch (const OrvaneError &error) {
            EXPECT_EQ(error.kind(), OrvaneError::Kind::Argument);
            EXPECT_EQ(error.message(), "Invalid JavaScript channel");
        }
    }
}

TEST(EmbeddedWebViewBridgeTest, LoadStatusesMapToErrorKinds)
{
    using Kind = EmbeddedWebResourceError::Kind;
    // Negative statuses are network errors and positive ones are HTTP codes. A status with no kind
    // of its own still gets a readable description: 500 gives HTTP_500, and -3 gives ERR_3 without
    // the sign.
    const struct {
        int status;
        Kind kind;
        const char *description;
    } cases[] = {
        {-7, Kind::timeout, "ERR_TIMED_OUT"},
        {-105, Kind::hostLookup, "ERR_NAME_NOT_RESOLVED"},
        {-102, Kind::connection, "ERR_CONNECTION_REFUSED"},
        {-101, Kind::connection, "ERR_CONNECTION_RESET"},
        {-201, Kind::tlsHandshake, "ERR_CERT_DATE_INVALID"},
        {-310, Kind::redirectLoop, "ERR_TOO_MANY_REDIRECTS"},
        {401, Kind::authentication, "HTTP_401"},
        {407, Kind::proxyAuthentication, "HTTP_407"},
        {500, Kind::unknown, "HTTP_500"},
        {-3, Kind::unknown, "ERR_3"},
    };
    for (const auto &c : cases) {
        const EmbeddedWebResourceError error = EmbeddedWebViewBridgeHelper::resourceErrorForStatus(c.status);
        EXPECT_EQ(error.kind, c.kind) << c.status;
        EXPECT_EQ(error.description, c.description);
        EXPECT_TRUE(error.isForMainFrame);
        EXPECT_EQ(error.errorCode, c.status);
    }
}

TEST(EmbeddedWebViewBridgeTest, AnAddressWithoutSchemeFailsBeforeTheEngineAndDisposalHappensOnce)
{
    test::FakeWebViewPlatform platform;
    std::unique_ptr<EmbeddedWebViewController> page = platform.createPreviewController();
    // The cast gives access to the fake's records only; page keeps the ownership, so fake must not
    // be used after page is gone.
    auto *fake = static_cast<test::FakeWebViewController *>(page.get());
    // observe() keeps the outcome of the task, so the error can be examined here instead of being
    // thrown out of the test.
    auto refused = test::observe(page->loadRequest(QUrl(QStringLiteral("example.org"))));
    ASSERT_TRUE(refused->done);
    ASSERT_TRUE(refused->error);
    EXPECT_EQ(errorText(refused->error), "ArgumentError: Missing scheme");
    EXPECT_TRUE(fake->loadedUrls.isEmpty());
    EXPECT_THROW(page->addJavaScriptChannel(QStringLiteral("MermaidSvg"), [](const QString &) {}), OrvaneError);

    test::runTask(page->loadRequest(QUrl(QStringLiteral("https://p1.orvane.site/"))));
    EXPECT_EQ(page->currentUrl(), QUrl(QStringLiteral("https://p1.orvane.site/")));

    test::runTask(EmbeddedWebViewLifecycleHelper::disposeController(page.get()));
    // Disposing twice is allowed, but the native side must be released once, hence the count of
    // one below.
    test::runTask(EmbeddedWebViewLifecycleHelper::disposeController(page.get()));
    EXPECT_EQ(fake->nativeDisposals, 1);
    test::runTask(page->loadRequest(QUrl(QStringLiteral("https://p1.orvane.site/b"))));
    // The one entry is the load made before disposal; the later request finishes without an error
    // and without reaching the engine.
    EXPECT_EQ(fake->loadedUrls.size(), 1) << "nothing loads once disposed";
}

} // namespace
} // namespace orvane
