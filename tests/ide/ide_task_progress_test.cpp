/*
 * Runs background tasks through IdeTaskProgressHelper under a fake clock and checks what the user
 * would see while they run and after they end. The helper writes its state into ControllerIdeTask
 * as a snapshot, and the tests read that snapshot back or bind one by hand to drive the panel
 * widgets. Controller state lives in the application container, so it is reset around each test.
 * Time moves only when a test advances the clock, which makes the display delays exact to the
 * millisecond.
 */
#include "app/core/app_container.h"
#include "app/ide/ide_task_progress_helper.h"
#include "app/ide/ide_task_progress_panel.h"
#include "app/ide/workbench/ide_modal_host_helper.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/task_runner.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace orvane {
namespace {

// Gives each test a fresh container and a fake clock, and takes down any overlay a failed or
// unfinished test leaves behind.
class IdeTaskProgressTest : public ::testing::Test {
protected:
    IdeTaskProgressTest() { appContainer().resetForTest(); }
    ~IdeTaskProgressTest() override
    {
        // The order matters: the overlay is dismissed first, queued events then run against a
        // container that still holds the controller, and only then is the container reset. The
        // clock member outlives this body, so work resumed here can still use it.
        IdeTaskProgressHelper::dismissSafely();
        test::processEvents();
        appContainer().resetForTest();
    }
    // Looks the controller up on every call, so a test never holds a reference from before a
    // container reset.
    const ControllerIdeTask &task() { return appContainer().read<ControllerIdeTask>(); }

    test::FakeClock clock;
};

// A free coroutine with by-value parameters: both are copied into its frame and stay valid across
// the delay, even though the lambda that called it has returned.
QCoro::Task<int> ideProgressWorkFor(qint64 ms, int value)
{
    co_await Clock::delay(ms);
    co_return value;
}

QCoro::Task<int> ideProgressFailAfter(qint64 ms)
{
    // Besides the delay, this co_await is what makes the function a coroutine. The exception is
    // therefore kept in the task and rethrown to whoever awaits it, not thrown at the call.
    co_await Clock::delay(ms);
    throw std::runtime_error("disk full");
}

// Timeline: the work ends at 1000 ms, the success text stays for 900 ms more, and the caller gets
// its value at 1900 ms.
TEST_F(IdeTaskProgressTest, ASuccessShowsDoneForAMomentThenReleasesTheOverlay)
{
    IdeTaskProgressHelper::Options<int> options;
    options.onSuccess = [](const int &value) { return QStringLiteral("Exported %1").arg(value); };
    auto run = test::observe(IdeTaskProgressHelper::run<int>([] { return ideProgressWorkFor(1000, 7); },
                                                             QStringLiteral("Exporting project…"), options));
    ASSERT_TRUE(task().snapshot());
    EXPECT_EQ(task().snapshot()->title, QStringLiteral("Exporting project…"));
    EXPECT_EQ(task().snapshot()->detail, QStringLiteral("This may take a moment"));
    EXPECT_EQ(task().snapshot()->resolvedPercentLabel(), QStringLiteral("0%"));
    EXPECT_EQ(IdeTaskProgressHelper::holdCount(), 1);

    // The fraction and the detail text follow different rules. Going from 0.5 to 0.3 leaves the
    // label at 50%, yet the detail still changes to the new text; 7.0 is capped at 1.0.
    IdeTaskProgressHelper::updateProgress(QStringLiteral("Half"), 0.5);
    EXPECT_EQ(task().snapshot()->resolvedPercentLabel(), QStringLiteral("50%"));
    IdeTaskProgressHelper::updateProgress(QStringLiteral("Back"), 0.3);
    EXPECT_EQ(task().snapshot()->resolvedPercentLabel(), QStringLiteral("50%"));
    EXPECT_EQ(task().snapshot()->detail, QStringLiteral("Back"));
    IdeTaskProgressHelper::updateProgress(QStringLiteral("Over"), 7.0);
    EXPECT_EQ(task().snapshot()->progress, 1.0);

    clock.advance(1000);
    ASSERT_TRUE(task().snapshot());
    EXPECT_EQ(task().snapshot()->title, QStringLiteral("Exported 7"));
    EXPECT_EQ(task().snapshot()->resolvedPercentLabel(), QStringLiteral("Done"));
    // The result already exists here, but the caller is kept waiting while the success text is on
    // show.
    EXPECT_FALSE(run->done);
    clock.advance(900);
    ASSERT_TRUE(run->done);
    EXPECT_EQ(*run->value, 7);
    EXPECT_FALSE(task().active());
    EXPECT_EQ(IdeTaskProgressHelper::holdCount(), 0);
}

// The text from onError replaces the title only; the exception is not swallowed and still ends the
// run with an error.
TEST_F(IdeTaskProgressTest, AFailureShowsItsTextThenReachesTheCaller)
{
    IdeTaskProgressHelper::Options<int> options;
    options.onError = [](std::exception_ptr) { return QStringLiteral("Export failed"); };
    auto run = test::observe(IdeTaskProgressHelper::run<int>([] { return ideProgressFailAfter(10); },
                                                             QStringLiteral("Exporting project…"), options));
    clock.advance(10);
    ASSERT_TRUE(task().snapshot());
    EXPECT_EQ(task().snapshot()->title, QStringLiteral("Export failed"));
    EXPECT_EQ(task().snapshot()->resolvedPercentLabel(), QStringLiteral("Failed"));
    // A failure is held on screen for the same 900 ms as a success before the caller hears of it.
    clock.advance(900);
    ASSERT_TRUE(run->done);
    EXPECT_TRUE(run->error);
    EXPECT_FALSE(task().active());
}

// The work ends at 100 ms and 300 ms. Neither run has a success text, so each finishes as soon as
// its work does, without the 900 ms hold.
TEST_F(IdeTaskProgressTest, OverlappingTasksShareOneOverlayUntilTheLastEnds)
{
    auto first = test::observe(IdeTaskProgressHelper::run<int>([] { return ideProgressWorkFor(100, 1); },
                                                               QStringLiteral("First")));
    auto second = test::observe(IdeTaskProgressHelper::run<int>([] { return ideProgressWorkFor(300, 2); },
                                                                QStringLiteral("Second")));
    // The task that opened the overlay keeps its title; the second one only adds a hold.
    EXPECT_EQ(task().snapshot()->title, QStringLiteral("First"));
    EXPECT_EQ(IdeTaskProgressHelper::holdCount(), 2);
    clock.advance(100);
    ASSERT_TRUE(first->done);
    EXPECT_TRUE(task().active());
    // The clock now stands at 300 ms, where the second task drops the last hold and the overlay
    // goes.
    clock.advance(200);
    ASSERT_TRUE(second->done);
    EXPECT_FALSE(task().active());
    // Without a task nothing is shown by a progress update.
    IdeTaskProgressHelper::updateProgress(QStringLiteral("Late"), 0.9);
    EXPECT_FALSE(task().snapshot());
}

TEST_F(IdeTaskProgressTest, TheFractionNeverGoesBack)
{
    // The highest fraction is kept between calls made on the class itself, so it has to be cleared
    // before the first expected value can hold.
    MonotonicProgressFraction::reset();
    EXPECT_DOUBLE_EQ(MonotonicProgressFraction::advance(0.4), 0.4);
    EXPECT_DOUBLE_EQ(MonotonicProgressFraction::advance(0.2), 0.4);
    // A negative value and a NaN leave the stored 0.4 alone. NaN needs its own check because every
    // ordered comparison with it is false.
    EXPECT_DOUBLE_EQ(MonotonicProgressFraction::advance(-3), 0.4);
    EXPECT_DOUBLE_EQ(MonotonicProgressFraction::advance(std::nan("")), 0.4);
    EXPECT_DOUBLE_EQ(MonotonicProgressFraction::advance(2), 1.0);
    MonotonicProgressFraction::reset();
    EXPECT_DOUBLE_EQ(MonotonicProgressFraction::advance(0.1), 0.1);
}

// Feeds logs to one running task and checks which line becomes the title. The task stays
// unfinished throughout because the clock does not move inside the loop.
TEST_F(IdeTaskProgressTest, TheTitleFollowsTheLastMeaningfulLineOfTheLog)
{
    auto run = test::observe(IdeTaskProgressHelper::run<int>([] { return ideProgressWorkFor(100, 1); },
                                                             QStringLiteral("Running the setup")));
    // Sets a known 50% so the loop can show that log updates leave the progress alone.
    IdeTaskProgressHelper::updateProgress(QStringLiteral("Step"), 0.5);
    struct Case {
        const char *name;
        QString log;
        QString title;
    };
    const QString longLine = QString(100, QLatin1Char('x'));
    // The order of the cases counts: a log with no usable line keeps the earlier title, so the
    // short-line and chatter cases expect the title left by the colour case before them.
    const Case cases[] = {
        {"last line wins", QStringLiteral("Installing\nLinking app\n"), QStringLiteral("Linking app")},
        {"bracketed tail skipped", QStringLiteral("Deploying hosting\n[=====>    ]\n"),
         QStringLiteral("Deploying hosting")},
        {"JSON tail skipped", QStringLiteral("Creating app\n{\"ok\": true}\n  },\n"), QStringLiteral("Creating app")},
        {"colours removed", QStringLiteral("\x1B[32m\u2714 Done building\x1B[0m"), QStringLiteral("\u2714 Done building")},
        {"short lines never a title", QStringLiteral("ok\n.\n"), QStringLiteral("\u2714 Done building")},
        {"chatter skipped", QStringLiteral("Fetching available Firebase projects...\n"),
         QStringLiteral("\u2714 Done building")},
        {"long line cut", longLine, QString(77, QLatin1Char('x')) + QChar(0x2026)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IdeTaskProgressHelper::updateFromLog(c.log);
        ASSERT_TRUE(task().snapshot());
        EXPECT_EQ(task().snapshot()->title, c.title);
        // The bar and its label stay where the task put them.
        EXPECT_EQ(task().snapshot()->resolvedPercentLabel(), QStringLiteral("50%"));
    }
    // The cut title is 77 characters plus one ellipsis, 78 in all, from a line of 100.
    EXPECT_EQ(task().snapshot()->title.size(), 78);
    clock.advance(100);
    EXPECT_TRUE(run->done);
}

// Popping continues only through the progress dialog's own name. Views, another dialog name, an
// empty name and a missing name all stop it, so closing the overlay cannot take a page with it.
TEST_F(IdeTaskProgressTest, ClosingPopsOnlyProgressDialogsStackedOnTop)
{
    EXPECT_FALSE(IdeModalHostHelper::shouldStopPoppingHost(QStringLiteral("ide-task-progress")));
    for (const char *name : {"/DashboardView", "/CreateProjectView", "/ProjectEditorView", "settings", ""})
        EXPECT_TRUE(IdeModalHostHelper::shouldStopPoppingHost(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(IdeModalHostHelper::shouldStopPoppingHost(std::nullopt));
}

// A 1200 px window gives 504 px, a share of 0.42. That share would give 336 px at 800 and 840 px
// at 2000, where the panel is held to 400 and 640 instead.
TEST_F(IdeTaskProgressTest, ThePanelIsSizedFromTheWindow)
{
    const struct {
        int width;
        int height;
        int panelWidth;
    } windows[] = {{800, 600, 400}, {2000, 1000, 640}, {1200, 800, 504}};
    // Bound before any widget exists, so each new panel has to pick up the current snapshot by
    // itself and not wait for a change.
    appContainer().read<ControllerIdeTask>().bind(
        IdeTaskProgressSnapshot{QStringLiteral("Installing"), QString(), QStringLiteral("sync"), 0.5, std::nullopt});
    for (const auto &c : windows) {
        // The window lives on the stack and owns the widgets added through its layout, so each
        // round destroys its own panel.
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *generic = new GenericIdeTaskPanel;
        column->addWidget(generic);
        window.resize(c.width, c.height);
        window.show();
        // The layout is applied while events run; measured earlier, the panel would not have its
        // final width.
        test::processEvents();
        ASSERT_NE(generic->panel(), nullptr);
        EXPECT_EQ(generic->panel()->width(), c.panelWidth) << c.width;
        EXPECT_DOUBLE_EQ(generic->panel()->iconSize(), 0.024 * c.height) << c.height;
        // The margin is rounded to whole pixels: 800 gives 16, 2000 gives 40 and 1200 gives 24.
        EXPECT_EQ(generic->layout()->contentsMargins().left(), int(std::lround(0.02 * c.width)));
    }
    EXPECT_DOUBLE_EQ(IdeTaskProgressPanel::panelWidthFor(800), 400);
    EXPECT_DOUBLE_EQ(IdeTaskProgressPanel::panelWidthFor(2000), 640);
}

TEST_F(IdeTaskProgressTest, ATickKeepsTheDrawnIconAndAnotherIconIsDrawnAnew)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *panel = new IdeTaskProgressPanel(
        IdeTaskProgressSnapshot{QStringLiteral("Installing"), QString(), QStringLiteral("sync"), 0.1, std::nullopt});
    column->addWidget(panel);
    window.resize(1000, 700);
    window.show();
    test::processEvents();
    // The cache key identifies a pixmap's contents, so an unchanged key later shows that the icon
    // was not drawn again.
    const qint64 drawn = panel->iconLabel()->pixmap().cacheKey();
    ASSERT_FALSE(panel->iconLabel()->pixmap().isNull());

    // Same icon name with new progress and detail: the texts and bar update while the pixmap is
    // kept. The bar counts in thousandths, so 0.5 reads 500.
    panel->setSnapshot(
        IdeTaskProgressSnapshot{QStringLiteral("Installing"), QStringLiteral("2 of 4"), QStringLiteral("sync"), 0.5,
                                std::nullopt});
    EXPECT_EQ(panel->iconLabel()->pixmap().cacheKey(), drawn);
    EXPECT_EQ(panel->bar()->value(), 500);
    EXPECT_EQ(panel->detailLabel()->text(), QStringLiteral("2 of 4"));

    panel->setSnapshot(IdeTaskProgressSnapshot{QStringLiteral("Installed"), QString(), QStringLiteral("check_circle"),
                                               1.0, QStringLiteral("Done")});
    EXPECT_NE(panel->iconLabel()->pixmap().cacheKey(), drawn);
    EXPECT_FALSE(panel->iconLabel()->pixmap().isNull());
    EXPECT_EQ(panel->percentLabel()->text(), QStringLiteral("Done"));
}

// Follows one panel through its life: absent before the first bind, reused by later binds, and
// gone after the clear.
TEST_F(IdeTaskProgressTest, ThePanelShowsTheSnapshotAndNothingOnceCleared)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *generic = new GenericIdeTaskPanel;
    column->addWidget(generic);
    window.resize(1000, 700);
    window.show();
    EXPECT_EQ(generic->panel(), nullptr);

    ControllerIdeTask &controller = appContainer().read<ControllerIdeTask>();
    controller.bind(IdeTaskProgressSnapshot{QStringLiteral("<b>Building</b>"), QStringLiteral("This may take a moment"),
                                            QStringLiteral("sync"), 0.456, std::nullopt});
    ASSERT_NE(generic->panel(), nullptr);
    // This pointer is good only until the clear below, after which the host reports no panel.
    IdeTaskProgressPanel *panel = generic->panel();
    // Markup in a title must appear as typed; with Qt's automatic text format the tags would be
    // rendered as bold.
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("<b>Building</b>"));
    EXPECT_EQ(panel->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(panel->detailLabel()->isVisibleTo(panel));
    // The label rounds 45.6 up to 46%, while the bar keeps the finer value of 456 out of 1000.
    EXPECT_EQ(panel->percentLabel()->text(), QStringLiteral("46%"));
    EXPECT_EQ(panel->bar()->value(), 456);
    EXPECT_EQ(panel->bar()->maximum(), 1000);
    test::renderIfAsked(&window, QStringLiteral("ide_task_progress_panel"));

    // Without a fraction the bar's maximum drops to 0, which Qt draws as a busy indicator when the
    // minimum is 0 too. The percent label is hidden, and so is the empty detail.
    controller.bind(IdeTaskProgressSnapshot{QStringLiteral("Working"), QString(), QStringLiteral("sync"), std::nullopt,
                                            std::nullopt});
    EXPECT_EQ(generic->panel(), panel);
    EXPECT_EQ(panel->bar()->maximum(), 0);
    EXPECT_FALSE(panel->percentLabel()->isVisibleTo(panel));
    EXPECT_FALSE(panel->detailLabel()->isVisibleTo(panel));

    // An explicit label wins over the fraction, which would otherwise read 20%.
    controller.bind(IdeTaskProgressSnapshot{QStringLiteral("Done it"), QString(), QStringLiteral("check_circle"), 0.2,
                                            QStringLiteral("Done")});
    EXPECT_EQ(panel->percentLabel()->text(), QStringLiteral("Done"));

    controller.clear();
    EXPECT_EQ(generic->panel(), nullptr);
}

} // namespace
} // namespace orvane
