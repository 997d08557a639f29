/*
 * Checks the row that joins the target buttons with the run toolbar, and the separate button that
 * opens the preview in a browser. A choice travels from a clicked segment to the controller and on
 * to the toolbar, and a change made on the controller travels back to the segments. Other tests
 * follow the row's size as it is squeezed by a narrow box or gains a button. Much of this work is
 * put off to a frame's end or to the event loop, so the tests pump or settle before they look at
 * results.
 */
#include "app/core/after_frame.h"
#include "app/ide/controller_debug.h"
#include "app/ide/preview/preview_open_in_browser_button.h"
#include "app/ide/preview/preview_run_cluster_widget.h"
#include "app/ide/preview/preview_run_toolbar_widget.h"
#include "app/ide/preview/preview_scale_down_box.h"
#include "app/ide/preview/preview_target_platform_buttons.h"
#include "app/ide/workbench/ide_native_cursor_region.h"
#include "app/platform/app_exit_state.h"
#include "app/ui/ide_panel_header.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_toolbar_lone_chip.h"
#include "app/ui/orvane_toolbar_segment_button.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ide/preview/ready_preview_debug.h"
#include "tests/ide/preview/recording_run_toolbar_sources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

class PreviewRunClusterTest : public ::testing::Test {
protected:
    PreviewRunClusterTest()
    {
        AppExitState::resetForTest();
        debug = test::readyPreviewDebug(gateway, debugSources);
        // Built from a reference to the controller, so the controller has to exist first.
        clusterSources = std::make_shared<test::RecordingRunToolbarSources>(*debug);
    }
    ~PreviewRunClusterTest() override
    {
        debug.reset();
        AppExitState::resetForTest();
    }
    // Runs five rounds because work done in one may queue more for the next, such as a rebuilt row
    // that then needs a new layout. Deferred deletes are sent by name, since plain event
    // processing may leave them waiting when no event loop is running, and replaced widgets would
    // then linger.
    void settle()
    {
        // The gateway answers in process, on the clock: a frame's work is
        // done once what it queued ran.
        for (int i = 0; i < 5; ++i) {
            AfterFrame::pump();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    test::FakeClock clock;
    test::FakeWorkspaceGateway gateway;
    // Must stay below the gateway: members are initialised in the order they are declared, and
    // this one is built from it.
    std::shared_ptr<test::FakeDebugSources> debugSources = std::make_shared<test::FakeDebugSources>(gateway);
    std::unique_ptr<ControllerDebug> debug;
    std::shared_ptr<test::RecordingRunToolbarSources> clusterSources;
};

TEST_F(PreviewRunClusterTest, AStoredTargetFromOlderSettingsIsStoredNormalisedAfterTheFrame)
{
    clusterSources->stored = PreviewTargetPlatform::chrome;
    // A reference and not a copy, so the later checks see the list as it grows.
    const QList<PreviewTargetPlatform> &stores = clusterSources->stores;
    {
        // Destroyed at the closing brace, before the frame is pumped, so its pending store must be
        // dropped and not run on a dead widget.
        PreviewRunClusterWidget gone(clusterSources);
    }
    AfterFrame::pump();
    EXPECT_TRUE(stores.isEmpty()) << "a cluster gone before the frame stores nothing";

    PreviewRunClusterWidget cluster(clusterSources);
    EXPECT_EQ(cluster.targets()->selected(), PreviewTargetPlatform::ide);
    EXPECT_EQ(cluster.toolbar()->target(), PreviewTargetPlatform::ide);
    EXPECT_TRUE(stores.isEmpty()) << "nothing is stored inside the current frame";
    AfterFrame::pump();
    // The stored chrome target was normalised to ide, and that result is what gets written back,
    // once.
    EXPECT_EQ(stores, QList<PreviewTargetPlatform>{PreviewTargetPlatform::ide});
    AfterFrame::pump();
    EXPECT_EQ(stores.size(), 1) << "a normalised target is left alone";
}

TEST_F(PreviewRunClusterTest, TheToolbarFollowsTheSelectedTargetAndRunsWithIt)
{
    PreviewRunClusterWidget cluster(clusterSources);
    EXPECT_FALSE(cluster.toolbar()->scalesItself()) << "the cluster scales the whole row itself";
    EXPECT_TRUE(PreviewRunToolbarWidget(clusterSources, PreviewTargetPlatform::ide).scalesItself());
    EXPECT_EQ(cluster.cursorRegion()->findChild<PreviewScaleDownBox *>(), cluster.scaleBox());

    // Segment 1 is the macos target. The click must reach the controller and the toolbar, and also
    // ask for the design surface, which the sources record as "design".
    QTest::mouseClick(cluster.targets()->segments()[1]->inkWell(), Qt::LeftButton);
    EXPECT_EQ(debug->previewPlatform(), PreviewTargetPlatform::macos);
    EXPECT_EQ(cluster.toolbar()->target(), PreviewTargetPlatform::macos);
    EXPECT_EQ(clusterSources->events, QStringList{"design"});

    // The opposite direction: the target changes on the controller without a click, and both
    // halves of the cluster must follow.
    debug->setPreviewPlatform(PreviewTargetPlatform::ios);
    EXPECT_EQ(cluster.targets()->selected(), PreviewTargetPlatform::ios);
    EXPECT_EQ(cluster.toolbar()->target(), PreviewTargetPlatform::ios);

    QTest::mouseClick(cluster.toolbar()->button("Run preview")->inkWell(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return debug->session().state == DebugSessionState::running; }));
    EXPECT_EQ(debug->previewPlatform(), PreviewTargetPlatform::ios) << "the run uses the cluster's target";
}

TEST_F(PreviewRunClusterTest, ANarrowBoxScalesTheRowAndItsButtonsStillWork)
{
    PreviewRunClusterWidget cluster(clusterSources);
    const QSize natural = cluster.scaleBox()->sizeHint();
    ASSERT_GT(natural.width(), 100);
    // Whole-number halving may lose half a pixel: a natural width of 301 gives 150, a ratio of
    // about 0.498, which is why the scale below is compared with a tolerance of 0.02.
    cluster.resize(natural.width() / 2, PreviewRunClusterWidget::defaultHeight);
    cluster.show();
    settle();
    EXPECT_NEAR(cluster.scaleBox()->scale(), 0.5, 0.02);

    IdePanelHeaderIconButton *run = cluster.toolbar()->button("Run preview");
    ASSERT_NE(run, nullptr);
    QWidget *row = cluster.scaleBox()->child();
    // Two steps are needed: first the button's centre in the row's own unscaled coordinates, then
    // that point in the box's scaled ones. At scale 0.5, a point 60 along the row lies about 30
    // along the box, before any offset.
    const QPointF centre = run->inkWell()->mapTo(row, QPointF(run->inkWell()->rect().center()));
    const QPoint onScreen = cluster.scaleBox()->mapFromChild(centre).toPoint();
    // Mouse events go to the box and not to the button, so the hover and the click below work only
    // if the box maps them back and passes them on.
    QTest::mouseMove(cluster.scaleBox(), onScreen);
    EXPECT_TRUE(run->inkWell()->isHovered()) << "hovering reaches the scaled button";
    QTest::mouseMove(cluster.scaleBox(), QPoint(1, 1));
    EXPECT_FALSE(run->inkWell()->isHovered());
    QTest::mouseClick(cluster.scaleBox(), Qt::LeftButton, {}, onScreen);
    ASSERT_TRUE(test::pumpUntil([&] { return debug->session().state == DebugSessionState::running; }));

    // Leaves 40 pixels more than the row needs, so a scale computed from the width alone would
    // exceed 1.
    cluster.resize(natural.width() + 40, PreviewRunClusterWidget::defaultHeight);
    settle();
    EXPECT_EQ(cluster.scaleBox()->scale(), 1.0) << "never scaled up";
}

// The row grows when the run adds its stop button; the bar around the
// cluster must hear of it through the cursor region, which has no layout.
TEST_F(PreviewRunClusterTest, ARowThatGainsAButtonGrowsInItsBarAndDropsTheOldOnes)
{
    QWidget bar;
    auto *row = new QHBoxLayout(&bar);
    auto *cluster = new PreviewRunClusterWidget(clusterSources);
    // Left alignment together with the stretch gives spare width to the bar, so the cluster's
    // width shows what its size hint asks for.
    row->addWidget(cluster, 0, Qt::AlignLeft);
    row->addStretch(1);
    bar.resize(800, 60);
    bar.show();
    settle();
    const int idle = cluster->width();
    EXPECT_EQ(idle, cluster->sizeHint().width());

    auto run = test::observe(debug->startDebug(QStringLiteral("cloud://p1")));
    ASSERT_TRUE(test::pumpUntil([&] { return run->done; }));
    // Unlike settle(), this loop does not force deferred deletes. Buttons replaced by the rebuild
    // can therefore still be children of the toolbar, which is the state the count below is about.
    for (int i = 0; i < 5; ++i) {
        AfterFrame::pump();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Visible buttons are counted because findChildren also returns hidden ones that still await
    // deletion.
    int shown = 0;
    for (const IdePanelHeaderIconButton *b : cluster->toolbar()->findChildren<IdePanelHeaderIconButton *>())
        shown += b->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 2) << "buttons waiting for their deferred delete draw nothing";
    EXPECT_GT(cluster->width(), idle);
    EXPECT_EQ(cluster->width(), cluster->sizeHint().width());
    EXPECT_EQ(cluster->scaleBox()->scale(), 1.0) << "a wide bar never scales the row";
}

TEST_F(PreviewRunClusterTest, OpenInBrowserShowsOnlyWhileRunningWithAnAddress)
{
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    // Without margins or spacing the host's width hint is exactly the sum of its visible children,
    // so the button's share can be checked by addition.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *left = new QLabel(QStringLiteral("cluster"));
    row->addWidget(left);
    auto *button = new PreviewOpenInBrowserButton(debug.get());
    row->addWidget(button);
    const int alone = left->sizeHint().width();
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(host.sizeHint().width(), alone) << "hidden, it takes no room";

    // Holds back the answer to the build request for 5000 ms of the fake clock, which keeps the
    // session in its starting state until the clock is advanced.
    gateway.respond("POST", "/v1/build-web", 200, Json{{"buildId", "b1"}}, 5000);
    auto run = test::observe(debug->startDebug(QStringLiteral("cloud://p1")));
    settle();
    EXPECT_EQ(debug->session().state, DebugSessionState::starting);
    EXPECT_TRUE(button->isHidden()) << "no address while starting";

    clock.advance(5000);
    ASSERT_TRUE(test::pumpUntil([&] { return run->done; }));
    settle();
    ASSERT_EQ(debug->session().state, DebugSessionState::running);
    EXPECT_FALSE(button->isHidden());
    // The label's width plus the button's: a shown button takes its full hint, where a hidden one
    // added nothing.
    EXPECT_EQ(host.sizeHint().width(), alone + button->sizeHint().width());
    EXPECT_EQ(button->chip()->maximumHeight(), PreviewOpenInBrowserButton::chipHeight);
    EXPECT_EQ(button->chip()->tooltipText(), "Open in browser");
    EXPECT_EQ(button->cursorRegion()->findChild<OrvaneToolbarLoneChip *>(), button->chip());

    QTest::mouseClick(button->chip()->inkWell(), Qt::LeftButton);
    // Opening may finish after the click returns, so the test waits for the recorded address
    // before comparing it.
    ASSERT_TRUE(test::pumpUntil([&] { return !debugSources->opened.isEmpty(); }));
    EXPECT_EQ(debugSources->opened, QStringList{"https://p1.orvane.site/"});

    test::runTask(debug->stopDebug());
    EXPECT_TRUE(button->isHidden());
}

} // namespace
} // namespace orvane
