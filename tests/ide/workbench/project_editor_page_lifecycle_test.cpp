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
    Lifecycle::Steps steps()
    {
        Lifecycle::Steps s;
        auto j = journal;
        const auto note = [j](const char *name) { return [j, name] { j->note(QString::fromLatin1(name)); }; };
        s.selectedProjectId = [this] { return selected; };
        s.popView = note("popView");
        s.goToDashboardView = note("goToDashboardView");
        s.clearProject = [this, j] {
            j->note(QStringLiteral("clearProject"));
            selected.reset();
        };
        s.flushPendingDiskSaves = [this, j] { return exitJournalStep(j, QStringLiteral("flush"), flushMs); };
        s.persistOpenEditorFiles = note("persistOpenEditorFiles");
        s.refreshFromDisk = note("refreshFromDisk");
        s.resetEditorState = note("resetEditorState");
        s.stashUnsavedEdits = note("stashUnsavedEdits");
        s.keepCloudTurnOnLocalStreamDrop = note("keepCloudTurn");
        s.noteAppNotInFront = note("noteAppNotInFront");
        s.onAppLifecyclePaused = note("assistantPaused");
        s.onAppLifecycleResumed = note("assistantResumed");
        s.publishPromptQueueHandoffForExit = [this, j] { return exitJournalStep(j, QStringLiteral("handoff"), handoffMs); };
        s.flushInFlightTranscriptsForExit = [j] { return exitJournalStep(j, QStringLiteral("transcripts"), 100); };
        s.detachForegroundKeepBackgroundTurns = note("detachChats");
        s.noteAppForeground = [j](bool front) { j->note(front ? QStringLiteral("foreground") : QStringLiteral("background")); };
        s.stopPresenceHeartbeat = note("stopHeartbeat");
        s.resumePresence = note("resumePresence");
        s.stopEditorLockSession = [j] { return exitJournalInstant(j, QStringLiteral("stopLock")); };
        s.stopPresenceSession = [j] { return exitJournalStep(j, QStringLiteral("stopPresence"), 60000); };
        s.stopWorkspaceChildProcesses = [this, j] { return exitJournalStep(j, QStringLiteral("stopChildren"), childrenMs); };
        s.resetCursorWorkspace = note("resetCursorWorkspace");
        s.clearProjectSkills = note("clearSkills");
        s.dismissTaskProgress = note("dismissTaskProgress");
        s.nextFrame = [j] { return exitJournalInstant(j, QStringLiteral("nextFrame")); };
        s.attachCursorWorkspace = [j](std::optional<QString> root) {
            j->note(QStringLiteral("attach:") + root.value_or(QStringLiteral("none")));
        };
        s.assistantBusyWithTurn = [this] { return turnBusy; };
        s.reloadDiskFileModels = note("reloadFileModels");
        s.onWindowFocusGained = note("windowFocusGained");
        return s;
    }
    QStringList named(const QString &prefix) const { return journal->startingWith(prefix); }

    FakeClock clock;
    std::shared_ptr<ExitStepJournal> journal = std::make_shared<ExitStepJournal>();
    FakeWindowManager window;
    RecordingTerminator terminator{journal};
    std::optional<QString> selected = QStringLiteral("p1");
    qint64 flushMs = 0;
    qint64 handoffMs = 0;
    qint64 childrenMs = 0;
    bool turnBusy = false;
};

TEST_F(PageLifecycleTest, ResumesCoalesceIntoOneRunAfterTheLast)
{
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
    EXPECT_EQ(named(QStringLiteral("foreground")).size(), 2);
}

TEST_F(PageLifecycleTest, TheFileModelsFollowTheDiskOnceNoTurnIsBusy)
{
    using Disk = Lifecycle::DiskState;
    Lifecycle page(steps(), &window, terminator);
    turnBusy = true;
    page.onDiskStateChanged(Disk{QStringLiteral("/p"), 1, true});
    EXPECT_EQ(journal->entries, QStringList{QStringLiteral("attach:/p@0")});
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
    page.onDiskStateChanged(Disk{QStringLiteral("/p"), 2, true});
    EXPECT_EQ(journal->entries, QStringList{QStringLiteral("reloadFileModels@1400")});
    // A cloud root only moves the cursor workspace.
    journal->entries.clear();
    page.onDiskStateChanged(Disk{QStringLiteral("/cloud"), 3, false});
    EXPECT_EQ(journal->entries, QStringList{QStringLiteral("attach:/cloud@1400")});
}

TEST_F(PageLifecycleTest, ThePageGoesWhenNoProjectIsSelected)
{
    Lifecycle page(steps(), &window, terminator);
    page.startUp();
    EXPECT_TRUE(named(QStringLiteral("popView")).isEmpty());
    page.onSelectedProjectChanged(QStringLiteral("p2"));
    EXPECT_TRUE(named(QStringLiteral("popView")).isEmpty());
    page.onSelectedProjectChanged(std::nullopt);
    EXPECT_EQ(named(QStringLiteral("popView")).size(), 1);

    selected.reset();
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
        AppExitState::resetForTest();
        journal->entries.clear();
        Lifecycle page(steps(), &window, terminator);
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
    EXPECT_TRUE(second->done);
    EXPECT_TRUE(page->leavingWorkspace());
    EXPECT_TRUE(first->done);
    EXPECT_EQ(named(QStringLiteral("popView")).size(), 1);
    EXPECT_EQ(named(QStringLiteral("clearProject")).size(), 1);
    // The page is gone; the teardown still waits for the child processes
    // while the user opens another project.
    page.reset();
    selected = QStringLiteral("p2");
    clock.advance(1000);
    EXPECT_EQ(named(QStringLiteral("stopChildren done")).size(), 1);
    EXPECT_TRUE(named(QStringLiteral("resetEditorState")).isEmpty());
    EXPECT_TRUE(named(QStringLiteral("resetCursorWorkspace")).isEmpty());

    // Left alone, the teardown resets the workspace after the children.
    journal->entries.clear();
    selected = QStringLiteral("p1");
    Lifecycle again(steps(), &window, terminator);
    runTask(again.handleWorkspaceExit());
    clock.advance(1000);
    EXPECT_EQ(named(QStringLiteral("resetCursorWorkspace")), QStringList{QStringLiteral("resetCursorWorkspace@2000")});
    EXPECT_EQ(named(QStringLiteral("resetEditorState")), QStringList{QStringLiteral("resetEditorState@2000")});
    EXPECT_TRUE(named(QStringLiteral("stashUnsavedEdits")).isEmpty());
}

TEST_F(PageLifecycleTest, AQuitSavesForAtMost800MsThenEndsTheProcessInOrder)
{
    flushMs = 5000;
    handoffMs = 5000;
    Lifecycle page(steps(), &window, terminator);
    ASSERT_TRUE(AppExitState::workspaceQuitHandler());
    EXPECT_FALSE(page.allowsExit());
    auto quit = observe(AppExitState::workspaceQuitHandler()());
    EXPECT_TRUE(page.exitFlushInProgress());
    clock.advance(800);  // the flush is abandoned
    clock.advance(100);  // transcripts checkpointed
    clock.advance(2000); // hand-over cut at 2 s
    clock.advance(500);  // presence cut at 500 ms
    ASSERT_TRUE(quit->done);
    EXPECT_EQ(terminator.exitCode, 0);
    EXPECT_TRUE(page.workspaceExitCompleted());
    EXPECT_TRUE(page.allowsExit());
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
    for (const QString &entry : journal->entries)
        if (order.contains(entry))
            seen.append(entry);
    EXPECT_EQ(seen, order);
    EXPECT_FALSE(window.isPreventClose());
    EXPECT_TRUE(window.calls.contains(QStringLiteral("destroyWindow")));
}

} // namespace
