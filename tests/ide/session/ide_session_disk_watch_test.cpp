/*
 * Drives the disk watch of a local project with hand-fired events and a fake clock, and reads the
 * outcome from a real session. An event enters through the fake source, is filtered and collected
 * by the watch, and after a quiet window goes through the adapter to the session, which either
 * counts a changed path or reports a conflict for unsaved text. The session in turn starts and
 * stops the watch with its root and mutes paths it has written itself. The remaining tests cover
 * the fingerprint, a listing of file times and sizes that lets a refresh notice changes without
 * any event.
 */
#include "app/core/after_frame.h"
#include "app/core/spawn.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/ide_disk_fingerprint.h"
#include "app/ide/session/ide_session_disk_change_adapter.h"
#include "app/ide/session/ide_session_disk_watch.h"
#include "app/platform/file_system_watch_source.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

// Watches that the test fires by hand.
class FakeWatchSource final : public FileSystemWatchSource {
public:
    // One started watch. The live flag is shared with the Subscription returned for it, so the
    // test can see when the holder lets go.
    struct Watch {
        bool recursive = false;
        EventCallback onEvent;
        ErrorCallback onError;
        std::shared_ptr<bool> live;
    };

    // A refused path throws before anything is recorded, so it appears neither in the map nor in
    // the started list. Watching a path again replaces its entry and its flag.
    Subscription watch(const QString &path, bool recursive, EventCallback onEvent, ErrorCallback onError) override
    {
        if (failingPaths.contains(path))
            throw std::runtime_error("watch refused");
        auto live = std::make_shared<bool>(true);
        watches[path] = Watch{recursive, std::move(onEvent), std::move(onError), live};
        started.append(path);
        // The cancel function owns a share of its own flag. Ending an old subscription therefore
        // cannot mark a newer watch on the same path as dead.
        return Subscription([live] { *live = false; });
    }

    bool isLive(const QString &path) const
    {
        const auto it = watches.find(path);
        return it != watches.end() && *it->second.live;
    }
    // Delivers through the watch that covers the path, as the kernel would.
    void fire(const QString &watched, FileSystemWatchEvent event)
    {
        // Stops a test from delivering through a watch that has ended. A test that wants such a
        // late event keeps a copy of the callback and calls it directly.
        ASSERT_TRUE(isLive(watched)) << watched.toStdString();
        watches[watched].onEvent(event);
    }
    void modify(const QString &watched, const QString &path)
    {
        fire(watched, {FileSystemWatchEvent::Kind::modified, path, std::nullopt, false});
    }
    void fail(const QString &watched, const QString &error) { watches[watched].onError(error); }

    // Keeps the latest watch per path, also after it has ended; isLive tells the two states apart.
    std::map<QString, Watch> watches;
    // Records each successful start in order and with repeats, so a count of 2 for a path means
    // that it was watched again.
    QStringList started;
    QStringList failingPaths;
};

// The task is taken by value and so lives in this coroutine's frame until it finishes. If it
// throws, the flag stays false and the waiting test fails by timeout.
QCoro::Task<void> diskWatchTestMark(QCoro::Task<void> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

// Waits in real time, up to ten seconds, while Qt's event loop runs. Advancing the fake clock by 0
// on each poll gives it a turn without using up any coalescing or debounce time.
void diskWatchTestAwait(FakeClock &clock, QCoro::Task<void> task)
{
    auto done = std::make_shared<bool>(false);
    spawn(diskWatchTestMark(std::move(task), done));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance(0);
            return *done;
        },
        10000));
}

// Replaces any earlier content. The length of the bytes matters in the fingerprint tests, where
// the size is part of the result.
void diskWatchTestWrite(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A local project with two watched folders and one marker file, the real
// session, and the watch wired into it as the program does.
class IdeSessionDiskWatchTest : public ::testing::Test {
protected:
    // The files come first because a folder that does not exist when the root opens gets no watch.
    // The watch is attached before the root, since opening the root is what starts it.
    void SetUp() override
    {
        root = QDir(dir.path()).absolutePath();
        diskWatchTestWrite(root + "/pubspec.yaml", "name: demo\n");
        diskWatchTestWrite(root + "/lib/main.dart", "void main() {}\n");
        diskWatchTestWrite(root + "/test/a_test.dart", "\n");
        session.setDiskWatch(&watch);
        session.openLocalProjectRoot(root);
        AfterFrame::pump();
    }
    // The watch is declared last and destroyed first, so the session has to let go of it while it
    // still exists.
    void TearDown() override { session.setDiskWatch(nullptr); }

    QString lib() const { return root + "/lib"; }
    // Events after the coalescing window, as the session saw them.
    void settle() { clock.advance(IdeSessionDiskWatch::coalesceMs); }

    FakeClock clock;
    QTemporaryDir dir;
    QString root;
    // Declared before the adapter, whose callback appends to it.
    QStringList conflicts;
    ControllerIdeSession session;
    FakeWatchSource source;
    // Each part refers to ones declared above it: the adapter to the session, the watch to the
    // adapter and the source. Reordering these members would bind references to objects not yet
    // built.
    IdeSessionDiskChangeAdapter adapter{session, [this](const QString &path) { conflicts.append(path); }};
    IdeSessionDiskWatch watch{adapter, source};
};

} // namespace

TEST_F(IdeSessionDiskWatchTest, WatchesExistingSourceFoldersAndMarkerFilesOnly)
{
    // Folders are started before marker files. Just three watches exist because other candidates,
    // such as package.json or a hooks folder, are not on disk.
    EXPECT_EQ(source.started, (QStringList{lib(), root + "/test", root + "/pubspec.yaml"}));
    EXPECT_TRUE(source.watches[lib()].recursive);
    // A folder is watched with all that lies below it, a marker file by itself, so the root folder
    // as a whole is not watched.
    EXPECT_FALSE(source.watches[root + "/pubspec.yaml"].recursive);
    EXPECT_EQ(watch.diskWatchRoot(), root);

    // A second start on the same root changes nothing; a cloud root is
    // never watched and leaves the running watch alone.
    watch.startDiskWatch(root);
    watch.startDiskWatch(QStringLiteral("cloud://p1"));
    EXPECT_EQ(source.started.size(), 3);
    EXPECT_TRUE(source.isLive(lib()));

    // Resetting the session ends every watch and forgets the root, so that the same root can be
    // opened afresh.
    session.resetEditorState();
    EXPECT_FALSE(source.isLive(lib()));
    EXPECT_FALSE(source.isLive(root + "/pubspec.yaml"));
    EXPECT_TRUE(watch.watchedDiskPaths().isEmpty());
    EXPECT_FALSE(watch.diskWatchRoot());
}

// Twelve events on three paths become three changes. The first comes at 0 ms and the last at 400
// ms; since each one restarts the window, nothing is applied at 899 ms and everything at 900 ms. A
// window counted from the first event would have closed at 500 ms.
TEST_F(IdeSessionDiskWatchTest, TenEventsInsideTheWindowMakeOneChangeInFirstSeenOrder)
{
    const qint64 revision = session.diskRevision();
    source.modify(lib(), lib() + "/b.dart");
    for (int i = 0; i < 10; ++i) {
        source.modify(lib(), lib() + "/main.dart");
        clock.advance(40); // each event restarts the 500 ms window
    }
    source.modify(root + "/test", root + "/test/a_test.dart");
    clock.advance(IdeSessionDiskWatch::coalesceMs - 1);
    EXPECT_EQ(session.diskRevision(), revision);
    // A repeated path keeps the place of its first event, so lib/main.dart stays second although
    // it was seen ten times.
    EXPECT_EQ(watch.pendingWatchEventPaths(),
              (QStringList{"lib/b.dart", "lib/main.dart", "test/a_test.dart"}));
    clock.advance(1);
    EXPECT_TRUE(watch.pendingWatchEventPaths().isEmpty());
    // Each applied change counts as a write of its own path, once.
    EXPECT_EQ(session.localWriteCount(), 3);
    EXPECT_TRUE(session.isOwnRecentWrite("lib/main.dart"));
    // Those writes raise the disk revision once, when the session announces
    // them.
    EXPECT_EQ(session.diskRevision(), revision);
    // Two delays follow each other: the window that collects events, then this one, which gathers
    // the resulting writes into a single raise.
    clock.advance(ControllerIdeSession::diskRevisionNotifyDelayMs);
    EXPECT_EQ(session.diskRevision(), revision + 1);
}

// Checks both edges of each mute. With 900 ms, an event at 899 ms is dropped and one at 900 ms is
// accepted. A dropped event is not kept for later, so the path shows up again only with the second
// event.
TEST_F(IdeSessionDiskWatchTest, OwnWritesAreMuted900MsAndSuppressedPathsFiveSeconds)
{
    struct Case {
        const char *name;
        std::function<void(ControllerIdeSession &)> mute;
        qint64 mutedFor;
    };
    const Case cases[] = {
        {"own write", [](ControllerIdeSession &s) { s.notifyLocalDiskWrite(QStringLiteral("lib/main.dart")); },
         ControllerIdeSession::localWriteEchoMs},
        {"suppressed", [](ControllerIdeSession &s) { s.suppressDiskWatchForPath(QStringLiteral("lib/main.dart")); },
         ControllerIdeSession::diskWatchSuppressMs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Outlasts both mute times. The change applied at the end of the first case counts as a
        // write of the same path and would otherwise still mute it in the second.
        clock.advance(10000);
        c.mute(session);
        // Read after the mute, so that a write counted by the mute itself stays out of the
        // comparison.
        const qint64 writes = session.localWriteCount();
        clock.advance(c.mutedFor - 1);
        source.modify(lib(), lib() + "/main.dart");
        EXPECT_TRUE(watch.pendingWatchEventPaths().isEmpty());
        clock.advance(1);
        source.modify(lib(), lib() + "/main.dart");
        EXPECT_EQ(watch.pendingWatchEventPaths(), QStringList{"lib/main.dart"});
        settle();
        EXPECT_EQ(session.localWriteCount(), writes + 1);
    }
}

// Suppression works backwards as well: it removes a waiting event for the path, given here with a
// backslash, and leaves the other path in its window.
TEST_F(IdeSessionDiskWatchTest, SuppressingDropsAnEventAlreadyNoted)
{
    source.modify(lib(), lib() + "/main.dart");
    source.modify(lib(), lib() + "/other.dart");
    session.suppressDiskWatchForPath(QStringLiteral("lib\\main.dart"));
    EXPECT_EQ(watch.pendingWatchEventPaths(), QStringList{"lib/other.dart"});
    const qint64 writes = session.localWriteCount();
    settle();
    EXPECT_EQ(session.localWriteCount(), writes + 1);
    EXPECT_FALSE(session.isOwnRecentWrite("lib/main.dart"));
    EXPECT_TRUE(session.isOwnRecentWrite("lib/other.dart"));
}

// All events come through the watch on lib, so the path carried by the event decides whether it
// counts, not the watch that delivered it.
TEST_F(IdeSessionDiskWatchTest, MoveAppliesToBothPathsAndIgnoresWhatLiesOutsideOrIsExcluded)
{
    source.fire(lib(), {FileSystemWatchEvent::Kind::moved, lib() + "/old.dart", lib() + "/new.dart", false});
    // This folder's name begins with the full name of the project folder. A prefix test without
    // the separating slash would take it for part of the project.
    source.modify(lib(), dir.path() + "-elsewhere/lib/x.dart");
    source.modify(lib(), lib() + "/build/gen.dart");
    source.modify(lib(), lib() + "/.cache/x.dart");
    // Both ends of the move are noted, old path first, while the outside file, the build folder
    // and the dotted folder leave no trace.
    EXPECT_EQ(watch.pendingWatchEventPaths(), (QStringList{"lib/old.dart", "lib/new.dart"}));
    settle();
    EXPECT_TRUE(session.isOwnRecentWrite("lib/old.dart"));
    EXPECT_TRUE(session.isOwnRecentWrite("lib/new.dart"));
}

// The watch list is drawn up when the root opens, so a new source folder would go unseen. A write
// by the session into such a folder is the occasion to add it.
TEST_F(IdeSessionDiskWatchTest, AFolderCreatedLaterIsWatchedOnceTheSessionWritesIntoIt)
{
    ASSERT_FALSE(source.watches.count(root + "/hooks"));
    diskWatchTestWrite(root + "/hooks/useThing.ts");
    session.notifyLocalDiskWrite(QStringLiteral("hooks/useThing.ts"));
    ASSERT_TRUE(source.isLive(root + "/hooks"));
    EXPECT_TRUE(source.watches[root + "/hooks"].recursive);
    // Other folders and a second write add nothing.
    session.notifyLocalDiskWrite(QStringLiteral("hooks/other.ts"));
    session.notifyLocalDiskWrite(QStringLiteral("node_modules/x.js"));
    EXPECT_EQ(source.started.count(root + "/hooks"), 1);
    // The three watches from the start plus hooks; node_modules gets none although the session
    // reported a write there.
    EXPECT_EQ(source.started.size(), 4);

    // Lets the mute from the session's own write run out. Without this the event below would be
    // taken for an echo of that write and dropped.
    clock.advance(1000);
    source.modify(root + "/hooks", root + "/hooks/useThing.ts");
    EXPECT_EQ(watch.pendingWatchEventPaths(), QStringList{"hooks/useThing.ts"});
}

// Two files change on disk, one with unsaved text and one without. The first is reported through
// the conflict callback and keeps its text; the second is passed on as an ordinary change.
TEST_F(IdeSessionDiskWatchTest, DirtyFileKeepsItsTextAndGetsTheConflictMarkCleanOpenFileIsReloaded)
{
    session.setOpenFiles({"lib/main.dart", "test/a_test.dart"}, QStringLiteral("lib/main.dart"));
    session.setEditedContent(QStringLiteral("lib/main.dart"), QStringLiteral("unsaved"));
    const qint64 revision = session.diskRevision();

    source.modify(lib(), lib() + "/main.dart");
    source.modify(root + "/test", root + "/test/a_test.dart");
    settle();

    EXPECT_EQ(session.editedContentForPath("lib/main.dart"), QStringLiteral("unsaved"));
    EXPECT_EQ(conflicts, QStringList{"lib/main.dart"});
    // Only the clean file counts as changed on disk.
    EXPECT_FALSE(session.isOwnRecentWrite("lib/main.dart"));
    EXPECT_TRUE(session.isOwnRecentWrite("test/a_test.dart"));
    // Announces the waiting change now instead of moving the clock. The single raise comes from
    // the clean file.
    session.flushPendingDiskRevisionNotify();
    EXPECT_EQ(session.diskRevision(), revision + 1);
}

// A watch that reports an error is dropped on its own, while the one on the test folder keeps
// running. The path must leave the list of watched paths, or the later write into lib would find
// it there and start nothing.
TEST_F(IdeSessionDiskWatchTest, FailedWatchIsLoggedRetiredAndCanBeWatchedAgain)
{
    LogCapture logs;
    source.fail(lib(), QStringLiteral("ENOSPC: the limit of file-system watches is reached"));
    EXPECT_TRUE(logs.contains("ControllerIdeSession._watchDirectory(" + lib() +
                              "): ENOSPC: the limit of file-system watches is reached"));
    EXPECT_FALSE(watch.watchedDiskPaths().contains(lib()));
    EXPECT_TRUE(watch.watchedDiskPaths().contains(root + "/test"));

    session.notifyLocalDiskWrite(QStringLiteral("lib/main.dart"));
    // The second start follows from the write just reported: lib is a source folder without a
    // watch, the same case as a folder created later.
    EXPECT_EQ(source.started.count(lib()), 2);
    EXPECT_TRUE(watch.watchedDiskPaths().contains(lib()));

    source.fail(root + "/pubspec.yaml", QStringLiteral("gone"));
    EXPECT_TRUE(logs.contains("ControllerIdeSession._watchRootFile(pubspec.yaml): gone"));

    // A watch that cannot start writes the same line and is not remembered.
    session.resetEditorState();
    // Set after the reset and before the root opens again, so that the refusal hits the start
    // itself.
    source.failingPaths = {lib()};
    logs.clear();
    session.openLocalProjectRoot(root);
    EXPECT_TRUE(logs.contains("ControllerIdeSession._watchDirectory(" + lib() + "): watch refused"));
    EXPECT_FALSE(watch.watchedDiskPaths().contains(lib()));
    // An exception while starting one watch does not keep the others from starting.
    EXPECT_TRUE(watch.watchedDiskPaths().contains(root + "/test"));
}

// The root is opened again before the late event arrives, so its path is valid and has a running
// watch. What rules it out is that it comes from the watch that has ended.
TEST_F(IdeSessionDiskWatchTest, EventsOfAStoppedWatchAreDropped)
{
    // Copied, because opening the root again overwrites this entry in the map.
    auto stale = source.watches[lib()].onEvent;
    session.resetEditorState();
    session.openLocalProjectRoot(root);
    stale({FileSystemWatchEvent::Kind::modified, lib() + "/main.dart", std::nullopt, false});
    EXPECT_TRUE(watch.pendingWatchEventPaths().isEmpty());
}

// The fingerprint has one line per file: relative path, modification time in milliseconds, size.
// Markers keep the order of their list, which is why pubspec.yaml stands before package.json;
// source files follow sorted by path, so lib/a/z.dart precedes lib/b.dart.
TEST(IdeDiskFingerprintTest, ListsMarkersThenSortedSourceFilesAndSkipsHeavyFolders)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    diskWatchTestWrite(root + "/package.json", "{}");
    diskWatchTestWrite(root + "/pubspec.yaml", "n");
    diskWatchTestWrite(root + "/lib/b.dart", "bb");
    diskWatchTestWrite(root + "/lib/a/z.dart", "zzz");
    diskWatchTestWrite(root + "/lib/build/gen.dart", "g");
    diskWatchTestWrite(root + "/src/x.ts", "x");
    diskWatchTestWrite(root + "/other/ignored.ts", "x");
    // A fixed time makes the expected text exact, and the odd 123 ms show that nothing is rounded
    // to whole seconds.
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1767225600123, Qt::UTC);
    for (const char *path : {"/package.json", "/pubspec.yaml", "/lib/b.dart", "/lib/a/z.dart", "/src/x.ts"}) {
        QFile file(root + path);
        // ReadWrite opens the file without truncating it, so the sizes in the expected text hold.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    const IdeDiskFingerprint::Args args{root, IdeSessionDiskWatch::watchedRootMarkerFiles(),
                                        IdeSessionDiskWatch::watchedSourceFolders()};
    const QString first = IdeDiskFingerprint::compute(args);
    EXPECT_EQ(first, QStringLiteral("pubspec.yaml:1767225600123:1\n"
                                    "package.json:1767225600123:2\n"
                                    "lib/a/z.dart:1767225600123:3\n"
                                    "lib/b.dart:1767225600123:2\n"
                                    "src/x.ts:1767225600123:1\n"));

    // Generated output under lib changes nothing; a touch of a source file does.
    diskWatchTestWrite(root + "/lib/build/gen.dart", "regenerated");
    // The rewrite changed both size, from 1 to 11 bytes, and time of the generated file, so an
    // equal result means that the build folder is not listed at all.
    EXPECT_EQ(IdeDiskFingerprint::compute(args), first);
    {
        QFile file(root + "/lib/b.dart");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp.addMSecs(1), QFileDevice::FileModificationTime));
    }
    const QString touched = IdeDiskFingerprint::compute(args);
    EXPECT_NE(touched, first);
    // One millisecond is enough to tell: 123 becomes 124 while the size stays 2.
    EXPECT_TRUE(touched.contains("lib/b.dart:1767225600124:2\n"));
}

TEST_F(IdeSessionDiskWatchTest, RefreshFromDiskActsOnlyWhenTheFingerprintMoved)
{
    // The first fingerprint is computed after the root opens and may arrive later. A refresh needs
    // it for comparison; without it the refresh would just store one and report no change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.diskFingerprint().has_value(); }, 10000));
    session.setOpenFiles({"lib/main.dart"}, QStringLiteral("lib/main.dart"));
    session.setEditedContent(QStringLiteral("lib/main.dart"), QStringLiteral("unsaved"));
    const qint64 revision = session.diskRevision();

    diskWatchTestAwait(clock, watch.refreshFromDisk());
    EXPECT_EQ(session.diskRevision(), revision);

    {
        QFile file(lib() + "/main.dart");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Changes the time and leaves the content alone: the refresh goes by the fingerprint, not
        // by comparing text.
        ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(1000000, Qt::UTC),
                                     QFileDevice::FileModificationTime));
    }
    diskWatchTestAwait(clock, watch.refreshFromDisk());
    EXPECT_EQ(session.diskRevision(), revision + 1);
    // A refresh keeps unsaved text just as a watch event does.
    EXPECT_EQ(session.editedContentForPath("lib/main.dart"), QStringLiteral("unsaved"));
    EXPECT_TRUE(watch.diskFingerprint()->contains("lib/main.dart:1000000:"));

    // After the reset the first refresh only stores the fingerprint again.
    session.resetEditorState();
    EXPECT_FALSE(watch.diskFingerprint());
    session.openLocalProjectRoot(root);
    // Read after reopening, so that a raise caused by opening the root is not blamed on the
    // refresh.
    const qint64 reopened = session.diskRevision();
    diskWatchTestAwait(clock, watch.refreshFromDisk());
    EXPECT_TRUE(watch.diskFingerprint().has_value());
    EXPECT_EQ(session.diskRevision(), reopened);
}

// A refresh belongs to the root it was started for. If the root has changed by the time it ends,
// its result must be thrown away, or the state of one project would be reported for another.
TEST_F(IdeSessionDiskWatchTest, RefreshIsVoidWhenTheRootChangesMeanwhile)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.diskFingerprint().has_value(); }, 10000));
    // Makes sure the refresh has something to find; without a new file an ignored result and an
    // unchanged one would look alike.
    diskWatchTestWrite(lib() + "/new.dart");
    const qint64 revision = session.diskRevision();
    auto done = std::make_shared<bool>(false);
    // Started without waiting, since the root has to change between the start and the end of the
    // refresh.
    spawn(diskWatchTestMark(watch.refreshFromDisk(), done));
    session.enableCloudWorkspaceSource(QStringLiteral("cloud://p1"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            clock.advance(0);
            return *done;
        },
        10000));
    EXPECT_EQ(session.diskRevision(), revision + 1); // the cloud switch only
    // The fingerprint from before the refresh is still held after the switch, without the new
    // file, so the late result was not stored.
    EXPECT_FALSE(watch.diskFingerprint()->contains("lib/new.dart"));
}
