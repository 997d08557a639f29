/*
 * Checks folder and file watching against the real kernel queue. A recorder collects what a watch
 * delivers, and marker files show when earlier changes have come through. Delivery needs the event
 * loop, so a test sees nothing until it waits, and the order of change, marker and check matters.
 * The cases cover new folders, moves, links, cancelling, a missing path and a queue that
 * overflows.
 */
#include "app/platform/inotify_watch_source.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace orvane;

namespace {

using Kind = FileSystemWatchEvent::Kind;

// The callbacks hold a pointer to this object, so it must stay in place and outlive the watch.
// Declaring it before the Subscription ensures that, since locals are destroyed in reverse order.
struct InotifyRecorder {
    std::vector<FileSystemWatchEvent> events;
    QStringList errors;

    FileSystemWatchSource::EventCallback onEvent()
    {
        return [this](const FileSystemWatchEvent &event) { events.push_back(event); };
    }
    FileSystemWatchSource::ErrorCallback onError()
    {
        return [this](const QString &error) { errors.append(error); };
    }
    bool saw(Kind kind, const QString &path) const
    {
        for (const auto &event : events) {
            if (event.kind == kind && event.path == path)
                return true;
        }
        return false;
    }
    // Unlike saw(), this takes any kind of event and also looks at the destination, so a file that
    // arrived by a move counts as well.
    bool sawPath(const QString &path) const
    {
        for (const auto &event : events) {
            if (event.path == path || event.destination == path)
                return true;
        }
        return false;
    }
};

void inotifyTestWrite(const QString &path, const QByteArray &bytes = "x")
{
    // Opening with WriteOnly empties an existing file, and the destructor closes it, so each call
    // ends with a finished write.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A marker written after the change under test: once its event is in, the
// kernel has queued everything before it.
void inotifyTestHandshake(InotifyRecorder &recorder, const QString &marker)
{
    inotifyTestWrite(marker);
    // qWaitFor() runs the event loop while it waits, which is what lets the source read its queue
    // and call the recorder.
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.sawPath(marker); }, 10000));
}

} // namespace

TEST(InotifyWatchSourceTest, RecursiveWatchCoversNewFoldersAndPairsMovesButFollowsNoLink)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString root = dir.path() + QStringLiteral("/lib");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/deep/er")));
    // The link points out of the watched tree; a source that followed it would report files that
    // are not part of the folder.
    ASSERT_TRUE(QFile::link(outside.path(), root + QStringLiteral("/link")));

    InotifyWatchSource source;
    InotifyRecorder recorder;
    Subscription watch = source.watch(root, true, recorder.onEvent(), recorder.onError());

    // A folder present at the start, one made afterwards with a file in it.
    inotifyTestWrite(root + QStringLiteral("/deep/er/a.dart"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/fresh")));
    // inotify does not watch subfolders by itself, so the source must first learn of /fresh and
    // add a watch for it. Waiting here gives it time to do so before b.dart is written.
    inotifyTestHandshake(recorder, root + QStringLiteral("/marker1"));
    inotifyTestWrite(root + QStringLiteral("/fresh/b.dart"));
    inotifyTestWrite(outside.path() + QStringLiteral("/through_link.txt"));
    ASSERT_TRUE(QFile::rename(root + QStringLiteral("/deep/er/a.dart"), root + QStringLiteral("/moved.dart")));
    inotifyTestHandshake(recorder, root + QStringLiteral("/marker2"));

    EXPECT_TRUE(recorder.saw(Kind::created, root + QStringLiteral("/deep/er/a.dart")));
    EXPECT_TRUE(recorder.saw(Kind::created, root + QStringLiteral("/fresh")));
    EXPECT_TRUE(recorder.sawPath(root + QStringLiteral("/fresh/b.dart")));
    // The file was written through its real path; a watch on the link's target would have reported
    // it under /link.
    EXPECT_FALSE(recorder.sawPath(root + QStringLiteral("/link/through_link.txt")));
    // The kernel reports a rename as two halves, one for the old name and one for the new. The
    // count proves that they were joined into one event carrying both paths.
    int moves = 0;
    for (const auto &event : recorder.events) {
        if (event.kind == Kind::moved) {
            ++moves;
            EXPECT_EQ(event.path, root + QStringLiteral("/deep/er/a.dart"));
            EXPECT_EQ(event.destination, root + QStringLiteral("/moved.dart"));
        }
    }
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(recorder.errors.isEmpty());
}

TEST(InotifyWatchSourceTest, FolderMovedWithinTheWatchKeepsReportingUnderItsNewName)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/old/inner")));
    InotifyWatchSource source;
    InotifyRecorder recorder;
    Subscription watch = source.watch(root, true, recorder.onEvent(), recorder.onError());

    ASSERT_TRUE(QDir().rename(root + QStringLiteral("/old"), root + QStringLiteral("/new")));
    // The rename has to be handled before the next write, so that the write tests the new name and
    // not the order of two queued changes.
    inotifyTestHandshake(recorder, root + QStringLiteral("/marker1"));
    inotifyTestWrite(root + QStringLiteral("/new/inner/c.ts"));
    inotifyTestHandshake(recorder, root + QStringLiteral("/marker2"));

    EXPECT_TRUE(recorder.sawPath(root + QStringLiteral("/new/inner/c.ts")));
    // A kernel watch stays with the folder itself and not with its name, so the one on inner
    // survives the move. The source must therefore correct the path it keeps for subfolders too,
    // or c.ts would be reported under /old.
    EXPECT_FALSE(recorder.sawPath(root + QStringLiteral("/old/inner/c.ts")));
}

TEST(InotifyWatchSourceTest, FileWatchSeesWritesAndCancelStopsDelivery)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/package.json");
    inotifyTestWrite(file, "{}");
    InotifyWatchSource source;
    InotifyRecorder recorder;
    Subscription watch = source.watch(file, false, recorder.onEvent(), recorder.onError());

    inotifyTestWrite(file, "{\"a\":1}");
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.saw(Kind::modified, file); }, 10000));

    watch.cancel();
    // Cleared after the cancel, so whatever is found at the end must have been delivered later.
    recorder.events.clear();
    inotifyTestWrite(file, "{\"a\":2}");
    // Nothing may arrive; a second watch on the same file shows the write
    // was seen by the kernel.
    InotifyRecorder control;
    // The recorder's silence proves nothing until events are known to flow; waiting on this
    // control also runs the loop, giving a wrong delivery the chance to show.
    Subscription second = source.watch(file, false, control.onEvent(), control.onError());
    inotifyTestWrite(file, "{\"a\":3}");
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.saw(Kind::modified, file); }, 10000));
    EXPECT_TRUE(recorder.events.empty());
}

TEST(InotifyWatchSourceTest, MissingPathFailsToStart)
{
    QTemporaryDir dir;
    InotifyWatchSource source;
    InotifyRecorder recorder;
    // A path that does not exist is reported by watch() itself, not later through the error
    // callback.
    EXPECT_THROW(source.watch(dir.path() + QStringLiteral("/nope"), true, recorder.onEvent(), recorder.onError()),
                 std::exception);
}

TEST(InotifyWatchSourceTest, OverflowIsOneErrorAndThenSilence)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    InotifyWatchSource source;
    InotifyRecorder recorder;
    Subscription watch = source.watch(root, true, recorder.onEvent(), recorder.onError());

    QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    ASSERT_TRUE(limitFile.open(QIODevice::ReadOnly));
    const int limit = limitFile.readAll().trimmed().toInt();
    // toInt() gives 0 for text it cannot read, which would make the loop below too short to
    // overflow anything.
    ASSERT_GT(limit, 0);
    if (limit > 200000)
        GTEST_SKIP() << "the kernel's event queue is too long to fill here";
    // Each created-and-closed file queues two events; the loop does not run
    // meanwhile, so the queue overflows.
    for (int i = 0; i < limit / 2 + 100; ++i) {
        QFile file(root + QStringLiteral("/f") + QString::number(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The loop first runs here, so the source meets a queue that is already full and has lost
    // events.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.errors.isEmpty(); }, 20000));
    // Once events are lost the watch can no longer be relied on, so the count taken at the error
    // must be the final one.
    const size_t seen = recorder.events.size();
    // A second watch, started after the overflow, shows the kernel saw the
    // write that the silenced one must not report.
    InotifyWatchSource controlSource;
    InotifyRecorder control;
    Subscription second = controlSource.watch(root, true, control.onEvent(), control.onError());
    inotifyTestWrite(root + QStringLiteral("/after"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.sawPath(root + QStringLiteral("/after")); }, 10000));
    EXPECT_EQ(recorder.errors.size(), 1);
    EXPECT_EQ(recorder.events.size(), seen);
    EXPECT_FALSE(recorder.sawPath(root + QStringLiteral("/after")));
}
