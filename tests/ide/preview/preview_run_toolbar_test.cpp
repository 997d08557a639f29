/*
 * Checks the run toolbar's buttons, badge and run action, and the target buttons beside it,
 * against a session driven by an in-process gateway. The gateway's answers decide how a build
 * goes, the controller's state follows, and the toolbar is read back as labels. The sources shared
 * with the widgets record what was asked of them, so a test can check confirmations and the order
 * of events. Delayed answers wait on the fake clock, which lets a test stop at a stage in the
 * middle of a run.
 */
#include "app/core/after_frame.h"
#include "app/ide/controller_debug.h"
#include "app/ide/preview/preview_run_toolbar_widget.h"
#include "app/ide/preview/preview_target_platform_buttons.h"
#include "app/platform/app_exit_state.h"
#include "app/ui/ide_panel_header.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_toolbar_segment_button.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ide/preview/ready_preview_debug.h"
#include "tests/ide/preview/recording_run_toolbar_sources.h"

#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

class PreviewRunToolbarTest : public ::testing::Test {
protected:
    PreviewRunToolbarTest()
    {
        AppExitState::resetForTest();
        debug = test::readyPreviewDebug(gateway, debugSources);
        toolbarSources = std::make_shared<test::RecordingRunToolbarSources>(*debug);
        ProjectModel project;
        // This id comes back in the "out of memory: p1" event, which shows which project the offer
        // is made for.
        project.uid = QStringLiteral("p1");
        toolbarSources->project = project;
    }
    ~PreviewRunToolbarTest() override
    {
        debug.reset();
        AppExitState::resetForTest();
    }
    // Sets what the gateway says when asked about a build's progress. The POST answers set by the
    // tests cover the request that starts one.
    void polls(const Json &body, qint64 delayMs = 0) { gateway.respond("GET", "/v1/build-web", 200, body, delayMs); }
    // Repeats five times because one round can queue work for the next. Deferred deletes are sent
    // explicitly, so that buttons replaced by a rebuild are really gone.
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
    void startAndSettle()
    {
        // The root is dereferenced, so it must still be set: a test that clears it has to do so
        // after its last start.
        auto run = test::observe(debug->startDebug(*debugSources->root));
        ASSERT_TRUE(test::pumpUntil([&] { return run->done; }));
        settle();
    }
    // Flattens the toolbar into its tooltips, marking disabled buttons, so one comparison covers
    // which buttons exist, their order and their state. It also checks that every button's icon is
    // known, with EXPECT because the ASSERT macros cannot be used in a function that returns a
    // value.
    static QStringList labels(const PreviewRunToolbarWidget &toolbar)
    {
        QStringList out;
        for (IdePanelHeaderIconButton *b : toolbar.buttons()) {
            out.append(b->tooltipText() + (b->isPressEnabled() ? "" : " (disabled)"));
            EXPECT_TRUE(OrvaneIcons::has(b->options().icon)) << "a blank button: " << b->options().icon.toStdString();
        }
        return out;
    }

    test::FakeClock clock;
    test::FakeWorkspaceGateway gateway;
    std::shared_ptr<test::FakeDebugSources> debugSources = std::make_shared<test::FakeDebugSources>(gateway);
    std::unique_ptr<ControllerDebug> debug;
    std::shared_ptr<test::RecordingRunToolbarSources> toolbarSources;
};

TEST_F(PreviewRunToolbarTest, TheButtonsAndBadgeFollowTheSession)
{
    PreviewRunToolbarWidget toolbar(toolbarSources, PreviewTargetPlatform::ide);
    EXPECT_EQ(labels(toolbar), QStringList{"Run preview"});
    EXPECT_EQ(toolbar.statusLabel(), "Ready");

    // Starting with no address yet: nothing to refresh, but it can stop.
    gateway.respond("POST", "/v1/build-web", 200, Json{{"buildId", "b1"}}, 5000);
    auto run = test::observe(debug->startDebug(*debugSources->root));
    settle();
    EXPECT_EQ(labels(toolbar), (QStringList{"Refresh when the preview is live (disabled)", "Stop preview"}));
    EXPECT_EQ(toolbar.statusLabel(), "Preparing");
    // Matches the 5000 ms delay of the build answer, which releases the run held in "Preparing".
    clock.advance(5000);
    ASSERT_TRUE(test::pumpUntil([&] { return run->done; }));
    settle();
    EXPECT_EQ(labels(toolbar), (QStringList{"Reload preview", "Stop preview"}));
    EXPECT_EQ(toolbar.statusLabel(), "Live");

    test::runTask(debug->stopDebug());
    // Answers without a delay this time, so the next run goes straight to the progress answer,
    // which reports a failure.
    gateway.respond("POST", "/v1/build-web", 200, Json{{"buildId", "b2"}});
    polls(Json{{"status", "error"}, {"error", "not_flutter"}});
    startAndSettle();
    // A failed session can be both restarted and stopped, so both buttons are shown, and the
    // badge's tooltip carries the user's sentence in place of the raw code.
    EXPECT_EQ(labels(toolbar), (QStringList{"Run preview", "Stop preview"}));
    EXPECT_EQ(toolbar.statusLabel(), "Failed");
    EXPECT_EQ(toolbar.badgeToolTip(), "This project has no pubspec.yaml, so web preview cannot run.");

    // The controller and the toolbar have separate sources, so the root is cleared in both.
    // Without a project the run button stays but is disabled.
    debugSources->root.reset();
    toolbarSources->root.reset();
    test::runTask(debug->stopDebug());
    settle();
    EXPECT_EQ(labels(toolbar), QStringList{"Run preview (disabled)"});
    EXPECT_EQ(toolbar.statusLabel(), "Stopped");
}

TEST_F(PreviewRunToolbarTest, RunAsksTheGateShowsDesignAndOffersAMachineWhenMemoryRanOut)
{
    PreviewRunToolbarWidget toolbar(toolbarSources, PreviewTargetPlatform::macos);
    // Makes the unsaved-files gate refuse. The question is still counted, but neither the design
    // surface nor a run may follow.
    toolbarSources->allowRun = false;
    QTest::mouseClick(toolbar.button("Run preview")->inkWell(), Qt::LeftButton);
    settle();
    EXPECT_EQ(toolbarSources->confirmations, 1);
    EXPECT_TRUE(toolbarSources->events.isEmpty()) << "a refused gate starts nothing";
    EXPECT_EQ(debug->session().state, DebugSessionState::idle);

    toolbarSources->allowRun = true;
    polls(Json{{"status", "error"}, {"error", "out_of_memory"}});
    QTest::mouseClick(toolbar.button("Run preview")->inkWell(), Qt::LeftButton);
    // Waits for the second event, since the first is recorded on the way into the run and the
    // other after the build has failed.
    ASSERT_TRUE(test::pumpUntil([&] { return toolbarSources->events.size() == 2; }));
    EXPECT_EQ(toolbarSources->events, (QStringList{"design", "out of memory: p1"}));
    // The toolbar's own target must have been handed to the controller by the run, as nothing else
    // here sets it.
    EXPECT_EQ(debug->previewPlatform(), PreviewTargetPlatform::macos);
    EXPECT_EQ(debug->session().state, DebugSessionState::failed);
}

TEST_F(PreviewRunToolbarTest, ChoosingATargetSwitchesToDesignOnce)
{
    QList<PreviewTargetPlatform> chosen;
    // Starts from chrome, which is not among the three targets offered, so the buttons must fall
    // back to ide and select the first segment.
    PreviewTargetPlatformButtons buttons(toolbarSources, PreviewTargetPlatform::chrome,
                                         [&](PreviewTargetPlatform t) { chosen.append(t); });
    ASSERT_EQ(buttons.segments().size(), 3);
    EXPECT_EQ(buttons.selected(), PreviewTargetPlatform::ide);
    EXPECT_TRUE(buttons.segments()[0]->isSelected());
    QTest::mouseClick(buttons.segments()[1]->inkWell(), Qt::LeftButton);
    EXPECT_EQ(chosen, QList<PreviewTargetPlatform>{PreviewTargetPlatform::macos});
    EXPECT_EQ(toolbarSources->events, QStringList{"design"}) << "Tablet brings the design surface";
    EXPECT_TRUE(buttons.segments()[1]->isSelected());
    // The callback still reports the new target, while the list of events must not grow.
    QTest::mouseClick(buttons.segments()[2]->inkWell(), Qt::LeftButton);
    EXPECT_EQ(chosen.last(), PreviewTargetPlatform::ios);
    EXPECT_EQ(toolbarSources->events, QStringList{"design"}) << "already on the design surface";
}

} // namespace
} // namespace orvane
