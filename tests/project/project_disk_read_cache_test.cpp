/*
 * Checks when ProjectDiskReadCache lists a root again and when it reuses what it has. Local
 * listings go through GatedLister, whose futures stay open until the test finishes them, so
 * overlapping requests and invalidations can be put in an exact order. The cache is reached
 * through static calls, so the fixture swaps the listers and resets the cache around each test.
 * Cloud listings answer at once from a fixed list, and the last test reads a real folder.
 */
#include "app/project/project_disk_read_cache.h"

#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qcoro/qcorofuture.h>

using namespace orvane;
using Cache = ProjectDiskReadCache;

namespace {

// A lister whose listings finish when the test says so.
class GatedLister {
public:
    // The promise is shared between the waiting coroutine and the test that completes it.
    struct Call {
        QString root;
        std::shared_ptr<QPromise<QStringList>> promise;
    };
    // Kept in the order in which listings start; finish(index) refers to this position, and the
    // size tells how often the cache really listed.
    QList<Call> calls;

    // The returned function holds this, so the GatedLister must outlive its use by the cache.
    // TearDown puts the previous listers back while the gates still exist.
    std::function<QCoro::Task<QStringList>(QString)> lister()
    {
        return [this](QString root) -> QCoro::Task<QStringList> {
            auto promise = std::make_shared<QPromise<QStringList>>();
            promise->start();
            // Recorded before the await, so a test can see the call and finish it while the
            // coroutine is suspended.
            calls.append({root, promise});
            co_return co_await promise->future();
        };
    }
    void finish(int index, const QStringList &paths)
    {
        // The result has to be added first, because a finished future takes no more results.
        calls[index].promise->addResult(paths);
        calls[index].promise->finish();
    }
};

class ProjectDiskReadCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Cache::reset();
        Cache::Listers listers;
        listers.local = gate.lister();
        listers.localExplorer = explorerGate.lister();
        // "lib/" is a folder entry; it is what tells diskPaths and explorerDiskPaths apart in the
        // cloud test.
        listers.cloud = [](QString) -> QCoro::Task<QStringList> { co_return QStringList{"lib/", "lib/a.dart", "b.png"}; };
        previous = Cache::setListers(listers);
    }
    void TearDown() override
    {
        Cache::setListers(previous);
        Cache::reset();
    }

    GatedLister gate;
    // A gate of its own, so explorer listings of a local root would not be counted in gate.calls.
    GatedLister explorerGate;
    Cache::Listers previous;
    const QString root = QStringLiteral("/projects/p1");
};

} // namespace

TEST_F(ProjectDiskReadCacheTest, OneListingPerRootAndRevision)
{
    auto first = test::observe(Cache::diskPaths(1, root));
    // The replace yields exactly /projects/p1, so this is a second request for the same root and
    // revision and must join the listing already running.
    auto second = test::observe(Cache::diskPaths(1, QStringLiteral("\\projects\\p1").replace('\\', '/')));
    ASSERT_TRUE(test::pumpUntil([&] { return gate.calls.size() == 1; }));
    gate.finish(0, {"lib/a.dart"});
    ASSERT_TRUE(test::pumpUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(*first->value, QStringList{"lib/a.dart"});
    EXPECT_EQ(*second->value, QStringList{"lib/a.dart"});
    // No listing is finished for this call, so it can complete only from the stored result.
    EXPECT_EQ(test::runTask(Cache::diskPaths(1, root)), QStringList{"lib/a.dart"});
    EXPECT_EQ(gate.calls.size(), 1);

    // A newer revision while an older listing runs: wait, then list again.
    auto older = test::observe(Cache::diskPaths(2, root));
    ASSERT_TRUE(test::pumpUntil([&] { return gate.calls.size() == 2; }));
    auto newer = test::observe(Cache::diskPaths(3, root));
    // Gives the newer request a chance to start a listing. The count staying at 2 shows that it
    // waits for the older one.
    test::processEvents();
    EXPECT_EQ(gate.calls.size(), 2);
    gate.finish(1, {"v2"});
    ASSERT_TRUE(test::pumpUntil([&] { return gate.calls.size() == 3; }));
    // The older result "v2" must not be handed to revision 3.
    EXPECT_FALSE(newer->done);
    gate.finish(2, {"v3"});
    ASSERT_TRUE(test::pumpUntil([&] { return older->done && newer->done; }));
    EXPECT_EQ(*older->value, QStringList{"v2"});
    EXPECT_EQ(*newer->value, QStringList{"v3"});
}

TEST_F(ProjectDiskReadCacheTest, InvalidationKeepsAFallbackAndDropsPendingListings)
{
    auto listed = test::observe(Cache::diskPaths(1, root));
    ASSERT_TRUE(test::pumpUntil([&] { return gate.calls.size() == 1; }));
    gate.finish(0, {"old"});
    ASSERT_TRUE(test::pumpUntil([&] { return listed->done; }));

    // Invalidating another root leaves this one's entry usable: the next call is answered without
    // a listing.
    Cache::invalidate(QStringLiteral("/projects/other"));
    EXPECT_EQ(Cache::cachedDiskPaths(1, root), QStringList{"old"});
    EXPECT_EQ(test::runTask(Cache::diskPaths(1, root)), QStringList{"old"});

    // After invalidation the old list remains as a fallback for the synchronous read, even for
    // revision 7, which was never listed. A root that was never listed has no fallback and gives
    // an empty list.
    Cache::invalidate(root);
    EXPECT_EQ(Cache::cachedDiskPaths(7, root), QStringList{"old"});
    EXPECT_TRUE(Cache::cachedDiskPaths(7, QStringLiteral("/elsewhere")).isEmpty());

    // A listing pending at invalidation still answers its caller but stores
    // nothing that a later call could take.
    auto stale = test::observe(Cache::diskPaths(5, root));
    ASSERT_TRUE(test::pumpUntil([&] { return gate.calls.size() == 2; }));
    Cache::invalidate(root);
    // Same root and revision as the pending request, but the invalidation in between keeps this
    // one from joining it, so a third listing starts.
    auto later = test::observe(Cache::diskPaths(5, root));
    ASSERT_TRUE(test::pumpUntil([&] { return gate.calls.size() == 3; }));
    gate.finish(1, {"stale"});
    ASSERT_TRUE(test::pumpUntil([&] { return stale->done; }));
    EXPECT_EQ(*stale->value, QStringList{"stale"});
    EXPECT_FALSE(later->done);
    gate.finish(2, {"fresh"});
    ASSERT_TRUE(test::pumpUntil([&] { return later->done; }));
    EXPECT_EQ(*later->value, QStringList{"fresh"});
    // The stale listing ended first and the fresh one after it; both reads must now see the fresh
    // result.
    EXPECT_EQ(test::runTask(Cache::diskPaths(5, root)), QStringList{"fresh"});
    EXPECT_EQ(Cache::cachedDiskPaths(5, root), QStringList{"fresh"});
}

TEST_F(ProjectDiskReadCacheTest, CloudListingsAndCatalogues)
{
    const QString cloud = QStringLiteral("cloud://p1");
    // diskPaths drops the entry with the trailing slash, while explorerDiskPaths keeps folders.
    EXPECT_EQ(test::runTask(Cache::diskPaths(1, cloud)), (QStringList{"lib/a.dart", "b.png"}));
    EXPECT_EQ(test::runTask(Cache::explorerDiskPaths(1, cloud)), (QStringList{"lib/", "lib/a.dart", "b.png"}));

    CloudWorkspaceFileCache::clear();
    CloudWorkspaceFileCache::putFile(QStringLiteral("held"), QStringLiteral("lib/a.dart"), QStringLiteral("p1"));
    CloudWorkspaceFileCache::publishListing({"lib/a.dart", "lib/b.dart"}, QStringLiteral("p1"));
    const QList<FileModel> files = test::runTask(Cache::textFilesAsync(1, QStringLiteral("p1"), cloud));
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files.at(1).content, QString());
    EXPECT_EQ(test::runTask(Cache::textFilesAsync(1, QStringLiteral("p1"), cloud)), files);
    // The third file is not seen by p1 at revision 1, whose catalogue of 2 is reused. p2 with the
    // same root has no catalogue yet and reads 3, and the Dart catalogue is also built for the
    // first time, so it finds 3 as well.
    CloudWorkspaceFileCache::putFile(QStringLiteral("c"), QStringLiteral("lib/c.dart"), QStringLiteral("p1"));
    EXPECT_EQ(test::runTask(Cache::textFilesAsync(1, QStringLiteral("p1"), cloud)).size(), 2);
    EXPECT_EQ(test::runTask(Cache::textFilesAsync(1, QStringLiteral("p2"), cloud)).size(), 3);
    EXPECT_EQ(test::runTask(Cache::dartFilesAsync(1, QStringLiteral("p1"), cloud)).size(), 3);
    CloudWorkspaceFileCache::clear();
}

TEST_F(ProjectDiskReadCacheTest, LocalCatalogueRunsOnAWorker)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("lib"));
    QFile f(dir.filePath("lib/a.dart"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a");
    // Closing flushes the buffered byte to disk before the catalogue is read.
    f.close();
    // No gated listing is finished here, yet the result arrives, so the text catalogue of a local
    // folder does not wait for the injected listers.
    const QList<FileModel> files = test::runTask(Cache::textFilesAsync(1, QStringLiteral("p1"), dir.path()));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.first().path, QStringLiteral("lib/a.dart"));
}
