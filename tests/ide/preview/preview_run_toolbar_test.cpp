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

#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

class PreviewRunToolbarTest : public ::testing::Test {
protected:
    PreviewRunToolbarTest()
    {
        AppExitState::resetForTest();
        ControllerDebugSources sources;
        sources.ideProjectRoot = [this] { return root; };
        debug = test::readyPreviewDebug(gateway, sources);

        toolbarSources.debug = debug.get();
        toolbarSources.projectRoot = [this] { return root; };
        toolbarSources.openProject = [] {
            ProjectModel project;
            project.uid = QStringLiteral("p1");
            return std::optional<ProjectModel>(project);
        };
        toolbarSources.confirmUnsavedSaves = [this](QWidget *) -> QCoro::Task<bool> {
            ++confirmations;
            co_return allowRun;
        };
        toolbarSources.showDesignSurface = [this] {
            events.append(QStringLiteral("design"));
            onDesign = true;
        };
        toolbarSources.isDesignSurface = [this] { return onDesign; };
        toolbarSources.showOutOfMemoryDialog = [this](QWidget *, ProjectModel project) -> QCoro::Task<void> {
            events.append(QStringLiteral("out of memory: ") + project.uid);
            co_return;
        };
    }
    ~PreviewRunToolbarTest() override
    {
        debug.reset();
        AppExitState::resetForTest();
    }
    void polls(const Json &body, qint64 delayMs = 0) { gateway.respond("GET", "/v1/build-web", 200, body, delayMs); }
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
        auto run = test::observe(debug->startDebug(*root));
        ASSERT_TRUE(test::pumpUntil([&] { return run->done; }));
        settle();
    }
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
    std::optional<QString> root = QStringLiteral("cloud://p1");
    std::unique_ptr<ControllerDebug> debug;
    PreviewRunToolbarSources toolbarSources;
    int confirmations = 0;
    bool allowRun = true;
    bool onDesign = false;
    QStringList events;
};

TEST_F(PreviewRunToolbarTest, TheButtonsAndBadgeFollowTheSession)
{
    PreviewRunToolbarWidget toolbar(toolbarSources, PreviewTargetPlatform::ide);
    EXPECT_EQ(labels(toolbar), QStringList{"Run preview"});
    EXPECT_EQ(toolbar.statusLabel(), "Ready");

    // Starting with no address yet: nothing to refresh, but it can stop.
    gateway.respond("POST", "/v1/build-web", 200, Json{{"buildId", "b1"}}, 5000);
    auto run = test::observe(debug->startDebug(*root));
    settle();
    EXPECT_EQ(labels(toolbar), (QStringList{"Refresh when the preview is live (disabled)", "Stop preview"}));
    EXPECT_EQ(toolbar.statusLabel(), "Preparing");
    clock.advance(5000);
    ASSERT_TRUE(test::pumpUntil([&] { return run->done; }));
    settle();
    EXPECT_EQ(labels(toolbar), (QStringList{"Reload preview", "Stop preview"}));
    EXPECT_EQ(toolbar.statusLabel(), "Live");

    test::runTask(debug->stopDebug());
    gateway.respond("POST", "/v1/build-web", 200, Json{{"buildId", "b2"}});
    polls(Json{{"status", "error"}, {"error", "not_flutter"}});
    startAndSettle();
    EXPECT_EQ(labels(toolbar), (QStringList{"Run preview", "Stop preview"}));
    EXPECT_EQ(toolbar.statusLabel(), "Failed");
    EXPECT_EQ(toolbar.badgeToolTip(), "This project has no pubspec.yaml, so web preview cannot run.");

    root.reset();
    test::runTask(debug->stopDebug());
    settle();
    EXPECT_EQ(labels(toolbar), QStringList{"Run preview (disabled)"});
    EXPECT_EQ(toolbar.statusLabel(), "Stopped");
}

TEST_F(PreviewRunToolbarTest, RunAsksTheGateShowsDesignAndOffersAMachineWhenMemoryRanOut)
{
    PreviewRunToolbarWidget toolbar(toolbarSources, PreviewTargetPlatform::macos);
    allowRun = false;
    QTest::mouseClick(toolbar.button("Run preview")->inkWell(), Qt::LeftButton);
    settle();
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(events.isEmpty()) << "a refused gate starts nothing";
    EXPECT_EQ(debug->session().state, DebugSessionState::idle);

    allowRun = true;
    polls(Json{{"status", "error"}, {"error", "out_of_memory"}});
    QTest::mouseClick(toolbar.button("Run preview")->inkWell(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{"design", "out of memory: p1"}));
    EXPECT_EQ(debug->previewPlatform(), PreviewTargetPlatform::macos);
    EXPECT_EQ(debug->session().state, DebugSessionState::failed);
}

TEST_F(PreviewRunToolbarTest, ChoosingATargetSwitchesToDesignOnce)
{
    QList<PreviewTargetPlatform> chosen;
    PreviewTargetPlatformButtons buttons(toolbarSources, PreviewTargetPlatform::chrome,
                                         [&](PreviewTargetPlatform t) { chosen.append(t); });
    ASSERT_EQ(buttons.segments().size(), 3);
    EXPECT_EQ(buttons.selected(), PreviewTargetPlatform::ide);
    EXPECT_TRUE(buttons.segments()[0]->isSelected());
    QTest::mouseClick(buttons.segments()[1]->inkWell(), Qt::LeftButton);
    EXPECT_EQ(chosen, QList<PreviewTargetPlatform>{PreviewTargetPlatform::macos});
    EXPECT_EQ(events, QStringList{"design"}) << "Tablet brings the design surface";
    EXPECT_TRUE(buttons.segments()[1]->isSelected());
    QTest::mouseClick(buttons.segments()[2]->inkWell(), Qt::LeftButton);
    EXPECT_EQ(chosen.last(), PreviewTargetPlatform::ios);
    EXPECT_EQ(events, QStringList{"design"}) << "already on the design surface";
}

} // namespace
} // namespace orvane
