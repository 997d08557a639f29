/*
 * Drives the project editor page through its start, its leave, its shortcuts and the bodies it
 * shows without a project or for a banned user. The nested step classes write what the page calls
 * into one shared journal, where an entry ends in the clock time, so a test can compare order and
 * timing as plain strings. Tests steer the page through fixture fields such as the selection, the
 * ban and the lock delay, which the step objects read when they are called, not when they are
 * built. Time moves by clock.advance() and queued page work runs in frame(), so a step that waits
 * for both needs both calls.
 */
#include "app/core/after_frame.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/workbench/ide_concurrent_save_flush.h"
#include "app/ide/workbench/ide_exit_steps.h"
#include "app/ide/workbench/project_editor_bootstrap.h"
#include "app/ide/workbench/project_editor_page_lifecycle.h"
#include "app/ide/workbench/ide_session_mode_bar_widget.h"
#include "app/ide/workbench/project_editor_view.h"
#include "app/platform/app_exit_state.h"
#include "app/ui/ide_keymap.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_window_manager.h"
#include "tests/fixtures/log_capture.h"
#include "tests/ide/explorer/scripted_explorer_listing.h"
#include "tests/ide/workbench/exit_step_journal.h"

#include <QApplication>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

using Request = ProjectEditorBootstrap::Request;

// The task starts running at the call, so the note is in the journal before the caller awaits
// anything. Parameters are taken by value because the coroutine may outlive the call: its frame
// then holds its own share of the journal.
QCoro::Task<void> pageTestNoted(std::shared_ptr<ExitStepJournal> journal, QString name, qint64 ms = 0)
{
    journal->note(name);
    // With 0 ms the coroutine ends without suspending, so a chain of such steps can run through in
    // a single frame.
    if (ms > 0)
        co_await Clock::delay(ms);
}

// Because of the co_return below the throw, this function is a coroutine. The exception is
// therefore kept in the task and comes out where the task is awaited, not at the call itself.
QCoro::Task<void> pageTestFailing(std::shared_ptr<ExitStepJournal> journal, QString name)
{
    journal->note(name);
    throw std::runtime_error("skills_unreachable");
    co_return;
}

// A writer that notes when it starts and takes `ms` of clock time.
QCoro::Task<bool> pageTestWrite(std::shared_ptr<ExitStepJournal> journal, QString path, qint64 ms)
{
    // Noted before the wait, so the entry's time is the start of the write. A write of 60000 ms
    // begun at 0 reads "write:a.txt@0" although it is still running.
    journal->note(QStringLiteral("write:") + path);
    if (ms > 0)
        co_await Clock::delay(ms);
    // Writes here may be slow but report true once they end; a refused write is not played by this
    // fixture.
    co_return true;
}

// The page of project p1 over a local session, with every step beyond the
// page noted in one journal with its clock time.
class ProjectEditorPageTest : public ::testing::Test {
protected:
    ProjectEditorPageTest()
    {
        // The exit state is reached through a static call, so it is cleared before and after a
        // test; otherwise a leave in one test could be seen by the next.
        AppExitState::resetForTest();
        session.openLocalProjectRoot(base.path());
    }
    ~ProjectEditorPageTest() override
    {
        // The view goes first, while the session, the window and the fixture its parts refer to
        // still exist. The 120000 ms that follow are twice the longest delay used here, 60000 ms,
        // so suspended writes and steps run to their end.
        view.reset();
        // Hanging steps end before the clock goes.
        clock.advance(120000);
        AppExitState::resetForTest();
    }

    // Builds and shows the page but does not start its bootstrap; a test that wants one calls
    // startBootstrapping() itself. Fields that the first build should see, such as an absent
    // selection, have to be set before this call. The fixture keeps ownership of the returned
    // view.
    ProjectEditorView *makeView()
    {
        ProjectEditorView::Parts parts;
        parts.session = &session;
        parts.rootName = QStringLiteral("Shop");
        parts.explorerPaths = std::make_shared<test::ScriptedExplorerListing>(session);
        // The watch holds a reference back to the fixture, so changing a field takes effect the
        // next time the page asks.
        parts.watch = std::make_shared<PageWatch>(*this);
        view = std::make_unique<ProjectEditorView>(std::move(parts));
        // The lifecycle needs the finished view, so it is made second and handed back through
        // setLifecycle() before a test can press the back button.
        lifecycle = new ProjectEditorPageLifecycle(lifecycleSteps(), &window, terminator, view.get());
        view->setLifecycle(lifecycle);
        view->resize(1400, 800);
        view->show();
        return view.get();
    }

    // What the page follows comes from the test's fields; the dashboard and
    // the find intents are noted.
    class PageWatch final : public ProjectEditorPageWatch {
    public:
        explicit PageWatch(ProjectEditorPageTest &test) : t(test) {}
        std::optional<Request> selectedProject() override
        {
            // No selection gives no request, which is how the page learns that it has no project
            // to show.
            if (!t.selected)
                return std::nullopt;
            return Request{*t.selected, QStringLiteral("u1")};
        }
        bool userBanned() override { return t.banned; }
        QWidget *createBannedView() override
        {
            auto *screen = new QWidget;
            // The object name is the mark by which the test recognises this screen as the page's
            // body.
            screen->setObjectName(QStringLiteral("banned"));
            return screen;
        }
        void goToDashboard(QWidget *) override { t.journal->note(QStringLiteral("dashboard")); }
        bool isDesignWorkbench() override { return t.design; }
        void revealFindInFiles() override { t.journal->note(QStringLiteral("findInFiles")); }
        void revealFindInFile() override { t.journal->note(QStringLiteral("findInFile")); }

    private:
        ProjectEditorPageTest &t;
    };

    // Every step beyond the page, noted in the journal.
    class JournalSteps final : public ProjectEditorBootstrapSteps {
    public:
        explicit JournalSteps(ProjectEditorPageTest &test) : t(test), j(test.journal) {}
        std::optional<QString> providerDisplayName() override { return t.displayName; }
        QCoro::Task<void> startEditorLockSession(Request r) override
        {
            // The entry carries both ids, as in "lock:p1:u1"; without a user the last part would
            // stay empty. Raising lockMs keeps this first step open, so a test can act in the
            // middle of the start.
            return pageTestNoted(j, QStringLiteral("lock:%1:%2").arg(r.projectId, r.userId.value_or(QString())),
                                 t.lockMs);
        }
        QCoro::Task<void> startPresenceSession(QString name, Request r) override
        {
            return pageTestNoted(j, QStringLiteral("presence:%1:%2").arg(name, r.projectId));
        }
        QCoro::Task<void> claimBackAction() override { return pageTestNoted(j, QStringLiteral("back")); }
        void reloadDiskFileModels() override { j->note(QStringLiteral("fileModels")); }
        void attachAgentWorkspace() override { j->note(QStringLiteral("agentWorkspace")); }
        QCoro::Task<void> preloadProjectSkills(QString id) override
        {
            // Read at each call, so with the flag set the retry fails just as the first attempt
            // did.
            if (t.preloadFails)
                return pageTestFailing(j, QStringLiteral("preload:") + id);
            return pageTestNoted(j, QStringLiteral("preload:") + id);
        }
        void showSnackBar(QString text, qint64 ms) override
        {
            // The duration is part of the entry, so the test checks how long the message stays as
            // well as its wording.
            j->note(QStringLiteral("snack:%1:%2").arg(text).arg(ms));
        }
        void ensureStackInfrastructure() override { j->note(QStringLiteral("stack")); }
        void registerWorkbenchCommands() override { j->note(QStringLiteral("commands")); }
        QCoro::Task<void> reloadExtensions() override { return pageTestNoted(j, QStringLiteral("extensions")); }

    private:
        ProjectEditorPageTest &t;
        std::shared_ptr<ExitStepJournal> j;
    };

    std::shared_ptr<ProjectEditorBootstrapSteps> bootstrapSteps() { return std::make_shared<JournalSteps>(*this); }

    // The page's own road: where it goes, the selection, the flush of the
    // real session; what else it reaches does nothing here.
    class PageNavigation final : public ProjectEditorPageNavigation {
    public:
        explicit PageNavigation(ProjectEditorPageTest &test) : t(test) {}
        std::optional<QString> selectedProjectId() override { return t.selected; }
        void popView() override { t.journal->note(QStringLiteral("popView")); }
        void goToDashboardView() override {}
        // Clears the fixture's own selection, so the watch reports no project from then on as
        // well.
        void clearProject() override { t.selected.reset(); }
        void dismissTaskProgress() override {}
        // The real wait for a frame is used here, so a leave does not finish inside the click and
        // the tests have to pump frames after it.
        QCoro::Task<void> nextFrame() override { return IdeExitSteps::nextFrame(); }

    private:
        ProjectEditorPageTest &t;
    };
    class PageSessions final : public ProjectEditorPageSessions {
    public:
        explicit PageSessions(ProjectEditorPageTest &test) : t(test) {}
        QCoro::Task<void> flushPendingDiskSaves() override
        {
            t.journal->note(QStringLiteral("flush"));
            // After the note this runs the real flush over the real session, so writers handed
            // over by edit() are really started by a leave.
            return IdeConcurrentSaveFlush::flushAll(t.session);
        }
        void persistOpenEditorFiles() override {}
        void refreshFromDisk() override {}
        void resetEditorState() override {}
        void stashUnsavedEdits() override {}
        void stopPresenceHeartbeat() override {}
        void resumePresence() override {}
        QCoro::Task<void> stopEditorLockSession() override { co_return; }
        QCoro::Task<void> stopPresenceSession() override { co_return; }
        QCoro::Task<void> stopWorkspaceChildProcesses() override { co_return; }
        void resetCursorWorkspace() override {}
        void clearProjectSkills() override {}
        void attachCursorWorkspace(std::optional<QString>) override {}
        void noteAppForeground(bool) override {}

    private:
        ProjectEditorPageTest &t;
    };
    class PageAssistant final : public ProjectEditorPageAssistant {
    public:
        void keepCloudTurnOnLocalStreamDrop() override {}
        void noteAppNotInFront() override {}
        void onAppLifecyclePaused() override {}
        void onAppLifecycleResumed() override {}
        QCoro::Task<void> publishPromptQueueHandoffForExit() override { co_return; }
        QCoro::Task<void> flushInFlightTranscriptsForExit() override { co_return; }
        void detachForegroundKeepBackgroundTurns() override {}
        void onWindowFocusGained() override {}
        bool busyWithTurn() override { return false; }
        void reloadDiskFileModels() override {}
    };

    ProjectEditorPageLifecycle::Steps lifecycleSteps()
    {
        return ProjectEditorPageLifecycle::Steps{std::make_shared<PageNavigation>(*this),
                                                 std::make_shared<PageSessions>(*this),
                                                 std::make_shared<PageAssistant>()};
    }

    // Events are delivered first and the after-frame work runs second, so work queued by an event
    // handler is still picked up in the same call.
    void frame()
    {
        QApplication::processEvents();
        AfterFrame::pump();
    }

    // Matches by the start of the entry, so callers can leave out the ids and the "@" time:
    // "preload" finds "preload:p1@0".
    QStringList named(const QString &prefix) const { return journal->startingWith(prefix); }

    // Presses the real button in the mode bar, so the tests cover the whole way from the click to
    // the leave.
    void clickBack()
    {
        QTest::mouseClick(view->modeBar()->backButton(), Qt::LeftButton);
    }

    // Schedules a save and writes nothing yet: the writer runs once the debounce ends, or earlier
    // when a save or a leave asks for it.
    void edit(const QString &path, qint64 writeMs)
    {
        // The writer captures a copy of the shared pointer instead of the fixture, so it keeps the
        // journal alive for as long as the session keeps the writer.
        auto j = journal;
        session.scheduleDiskSave(path, QStringLiteral("edited ") + path, true,
                                 [j, path, writeMs](QString) { return pageTestWrite(j, path, writeMs); });
    }

    // Members are destroyed in reverse order, so the clock, declared first, outlasts the session
    // and the view that may still wait on it.
    FakeClock clock;
    QTemporaryDir base;
    ControllerIdeSession session;
    std::shared_ptr<ExitStepJournal> journal = std::make_shared<ExitStepJournal>();
    FakeWindowManager window;
    // Built from the journal, which therefore has to be declared above it.
    RecordingTerminator terminator{journal};
    std::unique_ptr<ProjectEditorView> view;
    // Not owned by the fixture; it is null until makeView() has run.
    ProjectEditorPageLifecycle *lifecycle = nullptr;
    std::optional<QString> selected = QStringLiteral("p1");
    std::optional<QString> displayName = QStringLiteral("Ada");
    bool banned = false;
    bool design = true;
    bool preloadFails = false;
    qint64 lockMs = 0;
};

TEST_F(ProjectEditorPageTest, RebuildsInOneFrameBootstrapOnceInOrder)
{
    makeView();
    view->startBootstrapping(bootstrapSteps());
    // The extra rebuilds come before the frame ends; they must join the queued bootstrap and not
    // add a second one.
    view->rebuild();
    view->rebuild();
    EXPECT_TRUE(journal->entries.isEmpty()) << "the bootstrap waits for the end of the frame";
    EXPECT_TRUE(view->bootstrap()->bootstrapQueued());
    frame();
    // The cloud root, the chats and the version history belong to the open
    // that selected the project: the page does none of them again.
    const QStringList expected{
        QStringLiteral("lock:p1:u1@0"),     QStringLiteral("presence:Ada:p1@0"), QStringLiteral("back@0"),
        QStringLiteral("fileModels@0"),     QStringLiteral("agentWorkspace@0"),  QStringLiteral("preload:p1@0"),
        QStringLiteral("stack@0"),          QStringLiteral("commands@0"),        QStringLiteral("extensions@0"),
    };
    // Compares the whole list, so a missing, repeated, added or reordered step fails. All nine
    // entries carry time 0 because no step waits.
    EXPECT_EQ(journal->entries, expected);
    view->rebuild();
    // Another rebuild and a full frame for the same project leave the count at nine.
    frame();
    EXPECT_EQ(journal->entries.size(), expected.size()) << "one bootstrap per project";
}

TEST_F(ProjectEditorPageTest, AFailingPreloadTellsTheUserForSixSecondsAndRetriesOnce)
{
    preloadFails = true;
    // Without a name the presence step needs a fallback, which is checked along with the failing
    // preload.
    displayName.reset();
    LogCapture logs;
    makeView();
    view->startBootstrapping(bootstrapSteps());
    frame();
    const QString snack =
        QStringLiteral("snack:Could not open the project. Check your connection and try again.:6000@0");
    // Both attempts fall into the single frame() above with the clock still at 0, so the retry
    // follows without a delay. Each failure brings its own message and log line.
    EXPECT_EQ(named(QStringLiteral("preload")).size(), 2);
    EXPECT_EQ(named(QStringLiteral("snack")), (QStringList{snack, snack}));
    EXPECT_EQ(logs.count(QStringLiteral("ProjectEditorView: editor preload failed")), 2);
    // The rest of the start goes on; without a provider name presence says "User".
    EXPECT_EQ(named(QStringLiteral("presence")), QStringList{QStringLiteral("presence:User:p1@0")});
    EXPECT_EQ(named(QStringLiteral("extensions")).size(), 1);
    // A minute of clock time and one more frame would bring out a retry that was waiting on a
    // timer.
    clock.advance(60000);
    frame();
    EXPECT_EQ(named(QStringLiteral("preload")).size(), 2) << "retried once, not again";
}

TEST_F(ProjectEditorPageTest, ALeaveDuringTheStartStopsTheBootstrap)
{
    lockMs = 1000;
    makeView();
    view->startBootstrapping(bootstrapSteps());
    frame();
    // The start must really be held at the lock before the leave begins; otherwise the checks
    // below would prove nothing.
    ASSERT_EQ(journal->entries.last(), QStringLiteral("lock:p1:u1@0"));
    clickBack();
    frame();
    // The lock step ends now, after the leave has begun. The resumed bootstrap has to notice the
    // leave and not go on to presence, its next step.
    clock.advance(1000);
    frame();
    EXPECT_TRUE(named(QStringLiteral("presence")).isEmpty());
    EXPECT_TRUE(named(QStringLiteral("fileModels")).isEmpty());
    // The leave still completes, and does so once, although it cut into a running start.
    EXPECT_EQ(named(QStringLiteral("popView")).size(), 1);
}

// Three edits, one of whose writes hangs: leaving starts all three writes at
// once and reaches the dashboard when the 3 s run out.
TEST_F(ProjectEditorPageTest, ALeaveWithAHangingSaveStartsEveryWriteAndGoesAfterThreeSeconds)
{
    makeView();
    // This write lasts 60000 ms, far beyond the 3000 ms a leave waits, while the two others end
    // after 10 ms.
    edit(QStringLiteral("a.txt"), 60000);
    edit(QStringLiteral("b.txt"), 10);
    edit(QStringLiteral("c.txt"), 10);
    clickBack();
    // The second press arrives while the first leave is running and must not start another flush
    // or another pop.
    clickBack();
    EXPECT_FALSE(view->popAllowed()) << "a pop waits for the running leave";
    QStringList writes = named(QStringLiteral("write:"));
    // Which write starts first is not part of the promise, so the entries are sorted. The time 0
    // in each shows that no write waited for another.
    writes.sort();
    EXPECT_EQ(writes, (QStringList{QStringLiteral("write:a.txt@0"), QStringLiteral("write:b.txt@0"),
                                   QStringLiteral("write:c.txt@0")}));
    // One millisecond short of the limit: b.txt, done after 10 ms, is already clean, but the page
    // has not gone yet.
    clock.advance(2999);
    frame();
    EXPECT_TRUE(named(QStringLiteral("popView")).isEmpty());
    EXPECT_FALSE(session.isPathDirty(QStringLiteral("b.txt")));
    // 2999 + 1 = 3000 reaches the limit. The two frames after it let the leave finish its frame
    // waits without moving the clock, so the pop is stamped 3000 exactly.
    clock.advance(1);
    frame();
    frame();
    EXPECT_EQ(named(QStringLiteral("popView")), QStringList{QStringLiteral("popView@3000")});
    EXPECT_EQ(named(QStringLiteral("flush")).size(), 1) << "two presses, one leave";
    EXPECT_TRUE(view->popAllowed());
}

TEST_F(ProjectEditorPageTest, TheKeymapShortcutsRaiseTheIntents)
{
    makeView();
    // Looks the shortcut up by the key the keymap gives for it, so the test also fails if the page
    // binds a different key or none.
    const auto shortcutFor = [this](IdeKeyBindingId id) -> QShortcut * {
        const auto all = view->findChildren<QShortcut *>();
        for (QShortcut *shortcut : all)
            if (shortcut->key() == IdeKeymap::activatorFor(id))
                return shortcut;
        return nullptr;
    };
    QShortcut *find = shortcutFor(IdeKeyBindingId::findInFile);
    QShortcut *findAll = shortcutFor(IdeKeyBindingId::findInFiles);
    QShortcut *save = shortcutFor(IdeKeyBindingId::save);
    ASSERT_TRUE(find && findAll && save);
    EXPECT_EQ(save->key(), QKeySequence(QStringLiteral("Ctrl+S")));

    // The design workbench has no editor bar: find in file opens find in files.
    Q_EMIT find->activated();
    // Changed without a rebuild: the handler has to ask for the workbench kind at the moment of
    // the key press.
    design = false;
    Q_EMIT find->activated();
    Q_EMIT findAll->activated();
    EXPECT_EQ(journal->entries, (QStringList{QStringLiteral("findInFiles@0"), QStringLiteral("findInFile@0"),
                                             QStringLiteral("findInFiles@0")}));

    // Drops the find entries, so the comparisons below see the save key's effect alone.
    journal->entries.clear();
    Q_EMIT save->activated();
    EXPECT_TRUE(journal->entries.isEmpty()) << "nothing pending, nothing written";
    // A writer of 0 ms ends inside the call, so the path is clean straight after the key press,
    // without a frame or clock time.
    edit(QStringLiteral("a.txt"), 0);
    Q_EMIT save->activated();
    EXPECT_EQ(journal->entries, QStringList{QStringLiteral("write:a.txt@0")}) << "written before its debounce";
    EXPECT_FALSE(session.isPathDirty(QStringLiteral("a.txt")));
}

TEST_F(ProjectEditorPageTest, WithoutAProjectThePageIsEmptyForOneFrameThenTheDashboard)
{
    // Taken away before the view is built, so the page never has a project in this test.
    selected.reset();
    makeView();
    view->rebuild();
    EXPECT_NE(view->currentBody(), view->workbench());
    EXPECT_TRUE(journal->entries.isEmpty());
    // Going to the dashboard is put off to the end of the frame; the rebuild itself must leave the
    // journal empty.
    frame();
    EXPECT_EQ(journal->entries, QStringList{QStringLiteral("dashboard@0")});
}

TEST_F(ProjectEditorPageTest, ABannedUserSeesOnlyTheBannedScreenAtOnce)
{
    makeView();
    // Starts from the normal body, so the change seen below comes from the ban.
    ASSERT_EQ(view->currentBody(), view->workbench());
    banned = true;
    // No frame is pumped after this, so the swap has to happen within rebuild().
    view->rebuild();
    ASSERT_NE(view->currentBody(), nullptr);
    EXPECT_EQ(view->currentBody()->objectName(), QStringLiteral("banned"));
}

} // namespace
