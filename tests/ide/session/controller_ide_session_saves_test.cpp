/*
 * Runs a ControllerIdeSession over real files in a temporary directory and checks when an edit
 * reaches the disk, when it is held back, and what the session remembers afterwards. An edit
 * enters through scheduleDiskSave with its text and a writer; a debounce timer, a flush, a tab
 * switch or a tab close then runs that writer. The writer is a coroutine that takes its answers
 * from state shared with the test, so a chosen call can succeed, be refused, throw or wait.
 * Debounce time passes when a test advances the fake clock, and a waiting write goes on when the
 * test finishes its gate.
 */
#include "app/core/spawn.h"
#include "app/ide/session/controller_ide_session.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

// What a scripted writer answers, call by call: it writes the file and says
// true, says false without writing, fails with an error, or holds the
// write until the test lets it go.
enum class WriterAnswer { written, refused, fails, held };

// Shared between the test and the writes in flight. Answers are used up from the front, one per
// call, and once none is left a call simply writes. The list of calls also holds texts whose write
// was refused or failed, so it counts attempts, not successes.
struct ScriptedWriterState {
    QString file;
    std::deque<WriterAnswer> answers;
    QStringList calls;
    // Held writes of one state wait on the same gate, which the test opens with finish().
    std::shared_ptr<detail::SharedOutcome<void>> gate = std::make_shared<detail::SharedOutcome<void>>();
    // Dates each write this much later than the file's previous time, as a
    // loaded machine does between two writes; 0 leaves the time as written.
    qint64 laterByMs = 0;
};

// Replaces the whole file. False means it could not be opened or written; an empty text is a
// success, as 0 bytes are not an error.
bool savesTestWriteFile(const QString &file, const QString &text)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return out.write(text.toUtf8()) >= 0;
}

bool savesTestWriteFileLater(const QString &file, const QString &text, qint64 laterByMs)
{
    // Taken before the write, which changes the time itself. With laterByMs at 2000, a file dated
    // 12:00:00 ends up dated 12:00:02, however quickly the test ran.
    const QDateTime before = QFileInfo(file).lastModified();
    if (!savesTestWriteFile(file, text))
        return false;
    if (laterByMs == 0)
        return true;
    // setFileTime needs an open file, and ReadWrite opens it without truncating; WriteOnly alone
    // would empty the file just written.
    QFile out(file);
    return out.open(QIODevice::ReadWrite) &&
           out.setFileTime(before.addMSecs(laterByMs), QFileDevice::FileModificationTime);
}

// The state is passed as a shared_ptr by value, so the coroutine frame keeps it alive while a held
// write is suspended.
QCoro::Task<bool> savesTestScriptedWrite(std::shared_ptr<ScriptedWriterState> state, QString text)
{
    // Recorded before the answer is acted on, so a test can see that a held write has started.
    state->calls.append(text);
    const WriterAnswer answer = state->answers.empty() ? WriterAnswer::written : state->answers.front();
    if (!state->answers.empty())
        state->answers.pop_front();
    // After the gate opens, a held call passes the two checks below and writes like an ordinary
    // one.
    if (answer == WriterAnswer::held) {
        detail::SharedOutcomeAwaiter<void> waiting(state->gate);
        co_await waiting;
    }
    // Thrown inside the coroutine, so the error reaches whoever awaits the task and not the code
    // that merely called the writer.
    if (answer == WriterAnswer::fails)
        throw std::runtime_error("disk full");
    if (answer == WriterAnswer::refused)
        co_return false;
    co_return savesTestWriteFileLater(state->file, text, state->laterByMs);
}

ControllerIdeSession::DiskWriter scriptedWriter(const std::shared_ptr<ScriptedWriterState> &state)
{
    // The lambda holds its own reference to the state and can be called repeatedly, with the calls
    // sharing one queue of answers.
    return [state](QString text) { return savesTestScriptedWrite(state, std::move(text)); };
}

// A local project with lib/a.dart and lib/b.dart, both "one".
class IdeSessionSavesTest : public ::testing::Test {
protected:
    // The files are written before the project is opened, so the session meets them with "one" on
    // disk.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("lib"))));
        root = dir.path();
        for (const char *name : {"lib/a.dart", "lib/b.dart"})
            ASSERT_TRUE(savesTestWriteFile(file(QString::fromLatin1(name)), QStringLiteral("one")));
        session.openLocalProjectRoot(root);
    }
    QString file(const QString &relative) const { return dir.filePath(relative); }
    QString read(const QString &relative) const
    {
        QFile in(file(relative));
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QStringLiteral("<absent>");
    }
    // Without answers the writer succeeds at each call. With some, they apply to the first calls
    // and later ones succeed, which is how tests let a retry go through.
    std::shared_ptr<ScriptedWriterState> writerFor(const QString &relative, std::deque<WriterAnswer> answers = {})
    {
        auto state = std::make_shared<ScriptedWriterState>();
        state->file = file(relative);
        state->answers = std::move(answers);
        return state;
    }

    // The session is declared last and so destroyed first, while the clock and the directory still
    // exist.
    FakeClock clock;
    QTemporaryDir dir;
    QString root;
    ControllerIdeSession session;
};

const QString kA = QStringLiteral("lib/a.dart");
const QString kB = QStringLiteral("lib/b.dart");

TEST_F(IdeSessionSavesTest, DebouncedSaveWritesAfterThePauseAndCleansThePath)
{
    auto writer = writerFor(kA);
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    session.scheduleDiskSave(kA, QStringLiteral("t"), true, scriptedWriter(writer));
    // The second text replaces the first, so one write with "two" is expected, not two writes.
    session.scheduleDiskSave(kA, QStringLiteral("two"), true, scriptedWriter(writer));
    EXPECT_EQ(changed.count(), 1); // only becoming dirty is news
    EXPECT_EQ(session.editedContentForPath(kA), QStringLiteral("two"));
    // One millisecond short of the pause; the step of 1 below completes it. The pair pins the
    // exact moment of the write.
    clock.advance(ControllerIdeSession::diskSaveDebounceMs - 1);
    EXPECT_TRUE(writer->calls.isEmpty());
    clock.advance(1);
    EXPECT_EQ(writer->calls, QStringList{QStringLiteral("two")});
    EXPECT_EQ(read(kA), QStringLiteral("two"));
    EXPECT_FALSE(session.isPathDirty(kA));
    EXPECT_EQ(session.editedContentForPath(kA), std::nullopt);
    EXPECT_FALSE(session.hasPendingDiskSaves());
    EXPECT_TRUE(session.isOwnRecentWrite(kA));
    // Two schedules but one write, so the revision stands at 1.
    EXPECT_EQ(session.localContentWriteRevision(), 1);

    // Files outside the project are read-only: no save is kept for them.
    session.scheduleDiskSave(QStringLiteral("@external:/tmp/x.txt"), QStringLiteral("x"), true, scriptedWriter(writer));
    EXPECT_FALSE(session.hasPendingDiskSaves());
    EXPECT_TRUE(session.dirtyPaths().isEmpty());
}

// Typing into a clean file: it becomes dirty once, and only the text of the
// last key is written, a full pause after that key.
TEST_F(IdeSessionSavesTest, TypingIntoACleanFileNotifiesOnceAndWritesTheLastKeyAfterThePause)
{
    const QString readme = QStringLiteral("README.md");
    ASSERT_TRUE(savesTestWriteFile(file(readme), QStringLiteral("# App")));
    session.openFile(readme);
    auto writer = writerFor(readme);
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    const QStringList keys{QStringLiteral("# App!"), QStringLiteral("# App!!"), QStringLiteral("# App!!!")};
    for (const QString &text : keys) {
        session.scheduleDiskSave(readme, text, true, scriptedWriter(writer));
        // With a pause of D, the keys fall at 0, D-100 and 2D-200, and the loop ends at 3D-300.
        // The last key is due at 3D-200, so 99 more is one millisecond short and the next 1
        // completes it.
        clock.advance(ControllerIdeSession::diskSaveDebounceMs - 100);
    }
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(session.isPathDirty(readme));
    clock.advance(99);
    EXPECT_TRUE(writer->calls.isEmpty());
    clock.advance(1);
    EXPECT_EQ(writer->calls, QStringList{keys.last()});
    EXPECT_EQ(read(readme), keys.last());
    EXPECT_FALSE(session.isPathDirty(readme));
    // Time enough for a timer left from an earlier key to show itself as a second call.
    clock.advance(ControllerIdeSession::diskSaveDebounceMs * 3);
    EXPECT_EQ(writer->calls.size(), 1);
}

// Undoing back to the synced text is still a write; while that write does
// not reach the file, the file is not clean.
TEST_F(IdeSessionSavesTest, UndoingToTheCleanCopyKeepsTheMarkWhileThatWriteFails)
{
    session.setSyncedCleanContent(kA, QStringLiteral("one"));
    // The answers are used in this order: "two" is written, the first undo is refused, the second
    // throws, and the closing flush finds the queue empty and writes.
    auto writer = writerFor(kA, {WriterAnswer::written, WriterAnswer::refused, WriterAnswer::fails});
    // With false as the third argument the save waits for a flush, so the clock plays no part in
    // this test.
    session.scheduleDiskSave(kA, QStringLiteral("two"), false, scriptedWriter(writer));
    runTask(session.flushPendingDiskSaves());
    ASSERT_EQ(read(kA), QStringLiteral("two"));

    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "the write fails" : "the write is refused");
        session.scheduleDiskSave(kA, QStringLiteral("one"), false, scriptedWriter(writer));
        if (throws)
            EXPECT_ANY_THROW(runTask(session.flushPendingDiskSaves()));
        else
            runTask(session.flushPendingDiskSaves());
        // Although the text equals the clean copy set at the start, the disk still holds "two".
        // Dropping the mark here would lose the undo.
        EXPECT_TRUE(session.isPathDirty(kA));
        EXPECT_EQ(session.editedContentForPath(kA), QStringLiteral("one"));
        EXPECT_TRUE(session.hasPendingDiskWriter(kA));
        EXPECT_EQ(read(kA), QStringLiteral("two"));
    }
    runTask(session.flushPendingDiskSaves());
    EXPECT_EQ(read(kA), QStringLiteral("one"));
    EXPECT_FALSE(session.isPathDirty(kA));
}

// Paths from tabs, chats and the agent that leave the project are never
// written, however they are spelled; "@external:" files are read-only.
TEST_F(IdeSessionSavesTest, APathThatLeavesTheProjectIsNeverWritten)
{
    QTemporaryDir outside;
    ASSERT_TRUE(savesTestWriteFile(outside.filePath(QStringLiteral("x.txt")), QStringLiteral("outside")));
    // Through this link lib/out/x.txt looks like a project path by its text; that it leads outside
    // shows only once the link is resolved.
    ASSERT_TRUE(QFile::link(outside.path(), file(QStringLiteral("lib/out"))));
    // Parent steps are tried with both kinds of slash. The path with the zero character would read
    // as lib/a.dart to a system call that stops at the first zero byte, so it must be refused as a
    // whole.
    const QString refused[] = {
        QStringLiteral("../x.txt"),
        QStringLiteral("lib/../../x.txt"),
        QStringLiteral("lib\\..\\..\\x.txt"),
        QStringLiteral("lib/out/x.txt"),
        QStringLiteral("lib/.../x.txt"),
        QStringLiteral("lib/a.dart") + QChar(0) + QStringLiteral("x"),
        QStringLiteral("@external:") + outside.filePath(QStringLiteral("x.txt")),
    };
    // The writer aims at the outside file through the link, so an accepted save would really
    // change the text checked at the end.
    auto writer = writerFor(QStringLiteral("lib/out/x.txt"));
    for (const QString &path : refused) {
        SCOPED_TRACE(path.toStdString());
        session.scheduleDiskSave(path, QStringLiteral("written"), true, scriptedWriter(writer));
        EXPECT_FALSE(session.hasPendingDiskWriter(path));
        EXPECT_FALSE(session.isPathDirty(path));
    }
    EXPECT_TRUE(session.dirtyPaths().isEmpty());
    // Both ways to a write are tried, the timer's pause and a flush, since a refused path must be
    // left in neither.
    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    runTask(session.flushPendingDiskSaves());
    EXPECT_TRUE(writer->calls.isEmpty());
    QFile kept(outside.filePath(QStringLiteral("x.txt")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("outside"));
}

TEST_F(IdeSessionSavesTest, RefusedWriteIsRetriedByTheNextFlush)
{
    // One refusal, then the empty queue lets the second flush write.
    auto writer = writerFor(kA, {WriterAnswer::refused});
    session.scheduleDiskSave(kA, QStringLiteral("two"), false, scriptedWriter(writer));
    runTask(session.flushPendingDiskSaves());
    EXPECT_EQ(writer->calls.size(), 1);
    EXPECT_EQ(read(kA), QStringLiteral("one"));
    EXPECT_TRUE(session.isPathDirty(kA));
    // A refused write raises no error, so the kept writer and the dirty mark are what show that
    // the text is still unsaved.
    EXPECT_TRUE(session.hasPendingDiskSaves());
    runTask(session.flushPendingDiskSaves());
    EXPECT_EQ(writer->calls.size(), 2);
    EXPECT_EQ(read(kA), QStringLiteral("two"));
    EXPECT_FALSE(session.isPathDirty(kA));
    EXPECT_FALSE(session.hasPendingDiskSaves());
}

TEST_F(IdeSessionSavesTest, FailingWriterKeepsItsSaveWhileTheOthersAreWritten)
{
    auto failing = writerFor(kA, {WriterAnswer::fails});
    auto fine = writerFor(kB);
    session.scheduleDiskSave(kA, QStringLiteral("a2"), false, scriptedWriter(failing));
    session.scheduleDiskSave(kB, QStringLiteral("b2"), false, scriptedWriter(fine));
    // The error must reach the caller, yet not cut the flush short: lib/b.dart is already written
    // and clean when it arrives.
    EXPECT_THROW(runTask(session.flushPendingDiskSaves()), std::runtime_error);
    EXPECT_EQ(read(kB), QStringLiteral("b2"));
    EXPECT_FALSE(session.isPathDirty(kB));
    EXPECT_EQ(read(kA), QStringLiteral("one"));
    EXPECT_EQ(session.editedContentForPath(kA), QStringLiteral("a2"));
    EXPECT_TRUE(session.hasPendingDiskWriter(kA));

    // The failing answer is used up, so the writer that was kept now succeeds with the same text.
    runTask(session.flushPendingDiskSaves());
    EXPECT_EQ(read(kA), QStringLiteral("a2"));
    EXPECT_FALSE(session.hasPendingDiskSaves());
}

TEST_F(IdeSessionSavesTest, TypingDuringAWriteLeavesTheNewerTextDirty)
{
    auto writer = writerFor(kA, {WriterAnswer::held});
    session.scheduleDiskSave(kA, QStringLiteral("two"), true, scriptedWriter(writer));
    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    // The call is listed although nothing is on disk yet: the write has begun and waits at the
    // gate.
    ASSERT_EQ(writer->calls, QStringList{QStringLiteral("two")});
    // Replaces the text while "two" is still being written, so the finishing write must compare
    // before it clears the edit.
    session.scheduleDiskSave(kA, QStringLiteral("three"), true, scriptedWriter(writer));
    writer->gate->finish();
    // Read without pumping events first, so the held write is expected to complete within
    // finish().
    EXPECT_EQ(read(kA), QStringLiteral("two"));
    EXPECT_TRUE(session.isPathDirty(kA));
    EXPECT_EQ(session.editedContentForPath(kA), QStringLiteral("three"));
    EXPECT_TRUE(session.hasDiskSaveTimer(kA));
    // The write's own echo is not an outside change.
    EXPECT_TRUE(session.isDiskWatchMuted(kA));
    // The clock has not moved since "three" was scheduled, so a full pause is due before it is
    // written.
    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    EXPECT_EQ(read(kA), QStringLiteral("three"));
    EXPECT_FALSE(session.isPathDirty(kA));
}

TEST_F(IdeSessionSavesTest, EverySpellingOfAPathKeysOneEntry)
{
    // An absolute path below the root, backslashes after a dot, a leading slash and outer blanks
    // must all lead to lib/a.dart.
    const QString spellings[] = {
        root + QStringLiteral("/lib/a.dart"),
        QStringLiteral(".\\lib\\a.dart"),
        QStringLiteral("/lib/a.dart"),
        QStringLiteral("  lib/a.dart "),
    };
    // Three refusals keep the save pending for the timer and the first two flushes, and the third
    // flush writes. Each attempt can thus come in through another spelling.
    auto writer = writerFor(kA, {WriterAnswer::refused, WriterAnswer::refused, WriterAnswer::refused});
    // The text is the spelling itself, so the content tells which call came last. The fourth wins,
    // with its blanks kept, as they are trimmed from paths and not from texts.
    for (const QString &spelling : spellings)
        session.scheduleDiskSave(spelling, spelling, true, scriptedWriter(writer));
    EXPECT_EQ(session.dirtyPaths(), QSet<QString>{kA});
    for (const QString &spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        EXPECT_EQ(session.editedContentForPath(spelling), spellings[3]);
        EXPECT_TRUE(session.hasPendingDiskWriter(spelling));
        EXPECT_TRUE(session.hasDiskSaveTimer(spelling));
    }
    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    // Four schedules gave one call: they shared a single timer.
    EXPECT_EQ(writer->calls.size(), 1);
    runTask(session.flushPendingDiskSaveForPath(spellings[0]));
    runTask(session.flushPendingDiskSaveForPath(spellings[1]));
    EXPECT_EQ(writer->calls.size(), 3);
    runTask(session.flushPendingDiskSaveForPath(spellings[2]));
    EXPECT_EQ(read(kA), spellings[3]);
    EXPECT_TRUE(session.dirtyPaths().isEmpty());
}

TEST_F(IdeSessionSavesTest, ABurstOfLocalWritesRaisesTheDiskRevisionOnce)
{
    const qint64 before = session.diskRevision();
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    for (int i = 0; i < 10; ++i) {
        session.notifyLocalDiskWrite(QStringLiteral("lib/gen%1.dart").arg(i));
        // Writes come 120 ms apart, and a new one puts the announcement off again. After the loop
        // the last write is already 120 ms old.
        clock.advance(120);
    }
    EXPECT_EQ(session.diskRevision(), before);
    // The stamp of a single path does not wait for the announcement, and it is found under a
    // backslash spelling too.
    EXPECT_EQ(session.pathContentStamp(QStringLiteral("lib\\gen3.dart")), 1);
    // Together with the 120 ms already gone this makes the delay less one millisecond; the next
    // step of 1 reaches it.
    clock.advance(ControllerIdeSession::diskRevisionNotifyDelayMs - 121);
    EXPECT_EQ(changed.count(), 0);
    clock.advance(1);
    EXPECT_EQ(session.diskRevision(), before + 1);
    EXPECT_EQ(changed.count(), 1);
    clock.advance(5000);
    EXPECT_EQ(session.diskRevision(), before + 1);

    // A tree change is announced at once.
    session.notifyProjectTreeChanged();
    EXPECT_EQ(session.diskRevision(), before + 2);
    EXPECT_EQ(changed.count(), 2);
    // The immediate announcement must not leave a delayed one behind that repeats it.
    clock.advance(5000);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(IdeSessionSavesTest, AnOutsideChangeIsNotOverwrittenByAnAutomaticSave)
{
    // Opening comes before the outside write, so the session has met the file with its old text
    // and can tell the new one for a change.
    session.openFile(kA);
    ASSERT_TRUE(savesTestWriteFile(file(kA), QStringLiteral("outside text")));
    auto writer = writerFor(kA);
    session.scheduleDiskSave(kA, QStringLiteral("mine"), true, scriptedWriter(writer));
    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    // Neither the timer nor the general flush may write here; the edit stays in memory and the
    // conflict is recorded instead.
    runTask(session.flushPendingDiskSaves());
    EXPECT_TRUE(writer->calls.isEmpty());
    EXPECT_EQ(read(kA), QStringLiteral("outside text"));
    EXPECT_EQ(session.agentConflictPathFor(QStringLiteral("lib\\a.dart")), kA);
    EXPECT_EQ(session.editedContentForPath(kA), QStringLiteral("mine"));

    // Further typing waits too.
    session.scheduleDiskSave(kA, QStringLiteral("mine2"), true, scriptedWriter(writer));
    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    EXPECT_TRUE(writer->calls.isEmpty());

    // The user's explicit save takes the file over.
    runTask(session.flushPendingDiskSaveForPath(kA, true));
    // The flush above differs from the general one by its second argument, true. It overwrites the
    // outside text and settles the conflict in one go.
    EXPECT_EQ(read(kA), QStringLiteral("mine2"));
    EXPECT_EQ(session.agentConflictPathFor(kA), std::nullopt);
    EXPECT_FALSE(session.isPathDirty(kA));
    // After its own write the session knows the file again.
    session.scheduleDiskSave(kA, QStringLiteral("mine3"), true, scriptedWriter(writer));
    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    EXPECT_EQ(read(kA), QStringLiteral("mine3"));
}

TEST_F(IdeSessionSavesTest, AConflictTheWatchReportsHoldsAutomaticSaves)
{
    auto writer = writerFor(kA);
    session.scheduleDiskSave(kA, QStringLiteral("mine"), true, scriptedWriter(writer));
    // Made after the schedule, so the news that the file became dirty is not counted below.
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    // Three marks give one notification: the second names the same file in another spelling, and
    // the external path is ignored.
    session.markDiskConflict(QStringLiteral("lib\\a.dart"));
    session.markDiskConflict(kA);
    session.markDiskConflict(QStringLiteral("@external:/tmp/x"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(session.agentConflictPathFor(kA), kA);
    EXPECT_EQ(session.agentConflictPathFor(QStringLiteral("@external:/tmp/x")), std::nullopt);
    // The save was scheduled before the conflict was reported, so its running timer has to respect
    // the mark as well.
    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    runTask(session.flushPendingDiskSaves());
    EXPECT_TRUE(writer->calls.isEmpty());
    EXPECT_EQ(read(kA), QStringLiteral("one"));
    EXPECT_EQ(session.editedContentForPath(kA), QStringLiteral("mine"));
}

TEST_F(IdeSessionSavesTest, ReloadTakesTheOutsideTextAfterAConflict)
{
    session.openFile(kA);
    ASSERT_TRUE(savesTestWriteFile(file(kA), QStringLiteral("outside text")));
    auto writer = writerFor(kA);
    session.scheduleDiskSave(kA, QStringLiteral("mine"), true, scriptedWriter(writer));
    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    // The conflict was found by the timer's attempt to save; without it there would be nothing to
    // reload from.
    ASSERT_TRUE(session.agentConflictPathFor(kA));

    // The typed text is given up here: edit, writer and conflict go together, and the disk's text
    // becomes both the editor's seed and the clean copy. A writer left behind could later put
    // "mine" back.
    session.reloadAgentConflictFromDisk(kA);
    EXPECT_EQ(session.agentConflictPathFor(kA), std::nullopt);
    EXPECT_FALSE(session.isPathDirty(kA));
    EXPECT_FALSE(session.hasPendingDiskSaves());
    EXPECT_EQ(session.openFileContentSeedForPath(kA), QStringLiteral("outside text"));
    EXPECT_EQ(session.syncedCleanContentForPath(kA), QStringLiteral("outside text"));
    EXPECT_TRUE(writer->calls.isEmpty());
}

TEST_F(IdeSessionSavesTest, AnAgentWriteMarksOnlyOpenFilesAndKeepsTheirEdits)
{
    session.openFile(kA);
    auto writer = writerFor(kA);
    session.scheduleDiskSave(kA, QStringLiteral("edits"), false, scriptedWriter(writer));
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    // Six reports, one notification. lib/a.dart is open and gets the conflict; lib/b.dart is not
    // open, so just its stamp rises.
    session.noteExternalAgentFileWrite({QStringLiteral("lib\\a.dart"), kB, QStringLiteral("../x"),
                                        QStringLiteral("/etc/passwd"), QStringLiteral("@external:/etc/hosts"),
                                        QString()});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(session.agentConflictPathFor(kA), kA);
    EXPECT_EQ(session.agentConflictPathFor(kB), std::nullopt);
    EXPECT_EQ(session.editedContentForPath(kA), QStringLiteral("edits"));
    EXPECT_EQ(session.pathContentStamp(kA), 1);
    EXPECT_EQ(session.pathContentStamp(kB), 1);
    // Reports that leave the project count as no write at all.
    EXPECT_EQ(session.pathContentStamp(QStringLiteral("../x")), 0);
    // A leading slash can also stand for the project root, as in /lib/a.dart, so the test makes
    // sure that /etc/passwd was not counted as a project file of that name.
    EXPECT_EQ(session.pathContentStamp(QStringLiteral("etc/passwd")), 0);
    // A flush does not write over the agent's text.
    runTask(session.flushPendingDiskSaves());
    EXPECT_TRUE(writer->calls.isEmpty());
}

TEST_F(IdeSessionSavesTest, ReloadingAReviewedPathDropsBaselinePairAndOpenMark)
{
    // The empty baseline is what a file created by the chat has. It must count as a review, so
    // presence decides and not length.
    session.setAiDiffBaseline(kA, QString());
    session.setAiDiffReviewDisplayPair(1, QStringLiteral("new"), QString(), kA);
    session.openDiffReview(kA);
    session.openDiffReview(kB);
    ASSERT_TRUE(session.hasPendingAiDiffReview(kA)); // an empty baseline is a review
    // Removed so that the reload meets one file that exists and one that does not.
    ASSERT_TRUE(QFile::remove(file(kB)));

    session.reloadPathsFromDisk({kA, kB, QStringLiteral("../x")});
    EXPECT_FALSE(session.hasPendingAiDiffReview(kA));
    EXPECT_EQ(session.aiDiffReviewDisplayForPath(kA), std::nullopt);
    EXPECT_FALSE(session.isDiffReviewOpen(kA));
    EXPECT_EQ(session.syncedCleanContentForPath(kA), QStringLiteral("one"));
    // Without a baseline the open mark stays; a vanished file has no clean copy.
    EXPECT_TRUE(session.isDiffReviewOpen(kB));
    EXPECT_EQ(session.syncedCleanContentForPath(kB), std::nullopt);
}

TEST_F(IdeSessionSavesTest, SwitchingAwayFromATabWritesItsPendingEditAtOnce)
{
    session.openFile(kA);
    auto writer = writerFor(kA);
    session.scheduleDiskSave(kA, QStringLiteral("two"), true, scriptedWriter(writer));
    // The clock is not moved in this test, so a write seen below comes from the switch and not
    // from the debounce timer.
    session.openFile(kB);
    pumpUntil([&] { return !writer->calls.isEmpty(); }, 1000);
    EXPECT_EQ(writer->calls, QStringList{QStringLiteral("two")});
    EXPECT_EQ(read(kA), QStringLiteral("two"));
    EXPECT_FALSE(session.hasPendingDiskSaves());
}

TEST_F(IdeSessionSavesTest, EditsEqualToTheDiskAreAbsorbed)
{
    auto writer = writerFor(kA);
    // The same text as on disk, and still a pending save until it is absorbed; lib/b.dart really
    // differs and has to stay.
    session.scheduleDiskSave(kA, QStringLiteral("one"), true, scriptedWriter(writer));
    session.scheduleDiskSave(kB, QStringLiteral("changed"), true, scriptedWriter(writerFor(kB)));
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    session.absorbEditsThatMatchDisk();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(session.dirtyPaths(), QSet<QString>{kB});
    EXPECT_FALSE(session.hasPendingDiskWriter(kA));
    EXPECT_EQ(session.syncedCleanContentForPath(kA), QStringLiteral("one"));
    // Both timers were started, but the writer of lib/a.dart is gone, so the pause ends in one
    // write, that of lib/b.dart.
    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    EXPECT_TRUE(writer->calls.isEmpty());
    EXPECT_EQ(read(kB), QStringLiteral("changed"));
}

TEST_F(IdeSessionSavesTest, ResetForgetsPendingSavesWithoutWritingOrNotifying)
{
    auto writer = writerFor(kA);
    session.scheduleDiskSave(kA, QStringLiteral("two"), true, scriptedWriter(writer));
    session.scheduleDiskSave(kB, QStringLiteral("b2"), true, scriptedWriter(writerFor(kB)));
    // Leaves both saves one millisecond from their write, so a timer that survived the reset would
    // fire in the next step.
    clock.advance(ControllerIdeSession::diskSaveDebounceMs - 1);
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    session.resetEditorState();
    // Long enough for a delayed disk announcement as well, which would show up in the spy.
    clock.advance(ControllerIdeSession::diskRevisionNotifyDelayMs * 2);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(session.hasPendingDiskSaves());
    EXPECT_TRUE(session.dirtyPaths().isEmpty());
    EXPECT_EQ(read(kA), QStringLiteral("one"));
    EXPECT_EQ(read(kB), QStringLiteral("one"));
}

} // namespace

TEST_F(IdeSessionSavesTest, OnlySyncedFilesCountAsVisibleUnsavedEditsAndCleanCopiesMatchExactly)
{
    auto writer = writerFor(kA);
    // These paths become dirty like others but do not count as visible edits. The writer made for
    // lib/a.dart can be shared because nothing in this test runs it.
    session.scheduleDiskSave(QStringLiteral("build/out.dart"), QStringLiteral("x"), false, scriptedWriter(writer));
    session.scheduleDiskSave(QStringLiteral(".dart_tool/cache.json"), QStringLiteral("x"), false,
                             scriptedWriter(writer));
    EXPECT_EQ(session.dirtyPaths().size(), 2);
    EXPECT_FALSE(session.hasVisibleUnsavedEdits());
    session.scheduleDiskSave(kA, QStringLiteral("two"), false, scriptedWriter(writer));
    EXPECT_TRUE(session.hasVisibleUnsavedEdits());
    // Drops the edit without writing it, and the two remaining dirty files still do not count.
    session.clearPendingDiskSave(kA);
    EXPECT_FALSE(session.hasVisibleUnsavedEdits());

    // With no clean copy at all not even an empty text matches; once an empty copy is set, the
    // same question is answered with true.
    EXPECT_FALSE(session.matchesSyncedCleanContent(kA, QString()));
    session.setSyncedCleanContent(kA, QString());
    EXPECT_TRUE(session.matchesSyncedCleanContent(QStringLiteral("lib\\a.dart"), QString()));
    session.setSyncedCleanContent(kA, QStringLiteral("one"));
    EXPECT_TRUE(session.matchesSyncedCleanContent(kA, QStringLiteral("one")));
    // The comparison is exact, so a trailing blank makes a difference.
    EXPECT_FALSE(session.matchesSyncedCleanContent(kA, QStringLiteral("one ")));
    EXPECT_FALSE(session.matchesSyncedCleanContent(kB, QStringLiteral("one")));
}

// Closing a tab writes a save that waits on its timer at once; whatever
// keeps that write from the file must not lose the typed text.
TEST_F(IdeSessionSavesTest, ClosingATabWritesItsTimedSaveAndKeepsAnEditThatDidNotReachTheFile)
{
    struct Case {
        const char *file;
        WriterAnswer answer;
        bool keptDirty;
        bool logged;
    };
    // A refusal and an error both keep the edit, but just the error leaves a line in the log.
    // closeFile itself does not throw for either.
    const Case cases[] = {
        {"lib/written.dart", WriterAnswer::written, false, false},
        {"lib/refused.dart", WriterAnswer::refused, true, false},
        {"lib/throws.dart", WriterAnswer::fails, true, true},
    };
    // Stays open throughout, so that closing the other tab has a neighbour to select.
    session.openFile(kB);
    for (const Case &c : cases) {
        const QString path = QString::fromLatin1(c.file);
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(savesTestWriteFile(file(path), QStringLiteral("one")));
        session.openFile(path);
        // One scripted answer for the close; the flush at the end finds the queue empty and
        // succeeds.
        auto writer = writerFor(path, {c.answer});
        session.scheduleDiskSave(path, QStringLiteral("two"), true, scriptedWriter(writer));
        // Has to exist before the close, since the failing write logs during that call.
        LogCapture logs;
        session.closeFile(path);

        EXPECT_EQ(writer->calls, QStringList{QStringLiteral("two")}); // no pause waited for
        // A refused or failing writer leaves the file untouched, so "one" on disk goes together
        // with "two" kept in memory.
        EXPECT_EQ(read(path), c.keptDirty ? QStringLiteral("one") : QStringLiteral("two"));
        EXPECT_EQ(session.isPathDirty(path), c.keptDirty);
        EXPECT_EQ(session.editedContentForPath(path),
                  c.keptDirty ? std::optional<QString>(QStringLiteral("two")) : std::nullopt);
        EXPECT_EQ(session.hasPendingDiskWriter(path), c.keptDirty);
        EXPECT_EQ(logs.contains(QStringLiteral("ControllerIdeSession.closeFile flush: disk full")), c.logged);
        EXPECT_EQ(session.openFilePaths(), QStringList{kB});
        EXPECT_EQ(session.activeFilePath(), kB);

        // What was kept is what the next save writes.
        runTask(session.flushPendingDiskSaves());
        EXPECT_EQ(read(path), QStringLiteral("two"));
        EXPECT_FALSE(session.isPathDirty(path));
    }
}

// The closing write changes the file's time on disk; the session must know
// that change for its own, or the newer edit is held back as a conflict.
TEST_F(IdeSessionSavesTest, ANewerEditMadeWhileTheClosingWriteRunsStaysDirty)
{
    session.openFile(kA);
    auto closing = writerFor(kA, {WriterAnswer::held});
    // Sets the file's time two seconds ahead of the earlier one, so the change cannot vanish in a
    // coarse file clock.
    closing->laterByMs = 2000;
    session.scheduleDiskSave(kA, QStringLiteral("two"), true, scriptedWriter(closing));
    // Starts the write at once; it stops at the gate, and the tab is gone before the file has
    // changed.
    session.closeFile(kA);
    EXPECT_FALSE(session.isPathDirty(kA)); // cleared before the write answers
    EXPECT_TRUE(session.openFilePaths().isEmpty());
    EXPECT_EQ(session.activeFilePath(), std::nullopt);

    session.openFile(kA);
    auto newer = writerFor(kA);
    // Scheduled without a timer, so "three" reaches the disk by the flush below and at no earlier
    // moment.
    session.scheduleDiskSave(kA, QStringLiteral("three"), false, scriptedWriter(newer));
    closing->gate->finish();
    // The rest of the closing write may need the event loop, so the test waits until its text is
    // on disk.
    pumpUntil([&] { return read(kA) == QStringLiteral("two"); }, 1000);
    EXPECT_EQ(read(kA), QStringLiteral("two"));
    // The late end of the older write must not clear the edit that was made after it.
    EXPECT_EQ(session.editedContentForPath(kA), QStringLiteral("three"));
    EXPECT_TRUE(session.hasPendingDiskWriter(kA));
    // This save meets a file whose time moved since it was reopened. It goes through because that
    // change was the session's own write.
    runTask(session.flushPendingDiskSaves());
    EXPECT_EQ(newer->calls, QStringList{QStringLiteral("three")});
    EXPECT_EQ(read(kA), QStringLiteral("three"));
    EXPECT_FALSE(session.isPathDirty(kA));
    EXPECT_EQ(session.agentConflictPathFor(kA), std::nullopt);
}

TEST_F(IdeSessionSavesTest, ClosingATabWithoutATimerLeavesItsEditForAFlush)
{
    session.openFile(kA);
    session.openFile(kB);
    auto writer = writerFor(kA);
    // No timer runs for this edit, as when automatic saving is off. Closing then writes nothing,
    // unlike the close of a tab whose save is timed.
    session.scheduleDiskSave(kA, QStringLiteral("two"), false, scriptedWriter(writer));
    session.closeFile(kA);
    EXPECT_TRUE(writer->calls.isEmpty());
    EXPECT_EQ(session.editedContentForPath(kA), QStringLiteral("two"));
    EXPECT_TRUE(session.hasPendingDiskWriter(kA));
    EXPECT_EQ(session.openFilePaths(), QStringList{kB});
    runTask(session.flushPendingDiskSaves());
    EXPECT_EQ(read(kA), QStringLiteral("two"));
}

// Automatic saving switched off and on again.
TEST_F(IdeSessionSavesTest, PausedSavesWaitForTheResumeWhichTimesEveryWaitingWriter)
{
    auto a = writerFor(kA);
    auto b = writerFor(kB);
    session.scheduleDiskSave(kA, QStringLiteral("two"), true, scriptedWriter(a));
    // Stops the timer but keeps text and writer, so the file stays dirty and can still be saved.
    session.cancelDebouncedDiskSaves();
    session.scheduleDiskSave(kB, QStringLiteral("b2"), false, scriptedWriter(b)); // typed while off
    clock.advance(ControllerIdeSession::diskSaveDebounceMs * 3);
    EXPECT_TRUE(a->calls.isEmpty());
    EXPECT_TRUE(b->calls.isEmpty());
    EXPECT_EQ(session.dirtyPaths(), (QSet<QString>{kA, kB}));
    EXPECT_TRUE(session.hasPendingDiskSaves());

    // Starts a fresh pause for both files, also for lib/b.dart, which had no timer before. The
    // time that passed while paused does not count.
    session.resumeDebouncedDiskSaves();
    clock.advance(ControllerIdeSession::diskSaveDebounceMs - 1);
    EXPECT_TRUE(a->calls.isEmpty());
    clock.advance(1);
    EXPECT_EQ(a->calls, QStringList{QStringLiteral("two")});
    EXPECT_EQ(b->calls, QStringList{QStringLiteral("b2")});
    EXPECT_TRUE(session.dirtyPaths().isEmpty());
    EXPECT_EQ(read(kB), QStringLiteral("b2"));
}

TEST_F(IdeSessionSavesTest, ReorderingAndDeletingTabsKeepTheSelectionSensible)
{
    const QString kC = QStringLiteral("lib/c.dart");
    ASSERT_TRUE(savesTestWriteFile(file(kC), QStringLiteral("c")));
    for (const QString &path : {kA, kB, kC})
        session.openFile(path);
    QSignalSpy changed(&session, &ChangeNotifier::changed);
    // Moves that must change nothing and stay silent: onto the same place, from a negative index,
    // and to 3 when the last index is 2.
    for (const auto &[from, to] : {std::pair{0, 0}, std::pair{-1, 1}, std::pair{0, 3}})
        session.reorderOpenFileTabs(from, to);
    EXPECT_EQ(changed.count(), 0);
    // The target is the index after removal: a, b, c without a is b, c, and a put in at 2 gives b,
    // c, a.
    session.reorderOpenFileTabs(0, 2);
    EXPECT_EQ(session.openFilePaths(), (QStringList{kB, kC, kA}));
    EXPECT_EQ(changed.count(), 1);

    session.scheduleDiskSave(kC, QStringLiteral("gone"), true, scriptedWriter(writerFor(kC)));
    // Selects the tab that is about to go, so that the close has to choose another one.
    session.openFile(kC);
    session.setSyncedCleanContent(kC, QStringLiteral("c"));
    session.closeDeletedPath(kC);
    EXPECT_EQ(session.openFilePaths(), (QStringList{kB, kA}));
    // lib/c.dart stood at index 1 of b, c, a; the tab that moves up into its place is selected.
    EXPECT_EQ(session.activeFilePath(), kA);
    EXPECT_FALSE(session.isPathDirty(kC));
    // Nothing of the deleted file is left to compare a new one with.
    EXPECT_EQ(session.syncedCleanContentForPath(kC), std::nullopt);
    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    // The file itself is still there, since just the session's records were closed, and so a stray
    // write would be seen as "gone".
    EXPECT_EQ(read(kC), QStringLiteral("c")); // the timer finds nothing to write
}

// History's discard: timers stop, a running write is waited for, and then
// every open file takes what the disk holds.
TEST_F(IdeSessionSavesTest, ADiscardWaitsForRunningWritesThenTakesTheDisk)
{
    session.openFile(kA);
    session.openFile(kB);
    auto a = writerFor(kA, {WriterAnswer::held});
    auto b = writerFor(kB);
    session.scheduleDiskSave(kA, QStringLiteral("two"), false, scriptedWriter(a));
    // Started without being waited for: the write runs up to its gate and stays there while the
    // test goes on.
    spawn(session.flushPendingDiskSaveForPath(kA), QStringLiteral("test flush"));
    session.scheduleDiskSave(kB, QStringLiteral("b2"), true, scriptedWriter(b));

    auto cancelling = observe(session.cancelPendingDiskSavesForDiscard(std::nullopt));
    // The cancel must not report its end while the write of lib/a.dart is running, or that write
    // could land after the discard has read the disk.
    EXPECT_FALSE(cancelling->done);
    clock.advance(ControllerIdeSession::diskSaveDebounceMs);
    // The timer of lib/b.dart was stopped at the start of the cancel and not at its end, so a full
    // pause brings no write.
    EXPECT_TRUE(b->calls.isEmpty());
    a->gate->finish();
    pumpUntil([&] { return cancelling->done; }, 1000);
    EXPECT_TRUE(cancelling->done);

    // Called after the cancel is done, so no write is left to change the files while they are read
    // again.
    session.discardUnsavedEditsAndRefreshFromDisk();
    EXPECT_TRUE(session.dirtyPaths().isEmpty());
    EXPECT_FALSE(session.hasPendingDiskSaves());
    EXPECT_EQ(session.openFileContentSeedForPath(kB), QStringLiteral("one"));
    EXPECT_EQ(read(kB), QStringLiteral("one"));
}
