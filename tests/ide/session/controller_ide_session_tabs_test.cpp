/*
 * Drives the session through a change of spelling on disk and checks what happens to state keyed
 * by path. Both tests fill the session under one spelling, load the disk listing, then call
 * notifyProjectTreeChanged, which moves the entries to the listed names. The order matters: the
 * listing has to show the disk as it is before the notice resolves names against it. Viewports and
 * undo histories live in process-wide helpers outside the session, so the fixture empties them
 * around each test. A recording writer shows which text reached the disk and when.
 */
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/ide_editor_undo_stack_helper.h"
#include "app/ide/session/ide_editor_viewport_helper.h"
#include "app/project/project_disk_read_cache.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Truncate drops the old content first, so a shorter text leaves no tail. False comes back when
// the file can't be opened or the write fails; an empty text still counts as written.
bool tabsTestWriteFile(const QString &file, const QString &text)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text.toUtf8()) >= 0;
}

struct TabsTestWriter {
    QString file;
    QStringList calls;
};

// Both parameters are taken by value so that the coroutine frame owns them if the write runs after
// the caller has returned. The call is recorded before the write, so a failed write still shows in
// calls.
QCoro::Task<bool> tabsTestWrite(std::shared_ptr<TabsTestWriter> state, QString text)
{
    state->calls.append(text);
    co_return tabsTestWriteFile(state->file, text);
}

// The writer shares the state with the test, which goes on reading calls after the session has
// taken the writer.
ControllerIdeSession::DiskWriter tabsTestWriter(const std::shared_ptr<TabsTestWriter> &state)
{
    return [state](QString text) { return tabsTestWrite(state, std::move(text)); };
}

// A local project whose tabs were opened under names the disk listing later
// spells differently (a re-cased file).
class IdeSessionTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Viewports and histories are kept for the process: an earlier test's
        // entry under a listed name would win over the moved one.
        IdeEditorViewportHelper::instance().discardAll();
        IdeEditorUndoStackHelper::instance().discardAll();
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("lib"))));
        root = dir.path();
        ASSERT_TRUE(tabsTestWriteFile(dir.filePath(QStringLiteral("lib/A.dart")), QStringLiteral("one")));
        ASSERT_TRUE(tabsTestWriteFile(dir.filePath(QStringLiteral("lib/b.dart")), QStringLiteral("one")));
        session.openLocalProjectRoot(root);
    }
    void TearDown() override
    {
        ProjectDiskReadCache::invalidate(root);
        IdeEditorViewportHelper::instance().discardAll();
        IdeEditorUndoStackHelper::instance().discardAll();
    }

    // The listing the session resolves against is the one of the disk now.
    void loadListing() { runTask(ProjectDiskReadCache::diskPaths(session.diskRevision(), root)); }
    // The marker text tells a file that can't be opened from an empty one.
    QString read(const QString &relative) const
    {
        QFile in(dir.filePath(relative));
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QStringLiteral("<absent>");
    }

    // Members are built in this order and destroyed in reverse: the clock and the folder stand
    // before the session exists and outlast it.
    FakeClock clock;
    QTemporaryDir dir;
    QString root;
    ControllerIdeSession session;
};

// lib/A.dart gets one entry of each kind before the rename: tab, unsaved text, writer, timer, diff
// baseline, clean copy, viewport and undo history. Each is then looked for under lib/a.dart.
TEST_F(IdeSessionTabsTest, ADiskRevisionMovesEveryPathKeyedEntryToTheListedName)
{
    const QString upper = QStringLiteral("lib/A.dart");
    const QString lower = QStringLiteral("lib/a.dart");
    auto writer = std::make_shared<TabsTestWriter>();
    writer->file = dir.filePath(lower);
    session.openFile(QStringLiteral("lib/b.dart"));
    session.openFile(upper);
    session.scheduleDiskSave(upper, QStringLiteral("edit"), true, tabsTestWriter(writer));
    session.setAiDiffBaseline(upper, QStringLiteral("base"));
    session.setSyncedCleanContent(upper, QStringLiteral("one"));
    const IdeEditorViewport stood{120, 4, 2, 3};
    IdeEditorViewportHelper::instance().save(upper, stood);
    const auto history = IdeEditorUndoStackHelper::instance().controllerForPath(upper);
    // Uses up 200 ms of the save pause, so that a timer merely carried over would fire early in
    // the check further down.
    clock.advance(200);

    ASSERT_TRUE(QFile::rename(dir.filePath(upper), dir.filePath(lower)));
    loadListing();
    session.notifyProjectTreeChanged();

    // The renamed tab keeps its place behind lib/b.dart and stays the active one.
    EXPECT_EQ(session.openFilePaths(), (QStringList{QStringLiteral("lib/b.dart"), lower}));
    EXPECT_EQ(session.activeFilePath(), lower);
    EXPECT_EQ(session.dirtyPaths(), QSet<QString>{lower});
    EXPECT_EQ(session.editedContentForPath(lower), QStringLiteral("edit"));
    EXPECT_EQ(session.editedContentForPath(upper), std::nullopt);
    EXPECT_TRUE(session.hasPendingDiskWriter(lower));
    EXPECT_FALSE(session.hasPendingDiskWriter(upper));
    EXPECT_EQ(session.aiDiffBaselinesSnapshot().keys(), QStringList{lower});
    EXPECT_EQ(session.syncedCleanContentForPath(lower), QStringLiteral("one"));
    EXPECT_EQ(session.syncedCleanContentForPath(upper), std::nullopt);
    // A timer left under the old name would be a second save of the same edit.
    EXPECT_FALSE(session.hasDiskSaveTimer(upper));
    // An assertion that stops the test, because the timing checks below mean nothing without this
    // timer.
    ASSERT_TRUE(session.hasDiskSaveTimer(lower));
    EXPECT_EQ(IdeEditorViewportHelper::instance().viewportForPath(lower), stood);
    EXPECT_EQ(IdeEditorViewportHelper::instance().viewportForPath(upper), std::nullopt);
    // The history must be the very controller taken before the rename; a fresh one would have lost
    // the undo steps.
    EXPECT_EQ(IdeEditorUndoStackHelper::instance().controllerForPath(lower), history);

    // The moved save waits a full pause under its new name, then writes.
    clock.advance(ControllerIdeSession::diskSaveDebounceMs - 1);
    EXPECT_TRUE(writer->calls.isEmpty());
    clock.advance(1);
    EXPECT_EQ(writer->calls, QStringList{QStringLiteral("edit")});
    EXPECT_EQ(read(lower), QStringLiteral("edit"));
    EXPECT_TRUE(session.dirtyPaths().isEmpty());
    EXPECT_FALSE(session.hasPendingDiskSaves());

    // An escaping path is not matched into the project by the listing.
    session.openFile(QStringLiteral("../lib/a.dart"));
    EXPECT_EQ(session.openFilePaths().size(), 2);
}

// Here both spellings hold unsaved text, so moving lib/B.dart to lib/b.dart would overwrite an
// edit. The entry already under the listed name wins, and the other tab goes with its text and its
// writer.
TEST_F(IdeSessionTabsTest, WhenTwoTabsMeetTheEntryAlreadyUnderTheListedNameStays)
{
    const QString listed = QStringLiteral("lib/b.dart");
    const QString other = QStringLiteral("lib/B.dart");
    auto listedWriter = std::make_shared<TabsTestWriter>();
    listedWriter->file = dir.filePath(listed);
    auto otherWriter = std::make_shared<TabsTestWriter>();
    // Both writers aim at the same file, so the file alone would not tell which one ran; their
    // separate calls lists do.
    otherWriter->file = dir.filePath(listed);
    session.openFile(listed);
    // Unsaved text makes a tab of a name the disk does not hold.
    session.scheduleDiskSave(other, QStringLiteral("from B"), false, tabsTestWriter(otherWriter));
    session.openFile(other);
    session.scheduleDiskSave(listed, QStringLiteral("from b"), false, tabsTestWriter(listedWriter));
    ASSERT_EQ(session.openFilePaths(), (QStringList{listed, other}));

    loadListing();
    session.notifyProjectTreeChanged();

    EXPECT_EQ(session.openFilePaths(), QStringList{listed});
    // lib/B.dart was the active tab; the active path follows to the listed name instead of
    // pointing at a tab that is gone.
    EXPECT_EQ(session.activeFilePath(), listed);
    EXPECT_EQ(session.dirtyPaths(), QSet<QString>{listed});
    EXPECT_EQ(session.editedContentForPath(listed), QStringLiteral("from b"));
    // Both edits were scheduled without a timer, so the flush is what writes. If the losing entry
    // had survived, its writer would run here too.
    runTask(session.flushPendingDiskSaves());
    EXPECT_EQ(listedWriter->calls, QStringList{QStringLiteral("from b")});
    EXPECT_TRUE(otherWriter->calls.isEmpty());
    EXPECT_EQ(read(listed), QStringLiteral("from b"));
    EXPECT_FALSE(session.hasPendingDiskSaves());
}

} // namespace
