/*
 * Runs the design canvas and the workbench around it through their panes: style guide, idle
 * message and live page. The fixture supplies a debug controller on a fake gateway, a preview
 * controller and a session, and hands them to the canvas as plain pointers. Tests change the pane
 * through the preview controller or the toolbar, or start and stop a debug run, then look at which
 * layer is current and whether a web page exists. Because of the plain pointers, teardown order
 * matters: the canvas goes first, then the controllers.
 */
#include "app/core/after_frame.h"
#include "app/design/controller_design_preview.h"
#include "app/ide/design/design_canvas_device_frame_widget.h"
#include "app/ide/design/design_canvas_project.h"
#include "app/ide/design/design_canvas_toolbar_widget.h"
#include "app/ide/design/design_canvas_web_view_widget.h"
#include "app/ide/design/design_canvas_widget.h"
#include "app/ide/design/design_workbench_widget.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/platform/app_exit_state.h"
#include "app/ui/ide_sidebar_toggle.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_toolbar_segment_button.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_web_view.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ide/preview/ready_preview_debug.h"

#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// A project of one name, with no files; its actions are not pressed here.
class NamedDesignCanvasProject final : public DesignCanvasProject {
public:
    QList<QPair<QString, QString>> fileTexts() const override { return {}; }
    QString projectName() const override { return QStringLiteral("Harbor Lights"); }
    void openLocation(const HostedPreviewErrorLocation &) override {}
    QCoro::Task<void> askAiToFix() override { co_return; }
};

class DesignCanvasTest : public ::testing::Test {
protected:
    DesignCanvasTest()
    {
        // The exit state outlives a single fixture, so it is reset on both sides of a test to keep
        // one from affecting the next.
        AppExitState::resetForTest();
        debug = test::readyPreviewDebug(gateway);
    }
    ~DesignCanvasTest() override
    {
        // The canvas was given a plain pointer to the debug controller, and that controller was
        // built on the gateway, so they go in this order, before the members themselves are
        // destroyed.
        canvas.reset();
        debug.reset();
        AppExitState::resetForTest();
    }
    // Keeps the canvas in the fixture and returns a reference to it. The reference stays good
    // until the widget is deleted, even when a test releases the pointer and passes the widget on.
    DesignCanvasWidget &makeCanvas()
    {
        DesignCanvasWidget::Parts parts;
        parts.debug = debug.get();
        parts.preview = &preview;
        parts.session = &session;
        parts.project = std::make_shared<NamedDesignCanvasProject>();
        canvas = std::make_unique<DesignCanvasWidget>(std::move(parts));
        canvas->resize(800, 600);
        return *canvas;
    }
    // Completes a debug run and leaves the canvas settled. The run being done is not enough: a
    // frame may start more requests, so the gateway has to go idle and one more frame has to
    // follow. The return type is void because ASSERT_TRUE needs that.
    void build()
    {
        auto run = test::observe(debug->startDebug(QStringLiteral("cloud://p1"), PreviewTargetPlatform::ios));
        ASSERT_TRUE(test::pumpUntil([&] { return run->done; }));
        AfterFrame::pump();
        ASSERT_TRUE(test::pumpUntil([&] { return gateway.client.requestsInFlight() == 0; }));
        AfterFrame::pump();
    }

    test::FakeClock clock;
    test::ScopedFakeWebView web;
    test::FakeWorkspaceGateway gateway;
    std::unique_ptr<ControllerDebug> debug;
    ControllerDesignPreview preview;
    ControllerIdeSession session;
    std::unique_ptr<DesignCanvasWidget> canvas;
};

TEST_F(DesignCanvasTest, IdleThenLiveInTheFrameThenBackToTheStyleGuide)
{
    DesignCanvasWidget &view = makeCanvas();
    EXPECT_EQ(view.currentLayer(), view.styleGuide());
    // Zero milliseconds is enough to run what is already due, after which the title holds the
    // project name.
    clock.advance(0);
    EXPECT_EQ(view.styleGuide()->titleText(), QStringLiteral("Harbor Lights"));

    preview.setPane(DesignCanvasPane::live);
    // Nothing has been built yet, so the live pane shows the idle layer and its hint in place of a
    // page.
    EXPECT_EQ(view.currentLayer(), view.idle());
    EXPECT_EQ(view.idle()->shownTexts(), QStringList{QStringLiteral("Press Play to build and host the web preview.")});

    build();
    ASSERT_NE(view.webView(), nullptr);
    EXPECT_EQ(view.frame()->chrome()->label, std::string("Mobile simulator"));
    test::FakeWebViewController *page = web.platform().page();
    ASSERT_NE(page, nullptr);
    test::processEvents();
    ASSERT_FALSE(page->loadedUrls.isEmpty());
    EXPECT_EQ(page->loadedUrls.last().host(), QStringLiteral("p1.orvane.site"));

    // The palette releases the page; the preview mounts a fresh one.
    preview.activateTool(DesignCanvasTool::palette);
    test::processEvents();
    EXPECT_EQ(view.webView(), nullptr);
    EXPECT_EQ(web.platform().page(), nullptr);
    preview.activateTool(DesignCanvasTool::image);
    ASSERT_NE(view.webView(), nullptr);
    // Two creations in total show that the page was remade: the first came with the build, the
    // second with the image tool.
    EXPECT_EQ(web.platform().created, 2);

    test::runTask(debug->stopDebug());
    test::processEvents();
    // Stopping the run moves the pane itself and not just the layer, so the preview controller and
    // the canvas agree.
    EXPECT_EQ(preview.pane(), DesignCanvasPane::styleGuide);
    EXPECT_EQ(view.webView(), nullptr);
    EXPECT_EQ(view.currentLayer(), view.styleGuide());
}

TEST_F(DesignCanvasTest, WorkbenchToolsSwitchPanes)
{
    DesignCanvasWidget &view = makeCanvas();
    // The workbench is handed this widget, so the fixture gives up its pointer and will not delete
    // the canvas as well. The view reference still points to it.
    DesignCanvasWidget *raw = canvas.release();
    auto *run = new QWidget;
    DesignWorkbenchWidget bench(false, raw, run, nullptr, preview, &session);
    bench.resize(1000, 700);
    bench.setActive(true);
    const QList<OrvaneToolbarSegmentButton *> tools = bench.tools()->segments();
    ASSERT_EQ(tools.size(), 2);
    EXPECT_EQ(tools[0]->tooltipText(), QStringLiteral("Preview"));
    EXPECT_EQ(tools[1]->tooltipText(), QStringLiteral("Palette"));
    // The group is named after the selected tool: Palette at the start, Preview after the click
    // below.
    EXPECT_EQ(bench.tools()->accessibleName(), QStringLiteral("Palette"));
    QTest::mouseClick(tools[0]->inkWell(), Qt::LeftButton);
    EXPECT_EQ(preview.pane(), DesignCanvasPane::live);
    EXPECT_TRUE(tools[0]->isSelected());
    EXPECT_FALSE(tools[1]->isSelected());
    EXPECT_EQ(bench.tools()->accessibleName(), QStringLiteral("Preview"));
    EXPECT_EQ(view.currentLayer(), view.idle());
    QTest::mouseClick(tools[1]->inkWell(), Qt::LeftButton);
    EXPECT_EQ(preview.pane(), DesignCanvasPane::styleGuide);
    EXPECT_TRUE(tools[1]->isSelected());
    EXPECT_FALSE(tools[0]->isSelected());
    EXPECT_EQ(view.currentLayer(), view.styleGuide());
}

TEST_F(DesignCanvasTest, WorkbenchPutsTheAssistantOnItsSide)
{
    for (const bool aiOnLeft : {true, false}) {
        DesignCanvasWidget *raw = &makeCanvas();
        // Leaves the fixture's pointer empty, so the next makeCanvas() does not delete a widget
        // that was passed to a workbench.
        canvas.release();
        auto *ai = new QWidget;
        DesignWorkbenchWidget bench(aiOnLeft, raw, new QWidget, nullptr, preview, &session);
        bench.attach(nullptr, ai);
        bench.resize(1000, 700);
        bench.setActive(true);
        test::processEvents();
        EXPECT_EQ(bench.aiOnLeft(), aiOnLeft);
        const QMargins margins = bench.layout()->contentsMargins();
        // The assistant's side has no margin and the other side has 6: with the assistant on the
        // left, left is 0 and right is 6.
        EXPECT_EQ(aiOnLeft ? margins.left() : margins.right(), 0);
        EXPECT_EQ(aiOnLeft ? margins.right() : margins.left(), 6);
        // Both positions are mapped to the workbench, since x() on its own is relative to the
        // direct parent.
        EXPECT_EQ(ai->mapTo(&bench, QPoint()).x() < bench.board()->mapTo(&bench, QPoint()).x(), aiOnLeft);
        session.toggleAiPanelCollapsed();
        EXPECT_TRUE(bench.showAiToggle()->isVisibleTo(&bench));
        // 500 is half the width of 1000 set above, so the button's centre tells which side it is
        // on.
        EXPECT_EQ(bench.showAiToggle()->geometry().center().x() < 500, aiOnLeft);
        // Undoes the collapse. The session belongs to the fixture, so the next turn would
        // otherwise start with the panel collapsed.
        session.toggleAiPanelCollapsed();
        EXPECT_FALSE(bench.showAiToggle()->isVisibleTo(&bench));
    }
}

} // namespace
} // namespace orvane
