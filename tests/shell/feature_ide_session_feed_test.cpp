/*
 * Checks that the installed wiring joins the IDE session and the editor lock to what surrounds
 * them: the settings, the account, the open project, the project area's editor port and the
 * assistant's IDE port. The tests act on one side, usually through a port or a controller, and
 * read the effect on the other. All of them share the process-wide container, which the fixture
 * resets and wires before the controllers are read. Debounced saves and revision notices run on a
 * fake clock, so time passes when a test advances it.
 */
#include "app/account/controller_account.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/project/controller_project.h"
#include "app/project/dashboard/dashboard_controller_hooks.h"
#include "app/shell/feature_project_ports.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/scoped_feature_hooks.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The members exist before SetUp runs, so the fake clock is there when the hooks are installed.
// After TearDown they go in reverse order, startUp first and the clock last.
class FeatureIdeSessionFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appContainer().resetForTest();
        startUp.install();
    }
    void TearDown() override
    {
        appContainer().resetForTest();
        test::registerDefaultPorts();
    }

    // A second call replaces the user without signing out in between. userProvider is an optional,
    // so it gets a default value before the uid is written through it.
    static void signIn(const QString &uid, UserRole role = UserRole::member)
    {
        UserModel user;
        user.userProvider = UserProvider{};
        user.userProvider->uid = uid;
        user.userRole = role;
        appContainer().read<ControllerAccount>().setUser(user);
    }

    test::FakeClock m_clock;
    test::ScopedFeatureHooks startUp;
};

// Covers the ways a user can relate to a project: the owner by ownerUid, editor as a member
// without an entry in memberRoles, viewer with the entry view, and any other uid as a stranger.
ProjectModel teamProject()
{
    ProjectModel project;
    project.uid = QStringLiteral("p1");
    project.ownerUid = QStringLiteral("owner");
    project.memberUids = {QStringLiteral("owner"), QStringLiteral("editor"), QStringLiteral("viewer")};
    project.memberRoles = {{QStringLiteral("viewer"), QStringLiteral("view")}};
    return project;
}

// The pointer is a parameter and so is kept in the coroutine's own frame, while a lambda's
// captures would live in the lambda object. The counter must outlive the task. The false answer
// means the edit was not saved, so its path stays dirty.
QCoro::Task<bool> feedTestRefusingWrite(int *calls)
{
    ++*calls;
    co_return false;
}

} // namespace

// The settings' auto-save switch reaches the session's debounced saves.
TEST_F(FeatureIdeSessionFeedTest, TurningCloudAutoSaveOffAndOnStopsAndRestartsTheEditorsSaveTimers)
{
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    ControllerIdeSettings &settings = appContainer().read<ControllerIdeSettings>();
    int calls = 0;
    const ControllerIdeSession::DiskWriter writer = [&calls](QString) { return feedTestRefusingWrite(&calls); };
    session.scheduleDiskSave(QStringLiteral("README.md"), QStringLiteral("two"), true, writer);
    // The edit is scheduled before the switch goes off. Twice the debounce then passes without a
    // write, so a timer already running is stopped too.
    settings.setCloudAutoSaveEnabled(false);
    m_clock.advance(ControllerIdeSession::diskSaveDebounceMs * 2);
    EXPECT_EQ(calls, 0);
    // No edit is scheduled again here. The waiting one was kept while the switch was off, and one
    // debounce after switching on its writer is called once.
    settings.setCloudAutoSaveEnabled(true);
    m_clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    EXPECT_EQ(calls, 1);
}

// What the project area tells its editor session lands in the IDE session
// the assistant and the editor read.
TEST_F(FeatureIdeSessionFeedTest, TheProjectsEditorLinesReachTheIdeSession)
{
    ProjectEditorSession &editor = appContainer().port<ProjectEditorSession>();
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    // Traces the revision through the port: opening the cloud source gives 1, a flushed local
    // write gives 2, and the reset returns it to 0 and removes the root.
    editor.enableCloudWorkspaceSource(QStringLiteral("cloud://p1"));
    EXPECT_EQ(session.projectRoot(), QStringLiteral("cloud://p1"));
    EXPECT_EQ(editor.projectRoot(), QStringLiteral("cloud://p1"));
    EXPECT_EQ(editor.diskRevision(), 1);
    session.notifyLocalDiskWrite(QStringLiteral("lib/a.dart"));
    session.flushPendingDiskRevisionNotify();
    EXPECT_EQ(editor.diskRevision(), 2);
    editor.resetEditorState();
    EXPECT_EQ(session.projectRoot(), std::nullopt);
    EXPECT_EQ(editor.diskRevision(), 0);
}

// A write the assistant reports raises the disk revision only after the
// session's debounce; the assistant's flush as its turn ends raises it and
// tells the listeners at once, and the debounce then adds nothing.
TEST_F(FeatureIdeSessionFeedTest, TheAssistantsFlushRaisesTheWaitingDiskRevisionAtOnceAndOnlyOnce)
{
    AiIdePort &ide = appContainer().port<AiIdePort>();
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    session.enableCloudWorkspaceSource(QStringLiteral("cloud://p1"));
    int notices = 0;
    // Declared after the counter and therefore destroyed before it, which ends the connection
    // while the counter still exists.
    QObject context;
    QObject::connect(&session, &ChangeNotifier::changed, &context, [&notices] { ++notices; });
    const qint64 before = ide.diskRevision();

    // With no write waiting, a flush must neither raise the revision nor notify anyone.
    ide.flushPendingDiskRevisionNotify();
    EXPECT_EQ(ide.diskRevision(), before);
    EXPECT_EQ(notices, 0);

    ide.notifyLocalDiskWrite(QStringLiteral("lib/a.dart"));
    // Stops one millisecond short of the delay, so the rise checked below can come from the flush
    // alone and not from the timer.
    m_clock.advance(ControllerIdeSession::diskRevisionNotifyDelayMs - 1);
    EXPECT_EQ(ide.diskRevision(), before);
    // Taken after the write was reported, so that notices sent by the report itself are not
    // credited to the flush.
    const int noticesBefore = notices;
    ide.flushPendingDiskRevisionNotify();
    EXPECT_EQ(ide.diskRevision(), before + 1);
    EXPECT_EQ(notices, noticesBefore + 1);

    // One more millisecond would have been enough for the first timer. If the flush had left it
    // running, the revision would now be two above the start.
    m_clock.advance(ControllerIdeSession::diskRevisionNotifyDelayMs);
    EXPECT_EQ(ide.diskRevision(), before + 1);
    EXPECT_EQ(notices, noticesBefore + 1);
}

// The lock follows the opened project and the signed-in user's role in it.
TEST_F(FeatureIdeSessionFeedTest, TheLockTakesTheUsersRoleFromTheOpenedProject)
{
    ControllerProjectEditorLock &lock = appContainer().read<ControllerProjectEditorLock>();
    ControllerProject &projects = appContainer().read<ControllerProject>();
    EXPECT_EQ(lock.projectId(), std::nullopt);

    // The role and canEdit are expected separately because they can differ: viewer opened as
    // support by a dev keeps the role view and may edit. support is the flag given when the
    // project is opened, userRole comes from the account.
    struct Case {
        const char *uid;
        bool support;
        UserRole userRole;
        ProjectRole role;
        bool canEdit;
    };
    const Case cases[] = {
        {"owner", false, UserRole::member, ProjectRole::owner, true},
        {"editor", false, UserRole::member, ProjectRole::edit, true},
        {"viewer", false, UserRole::member, ProjectRole::view, false},
        // Opening as support edits only for support staff by their own record.
        {"viewer", true, UserRole::member, ProjectRole::view, false},
        {"viewer", true, UserRole::dev, ProjectRole::view, true},
        {"stranger", false, UserRole::admin, ProjectRole::view, false},
    };
    for (const Case &c : cases) {
        // The rounds follow one another without a sign-out or a cleared project, so the lock also
        // has to replace the previous member and role.
        signIn(QString::fromLatin1(c.uid), c.userRole);
        projects.setProject(teamProject(), c.support);
        EXPECT_EQ(lock.projectId(), QStringLiteral("p1")) << c.uid;
        EXPECT_EQ(lock.memberId(), QString::fromLatin1(c.uid)) << c.uid;
        EXPECT_EQ(lock.role(), c.role) << c.uid;
        EXPECT_EQ(lock.canEditProject(), c.canEdit) << c.uid;
    }

    // Signing out keeps the project but leaves no member to edit as.
    appContainer().read<ControllerAccount>().setUser(std::nullopt);
    EXPECT_EQ(lock.memberId(), std::nullopt);
    EXPECT_FALSE(lock.canEditProject());

    // The project is not set again. The lock still holds p1, so a new user is enough to restore
    // the right to edit.
    signIn(QStringLiteral("owner"));
    EXPECT_TRUE(lock.canEditProject());
    // Leaving the workspace ends the session before the project is cleared.
    test::runTask(DashboardControllerHooks::installed().stopEditorLockSession());
    EXPECT_EQ(lock.projectId(), std::nullopt);
    EXPECT_FALSE(lock.canEditProject());
    // Stopping ended the lock's session but left the project in its controller, so the next
    // sign-in starts a session for p1 again. That gives clearProject below an active session to
    // end.
    signIn(QStringLiteral("owner"));
    EXPECT_TRUE(lock.canEditProject());
    projects.clearProject();
    EXPECT_EQ(lock.projectId(), std::nullopt);
    EXPECT_FALSE(lock.canEditProject());
}

// The assistant's IDE port answers from the IDE session and the lock, and
// what the assistant does through it lands in the session.
TEST_F(FeatureIdeSessionFeedTest, TheAssistantsIdePortReadsAndWritesTheIdeSession)
{
    AiIdePort &port = appContainer().port<AiIdePort>();
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    session.openLocalProjectRoot(QStringLiteral("/home/u/app"));
    // The active file is the second of the two, so a port that simply answered with the first open
    // file would fail.
    session.setOpenFiles({QStringLiteral("lib/a.dart"), QStringLiteral("lib/b.dart")}, QStringLiteral("lib/b.dart"));
    session.setAiDiffBaseline(QStringLiteral("lib/a.dart"), QStringLiteral("before"));
    EXPECT_EQ(port.projectRoot(), QStringLiteral("/home/u/app"));
    EXPECT_EQ(port.openFilePaths(), session.openFilePaths());
    EXPECT_EQ(port.activeFilePath(), QStringLiteral("lib/b.dart"));
    EXPECT_TRUE(port.localDiskIsSourceOfTruth());
    EXPECT_EQ(port.aiDiffBaselinesSnapshot(), (QMap<QString, QString>{{"lib/a.dart", "before"}}));

    const qint64 revision = port.diskRevision();
    // Reported with a backslash and looked up below with a forward slash, so the session must
    // bring both spellings to one form to recognise its own write.
    port.notifyLocalDiskWrite(QStringLiteral("lib\\c.dart"));
    session.flushPendingDiskRevisionNotify();
    EXPECT_EQ(port.diskRevision(), revision + 1);
    EXPECT_TRUE(session.isOwnRecentWrite(QStringLiteral("lib/c.dart")));
    port.suppressDiskWatchForPath(QStringLiteral("lib/d.dart"));
    EXPECT_TRUE(session.isDiskWatchMuted(QStringLiteral("lib/d.dart")));
    // The first call finds the baseline and answers true; the second finds nothing left and
    // answers false.
    EXPECT_TRUE(port.removeAiDiffBaselineAndReviewPair(QStringLiteral("lib/a.dart")));
    EXPECT_FALSE(port.removeAiDiffBaselineAndReviewPair(QStringLiteral("lib/a.dart")));
    EXPECT_TRUE(session.aiDiffBaselinesSnapshot().isEmpty());

    signIn(QStringLiteral("viewer"));
    // Opened as support, yet the role stays view: the port passes on the support flag apart from
    // the role.
    appContainer().read<ControllerProject>().setProject(teamProject(), true);
    EXPECT_EQ(port.editorLockMemberId(), QStringLiteral("viewer"));
    EXPECT_EQ(port.editorLockRole(), ProjectRole::view);
    EXPECT_TRUE(port.editorLockIsSupportSession());
}

// History's save and discard steps reach the IDE session's pending saves.
TEST_F(FeatureIdeSessionFeedTest, HistorysFlushAndDiscardStepsReachTheIdeSession)
{
    ProjectEditorSession &editor = appContainer().port<ProjectEditorSession>();
    ControllerIdeSession &session = appContainer().read<ControllerIdeSession>();
    int calls = 0;
    const ControllerIdeSession::DiskWriter writer = [&calls](QString) { return feedTestRefusingWrite(&calls); };
    session.scheduleDiskSave(QStringLiteral("README.md"), QStringLiteral("two"), false, writer);
    // The clock is not moved, so the one write comes from the flush and not from the debounce.
    test::runTask(editor.flushPendingDiskSaves());
    EXPECT_EQ(calls, 1);

    session.scheduleDiskSave(QStringLiteral("README.md"), QStringLiteral("three"), true, writer);
    // Cancelling drops the timer but keeps the edit: after twice the debounce the count is still 1
    // and the path is still dirty. Discarding is the separate step that clears the edit.
    test::runTask(editor.cancelPendingDiskSavesForDiscard(std::nullopt));
    m_clock.advance(ControllerIdeSession::diskSaveDebounceMs * 2);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(session.isPathDirty(QStringLiteral("README.md")));
    editor.discardUnsavedEditsAndRefreshFromDisk();
    EXPECT_FALSE(session.isPathDirty(QStringLiteral("README.md")));
    EXPECT_FALSE(session.hasPendingDiskSaves());
}
