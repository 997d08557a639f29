/*
 * Runs ControllerDashboard against a local document store and a clock that the tests move by hand,
 * and checks which project cards it ends up showing. Projects reach it as documents put into the
 * store fixture, or as replies made up by coroutines placed in its Deps, which wait on the fake
 * clock so that a test decides which one answers last. Loads, searches, local edits and creations
 * are then judged by the lists and flags the controller exposes. The fixture is built afresh for
 * each test, so nothing stored by one is seen by the next.
 */
#include "app/platform/backend/store_fault_hook.h"
#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/get_storage_helper.h"
#include "app/project/controller_dashboard.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

const QString kUser = QStringLiteral("u1");

// Goes through ProjectModel::toMap, so the stored document has the shape the model itself writes.
// The first member becomes the owner; value(0) gives an empty owner for an empty list instead of
// failing.
QVariantMap projectDoc(const QString &name, qint64 updatedMs, const QStringList &members = {kUser})
{
    ProjectModel project;
    // A loaded project takes its uid from the document path, such as p9 from Projects/p9, so this
    // text must not turn up in a result.
    project.uid = QStringLiteral("ignored");
    project.name = name;
    project.memberUids = members;
    project.ownerUid = members.value(0);
    // Both times are equal, so sorting by either one gives the same order.
    project.createdAt = QDateTime::fromMSecsSinceEpoch(updatedMs, Qt::UTC);
    project.updatedAt = QDateTime::fromMSecsSinceEpoch(updatedMs, Qt::UTC);
    return project.toMap();
}

// Dependencies not set here keep their defaults, with which loads read the store fixture; the
// tests about late replies add a search or a fetch of their own.
ControllerDashboard::Deps signedIn()
{
    ControllerDashboard::Deps deps;
    deps.currentMemberUid = [] { return std::optional<QString>(kUser); };
    deps.isOnline = [] { return false; };
    return deps;
}

class DashboardTest : public ::testing::Test {
protected:
    // The order of the cards reads when each project was last opened from
    // the program's local store: a store of its own, so that what an earlier
    // test opened does not reorder them.
    DashboardTest() { test::runTask(GetStorageHelper::instance().initAt(storageDir.path())); }

    test::FakeClock clock;
    test::StoreFixture store;
    // Members are built before the constructor body runs, so the path exists when initAt gets it.
    // QTemporaryDir deletes the directory together with the fixture.
    QTemporaryDir storageDir;
};

TEST_F(DashboardTest, TenProjectsGiveOnePageWithMoreThenAnEmptyPage)
{
    // The times run from 1000 for p0 to 1009 for p9, which makes p9 the newest.
    for (int i = 0; i < 10; ++i)
        store.put(QStringLiteral("Projects/p%1").arg(i), projectDoc(QStringLiteral("app%1").arg(i), 1000 + i));
    // Neither another user's project nor a document of the wrong shape shows.
    store.put(QStringLiteral("Projects/other"), projectDoc(QStringLiteral("theirs"), 5000, {QStringLiteral("u2")}));
    // The member list names u1 and updatedAt has the encoding that toMap produces, so neither a
    // foreign owner nor an unreadable time explains why this document stays out of the list.
    store.put(QStringLiteral("Projects/broken"),
              {{QStringLiteral("memberUids"), QStringList{kUser}}, {QStringLiteral("name"), 42},
               {QStringLiteral("updatedAt"), projectDoc(QString(), 1).value(QStringLiteral("updatedAt"))}});

    ControllerDashboard dashboard(signedIn());
    test::runTask(dashboard.loadProjects());
    EXPECT_EQ(dashboard.loadedProjects().size(), 10);
    // Ten loaded projects leave the flag set although no eleventh exists; it takes the empty page
    // below to clear it.
    EXPECT_TRUE(dashboard.hasMoreRecent());
    EXPECT_FALSE(dashboard.isLoading());
    // Sorted by creation time (never opened here), newest first.
    EXPECT_EQ(dashboard.loadedProjects().first().uid, QStringLiteral("p9"));

    test::runTask(dashboard.loadMoreProjects());
    EXPECT_FALSE(dashboard.hasMoreRecent());
    // The empty page adds nothing and must not drop the ten cards already shown.
    EXPECT_EQ(dashboard.loadedProjects().size(), 10);
    EXPECT_FALSE(dashboard.isLoadingMore());
}

TEST_F(DashboardTest, ALocallyRemovedProjectNeverReturns)
{
    store.put(QStringLiteral("Projects/a"), projectDoc(QStringLiteral("alpha"), 1000));
    store.put(QStringLiteral("Projects/b"), projectDoc(QStringLiteral("beta"), 2000));
    ControllerDashboard dashboard(signedIn());
    test::runTask(dashboard.loadProjects());
    ASSERT_EQ(dashboard.loadedProjects().size(), 2);
    // The test does not delete Projects/a itself, so the removal has to outlast the next load,
    // both in the list and in projectById.
    dashboard.removeProjectLocally(QStringLiteral("a"));
    test::runTask(dashboard.loadProjects());
    ASSERT_EQ(dashboard.loadedProjects().size(), 1);
    EXPECT_EQ(dashboard.loadedProjects().first().uid, QStringLiteral("b"));
    EXPECT_FALSE(dashboard.projectById(QStringLiteral("a")));
}

TEST_F(DashboardTest, ALocalRenameSurvivesAReload)
{
    store.put(QStringLiteral("Projects/a"), projectDoc(QStringLiteral("alpha"), 1000));
    ControllerDashboard dashboard(signedIn());
    test::runTask(dashboard.loadProjects());
    ProjectModel renamed = dashboard.loadedProjects().first();
    renamed.name = QStringLiteral("renamed");
    // The local copy now stands at 61000 ms against 1000 ms in the store, so it is the newer of
    // the two when the reload reads the old name again.
    renamed.updatedAt = renamed.updatedAt.addSecs(60);
    dashboard._upsertProjectLocally(renamed);
    test::runTask(dashboard.loadProjects());
    EXPECT_EQ(dashboard.loadedProjects().first().name, QStringLiteral("renamed"));
}

TEST_F(DashboardTest, ASlowSearchReplyForAnOldQueryIsDropped)
{
    ControllerDashboard::Deps deps = signedIn();
    // Answers with one project named after the query, so the list shows which reply it was filled
    // from.
    deps.searchByNamePrefix = [](QString, QString query, std::optional<DocumentSnapshot>)
        -> QCoro::Task<MemberProjectsPageResult> {
        // The first query answers late.
        co_await Clock::delay(query == QLatin1String("caf") ? 2000 : 100);
        ProjectModel found;
        found.uid = query;
        found.name = query;
        found.memberUids = {kUser};
        co_return MemberProjectsPageResult{{found}, false, std::nullopt};
    };
    ControllerDashboard dashboard(deps);
    dashboard.setSearchQuery(QStringLiteral("caf"));
    // By now the search for caf has started, so its reply falls due at 2300 ms at the latest.
    clock.advance(300);
    EXPECT_TRUE(dashboard.isSearching());
    dashboard.setSearchQuery(QStringLiteral("cafe"));
    clock.advance(300);
    // The search for cafe starts by 600 ms and takes 100 ms, so its result is there at 700 ms,
    // while caf is still waiting.
    clock.advance(100);
    ASSERT_EQ(dashboard.projectModels().size(), 1);
    EXPECT_EQ(dashboard.projectModels().first().uid, QStringLiteral("cafe"));
    // Moves the clock to 2700 ms, past the late reply. It must neither replace the newer result
    // nor turn the searching flag on again.
    clock.advance(2000);
    ASSERT_EQ(dashboard.projectModels().size(), 1);
    EXPECT_EQ(dashboard.projectModels().first().uid, QStringLiteral("cafe"));
    EXPECT_FALSE(dashboard.isSearching());

    // A query of blanks shows the (empty) search results and runs nothing.
    dashboard.setSearchQuery(QStringLiteral("   "));
    // Long enough for a search to start and answer, as 400 ms were above. A search for the blanks
    // would have put a project into the list.
    clock.advance(1000);
    EXPECT_TRUE(dashboard.isSearchActive());
    EXPECT_TRUE(dashboard.projectModels().isEmpty());
}

TEST_F(DashboardTest, ASlowFirstPageDoesNotReplaceANewerLoad)
{
    int call = 0;
    ControllerDashboard::Deps deps = signedIn();
    deps.fetchRecentPage = [&call](QString, std::optional<DocumentSnapshot>) -> QCoro::Task<MemberProjectsPageResult> {
        // Taken before the wait and kept in the coroutine, because the shared counter already
        // stands at 2 when the first call resumes.
        const int mine = ++call;
        co_await Clock::delay(mine == 1 ? 2000 : 100);
        ProjectModel found;
        found.uid = QStringLiteral("load-%1").arg(mine);
        found.memberUids = {kUser};
        co_return MemberProjectsPageResult{{found}, false, std::nullopt};
    };
    ControllerDashboard dashboard(deps);
    auto first = test::observe(dashboard.loadProjects());
    auto second = test::observe(dashboard.loadProjects());
    // The second load answers at 100 ms and the first at 2000 ms, so this one step delivers them
    // in the reverse of the order they were started in.
    clock.advance(2000);
    ASSERT_TRUE(first->done && second->done);
    ASSERT_EQ(dashboard.loadedProjects().size(), 1);
    EXPECT_EQ(dashboard.loadedProjects().first().uid, QStringLiteral("load-2"));
    EXPECT_FALSE(dashboard.isLoading());
}

TEST_F(DashboardTest, CreateProjectStoresTheRecordOrRemovesItsCard)
{
    ControllerDashboard dashboard(signedIn());
    const std::optional<ProjectModel> created =
        test::runTask(dashboard.createProject(QStringLiteral("A shop"), QStringLiteral("My App!"), QString()));
    ASSERT_TRUE(created);
    const std::optional<QVariantMap> doc = store.read(QStringLiteral("Projects/") + created->uid);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->value(QStringLiteral("name")).toString(), QStringLiteral("my_app"));
    EXPECT_EQ(doc->value(QStringLiteral("nameSortKey")).toString(), QStringLiteral("my_app"));
    EXPECT_EQ(doc->value(QStringLiteral("typeId")).toString(), QStringLiteral("flutter_app"));
    EXPECT_EQ(doc->value(QStringLiteral("localDiskPath")).toString(), QStringLiteral("cloud://") + created->uid);
    EXPECT_EQ(doc->value(QStringLiteral("ownerUid")).toString(), kUser);
    EXPECT_EQ(dashboard.loadedProjects().first().uid, created->uid);

    // Makes the next write to Projects fail, so the second creation is refused by the store after
    // the first one went through.
    store.store().faults().failNext(StoreOperation::Set, QStringLiteral("Projects"), StoreCode::Unavailable);
    const std::optional<ProjectModel> failed =
        test::runTask(dashboard.createProject(QString(), QStringLiteral("second"), QStringLiteral("web_basic")));
    EXPECT_FALSE(failed);
    EXPECT_EQ(dashboard.loadedProjects().size(), 1);
    // The failed project leaves no card, and its id is kept among the removed ones; the single
    // card left is the project created first.
    EXPECT_EQ(dashboard.removedProjectIds().size(), 1);
}

} // namespace
} // namespace orvane
