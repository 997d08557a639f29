/*
 * Exercises a cache that holds one project's file tree in memory: names come from a listing, texts
 * and bytes from later reads or from local writes. A full pull publishes the listing first and
 * then fills in the texts, so a file can exist for a while without content. The cache is reached
 * through static calls and shared by the process, which is why the fixture empties it around each
 * test. A fake set of routes supplies the files, can be told to fail, and records the reads, so
 * the tests can tell a cached answer from a fetched one.
 */
#include "app/workspace/cloud_workspace_file_cache.h"

#include "tests/fixtures/fake_cloud_file_routes.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace orvane;
using Cache = CloudWorkspaceFileCache;

namespace {

// The test framework builds a new fixture for each test, so the files served, the planned failures
// and the read log start fresh. The cache itself is static and would carry over.
class CloudWorkspaceFileCacheTest : public ::testing::Test {
protected:
    void SetUp() override { Cache::clear(); }
    // Runs before the routes member is destroyed, so the cache is emptied while the fake still
    // exists.
    void TearDown() override { Cache::clear(); }
    test::FakeCloudFileRoutes routes;
};

} // namespace

TEST_F(CloudWorkspaceFileCacheTest, KeysAndQueries)
{
    // Backslashes become slashes, and the outer ones are removed to give the key form that lookups
    // use.
    EXPECT_EQ(Cache::_normalize(QStringLiteral("\\lib\\src\\")), QStringLiteral("lib/src"));
    // All leading slashes go but only one trailing slash, so "//a//" becomes "a/".
    EXPECT_EQ(Cache::_normalize(QStringLiteral("//a//")), QStringLiteral("a/"));

    // Only two of the seven entries become files. The folder entry is no file, and paths that
    // climb upwards, start at the root or contain a null character are left out.
    Cache::publishListing({"lib/", "lib/main.dart", "assets/logo.png", "../x.dart", "/etc/passwd", "a/../../b.txt",
                           QStringLiteral("n") + QChar(0) + QStringLiteral(".txt")},
                          QStringLiteral("p1"));
    // The paths come back sorted, not in the order of the listing.
    EXPECT_EQ(Cache::filePaths(), (QStringList{"assets/logo.png", "lib/main.dart"}));
    EXPECT_TRUE(Cache::fileExists(QStringLiteral("lib/main.dart")));
    // A listing brings names only: the file exists, but its text is absent until it is read or
    // written.
    EXPECT_FALSE(Cache::content(QStringLiteral("lib/main.dart")).has_value());
    // This folder was never listed itself; it follows from the file inside it. An empty path does
    // not count as a folder.
    EXPECT_TRUE(Cache::directoryExists(QStringLiteral("assets")));
    EXPECT_FALSE(Cache::directoryExists(QString()));
    EXPECT_EQ(Cache::filesUnder(QStringLiteral("lib")), QStringList{"lib/main.dart"});
    // Asked about a file instead of a folder, the query returns that file.
    EXPECT_EQ(Cache::filesUnder(QStringLiteral("lib/main.dart")), QStringList{"lib/main.dart"});

    // Writing a file brings its parent folders into being. The lookup below passes a leading slash
    // and still finds it, since keys are normalized.
    Cache::putFile(QStringLiteral("x"), QStringLiteral("docs/a/b.md"), QStringLiteral("p1"));
    EXPECT_TRUE(Cache::directoryExists(QStringLiteral("docs/a")));
    EXPECT_EQ(Cache::content(QStringLiteral("/docs/a/b.md")), std::optional<QString>(QStringLiteral("x")));

    // Another project's write drops the held tree.
    Cache::putFile(QStringLiteral("y"), QStringLiteral("lib/b.dart"), QStringLiteral("p2"));
    EXPECT_EQ(Cache::filePaths(), QStringList{"lib/b.dart"});
    EXPECT_FALSE(Cache::directoryExists(QStringLiteral("docs")));
}

TEST_F(CloudWorkspaceFileCacheTest, BinaryBytesAreBoundedLeastRecentlyUsedFirst)
{
    const QString p = QStringLiteral("p1");
    // Fills the cache with 32 small binaries, as many as it keeps. The oldest is image 0.
    for (int i = 0; i < 32; ++i)
        Cache::putBinary(QByteArray(1, char(i)), QStringLiteral("img/%1.png").arg(i), p);
    // The read itself moves image 0 to the recent end, which leaves image 1 as the next to go.
    ASSERT_TRUE(Cache::bytes(QStringLiteral("img/0.png")).has_value()); // now most recently used
    // The 33rd entry pushes out one set of bytes. Only the bytes go, the file stays in the tree.
    Cache::putBinary("new", QStringLiteral("img/32.png"), p);
    EXPECT_TRUE(Cache::bytes(QStringLiteral("img/0.png")).has_value());
    EXPECT_FALSE(Cache::bytes(QStringLiteral("img/1.png")).has_value());
    EXPECT_TRUE(Cache::fileExists(QStringLiteral("img/1.png"))); // still marked binary
    EXPECT_EQ(Cache::byteLength(QStringLiteral("img/32.png")), std::optional<qint64>(3));

    // The size limit is inclusive: exactly maxBinaryBytes is held, while one byte more leaves the
    // file listed without its bytes.
    Cache::putBinary(QByteArray(Cache::maxBinaryBytes, 'a'), QStringLiteral("big/fits.bin"), p);
    Cache::putBinary(QByteArray(Cache::maxBinaryBytes + 1, 'a'), QStringLiteral("big/over.bin"), p);
    EXPECT_EQ(Cache::byteLength(QStringLiteral("big/fits.bin")), std::optional<qint64>(Cache::maxBinaryBytes));
    EXPECT_FALSE(Cache::bytes(QStringLiteral("big/over.bin")).has_value());
    EXPECT_TRUE(Cache::fileExists(QStringLiteral("big/over.bin")));

    // A text written over a binary must drop the old bytes, or the path would have two contents at
    // once.
    Cache::putFile(QStringLiteral("text now"), QStringLiteral("img/32.png"), p);
    EXPECT_FALSE(Cache::bytes(QStringLiteral("img/32.png")).has_value());
}

TEST_F(CloudWorkspaceFileCacheTest, RenameMovesOnlyThePathAndWhatIsUnderIt)
{
    const QString p = QStringLiteral("p1");
    Cache::putFile(QStringLiteral("a"), QStringLiteral("lib/a.dart"), p);
    // An empty folder has no file to carry it along, so the rename has to move folder entries too.
    Cache::putDirectory(QStringLiteral("lib/w"), p);
    Cache::putBinary("b", QStringLiteral("lib/img/x.png"), p);
    // Shares the first three letters with "lib" without being under it. A rename that compared
    // bare prefixes would move this file as well.
    Cache::putFile(QStringLiteral("x"), QStringLiteral("library/x"), p);
    Cache::renamePath(QStringLiteral("lib"), QStringLiteral("src"));
    EXPECT_EQ(Cache::content(QStringLiteral("src/a.dart")), std::optional<QString>(QStringLiteral("a")));
    EXPECT_TRUE(Cache::directoryExists(QStringLiteral("src/w")));
    EXPECT_EQ(Cache::bytes(QStringLiteral("src/img/x.png")), std::optional<QByteArray>("b"));
    EXPECT_EQ(Cache::content(QStringLiteral("library/x")), std::optional<QString>(QStringLiteral("x")));
    EXPECT_FALSE(Cache::fileExists(QStringLiteral("lib/a.dart")));
    EXPECT_FALSE(Cache::directoryExists(QStringLiteral("lib")));

    // Removing a folder takes its texts, binaries and subfolders with it; the neighbour stays.
    Cache::removePath(QStringLiteral("src"));
    EXPECT_EQ(Cache::filePaths(), QStringList{"library/x"});
}

TEST_F(CloudWorkspaceFileCacheTest, FullPullReplacesTheTreeAndDropsUnreadableFiles)
{
    routes.putFolder(QStringLiteral("docs"));
    routes.putText(QStringLiteral("docs/a.md"), QStringLiteral("# A"));
    // Listed by the server, but its read is set to fail below, so it must not be left in the tree
    // without a text.
    routes.putText(QStringLiteral("lib/bad.dart"), QStringLiteral("never read"));
    routes.putBytes(QStringLiteral("assets/logo.png"), "PNG");
    // The file name alone is 204 characters long, and the file is absent from the final list.
    routes.putText(QStringLiteral("x/") + QString(200, u'a') + QStringLiteral(".txt"), QStringLiteral("long"));
    routes.failingReads.insert(QStringLiteral("lib/bad.dart"));
    // Held before the pull and unknown to the server. Its absence afterwards shows that a full
    // pull replaces the tree and does not merge into it.
    Cache::putFile(QStringLiteral("stale"), QStringLiteral("old.txt"), QStringLiteral("p1"));

    // Without this flag, a callback that never ran would skip the check inside it unnoticed.
    bool listingReady = false;
    test::runTask(Cache::pullFromGateway(QStringLiteral("p1"), [&] {
        listingReady = true;
        EXPECT_TRUE(Cache::fileExists(QStringLiteral("docs/a.md")));
    }));
    EXPECT_TRUE(listingReady);
    EXPECT_TRUE(Cache::directoryExists(QStringLiteral("docs")));
    EXPECT_EQ(Cache::content(QStringLiteral("docs/a.md")), std::optional<QString>(QStringLiteral("# A")));
    EXPECT_EQ(Cache::filePaths(), (QStringList{"assets/logo.png", "docs/a.md"}));
    // Binaries are marked, not read.
    EXPECT_FALSE(routes.reads.contains(QStringLiteral("assets/logo.png")));
    // Four files are served but only two reads are recorded.
    EXPECT_EQ(routes.reads.size(), 2);
}

// A text the gateway will not send for its size stays in the tree, marked,
// instead of dropping out or waiting for a text that never comes.
TEST_F(CloudWorkspaceFileCacheTest, ATextTooLargeToHoldStaysListedAndMarked)
{
    routes.putText(QStringLiteral("huge.log"), QStringLiteral("never sent"));
    routes.putText(QStringLiteral("small.txt"), QStringLiteral("small"));
    routes.tooLargeReads.insert(QStringLiteral("huge.log"));
    // Waiting for content is a passing state, so it has to be caught inside the callback, after
    // the names arrive and before the texts do.
    bool awaitedDuringListing = false;
    test::runTask(Cache::pullFromGateway(QStringLiteral("p1"), [&] {
        awaitedDuringListing = Cache::isAwaitingContent(QStringLiteral("huge.log"));
    }));
    EXPECT_TRUE(awaitedDuringListing);
    EXPECT_EQ(Cache::filePaths(), (QStringList{"huge.log", "small.txt"}));
    // Once the read is refused for size, the file changes from awaiting to too large. It has no
    // text in either state, so callers need the two marks to tell them apart.
    EXPECT_TRUE(Cache::isTooLargeToHold(QStringLiteral("huge.log")));
    EXPECT_FALSE(Cache::isAwaitingContent(QStringLiteral("huge.log")));
    EXPECT_FALSE(Cache::content(QStringLiteral("huge.log")).has_value());
    EXPECT_FALSE(Cache::isTooLargeToHold(QStringLiteral("small.txt")));
    EXPECT_FALSE(Cache::isAwaitingContent(QStringLiteral("small.txt")));

    // A text written in its place (the agent's, a user's) is held again.
    Cache::putFile(QStringLiteral("short now"), QStringLiteral("huge.log"), QStringLiteral("p1"));
    EXPECT_FALSE(Cache::isTooLargeToHold(QStringLiteral("huge.log")));
    Cache::removePath(QStringLiteral("huge.log"));
    EXPECT_FALSE(Cache::fileExists(QStringLiteral("huge.log")));
}

// Reads that answer at once (the in-process workspace) still let the event
// loop run between them: a tree of thousands of files must not hold the
// window for the whole pull.
TEST_F(CloudWorkspaceFileCacheTest, APullOfManyFilesLetsTheEventLoopRunBetweenReads)
{
    for (int i = 0; i < 300; ++i)
        routes.putText(QStringLiteral("src/f%1.js").arg(i), QStringLiteral("x"));
    // Starts the pull without running it to the end. If it read all 300 files in one go, it would
    // already be done at the next line.
    auto pulling = test::observe(Cache::pullFromGateway(QStringLiteral("p1")));
    EXPECT_FALSE(pulling->done);
    bool ranMeanwhile = false;
    // A queued call runs only when the event loop gets a turn, so it records whether such a turn
    // came before the pull ended.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ranMeanwhile = !pulling->done; }, Qt::QueuedConnection);
    ASSERT_TRUE(test::pumpUntil([&] { return pulling->done; }));
    EXPECT_TRUE(ranMeanwhile);
    EXPECT_EQ(Cache::filePaths().size(), 300);
    // The last of the files numbered 0 to 299, so giving way to the loop did not cut the pull
    // short.
    EXPECT_EQ(Cache::content(QStringLiteral("src/f299.js")), std::optional<QString>(QStringLiteral("x")));
}

TEST_F(CloudWorkspaceFileCacheTest, WritesMadeDuringAPullSurviveIt)
{
    routes.putText(QStringLiteral("lib/a.dart"), QStringLiteral("server a"));
    routes.putText(QStringLiteral("lib/b.dart"), QStringLiteral("server b"));
    routes.putText(QStringLiteral("lib/gone.dart"), QStringLiteral("server gone"));
    // Runs just before the answer to a read, when the listing is already published. The edits
    // therefore land in the middle of the pull.
    routes.beforeReadAnswers = [](const QString &path) {
        if (path != QLatin1String("lib/a.dart"))
            return;
        // Three kinds of change are covered: a listed file rewritten, an unlisted file added and a
        // listed file removed. In each case the local change must win over what the server listed
        // or still sends.
        Cache::putFile(QStringLiteral("edited b"), QStringLiteral("lib/b.dart"), QStringLiteral("p1"));
        Cache::putFile(QStringLiteral("new"), QStringLiteral("lib/new.dart"), QStringLiteral("p1"));
        Cache::removePath(QStringLiteral("lib/gone.dart"));
    };
    test::runTask(Cache::pullFromGateway(QStringLiteral("p1")));
    EXPECT_EQ(Cache::content(QStringLiteral("lib/a.dart")), std::optional<QString>(QStringLiteral("server a")));
    EXPECT_EQ(Cache::content(QStringLiteral("lib/b.dart")), std::optional<QString>(QStringLiteral("edited b")));
    EXPECT_EQ(Cache::content(QStringLiteral("lib/new.dart")), std::optional<QString>(QStringLiteral("new")));
    EXPECT_FALSE(Cache::fileExists(QStringLiteral("lib/gone.dart")));
}

TEST_F(CloudWorkspaceFileCacheTest, FailedListingPublishesNothingAndPartialPullsTreatFailuresAsDeletes)
{
    Cache::putFile(QStringLiteral("keep"), QStringLiteral("a.txt"), QStringLiteral("p1"));
    routes.failListing = true;
    // The error reaches the caller, and the tree held before stays as it was, because nothing is
    // replaced until a listing has arrived.
    EXPECT_THROW(test::runTask(Cache::pullFromGateway(QStringLiteral("p1"))), std::exception);
    EXPECT_EQ(Cache::content(QStringLiteral("a.txt")), std::optional<QString>(QStringLiteral("keep")));

    routes.putText(QStringLiteral("b.txt"), QStringLiteral("B"));
    routes.putBytes(QStringLiteral("c.png"), "C");
    // The listing is still set to fail, so this pull works from the given paths alone. The server
    // has no a.txt, so its failed read removes the held copy; the empty path is passed over.
    // Unlike a full pull, this one does fetch the bytes of an image.
    test::runTask(Cache::pullPathsFromGateway({"a.txt", "b.txt", "c.png", ""}, QStringLiteral("p1")));
    EXPECT_FALSE(Cache::fileExists(QStringLiteral("a.txt")));
    EXPECT_EQ(Cache::content(QStringLiteral("b.txt")), std::optional<QString>(QStringLiteral("B")));
    EXPECT_EQ(Cache::bytes(QStringLiteral("c.png")), std::optional<QByteArray>("C"));
}

TEST_F(CloudWorkspaceFileCacheTest, LoadBytesUsesTheCacheFirstAndNeverFails)
{
    test::LogCapture logs;
    routes.putBytes(QStringLiteral("a.png"), "A");
    EXPECT_EQ(test::runTask(Cache::loadBytes(QStringLiteral("a.png"), QStringLiteral("p1"))), std::optional<QByteArray>("A"));
    EXPECT_EQ(test::runTask(Cache::loadBytes(QStringLiteral("a.png"), QStringLiteral("p1"))), std::optional<QByteArray>("A"));
    // Two loads made one read, so the second was answered from the cache.
    EXPECT_EQ(routes.reads.size(), 1);
    // A failed load gives an empty result and a log line where a pull of the listing would throw.
    EXPECT_FALSE(test::runTask(Cache::loadBytes(QStringLiteral("missing.png"), QStringLiteral("p1"))).has_value());
    EXPECT_TRUE(logs.contains(QStringLiteral("CloudWorkspaceFileCache.loadBytes: ")));
}
