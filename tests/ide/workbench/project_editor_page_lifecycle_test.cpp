/*
 * Checks what the editor page does when the app changes state, the window gains or loses focus,
 * the disk state or project changes, the user leaves, or the app quits. The page acts through
 * three groups of fake steps that write into one journal with the fake clock's time, so the tests
 * compare order and timing as plain strings. The fixture's fields set how long steps take and
 * which project is selected, and the fakes read them when called. Quitting goes through the
 * handler that the page installs in AppExitState.
 */
#include "app/ide/workbench/project_editor_page_lifecycle.h"
#include "app/platform/app_exit_state.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_window_manager.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ide/workbench/exit_step_journal.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

using Lifecycle = ProjectEditorPageLifecycle;

class PageLifecycleTest : public ::testing::Test {
protected:
    PageLifecycleTest() { AppExitState::resetForTest(); }
    // Steps still hanging (the sessions given 500 ms of their 60 s) end
    // before the clock goes, so their frames are not left suspended.
    ~PageLifecycleTest() override
    {
        clock.advance(120000);
        AppExitState::resetForTest();
    }

    // Each step notes itself; those that take time take what the test set.
    class Navigation final : public ProjectEditorPageNavigation {
    public:
        explicit Navigation(PageLifecycleTest &test) : t(test) {}
        // Reads the fixture's field at each call, so a test can select another project while a
        // teardown is still waiting.
        std::optional<QString> selectedProjectId() override { return t.selected; }
        void popView() override { t.journal->note(QStringLiteral("popView")); }
        void goToDashboardView() override { t.journal->note(QStringLiteral("goToDashboardView")); }
        void clearProject() override
        {
            t.journal->note(QStringLiteral("clearProject"));
            // The selection really goes away here, so a later step that asks for it gets none
            // unless the test has selected another project.
            t.selected.reset();
        }
        void dismissTaskProgress() override { t.journal->note(QStringLiteral("dismissTaskProgress")); }
        QCoro::Task<void> nextFrame() override { return exitJournalInstant(t.journal, QStringLiteral("nextFrame")); }

    private:
        PageLifecycleTest &t;
    };
    class Sessions final : public ProjectEditorPageSessions {
    public:
        explicit Sessions(PageLifecycleTest &test) : t(test) {}
        QCoro::Task<void> flushPendingDiskSaves() override
        {
            return exitJournalStep(t.journal, QStringLiteral("flush"), t.flushMs);
        }
        void persistOpenEditorFiles() override { t.journal->note(QStringLiteral("persistOpenEditorFiles")); }
        void refreshFromDisk() override { t.journal->note(QStringLiteral("refreshFromDisk")); }
        void resetEditorState() override { t.journal->note(QStringLiteral("resetEditorState")); }
        void stashUnsavedEdits() override { t.journal->note(QStringLiteral("stashUnsavedEdits")); }
        void stopPresenceHeartbeat() override { t.journal->note(QStringLiteral("stopHeartbeat")); }
        void resumePresence() override { t.journal->note(QStringLiteral("resumePresence")); }
        QCoro::Task<void> stopEditorLockSession() override
        {
            return exitJournalInstant(t.journal, QStringLiteral("stopLock"));
        }
        QCoro::Task<void> stopPresenceSession() override
        {
            // Hangs well past its limit, while the lock session above ends at once, so the time a
            // quit spends on the two sessions is the presence limit alone.
            return exitJournalStep(t.journal, QStringLiteral("stopPresence"), 60000);
        }
        QCoro::Task<void> stopWorkspaceChildProcesses() override
        {
            return exitJournalStep(t.journal, QStringLiteral("stopChildren"), t.childrenMs);
        }
        void resetCursorWorkspace() override { t.journal->note(QStringLiteral("resetCursorWorkspace")); }
        void clearProjectSkills() override { t.journal->note(QStringLiteral("clearSkills")); }
        void attachCursorWorkspace(std::optional<QString> root) override
        {
            // An absent root is written as "none", which keeps it apart from an empty path.
            t.journal->note(QStringLiteral("attach:") + root.value_or(QStringLiteral("none")));
        }
        void noteAppForeground(bool front) override
        {
            t.journal->note(front ? QStringLiteral("foreground") : QStringLiteral("background"));
        }

    private:
        PageLifecycleTest &t;
    };
    class Assistant final : public ProjectEditorPageAssistant {
    public:
        explicit Assistant(PageLifecycleTest &test) : t(test) {}
        void keepCloudTurnOnLocalStreamDrop() override { t.journal->note(QStringLiteral("keepCloudTurn")); }
        void noteAppNotInFront() override { t.journal->note(QStringLiteral("noteAppNotInFront")); }
        void onAppLifecyclePaused() override { t.journal->note(QStringLiteral("assistantPaused")); }
        void onAppLifecycleResumed() override { t.journal->note(QStringLiteral("assistantResumed")); }
        QCoro::Task<void> publishPromptQueueHandoffForExit() override
        {
            return exitJournalStep(t.journal, QStringLiteral("handoff"), t.handoffMs);
        }
        QCoro::Task<void> flushInFlightTranscriptsForExit() override
        {
            // A fixed 100 ms, so the hand-over that follows in a quit starts at a time that can be
            // told apart from the start of this step.
            return exitJournalStep(t.journal, QStringLiteral("transcripts"), 100);
        }
        void detachForegroundKeepBackgroundTurns() override { t.journal->note(QStringLiteral("detachChats")); }
        void onWindowFocusGained() override { t.journal->note(QStringLiteral("windowFocusGained")); }
        bool busyWithTurn() override { return t.turnBusy; }
        void reloadDiskFileModels() override { t.journal->note(QStringLiteral("reloadFileModels")); }

    private:
        PageLifecycleTest &t;
    };

    Lifecycle::Steps steps()
    {
        // Each call makes new step objects that all refer to this fixture, so several pages in one
        // test write into the same journal. Shared ownership lets a teardown keep them after its
        // page is destroyed, but it must end before the fixture does.
        return Lifecycle::Steps{std::make_shared<Navigation>(*this), std::make_shared<Sessions>(*this),
                                std::make_shared<Assistant>(*this)};
    }
    // Matches by prefix because entries end with their time. "stopChildren" would also match
    // "stopChildren done", so a test that means the end has to name it in full.
    QStringList named(const QString &prefix) const { return journal->startingWith(prefix); }

    FakeClock clock;
    std::shared_ptr<ExitStepJournal> journal = std::make_shared<ExitStepJournal>();
    FakeWindowManager window;
    RecordingTerminator terminator{journal};
    std::optional<QString> selected = QStringLiteral("p1");
    // With 0 a step ends at the time it started, so a test sets just the durations it is about.
    qint64 flushMs = 0;
    qint64 handoffMs = 0;
    qint64 childrenMs = 0;
    bool turnBusy = false;
};

TEST_F(PageLifecycleTest, ResumesCoalesceIntoOneRunAfterTheLast)
{
    // The delay is 900 ms and starts anew with each resume: the first alone would have run at 900,
    // the second at 500 moves the run to 1400, and at 1399 nothing has happened yet.
    Lifecycle page(steps(), &window, terminator);
    page.onLifecycleChanged(AppLifecycleState::resumed);
    clock.advance(500);
    page.onLifecycleChanged(AppLifecycleState::resumed);
    clock.advance(899);
    EXPECT_TRUE(named(QStringLiteral("refreshFromDisk")).isEmpty());
    clock.advance(1);
    EXPECT_EQ(named(QStringLiteral("refreshFromDisk")), QStringList{QStringLiteral("refreshFromDisk@1400")});
    EXPECT_EQ(named(QStringLiteral("resumePresence")), QStringList{QStringLiteral("resumePresence@1400")});
    EXPECT_EQ(named(QStringLiteral("assistantResumed")), QStringList{QStringLiteral("assistantResumed@1400")});
    // The foreground note is not held back; it comes at once for both resumes.
    EXPECT_EQ(named(QStringLiteral("foreground")).size(), 2);
}

TEST_F(PageLifecycleTest, TheFileModelsFollowTheDiskOnceNoTurnIsBusy)
{
    using Disk = Lifecycle::DiskState;
    Lifecycle page(steps(), &window, terminator);
    turnBusy = true;
    // The root is attached at once even during a turn, while the reload of the file models is put
    // off.
    page.onDiskStateChanged(Disk{QStringLiteral("/p"), 1, true});
    EXPECT_EQ(journal->entries, QStringList{QStringLiteral("attach:/p@0")});
    // The first check falls due while the turn is still busy, so it must wait for one more full
    // interval. Two intervals end at 1400, so one is 700 ms, and the turn's end alone does not
    // trigger the reload.
    clock.advance(Lifecycle::deferredDiskReloadMs);
    EXPECT_TRUE(named(QStringLiteral("reloadFileModels")).isEmpty());
    turnBusy = false;
    clock.advance(Lifecycle::deferredDiskReloadMs - 1);
    EXPECT_TRUE(named(QStringLiteral("reloadFileModels")).isEmpty());
    clock.advance(1);
    EXPECT_EQ(named(QStringLiteral("reloadFileModels")), QStringList{QStringLiteral("reloadFileModels@1400")});

    // Same root and revision: nothing; a new revision reloads at once.
    journal->entries.clear();
    page.onDiskStateChanged(Disk{QStringLiteral("/p"), 1, true});
    EXPECT_TRUE(journal->entries.isEmpty());
    // The root is unchanged, so there is no second attach. No turn is busy now, so the reload
    // comes at the same time of 1400, without the interval.
    page.onDiskStateChanged(Disk{QStringLiteral("/p"), 2, true});
    EXPECT_EQ(journal->entries, QStringList{QStringLiteral("reloadFileModels@1400")});
    // A cloud root only moves the cursor workspace.
    journal->entries.clear();
    // The revision is new here as well, yet no reload follows, because the last field is false for
    // a root that is not on the local disk.
    page.onDiskStateChanged(Disk{QStringLiteral("/cloud"), 3, false});
    EXPECT_EQ(journal->entries, QStringList{QStringLiteral("attach:/cloud@1400")});
}

TEST_F(PageLifecycleTest, ThePageGoesWhenNoProjectIsSelected)
{
    Lifecycle page(steps(), &window, terminator);
    // With "p1" selected the page stays, and a change to another project does not close it either;
    // only losing the selection does.
    page.startUp();
    EXPECT_TRUE(named(QStringLiteral("popView")).isEmpty());
    page.onSelectedProjectChanged(QStringLiteral("p2"));
    EXPECT_TRUE(named(QStringLiteral("popView")).isEmpty());
    page.onSelectedProjectChanged(std::nullopt);
    EXPECT_EQ(named(QStringLiteral("popView")).size(), 1);

    selected.reset();
    // This page starts with no project at all and closes itself from startUp. The count is 2
    // because the first page's entry is still in the journal.
    Lifecycle orphan(steps(), &window, terminator);
    orphan.startUp();
    EXPECT_EQ(named(QStringLiteral("popView")).size(), 2);
}

TEST_F(PageLifecycleTest, EachLifecycleStateDoesItsOwnSteps)
{
    struct Case {
        AppLifecycleState state;
        QStringList expected;
        bool exiting;
    };
    const QStringList background{QStringLiteral("background@0"), QStringLiteral("noteAppNotInFront@0")};
    const QStringList paused = background + QStringList{QStringLiteral("persistOpenEditorFiles@0"),
                                                        QStringLiteral("stopHeartbeat@0"),
                                                        QStringLiteral("assistantPaused@0")};
    const Case cases[] = {
        {AppLifecycleState::inactive, background, false},
        {AppLifecycleState::paused, paused, false},
        {AppLifecycleState::hidden, paused, false},
        {AppLifecycleState::detached, {QStringLiteral("keepCloudTurn@0")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.state));
        // The detached state marks the app as exiting, so the mark is cleared before each case to
        // show which state sets it.
        AppExitState::resetForTest();
        journal->entries.clear();
        Lifecycle page(steps(), &window, terminator);
        // Paused and hidden do what inactive does and then save and stop more. Detached shares
        // none of these steps: it marks the exit and keeps the cloud turn.
        page.onLifecycleChanged(c.state);
        EXPECT_EQ(journal->entries, c.expected);
        EXPECT_EQ(AppExitState::appExiting(), c.exiting);
    }
}

TEST_F(PageLifecycleTest, TheWindowsFocusAndBlurReachTheGatewayAndTheAssistant)
{
    Lifecycle page(steps(), &window, terminator);
    Q_EMIT window.windowFocused();
    Q_EMIT window.windowBlurred();
    EXPECT_EQ(journal->entries, (QStringList{QStringLiteral("foreground@0"), QStringLiteral("windowFocusGained@0"),
                                             QStringLiteral("background@0")}));
    journal->entries.clear();
    runTask(page.handleWorkspaceExit());
    // Leaving writes entries of its own, which would hide the single one expected after the focus
    // signal.
    journal->entries.clear();
    Q_EMIT window.windowFocused();
    EXPECT_EQ(journal->entries, QStringList{QStringLiteral("foreground@0")}) << "a page that leaves keeps the assistant out";
}

TEST_F(PageLifecycleTest, ALeaveRunsOnceAndResetsNothingWhenAnotherProjectOpened)
{
    childrenMs = 1000;
    auto page = std::make_unique<Lifecycle>(steps(), &window, terminator);
    auto first = observe(page->handleWorkspaceExit());
    auto second = observe(page->handleWorkspaceExit());
    // The second call returns at once and adds no steps. The first is done too, although the child
    // processes need 1000 ms: the page is left immediately and the teardown goes on behind it.
    EXPECT_TRUE(second->done);
    EXPECT_TRUE(page->leavingWorkspace());
    EXPECT_TRUE(first->done);
    EXPECT_EQ(named(QStringLiteral("popView")).size(), 1);
    EXPECT_EQ(named(QStringLiteral("clearProject")).size(), 1);
    // The page is gone; the teardown still waits for the child processes
    // while the user opens another project.
    page.reset();
    // Selected after clearProject and before the children have ended. The teardown must look at
    // the selection again at that point, or its reset would wipe the project just opened.
    selected = QStringLiteral("p2");
    clock.advance(1000);
    EXPECT_EQ(named(QStringLiteral("stopChildren done")).size(), 1);
    EXPECT_TRUE(named(QStringLiteral("resetEditorState")).isEmpty());
    EXPECT_TRUE(named(QStringLiteral("resetCursorWorkspace")).isEmpty());

    // Left alone, the teardown resets the workspace after the children.
    journal->entries.clear();
    selected = QStringLiteral("p1");
    // In this run nothing is selected after clearProject, so the resets do happen. The clock
    // already stood at 1000, and another 1000 ms for the children give 2000.
    Lifecycle again(steps(), &window, terminator);
    runTask(again.handleWorkspaceExit());
    clock.advance(1000);
    EXPECT_EQ(named(QStringLiteral("resetCursorWorkspace")), QStringList{QStringLiteral("resetCursorWorkspace@2000")});
    EXPECT_EQ(named(QStringLiteral("resetEditorState")), QStringList{QStringLiteral("resetEditorState@2000")});
    // The flush takes 0 ms here and ends in time, unlike in the quit below, so no edits have to be
    // stashed.
    EXPECT_TRUE(named(QStringLiteral("stashUnsavedEdits")).isEmpty());
}

TEST_F(PageLifecycleTest, AQuitSavesForAtMost800MsThenEndsTheProcessInOrder)
{
    flushMs = 5000;
    handoffMs = 5000;
    Lifecycle page(steps(), &window, terminator);
    // Constructing the page has installed the handler; calling it is how the app's quit reaches
    // the page.
    ASSERT_TRUE(AppExitState::workspaceQuitHandler());
    // Exit is refused until the page's own quit has run to its end, and the same call returns true
    // after that.
    EXPECT_FALSE(page.allowsExit());
    auto quit = observe(AppExitState::workspaceQuitHandler()());
    EXPECT_TRUE(page.exitFlushInProgress());
    // Both 5000 ms steps overrun their limits, so the total comes from the limits and not from the
    // steps: 800 for the flush, 100 for the transcripts, 2000 for the hand-over and 500 for
    // presence, 3400 in all.
    clock.advance(800);  // the flush is abandoned
    clock.advance(100);  // transcripts checkpointed
    clock.advance(2000); // hand-over cut at 2 s
    clock.advance(500);  // presence cut at 500 ms
    ASSERT_TRUE(quit->done);
    EXPECT_EQ(terminator.exitCode, 0);
    EXPECT_TRUE(page.workspaceExitCompleted());
    EXPECT_TRUE(page.allowsExit());
    // The edits are stashed at 800, right after the flush was given up and before the files are
    // persisted, so what could not be saved is kept first.
    const QStringList order{QStringLiteral("flush@0"),
                            QStringLiteral("stashUnsavedEdits@800"),
                            QStringLiteral("persistOpenEditorFiles@800"),
                            QStringLiteral("dismissTaskProgress@800"),
                            QStringLiteral("stopChildren@800"),
                            QStringLiteral("stopChildren done@800"),
                            QStringLiteral("transcripts@800"),
                            QStringLiteral("transcripts done@900"),
                            QStringLiteral("handoff@900"),
                            QStringLiteral("requestExit@3400"),
                            QStringLiteral("endProcess@3400")};
    QStringList seen;
    // Only entries in the expected list are compared, so other steps may fall in between. The time
    // is part of the text, so a step that runs at the wrong moment is left out of seen and fails
    // the check.
    for (const QString &entry : journal->entries)
        if (order.contains(entry))
            seen.append(entry);
    EXPECT_EQ(seen, order);
    EXPECT_FALSE(window.isPreventClose());
    EXPECT_TRUE(window.calls.contains(QStringLiteral("destroyWindow")));
}

} // namespace
