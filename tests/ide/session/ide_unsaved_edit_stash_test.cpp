/*
 * Checks that editor text which never reached the disk survives a session reset by way of the
 * storage helper. Edits enter a session through a writer that reports failure, stash() keeps them
 * under the project's storage key, and restoreInto() puts them back and returns the paths it took.
 * The storage is a process-wide singleton, so the tests depend on SetUp clearing that key first.
 */
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/ide_unsaved_edit_stash.h"
#include "app/platform/get_storage_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Reports a failed write, so an edit handed to it stays unsaved in the session.
QCoro::Task<bool> stashTestNeverWrites(QString)
{
    co_return false;
}

class IdeUnsavedEditStashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static because the storage is initialised once and then reused: a directory per test
        // would be deleted while the singleton still used it.
        static QTemporaryDir storeDir;
        GetStorageHelper &storage = GetStorageHelper::instance();
        if (!storage.isReady())
            runTask(storage.initAt(storeDir.path()));
        storage.setByKey(IdeUnsavedEditStash::storageKey(projectId), QVariant());
        session.enableCloudWorkspaceSource(root.path());
    }
    void edit(const QString &path, const QString &text)
    {
        session.scheduleDiskSave(path, text, false, [](QString t) { return stashTestNeverWrites(std::move(t)); });
    }

    FakeClock clock;
    QTemporaryDir root;
    const QString projectId = QStringLiteral("p1");
    ControllerIdeSession session;
};

TEST_F(IdeUnsavedEditStashTest, EditsAFlushCouldNotWriteComeBackOnceAfterTheReset)
{
    edit(QStringLiteral("lib/a.dart"), QStringLiteral("a edited"));
    edit(QStringLiteral("lib/b.dart"), QStringLiteral("b edited"));
    IdeUnsavedEditStash::stash(session, projectId);
    session.resetEditorState();
    ASSERT_TRUE(session.dirtyPaths().isEmpty());

    session.enableCloudWorkspaceSource(root.path());
    // A file edited again before the restore keeps its newer text.
    edit(QStringLiteral("lib/b.dart"), QStringLiteral("b newer"));
    // b.dart is dirty again by now, so only a.dart is taken from the stash and reported.
    const QStringList restored = IdeUnsavedEditStash::restoreInto(session, projectId);
    EXPECT_EQ(restored, QStringList{QStringLiteral("lib/a.dart")});
    EXPECT_EQ(session.editedContentForPath(QStringLiteral("lib/a.dart")), QStringLiteral("a edited"));
    EXPECT_EQ(session.editedContentForPath(QStringLiteral("lib/b.dart")), QStringLiteral("b newer"));
    EXPECT_EQ(IdeUnsavedEditStash::noticeFor(restored),
              QStringLiteral("Unsaved changes to a.dart were kept from your last session."));
    // Handed back once: a later save or discard is final.
    EXPECT_TRUE(IdeUnsavedEditStash::restoreInto(session, projectId).isEmpty());
    EXPECT_TRUE(IdeUnsavedEditStash::restoreInto(session, QStringLiteral("other")).isEmpty());
}

TEST_F(IdeUnsavedEditStashTest, DamagedOrEscapingEntriesAreSkipped)
{
    // Three of the four entries must be dropped: one climbs out of the root, one is absolute and
    // one holds a number instead of text. A bad entry costs only itself, so lib/ok.dart still
    // comes back.
    GetStorageHelper::instance().setByKey(IdeUnsavedEditStash::storageKey(projectId),
                                          QVariantMap{{QStringLiteral("../outside.txt"), QStringLiteral("x")},
                                                      {QStringLiteral("/etc/passwd"), QStringLiteral("x")},
                                                      {QStringLiteral("lib/n.dart"), 42},
                                                      {QStringLiteral("lib/ok.dart"), QStringLiteral("kept")}});
    EXPECT_EQ(IdeUnsavedEditStash::restoreInto(session, projectId), QStringList{QStringLiteral("lib/ok.dart")});
    EXPECT_EQ(session.dirtyPaths(), QSet<QString>{QStringLiteral("lib/ok.dart")});
    // A stored value that isn't a map at all counts as an empty stash.
    GetStorageHelper::instance().setByKey(IdeUnsavedEditStash::storageKey(projectId), QStringLiteral("not a map"));
    EXPECT_TRUE(IdeUnsavedEditStash::restoreInto(session, projectId).isEmpty());
}

} // namespace
