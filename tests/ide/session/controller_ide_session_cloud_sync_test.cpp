/*
 * Runs an IDE session over a real temporary folder and checks which calls it makes on version
 * history as a file is edited, saved, dropped or found equal to the disk. A test schedules a save
 * with its own writer, then flushes it, drops it or lets the text match the disk. The recording
 * history keeps the calls in order, so the tests pin down the sequence as well as the calls. Its
 * flags steer what the session reads back before it decides what to tell. Scheduling can itself
 * add a call, so the record is cleared wherever only the later step matters.
 */
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/ide_version_history_link.h"
#include "app/core/spawn.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

// Records what version history is told, in order.
class RecordingVersionHistory : public IdeVersionHistoryLink {
public:
    bool selected = true;
    bool applyingGitWrite = false;
    bool turnWork = false;
    bool turnWorkThrows = false;
    QStringList calls;

    bool hasSelectedProject() const override { return selected; }
    bool isApplyingGitWrite() const override { return applyingGitWrite; }
    void noteLocalEdits() override { calls.append(QStringLiteral("noteLocalEdits")); }
    void expectGitDirtyCatchUp() override { calls.append(QStringLiteral("expectGitDirtyCatchUp")); }
    void noteRestoredClean() override { calls.append(QStringLiteral("noteRestoredClean")); }
    void scheduleRefresh() override { calls.append(QStringLiteral("scheduleRefresh")); }
    bool hasPendingVisibleProjectTurnWork() const override
    {
        // The query may fail instead of answering. The session has to take that as no turn work:
        // the case using this flag expects the same three calls as a plain changed file.
        if (turnWorkThrows)
            throw std::runtime_error("no assistant yet");
        return turnWork;
    }
};

// Both strings are taken by value, so the coroutine frame owns them however long the caller's
// copies live. Writing an empty text returns 0 bytes and still counts as success; only a failed
// open or a negative count is a failure.
QCoro::Task<bool> cloudSyncTestWrite(QString file, QString text)
{
    QFile out(file);
    co_return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text.toUtf8()) >= 0;
}

// Holds the write back until the gate is finished, so a test can act while a save is under way.
// The gate is shared: the test keeps one reference to finish it and the coroutine another to wait
// on it.
QCoro::Task<bool> cloudSyncTestHeldWrite(std::shared_ptr<detail::SharedOutcome<void>> gate, QString file, QString text)
{
    detail::SharedOutcomeAwaiter<void> waiting(gate);
    co_await waiting;
    QCoro::Task<bool> writing = cloudSyncTestWrite(file, text);
    const bool ok = co_await std::move(writing);
    co_return ok;
}

const QString kCloudSyncPath = QStringLiteral("lib/a.dart");

class IdeSessionCloudSyncTest : public ::testing::Test {
protected:
    // The seed text "one" is what later tests mean by the disk's text, and closing the file puts
    // it on disk before the session opens the root. History is linked last, so opening the project
    // records nothing.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("lib"))));
        QFile seed(dir.filePath(kCloudSyncPath));
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write("one");
        seed.close();
        session.openLocalProjectRoot(dir.path());
        session.setVersionHistory(&history);
    }
    // The writer goes to lib/a.dart whatever path it is scheduled under; the path is copied into
    // the lambda, so it stays valid after this method returns.
    ControllerIdeSession::DiskWriter writer()
    {
        const QString file = dir.filePath(kCloudSyncPath);
        return [file](QString text) { return cloudSyncTestWrite(file, std::move(text)); };
    }
    // Schedules an edit and saves it; only what the save told history is kept.
    void saveEdit(const QString &text)
    {
        // Scheduling may already note a local edit. Clearing between the two steps leaves only the
        // calls made by the flush, which saves at once without waiting for the pause.
        session.scheduleDiskSave(kCloudSyncPath, text, false, writer());
        history.calls.clear();
        runTask(session.flushPendingDiskSaveForPath(kCloudSyncPath));
    }

    // Members are destroyed in reverse order, so the session goes first, while the clock and the
    // history it was given a pointer to are still alive.
    FakeClock clock;
    QTemporaryDir dir;
    RecordingVersionHistory history;
    ControllerIdeSession session;
};

TEST_F(IdeSessionCloudSyncTest, ASaveTellsVersionHistoryWhatTheFileBecame)
{
    struct Case {
        const char *name;
        bool selected;
        bool applyingGitWrite;
        bool turnWork;
        bool turnWorkThrows;
        bool backToCleanCopy;
        QStringList expected;
    };
    const QStringList changed{QStringLiteral("noteLocalEdits"), QStringLiteral("expectGitDirtyCatchUp"),
                              QStringLiteral("scheduleRefresh")};
    // A git write by history itself needs only a refresh, and running turn work leaves just the
    // refresh out. Saving "clean" over the clean copy "clean" ends in noteRestoredClean in place
    // of the catch-up and the refresh.
    const Case cases[] = {
        {"a changed file", true, false, false, false, false, changed},
        {"no project selected", false, false, false, false, false, {}},
        {"history applying its own write", true, true, false, false, false, {QStringLiteral("scheduleRefresh")}},
        {"the turn refreshes it later", true, false, true, false, false,
         {QStringLiteral("noteLocalEdits"), QStringLiteral("expectGitDirtyCatchUp")}},
        {"an assistant that cannot say", true, false, false, true, false, changed},
        {"back to the synced text", true, false, false, false, true,
         {QStringLiteral("noteLocalEdits"), QStringLiteral("noteRestoredClean")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        history.selected = c.selected;
        history.applyingGitWrite = c.applyingGitWrite;
        history.turnWork = c.turnWork;
        history.turnWorkThrows = c.turnWorkThrows;
        // The clean copy is set again for each row, and the row's name goes into the text, as in
        // "edited a changed file", so an edit differs from both the clean copy and the row before.
        session.setSyncedCleanContent(kCloudSyncPath, QStringLiteral("clean"));
        saveEdit(c.backToCleanCopy ? QStringLiteral("clean") : QStringLiteral("edited ") + QString::fromLatin1(c.name));
        EXPECT_EQ(history.calls, c.expected);
        EXPECT_FALSE(session.isPathDirty(kCloudSyncPath));
    }
}

TEST_F(IdeSessionCloudSyncTest, BecomingDirtyNotesLocalEditsOnceAndOnlyForSyncedFiles)
{
    // The second edit finds the path already dirty and build/out.js is not a synced file, so three
    // schedules leave one note.
    session.scheduleDiskSave(kCloudSyncPath, QStringLiteral("a"), false, writer());
    session.scheduleDiskSave(kCloudSyncPath, QStringLiteral("ab"), false, writer());
    session.scheduleDiskSave(QStringLiteral("build/out.js"), QStringLiteral("x"), false, writer());
    EXPECT_EQ(history.calls, QStringList{QStringLiteral("noteLocalEdits")});

    // Typing on while a write runs still counts as a local change.
    history.calls.clear();
    std::shared_ptr<detail::SharedOutcome<void>> gate = std::make_shared<detail::SharedOutcome<void>>();
    const QString file = dir.filePath(kCloudSyncPath);
    session.scheduleDiskSave(kCloudSyncPath, QStringLiteral("abc"), false, [gate, file](QString text) {
        return cloudSyncTestHeldWrite(gate, file, std::move(text));
    });
    // The flush is started without being waited for, since it cannot end before the gate opens.
    // "abcd" is then scheduled while the write of "abc" is still held.
    spawn(session.flushPendingDiskSaveForPath(kCloudSyncPath), QStringLiteral("test flush"));
    session.scheduleDiskSave(kCloudSyncPath, QStringLiteral("abcd"), false, writer());
    gate->finish();
    // Finishing the write of "abc" must not clear the mark, because "abcd" is newer and still
    // unsaved. Nothing is pumped after finish(), so the save has to resume and report within that
    // call.
    EXPECT_TRUE(session.isPathDirty(kCloudSyncPath));
    EXPECT_EQ(history.calls, (QStringList{QStringLiteral("noteLocalEdits"), QStringLiteral("expectGitDirtyCatchUp"),
                                          QStringLiteral("scheduleRefresh")}));
}

// The editor's text went back to the saved one (or a review was rejected):
// the save goes, and history hears what the text is now.
TEST_F(IdeSessionCloudSyncTest, DroppingASaveTellsHistoryWhatTheTextIsNow)
{
    struct Case {
        const char *name;
        std::optional<QString> cleanCopy;
        QString text;
        bool selected;
        QStringList expected;
    };
    // The clean copy decides when there is one; without it the text is compared with the file,
    // which holds "one". So "one" counts as restored in the third row, while "other" in the fourth
    // asks for a refresh.
    const Case cases[] = {
        {"a clean copy that is another text", QStringLiteral("clean"), QStringLiteral("other"), true, {}},
        {"back to the clean copy", QStringLiteral("clean"), QStringLiteral("clean"), true,
         {QStringLiteral("noteLocalEdits")}},
        {"no clean copy, the disk's text", std::nullopt, QStringLiteral("one"), true,
         {QStringLiteral("noteLocalEdits")}},
        {"no clean copy, another text than the disk's", std::nullopt, QStringLiteral("other"), true,
         {QStringLiteral("scheduleRefresh")}},
        {"no project selected", std::nullopt, QStringLiteral("other"), false, {}},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new file per row, lib/c1.dart to lib/c5.dart, keeps the clean copy of an early row out
        // of the rows that must have none.
        const QString path = QStringLiteral("lib/c%1.dart").arg(++index);
        QFile seed(dir.filePath(path));
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write("one");
        seed.close();
        if (c.cleanCopy)
            session.setSyncedCleanContent(path, *c.cleanCopy);
        history.selected = c.selected;
        session.scheduleDiskSave(path, QStringLiteral("typed"), true, writer());
        history.calls.clear();
        // The spy starts after the scheduling, so the single change it counts belongs to the drop,
        // which notifies even when history is told nothing.
        QSignalSpy changed(&session, &ChangeNotifier::changed);
        session.clearPendingDiskSave(path, c.text);
        EXPECT_EQ(history.calls, c.expected);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_FALSE(session.isPathDirty(path));
        EXPECT_FALSE(session.hasPendingDiskWriter(path));
        EXPECT_FALSE(session.hasDiskSaveTimer(path));
    }
    // Twice the pause would fire any timer a dropped save had left behind.
    clock.advance(ControllerIdeSession::diskSaveDebounceMs * 2);
    EXPECT_FALSE(session.hasPendingDiskSaves());
}

TEST_F(IdeSessionCloudSyncTest, ATextEqualToTheDiskClearsTheMarkAndTheFileIsCleanAgain)
{
    session.scheduleDiskSave(kCloudSyncPath, QStringLiteral("one!"), true, writer());
    history.calls.clear();
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    // The pending text is "one!" too, so the session must compare with the file itself; matching
    // the pending text alone would lose an unsaved edit.
    session.absorbBufferMatchingDisk(kCloudSyncPath, QStringLiteral("one!")); // the disk holds "one"
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(session.isPathDirty(kCloudSyncPath));
    EXPECT_TRUE(history.calls.isEmpty());

    session.scheduleDiskSave(kCloudSyncPath, QStringLiteral("one"), true, writer()); // typed back
    session.absorbBufferMatchingDisk(QStringLiteral("lib\\a.dart"), QStringLiteral("one"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(session.isPathDirty(kCloudSyncPath));
    EXPECT_FALSE(session.hasPendingDiskSaves());
    EXPECT_EQ(session.editedContentForPath(kCloudSyncPath), std::nullopt);
    // No clean copy was set in this test: the text found equal to the disk becomes it.
    EXPECT_EQ(session.syncedCleanContentForPath(kCloudSyncPath), QStringLiteral("one"));
    EXPECT_EQ(history.calls, QStringList{QStringLiteral("noteRestoredClean")});

    // Nothing is pending any more: no news, and no write after the pause.
    session.absorbBufferMatchingDisk(kCloudSyncPath, QStringLiteral("one"));
    EXPECT_EQ(changed.count(), 1);
    clock.advance(ControllerIdeSession::diskSaveDebounceMs * 2);
    // The one call is still the noteRestoredClean from before, so no save ran and reported after
    // the pause.
    EXPECT_EQ(history.calls.size(), 1);
}

TEST_F(IdeSessionCloudSyncTest, AFirstCleanCopyIsKeptOnlyForACleanPath)
{
    session.ensureSyncedCleanContent(kCloudSyncPath, QStringLiteral("first"));
    session.ensureSyncedCleanContent(kCloudSyncPath, QStringLiteral("second"));
    EXPECT_EQ(session.syncedCleanContentForPath(kCloudSyncPath), QStringLiteral("first"));

    const QString dirty = QStringLiteral("lib/dirty.dart");
    session.scheduleDiskSave(dirty, QStringLiteral("typed"), false, writer());
    session.ensureSyncedCleanContent(dirty, QStringLiteral("typed"));
    // Unsaved text must not become the clean copy, or the edit would later look like the synced
    // state.
    EXPECT_EQ(session.syncedCleanContentForPath(dirty), std::nullopt);
}

} // namespace
