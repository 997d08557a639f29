/*
 * Runs a preview pane against a debug controller whose builds are answered by an in-process
 * gateway, and checks the page it loads and the placeholder it shows in the page's stead. The
 * fixture lends the controller and a fixed project root to the pane through its sources, and
 * build() takes one run from start to settled. Both tests create the pane first and build
 * afterwards, so the pane has to follow the session's changes and not merely read a finished one.
 */
#include "app/core/after_frame.h"
#include "app/ide/controller_debug.h"
#include "app/ide/preview/preview_pane_widget.h"
#include "app/ide/preview/preview_run_toolbar_widget.h"
#include "app/platform/app_exit_state.h"
#include "app/platform/embedded_web_view_platform_helper.h"
#include "app/ide/preview/preview_open_in_browser_button.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_web_view.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ide/preview/ready_preview_debug.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

class PreviewPaneTest : public ::testing::Test {
protected:
    PreviewPaneTest()
    {
        AppExitState::resetForTest();
        debug = test::readyPreviewDebug(gateway);
        // A borrowed pointer: the fixture owns the controller, and panes are locals of the test
        // bodies, so they are gone before the destructor resets it.
        paneSources.debug = debug.get();
        paneSources.projectRoot = [] { return std::optional<QString>(QStringLiteral("cloud://p1")); };
    }
    ~PreviewPaneTest() override
    {
        debug.reset();
        AppExitState::resetForTest();
    }
    void build()
    {
        auto run = test::observe(debug->startDebug(QStringLiteral("cloud://p1")));
        ASSERT_TRUE(test::pumpUntil([&] { return run->done; }));
        // Work put off to the frame's end may send requests of its own. This pump lets it send
        // them, the wait below collects the answers, and the last pump lets the widgets act on
        // them.
        AfterFrame::pump();
        // The gateway answers in process: what the build asked has landed
        // once no request is in flight.
        ASSERT_TRUE(test::pumpUntil([&] { return gateway.client.requestsInFlight() == 0; }));
        AfterFrame::pump();
    }

    test::FakeClock clock;
    test::FakeWorkspaceGateway gateway;
    std::unique_ptr<ControllerDebug> debug;
    PreviewRunToolbarSources paneSources;
};

TEST_F(PreviewPaneTest, TheLivePreviewLoadsInALockedPageAndReloadsAfterEachBuild)
{
    // Installed before the pane is built, so that the page read below is one the pane created on
    // this platform.
    test::ScopedFakeWebView web;
    PreviewPaneWidget pane(paneSources);
    EXPECT_EQ(pane.placeholderText(), "Run the preview to see the project here.");
    EXPECT_TRUE(pane.openInBrowser()->isHidden());
    auto *page = web.platform().page();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->preview) << "the preview's page is the locked kind";

    build();
    EXPECT_EQ(pane.placeholderText(), "");
    EXPECT_FALSE(pane.openInBrowser()->isHidden());
    EXPECT_EQ(page->loadedUrls, QList<QUrl>{QUrl("https://p1.orvane.site/")});
    EXPECT_EQ(pane.toolbar()->statusLabel(), "Live");

    debug->hotRestartDebug();
    // The restart is not awaited through a task here, so its end is read from the controller's
    // in-flight flag.
    ASSERT_TRUE(test::pumpUntil([&] { return !debug->startInFlight(); }));
    AfterFrame::pump();
    EXPECT_EQ(page->loadedUrls.size(), 2) << "a completed rebuild reloads the page";

    test::runTask(debug->stopDebug());
    EXPECT_EQ(pane.placeholderText(), "Run the preview to see the project here.");
    EXPECT_TRUE(pane.openInBrowser()->isHidden());
}

TEST_F(PreviewPaneTest, WithoutAWebEngineThePaneSaysSo)
{
    // With no platform set, even a completed run must leave a message in the pane, where the test
    // above gets an empty placeholder.
    EmbeddedWebViewPlatformHelper::setPlatformForTests(nullptr);
    PreviewPaneWidget pane(paneSources);
    build();
    EXPECT_EQ(pane.placeholderText(), "Web preview is not available on this platform.");
}

} // namespace
} // namespace orvane
