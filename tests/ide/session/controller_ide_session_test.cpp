/*
 * Checks the editor session's bookkeeping and, in one test, the lock that decides who may edit a
 * project. A fake clock steps the timed rules to the millisecond on both sides of each limit, and
 * a signal spy counts change notices. Spies are mostly created after the setup calls, so that only
 * the notices of the steps under test are counted. Paths go in with backslashes, a leading slash
 * or "./" and are looked up in the plain relative form, which shows that they meet under one key.
 */
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "tests/fixtures/fake_clock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

// Two timers run side by side: the 900 ms mark on the written path, and the notice delay that a
// further write starts again. The revision goes up with the notice, not with the write, while the
// write count goes up at once.
TEST(ControllerIdeSessionTest, LocalDiskWriteIsOwnFor900MsAndAnnouncesOneRevisionAfterTheWritesSettle)
{
    FakeClock clock;
    ControllerIdeSession session;
    QSignalSpy changed(&session, &ChangeNotifier::changed);

    // The path is stored as lib/main.dart: backslashes become slashes and the leading "./" goes.
    // The checks below ask by that form and by one with a leading slash.
    session.notifyLocalDiskWrite(QStringLiteral(".\\lib\\main.dart"));
    EXPECT_EQ(session.diskRevision(), 0);
    EXPECT_EQ(session.localWriteCount(), 1);
    EXPECT_TRUE(session.watchedPaths().contains(QStringLiteral("lib/main.dart")));
    EXPECT_TRUE(session.isOwnRecentWrite(QStringLiteral("lib/main.dart")));
    EXPECT_TRUE(session.isDiskWatchMuted(QStringLiteral("/lib/main.dart")));
    EXPECT_FALSE(session.isDiskWatchMuted(QStringLiteral("lib/other.dart")));
    EXPECT_EQ(changed.count(), 0);

    clock.advance(899);
    // The mark holds through 899 ms and is gone at 900.
    EXPECT_TRUE(session.isOwnRecentWrite(QStringLiteral("lib/main.dart")));
    // A second write inside the notification delay moves it on: one notice for both.
    session.notifyLocalDiskWrite(std::nullopt);
    // A write without a path counts as a write but does not renew the mark on lib/main.dart, which
    // still ends 900 ms after the first write.
    EXPECT_EQ(session.diskRevision(), 0);
    EXPECT_EQ(session.localWriteCount(), 2);
    clock.advance(1);
    EXPECT_FALSE(session.isOwnRecentWrite(QStringLiteral("lib/main.dart")));
    EXPECT_FALSE(session.isDiskWatchMuted(QStringLiteral("lib/main.dart")));
    // The second write restarted the delay at 899 ms and 1 ms has passed since. Adding the delay
    // less 2 leaves it 1 ms short, so the next single step brings the notice.
    clock.advance(ControllerIdeSession::diskRevisionNotifyDelayMs - 2);
    EXPECT_EQ(changed.count(), 0);
    clock.advance(1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(session.diskRevision(), 1);
    // A long further wait shows that the first write's notice was replaced and not just put off.
    clock.advance(10000);
    EXPECT_EQ(changed.count(), 1);
}

// Muting a path and owning a write are separate marks: a local write gives both, suppression gives
// the mute alone and leaves the revision untouched.
TEST(ControllerIdeSessionTest, SuppressedPathIsMutedForFiveSeconds)
{
    FakeClock clock;
    ControllerIdeSession session;
    session.suppressDiskWatchForPath(QStringLiteral("lib\\a.dart"));
    EXPECT_TRUE(session.isDiskWatchMuted(QStringLiteral("lib/a.dart")));
    // Suppression is not a write of the system's own.
    EXPECT_FALSE(session.isOwnRecentWrite(QStringLiteral("lib/a.dart")));
    EXPECT_EQ(session.diskRevision(), 0);
    clock.advance(4999);
    EXPECT_TRUE(session.isDiskWatchMuted(QStringLiteral("lib/a.dart")));
    // The limit itself is outside the window: muted at 4999 ms, heard again at 5000.
    clock.advance(1);
    EXPECT_FALSE(session.isDiskWatchMuted(QStringLiteral("lib/a.dart")));
}

// A baseline and a display pair are separate entries for a path. The test removes them one after
// the other and expects one notice for each real removal.
TEST(ControllerIdeSessionTest, RemovingAiDiffStateNotifiesOnlyWhenSomethingWasThere)
{
    FakeClock clock;
    ControllerIdeSession session;
    session.setAiDiffBaseline(QStringLiteral("lib\\a.dart"), QStringLiteral("before"));
    session.setAiDiffReviewDisplayPair(3, QStringLiteral("after"), QStringLiteral("before"), QStringLiteral("lib/a.dart"));
    // With an empty first text no pair is kept, so lib/b.dart has nothing to show and clearing it
    // below is silent.
    session.setAiDiffReviewDisplayPair(1, QString(), QStringLiteral("x"), QStringLiteral("lib/b.dart"));
    EXPECT_EQ(session.aiDiffBaselinesSnapshot(), (QMap<QString, QString>{{"lib/a.dart", "before"}}));
    EXPECT_FALSE(session.aiDiffReviewDisplayForPath(QStringLiteral("lib/b.dart")));

    // Created after the setters, so their notices are left out of the counts.
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    session.clearAiDiffReviewDisplayPair(QStringLiteral("lib/b.dart"));
    EXPECT_FALSE(session.dismissAiDiff(QStringLiteral("lib/none.dart")));
    EXPECT_EQ(changed.count(), 0);
    session.clearAiDiffReviewDisplayPair(QStringLiteral("lib/a.dart"));
    EXPECT_EQ(changed.count(), 1);
    // Clearing the pair leaves the baseline in place, and that still counts as a review to be
    // done.
    EXPECT_TRUE(session.hasPendingAiDiffReview(QStringLiteral("lib/a.dart")));
    // Dismissing removes the baseline as well and returns true because there was one; for
    // lib/none.dart it returned false.
    EXPECT_TRUE(session.dismissAiDiff(QStringLiteral("./lib/a.dart")));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(session.hasPendingAiDiffReview(QStringLiteral("lib/a.dart")));
    EXPECT_EQ(session.aiDiffBaselineForPath(QStringLiteral("lib/a.dart")), std::nullopt);
}

// Goes from a local root to a cloud root and then resets. Opening a cloud workspace replaces the
// root and takes the source of truth away from the local disk.
TEST(ControllerIdeSessionTest, RootSourceOfTruthAndReset)
{
    FakeClock clock;
    ControllerIdeSession session;
    session.openLocalProjectRoot(QStringLiteral("C:\\p\\app"));
    EXPECT_EQ(session.projectRoot(), QStringLiteral("C:/p/app"));
    EXPECT_TRUE(session.localDiskIsSourceOfTruth());
    session.enableCloudWorkspaceSource(QStringLiteral("cloud://p1"));
    EXPECT_EQ(session.projectRoot(), QStringLiteral("cloud://p1"));
    EXPECT_FALSE(session.localDiskIsSourceOfTruth());
    // Each of the two root changes raised the revision by one at once; the clock has not moved, so
    // this does not wait for the notice delay.
    EXPECT_EQ(session.diskRevision(), 2);

    // Fills what the reset has to clear: an open tab, a baseline, a watched path with its notice
    // still waiting, and one expanded folder beyond the default ones.
    session.setOpenFiles({QStringLiteral("lib/a.dart")}, QStringLiteral("lib/a.dart"));
    session.setAiDiffBaseline(QStringLiteral("lib/a.dart"), QStringLiteral("x"));
    session.notifyLocalDiskWrite(QStringLiteral("lib/a.dart"));
    session.revealPathInExplorer(QStringLiteral("lib/src/a.dart"));
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    session.resetEditorState();
    // The reset itself sends no notice, although it clears the root, the tabs and the baselines.
    EXPECT_EQ(changed.count(), 0);
    // A new session shows the root and lib open; the reset leaves the folders as they are.
    EXPECT_EQ(session.expandedExplorerFolders(), (QSet<QString>{ControllerIdeSession::projectRootFolderId,
                                                                QStringLiteral("lib"), QStringLiteral("lib/src")}));
    EXPECT_EQ(session.projectRoot(), std::nullopt);
    // The revision starts again from 0 and does not go on from 2, so numbers from before and after
    // a reset can't be compared.
    EXPECT_EQ(session.diskRevision(), 0);
    EXPECT_TRUE(session.openFilePaths().isEmpty());
    EXPECT_EQ(session.activeFilePath(), std::nullopt);
    EXPECT_TRUE(session.aiDiffBaselinesSnapshot().isEmpty());
    EXPECT_TRUE(session.watchedPaths().isEmpty());
    // The write's pending notice went with the project.
    clock.advance(5000);
    EXPECT_EQ(changed.count(), 0);
}

// Editing needs a non-blank member and then one of two grounds: the role owner or edit, or a
// project opened for support by a dev, admin or super admin. The staff role alone is not enough,
// and the support flag alone is not enough.
TEST(ControllerProjectEditorLockTest, EditRightFollowsMemberRoleAndSupportByStaff)
{
    ProjectModel project;
    project.uid = QStringLiteral("p1");
    // The owner is recognised by ownerUid and has no entry in memberRoles. A uid found in neither
    // place, such as "stranger", gets the view role.
    project.ownerUid = QStringLiteral("owner");
    project.memberRoles = {{QStringLiteral("viewer"), QStringLiteral("view")},
                           {QStringLiteral("editor"), QStringLiteral("edit")}};
    // The name is printed with a failed check, since the cases share the same lines.
    struct Case {
        const char *name;
        std::optional<QString> member;
        bool support;
        UserRole userRole;
        ProjectRole role;
        bool canEdit;
    };
    // Support by staff changes canEdit but not the role: the viewer opened by a dev still has the
    // view role while editing is allowed. An editor keeps the right to edit when a plain user
    // opens the project for support.
    const Case cases[] = {
        {"owner", QStringLiteral("owner"), false, UserRole::member, ProjectRole::owner, true},
        {"editor", QStringLiteral("editor"), false, UserRole::member, ProjectRole::edit, true},
        {"viewer", QStringLiteral("viewer"), false, UserRole::member, ProjectRole::view, false},
        {"staff viewer without support", QStringLiteral("viewer"), false, UserRole::superAdmin, ProjectRole::view,
         false},
        {"viewer opened for support by a plain user", QStringLiteral("viewer"), true, UserRole::member,
         ProjectRole::view, false},
        {"viewer opened for support by an accountant", QStringLiteral("viewer"), true, UserRole::accountant,
         ProjectRole::view, false},
        {"viewer opened for support by sales", QStringLiteral("viewer"), true, UserRole::salesManager,
         ProjectRole::view, false},
        {"viewer opened for support by a dev", QStringLiteral("viewer"), true, UserRole::dev, ProjectRole::view, true},
        {"viewer opened for support by an admin", QStringLiteral("viewer"), true, UserRole::admin, ProjectRole::view,
         true},
        {"stranger opened for support by a super admin", QStringLiteral("stranger"), true, UserRole::superAdmin,
         ProjectRole::view, true},
        {"editor opened for support by a plain user", QStringLiteral("editor"), true, UserRole::member,
         ProjectRole::edit, true},
        {"no member", std::nullopt, true, UserRole::superAdmin, ProjectRole::view, false},
        {"blank member", QStringLiteral(" "), true, UserRole::admin, ProjectRole::view, false},
    };
    // One lock serves the whole table, so from the second case on each start replaces a running
    // session and would show anything left over from it.
    ControllerProjectEditorLock lock;
    // Before a session has started, nobody may edit.
    EXPECT_FALSE(lock.canEditProject());
    for (const Case &c : cases) {
        // A new spy for each case, so that the count starts from zero.
        QSignalSpy changed(&lock, &ChangeNotifier::changed);
        lock.startSession(c.member, project, c.support, c.userRole);
        EXPECT_EQ(lock.projectId(), QStringLiteral("p1")) << c.name;
        EXPECT_EQ(lock.role(), c.role) << c.name;
        // The flag is kept as given, even where the user's role gets nothing from it.
        EXPECT_EQ(lock.openedAsSupport(), c.support) << c.name;
        EXPECT_EQ(lock.canEditProject(), c.canEdit) << c.name;
        // The running session ends first, then the new one is announced.
        EXPECT_EQ(changed.count(), 2) << c.name;
    }
    // Stopping takes the lock back to its starting values: no project, no member, the view role
    // and no support.
    lock.stopSession();
    EXPECT_EQ(lock.projectId(), std::nullopt);
    EXPECT_EQ(lock.memberId(), std::nullopt);
    EXPECT_EQ(lock.role(), ProjectRole::view);
    EXPECT_FALSE(lock.openedAsSupport());
    EXPECT_FALSE(lock.supportStaff());
    EXPECT_FALSE(lock.canEditProject());

    // Starts a session again so that dispose has something to clear.
    lock.startSession(QStringLiteral("owner"), project, false, UserRole::member);
    QSignalSpy afterEnd(&lock, &ChangeNotifier::changed);
    // Dispose clears the session without a notice, and a stop after it stays silent as well.
    lock.dispose();
    EXPECT_EQ(lock.projectId(), std::nullopt);
    EXPECT_FALSE(lock.canEditProject());
    lock.stopSession();
    EXPECT_EQ(afterEnd.count(), 0);
}

// Follows the request list, the active tab and the notices through three ways of opening a file,
// then checks which folders a reveal expands.
TEST(ControllerIdeSessionTest, OpenRequestsClampTheirPlaceAndRevealingExpandsEveryFolderAbove)
{
    FakeClock clock;
    QTemporaryDir project;
    ASSERT_TRUE(QDir().mkpath(project.filePath(QStringLiteral("lib"))));
    // lib/b.dart is left out on purpose: the diff review opens a tab for it although the disk has
    // no such file. Opening for writing is enough to create the two others, empty.
    for (const char *name : {"lib/main.dart", "lib/a.dart"}) {
        QFile file(project.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString root = project.path();
    ControllerIdeSession session;
    session.openLocalProjectRoot(root);
    QSignalSpy changed(&session, &ChangeNotifier::changed);

    // Both numbers are out of range: 0 is raised to 1, and 2,000,000 is cut to kMaxRevealPosition.
    session.openFileAtLine(QStringLiteral("lib/main.dart"), 0, 2'000'000);
    session.openFile(QStringLiteral("./lib\\a.dart"));
    session.openDiffReview(QStringLiteral("lib/b.dart"));
    using Request = ControllerIdeSession::OpenRequest;
    // Requests stand in the order they were made. Without a given place both positions stay empty
    // and are not set to 1.
    EXPECT_EQ(session.openRequests(),
              (QList<Request>{{QStringLiteral("lib/main.dart"), 1, ControllerIdeSession::kMaxRevealPosition},
                              {QStringLiteral("lib/a.dart"), std::nullopt, std::nullopt},
                              {QStringLiteral("lib/b.dart"), std::nullopt, std::nullopt}}));
    EXPECT_EQ(session.activeFilePath(), std::optional<QString>(QStringLiteral("lib/b.dart")));
    EXPECT_TRUE(session.isDiffReviewOpen(QStringLiteral("lib/b.dart")));
    EXPECT_EQ(session.openFilePaths().size(), 3);
    // One notice for each of the three opens.
    EXPECT_EQ(changed.count(), 3);

    // The absolute path is first made relative to the root. Then the folders above the file are
    // expanded, lib, lib/src and lib/src/ui, but not the file itself; they need not exist on disk.
    // The two new folders together make one notice.
    session.revealPathInExplorer(root + QStringLiteral("/lib/src/ui/view.dart"));
    EXPECT_EQ(session.expandedExplorerFolders(),
              (QSet<QString>{ControllerIdeSession::projectRootFolderId, QStringLiteral("lib"), QStringLiteral("lib/src"),
                             QStringLiteral("lib/src/ui")}));
    EXPECT_EQ(changed.count(), 4);
    // Nothing new to expand tells nobody.
    session.revealPathInExplorer(QStringLiteral("lib/src/other.dart"));
    EXPECT_EQ(changed.count(), 4);

    // Three forms of input: an absolute path inside the project loses the root, a bare file name
    // is placed under lib, and a path with the external prefix comes back unchanged.
    EXPECT_EQ(session.resolveEditorRelativePath(root + QStringLiteral("/lib/x.dart")), QStringLiteral("lib/x.dart"));
    EXPECT_EQ(session.resolveEditorRelativePath(QStringLiteral("a.dart")), QStringLiteral("lib/a.dart"));
    EXPECT_EQ(session.resolveEditorRelativePath(QStringLiteral("@external:/tmp/x")), QStringLiteral("@external:/tmp/x"));
}

// Seeds, unsaved edits and clean copies are three separate stores, each cleared in its own way.
TEST(ControllerIdeSessionTest, SeedsEditsAndCleanCopiesAreKeptPerPathUntilCleared)
{
    ControllerIdeSession session;
    // The content comes first and the path second here, the reverse of setEditedContent and
    // setSyncedCleanContent below. Both are strings, so swapped arguments would still compile.
    // Empty content stores no seed and leaves the seed revision at 0.
    session.seedOpenFileContent(QString(), QStringLiteral("a.txt"));
    EXPECT_EQ(session.openFileContentSeedForPath(QStringLiteral("a.txt")), std::nullopt);
    EXPECT_EQ(session.seedRevision(), 0);
    session.seedOpenFileContent(QStringLiteral("hello"), QStringLiteral("/a.txt"));
    EXPECT_EQ(session.openFileContentSeedForPath(QStringLiteral("a.txt")), std::optional<QString>(QStringLiteral("hello")));
    EXPECT_EQ(session.seedRevision(), 1);
    session.clearOpenFileContentSeed(QStringLiteral("a.txt"));
    EXPECT_EQ(session.openFileContentSeedForPath(QStringLiteral("a.txt")), std::nullopt);

    // An edit set directly makes the path dirty without a writer or a timer.
    session.setEditedContent(QStringLiteral("b.txt"), QStringLiteral("draft"));
    EXPECT_TRUE(session.isPathDirty(QStringLiteral("b.txt")));
    // Dropping the pending save also drops the dirty mark, although nothing was written.
    session.clearPendingDiskSave(QStringLiteral("b.txt"));
    EXPECT_FALSE(session.isPathDirty(QStringLiteral("b.txt")));

    session.setSyncedCleanContent(QStringLiteral("c.txt"), QStringLiteral("clean"));
    EXPECT_EQ(session.syncedCleanContentForPath(QStringLiteral("c.txt")), std::optional<QString>(QStringLiteral("clean")));
    session.resetEditorState();
    EXPECT_EQ(session.syncedCleanContentForPath(QStringLiteral("c.txt")), std::nullopt);
    EXPECT_TRUE(session.openRequests().isEmpty());
}
