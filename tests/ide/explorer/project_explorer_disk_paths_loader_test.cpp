/*
 * Checks how the disk paths loader merges, repeats and skips listings. GatedDiskPaths stands in
 * for the session and holds a listing back until the fake clock moves on, so a test can send more
 * requests while a load is running. The listed path contains the revision, which shows which
 * listing the loader kept: "/p/r2" is root /p at revision 2.
 */
#include "app/ide/explorer/project_explorer_disk_paths_loader.h"
#include "app/ide/explorer/project_explorer_disk_paths_source.h"
#include "app/core/clock.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

constexpr qint64 kLoaderGateMs = 100;

// A session stand-in whose listings finish only when the test opens the gate
// (moves the clock on).
class GatedDiskPaths final : public ProjectExplorerDiskPathsSource {
public:
    std::optional<QString> projectRoot() const override { return root; }
    qint64 diskRevision() const override { return revision; }
    // Counts the call before waiting, so a test sees a listing as soon as it starts. The failure
    // flag is read after the gate and stays set until the test clears it.
    QCoro::Task<QStringList> list(qint64 rev, QString listedRoot) override
    {
        ++lists;
        QCoro::Task<void> gated = Clock::delay(kLoaderGateMs);
        co_await std::move(gated);
        if (failNext)
            throw std::runtime_error("listing failed");
        co_return QStringList{listedRoot + "/r" + QString::number(rev)};
    }
    void invalidate(const QString &) override { ++invalidations; }

    std::optional<QString> root = QStringLiteral("/p");
    qint64 revision = 1;
    int lists = 0;
    int invalidations = 0;
    bool failNext = false;
};

struct LoaderFixture {
    FakeClock clock;
    std::shared_ptr<GatedDiskPaths> source = std::make_shared<GatedDiskPaths>();
    // These references alias the source's fields, so writing f.revision changes what the loader
    // reads. The source must be declared before them, and the clock comes first so that it
    // outlives the loader.
    std::optional<QString> &root = source->root;
    qint64 &revision = source->revision;
    int &lists = source->lists;
    int &invalidations = source->invalidations;
    bool &failNext = source->failNext;
    ProjectExplorerDiskPathsLoader loader{source};

    // Lets the running listing finish, then waits for one of two outcomes: the loader is idle, or
    // a queued reload has already started another listing. Waiting for idle alone would miss the
    // second, as loading may go straight on.
    void openGateAndWait(int expectedLists)
    {
        clock.advance(kLoaderGateMs);
        ASSERT_TRUE(pumpUntil([&] { return !loader.isLoading() || lists > expectedLists; }));
    }
};

} // namespace

TEST(ProjectExplorerDiskPathsLoader, TwoRequestsDuringALoadCauseOneMoreForcedIfEitherWas)
{
    LoaderFixture f;
    auto first = observe(f.loader.reloadDiskPaths());
    EXPECT_TRUE(f.loader.isLoading());
    f.revision = 2;
    auto second = observe(f.loader.reloadDiskPaths());
    auto third = observe(f.loader.reloadDiskPaths(true));
    // Requests made during a load finish at once; they leave a note for the running load and start
    // no listing themselves.
    EXPECT_TRUE(second->done);
    EXPECT_TRUE(third->done);
    EXPECT_EQ(f.lists, 1);
    f.openGateAndWait(1);
    // The first load keeps the revision it listed; the follow-up is forced.
    ASSERT_TRUE(pumpUntil([&] { return f.lists == 2; }));
    EXPECT_EQ(f.invalidations, 1);
    f.openGateAndWait(2);
    ASSERT_TRUE(pumpUntil([&] { return first->done; }));
    EXPECT_EQ(f.lists, 2);
    EXPECT_EQ(f.loader.diskPaths(), QStringList{"/p/r2"});
    EXPECT_EQ(f.loader.loadedRevision(), 2);

    // Same root and revision: nothing to do unless forced.
    auto again = observe(f.loader.reloadDiskPaths());
    EXPECT_TRUE(again->done);
    EXPECT_EQ(f.lists, 2);
}

TEST(ProjectExplorerDiskPathsLoader, ARevisionRaisedDuringALoadIsListedByTheQueuedReload)
{
    LoaderFixture f;
    auto first = observe(f.loader.reloadDiskPaths());
    f.revision = 2;
    auto queued = observe(f.loader.reloadDiskPaths());
    EXPECT_TRUE(queued->done);
    f.openGateAndWait(1);
    ASSERT_TRUE(pumpUntil([&] { return f.lists == 2; })) << "the raised revision is listed, unforced";
    // No invalidation here, unlike the test above, because neither request was forced.
    EXPECT_EQ(f.invalidations, 0);
    f.openGateAndWait(2);
    ASSERT_TRUE(pumpUntil([&] { return first->done; }));
    EXPECT_EQ(f.loader.diskPaths(), QStringList{"/p/r2"});
    EXPECT_EQ(f.loader.loadedRevision(), 2);
}

TEST(ProjectExplorerDiskPathsLoader, AFailureShowsItsMessageAndKeepsTheRevisionUntilForced)
{
    LoaderFixture f;
    f.failNext = true;
    auto load = observe(f.loader.reloadDiskPaths());
    f.openGateAndWait(1);
    ASSERT_TRUE(pumpUntil([&] { return load->done; }));
    EXPECT_EQ(f.loader.loadError(), QStringLiteral("Could not list project files."));
    EXPECT_TRUE(f.loader.diskPaths().isEmpty());
    // A failed load still counts as done for its root and revision, so an unforced request does
    // not list again.
    auto retry = observe(f.loader.reloadDiskPaths());
    EXPECT_TRUE(retry->done);
    EXPECT_EQ(f.lists, 1);

    f.failNext = false;
    auto forced = observe(f.loader.reloadDiskPaths(true));
    f.openGateAndWait(2);
    ASSERT_TRUE(pumpUntil([&] { return forced->done; }));
    EXPECT_FALSE(f.loader.loadError().has_value());
    // The revision never moved in this test, hence r1.
    EXPECT_EQ(f.loader.diskPaths(), QStringList{"/p/r1"});

    // A root that goes away empties the list once.
    f.root.reset();
    int changes = 0;
    QObject::connect(&f.loader, &ProjectExplorerDiskPathsLoader::changed, [&] { ++changes; });
    observe(f.loader.reloadDiskPaths());
    observe(f.loader.reloadDiskPaths());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(f.loader.diskPaths().isEmpty());
    EXPECT_FALSE(f.loader.loadedRoot().has_value());
}
