// The program's web view platform as the program uses it: no engine is
// linked, the application object starts without the engine's set-up, and
// the first page loads the engine's module. The page works; a module that
// is not there fails each page with its reason.

#include "app/core/errors.h"
#include "app/platform/embedded_web_view_controller.h"
#include "host/deferred_web_view_platform.h"

#include "tests/webengine/web_engine_wait.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

bool waitFor(const std::function<bool()> &done, int ms) { return orvane::test::webEngineWaitFor(done, ms); }

// Read before any test runs, whatever their order.
bool shareContextAtStart = true;

TEST(DeferredWebViewPlatformTest, TheFirstPageLoadsTheEngineAndItsPageRunsScripts)
{
    // Nothing of the engine before its first page.
    EXPECT_FALSE(shareContextAtStart);
    DeferredWebViewPlatform platform({QStringLiteral(ORVANE_WEB_ENGINE_MODULE_DIR)});
    std::unique_ptr<EmbeddedWebViewController> page = platform.createController();
    ASSERT_TRUE(page);
    EXPECT_NE(QOpenGLContext::globalShareContext(), nullptr);
    QStringList heights;
    int finished = 0;
    page->addJavaScriptChannel(QStringLiteral("MermaidHeight"), [&heights](const QString &message) {
        heights.append(message);
    });
    page->setOnPageFinished([&finished] { ++finished; });
    page->loadHtmlString(QStringLiteral(
        "<!DOCTYPE html><html><body><p>drawn</p><script>MermaidHeight.postMessage(String(6 * 7));</script>"
        "</body></html>"));
    ASSERT_TRUE(waitFor([&] { return finished > 0 && !heights.isEmpty(); }, 60000));
    EXPECT_EQ(heights, QStringList{QStringLiteral("42")});

    // A second page comes from the same engine.
    std::unique_ptr<EmbeddedWebViewController> second = platform.createController();
    EXPECT_TRUE(second);
    for (auto *each : {&page, &second}) {
        (*each)->dispose();
        each->reset();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(DeferredWebViewPlatformTest, AMissingModuleFailsEveryPageWithItsReason)
{
    QTemporaryDir empty;
    DeferredWebViewPlatform platform({empty.path()});
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            (void)platform.createPreviewController();
            ADD_FAILURE() << "a page without the module";
        } catch (const OrvaneError &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("the web engine module could not be loaded")))
                << error.what();
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    shareContextAtStart = QOpenGLContext::globalShareContext() != nullptr;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
