/*
 * Runs the dashboard controller's actions, from search and rename to the deletion of projects,
 * against a fake store, clock, Firebase sandbox and Google server. A test builds a controller from
 * deps(), fills it with listProjects, starts an action and then compares the controller's list,
 * the stored records, the folders on disk and the reported texts. test::runTask carries a task to
 * its end, while test::observe returns at once so that the test can move the clock in the middle.
 * Progress and closing texts pile up in the fixture, which is why tests with several cases clear
 * them in between.
 */
#include "app/platform/backend/store_fault_hook.h"
#include "app/platform/secure_store.h"

#include "tests/fixtures/firebase_tools_sandbox.h"
#include "tests/project/dashboard_controller_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <stdexcept>

namespace orvane {
namespace {

using test::DashboardControllerFixture;
using test::FakeGoogleServer;
using test::FirebaseToolsSandbox;

// A keychain that refuses every read.
class RefusingSecureStore final : public SecureStore {
public:
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        throw std::runtime_error("keychain locked");
        // Not reached, but it makes the function a coroutine. The exception is then kept in the
        // task and comes out where the task is awaited, as with a real read that fails.
        co_return std::nullopt;
    }
    QCoro::Task<void> remove(QString) override { co_return; }
};

class DashboardActionsTest : public DashboardControllerFixture {
protected:
    // The deletion of the linked cloud project "shop-app-123" runs for real
    // against the Firebase tools and Google, both fakes; each case starts
    // from a sandbox of its own, signed out, without routes.
    enum class Cloud { notLinked, signedOut, signedIn, refused, keychainFails, deleted };
    static inline const QString kCloudPath = QStringLiteral("/v1/projects/shop-app-123");

    // The states build on each other: refused and deleted are both signed in and both find the
    // project active, and differ just in the answer to DELETE, 403 against 200. signedIn has no
    // routes, so the test adds its own. notLinked and signedOut need nothing here; the missing
    // link is a matter of the store.
    void arrangeCloud(Cloud cloud)
    {
        firebase.reset();
        firebase.emplace();
        if (cloud == Cloud::signedIn || cloud == Cloud::refused || cloud == Cloud::deleted)
            FirebaseToolsSandbox::signIn(clock.nowMs());
        if (cloud == Cloud::refused || cloud == Cloud::deleted)
            firebase->google.route("GET", kCloudPath, FakeGoogleServer::json(200, R"({"lifecycleState":"ACTIVE"})"));
        if (cloud == Cloud::refused)
            firebase->google.route("DELETE", kCloudPath,
                                   FakeGoogleServer::json(403, R"({"error":{"code":403,"status":"PERMISSION_DENIED"}})"));
        if (cloud == Cloud::deleted)
            firebase->google.route("DELETE", kCloudPath, FakeGoogleServer::json(200, R"({"done":true})"));
        if (cloud == Cloud::keychainFails)
            SecureStore::install(std::make_shared<RefusingSecureStore>());
    }

    // Empty until arrangeCloud has run, so that must come before any use. Being optional lets each
    // case replace the sandbox with a new one.
    std::optional<FirebaseToolsSandbox> firebase;
};

// Two waits run from the last keystroke: listeners hear of the new text after 200 milliseconds and
// the search starts after 300. The second key at 50 restarts both, so "s" is not searched for at
// all.
TEST_F(DashboardActionsTest, TwoQuickKeystrokesNotifyOnceAndSearchOnce)
{
    ControllerDashboard::Deps d = deps();
    QStringList searched;
    d.searchByNamePrefix = [&searched](QString, QString query,
                                       std::optional<DocumentSnapshot>) -> QCoro::Task<MemberProjectsPageResult> {
        searched.append(query);
        co_return MemberProjectsPageResult{};
    };
    ControllerDashboard dashboard(d);
    QSignalSpy changed(&dashboard, &ChangeNotifier::changed);
    dashboard.setSearchQuery(QStringLiteral("s"));
    clock.advance(50);
    dashboard.setSearchQuery(QStringLiteral("sh"));
    // The search counts as active at once, before listeners are told of it.
    EXPECT_TRUE(dashboard.isSearchActive());
    clock.advance(199);
    EXPECT_EQ(changed.count(), 0);
    clock.advance(1);
    EXPECT_EQ(changed.count(), 1);
    clock.advance(99);
    EXPECT_TRUE(searched.isEmpty());
    clock.advance(1);
    EXPECT_EQ(searched, QStringList{QStringLiteral("sh")});
    clock.advance(1000);
    EXPECT_EQ(searched.size(), 1);

    // Clearing the field switches back at once.
    const int before = int(changed.count());
    // An empty text does not wait: the notification comes inside the call, without a move of the
    // clock.
    dashboard.setSearchQuery(QString());
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_FALSE(dashboard.isSearchActive());
    // Lets timers that may be left run out while the controller and the list of searches still
    // exist.
    clock.advance(1000);
}

TEST_F(DashboardActionsTest, RenameWritesOnlyARealChangeAndRestoresOnFailure)
{
    // Owned by u2, with u1 as a member who may view but not rename.
    ProjectModel viewOnly = project(QStringLiteral("v"), QStringLiteral("u2"));
    viewOnly.memberRoles.insert(QStringLiteral("u1"), QStringLiteral("view"));
    ControllerDashboard::Deps d = deps();
    // The search finds a project of the user that no loaded page holds.
    const ProjectModel foundOnly = project(QStringLiteral("s1"));
    // The project is captured by value, so the coroutine does not depend on the local variable
    // above. The page says that there is nothing more to load.
    d.searchByNamePrefix = [foundOnly](QString, QString, std::optional<DocumentSnapshot>)
        -> QCoro::Task<MemberProjectsPageResult> { co_return MemberProjectsPageResult{{foundOnly}, false, std::nullopt}; };
    ControllerDashboard dashboard(d);
    ProjectModel mine = project(QStringLiteral("p1"));
    mine.name = QStringLiteral("my_app");
    listProjects(dashboard, {mine, viewOnly});
    // Taken before the refused attempts, so that any write to the record, a new timestamp
    // included, would show as a difference.
    const QVariantMap stored = *store.read(QStringLiteral("Projects/p1"));

    struct Case {
        const char *name;
        QString newName;
        QString projectId;
        bool expected;
    };
    // The expected value is what renameProject returns. "  My App!! " becomes "my_app", the name
    // the project already has, so this counts as a success although nothing is written. The other
    // three are refusals.
    const Case refusedOrUnchanged[] = {
        {"same words, other capitals and punctuation", QStringLiteral("  My App!! "), QStringLiteral("p1"), true},
        {"blank", QStringLiteral("   "), QStringLiteral("p1"), false},
        {"view-only member", QStringLiteral("other"), QStringLiteral("v"), false},
        {"only among the search results", QStringLiteral("other"), QStringLiteral("s1"), false},
    };
    dashboard.setSearchQuery(QStringLiteral("app"));
    clock.advance(300);
    // The search result has to have arrived first. The controller then knows "s1" by its id, and
    // the refusal shows that knowing a project from a search is not enough to rename it.
    ASSERT_TRUE(test::pumpUntil([&] { return dashboard.projectById(QStringLiteral("s1")).has_value(); }));
    for (const Case &c : refusedOrUnchanged) {
        EXPECT_EQ(test::runTask(dashboard.renameProject(c.newName, c.projectId)), c.expected) << c.name;
        EXPECT_EQ(*store.read(QStringLiteral("Projects/p1")), stored) << c.name;
    }

    // Fails a single update, so the next attempt can go through. After the failure the
    // controller's list must show the old name again.
    store.store().faults().failNext(StoreOperation::Update, QStringLiteral("Projects/p1"), StoreCode::Unavailable);
    EXPECT_FALSE(test::runTask(dashboard.renameProject(QStringLiteral("Shop Front"), QStringLiteral("p1"))));
    EXPECT_EQ(dashboard.projectById(QStringLiteral("p1"))->name, QStringLiteral("my_app"));

    // Moves time on so that a timestamp written now differs from the one stored before.
    clock.advance(60000);
    EXPECT_TRUE(test::runTask(dashboard.renameProject(QStringLiteral("Shop Front"), QStringLiteral("p1"))));
    EXPECT_EQ(dashboard.projectById(QStringLiteral("p1"))->name, QStringLiteral("shop_front"));
    const QVariantMap written = *store.read(QStringLiteral("Projects/p1"));
    EXPECT_EQ(written.value(QStringLiteral("name")).toString(), QStringLiteral("shop_front"));
    // The sort key is written together with the name; a rename that left it behind would keep the
    // project sorted under its old name.
    EXPECT_EQ(written.value(QStringLiteral("nameSortKey")).toString(), QStringLiteral("shop_front"));
    EXPECT_NE(written.value(QStringLiteral("updatedAt")), stored.value(QStringLiteral("updatedAt")));
}

// Trouble with the local files or the cloud project does not stop a deletion; it ends up as a
// warning in the closing text. Without warnings the text is "Project deleted"; with them a full
// stop and the warnings follow, the local one first.
TEST_F(DashboardActionsTest, DeletionReportsEveryStepAndClosesWithTheWarnings)
{
    struct Case {
        const char *name;
        bool failLocalRemoval;
        Cloud cloud;
        QString closingText;
        // How many DELETE requests Google receives. A refused one counts too, since it was sent;
        // being signed out or failing at the keychain ends the attempt before that.
        int cloudDeletes;
    };
    const QString localWarning = ProjectExportHelper::deleteWarning;
    const Case cases[] = {
        {"no cloud project found", false, Cloud::notLinked,
         QStringLiteral("Project deleted. The linked Firebase project could not be found, so it was not deleted."), 0},
        {"both warnings, local first", true, Cloud::signedOut,
         QStringLiteral("Project deleted. ") + localWarning +
             QStringLiteral(" Sign in to Firebase in Orvane, then try again."),
         0},
        {"Google refuses", false, Cloud::refused,
         QStringLiteral("Project deleted. This Google account cannot delete that Firebase project. You need Owner "
                        "access on it in Google Cloud."),
         1},
        {"any other failure", false, Cloud::keychainFails,
         QStringLiteral("Project deleted. The linked Firebase project could not be removed."), 0},
        {"no warnings", false, Cloud::deleted, QStringLiteral("Project deleted"), 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new id for each case, so that folders and records of one deletion do not meet those of
        // the next.
        const QString id = QStringLiteral("p%1").arg(++n);
        deletedIds.append(id);
        progress.clear();
        closingTexts.clear();
        arrangeCloud(c.cloud);
        // The replaced function stays in force until it is set again, so each case sets it. The
        // empty one brings back the real removal, as the folder check below shows.
        ProjectExportHelper::setRemoveFolder(
            c.failLocalRemoval ? ProjectExportHelper::RemoveFolder([](const QString &) { return false; })
                               : ProjectExportHelper::RemoveFolder());
        makeManagedFolder(id);
        ControllerDashboard dashboard(deps());
        listProjects(dashboard, {project(id)});
        // Without this record there is no link to find. The deletion is given no cloud id, so it
        // has to look the link up itself.
        if (c.cloud != Cloud::notLinked)
            store.put(QStringLiteral("Projects/") + id + QStringLiteral("/FirebaseConfig/config"),
                      {{"firebaseProjectId", "shop-app-123"}, {"isConnected", true}});

        // Observed and not run to its end, so that the state before the first wait can be checked.
        auto deleting = test::observe(dashboard.deleteProject(true, true, std::nullopt, id));
        // The card leaves at once, before the first wait.
        EXPECT_FALSE(dashboard.projectById(id));
        // Short waits pass at once; a call to Google keeps its own time limit.
        ASSERT_TRUE(test::pumpUntil([&] {
            // The clock jumps exactly to the next timer if that is at most 5 seconds away. Going
            // on to a longer one could run out the time limit of a request whose answer is still
            // on its way.
            const qint64 due = clock.nextDueIn();
            if (due >= 0 && due <= 5000)
                clock.advance(due);
            return deleting->done;
        }));
        ASSERT_FALSE(deleting->error);
        EXPECT_EQ(closingTexts, QStringList{c.closingText});
        EXPECT_EQ(taskTitles.last(), QStringLiteral("Deleting project…"));
        EXPECT_FALSE(dashboard.projectById(id));
        // The folder is still there exactly when its removal was made to fail.
        EXPECT_EQ(QFileInfo::exists(managedFolder(id)), c.failLocalRemoval);
        EXPECT_EQ(firebase->google.requests("DELETE").size(), c.cloudDeletes);

        QList<std::pair<double, QString>> seen;
        for (const auto &report : std::as_const(progress)) {
            seen.append({report.fraction, report.detail});
            EXPECT_EQ(report.title, QStringLiteral("Deleting project…"));
        }
        // The same nine steps appear in each case, even where no cloud project is linked. Removing
        // the project from the cloud has the range from 0.28 to 0.68 to itself, and its own
        // progress is scaled into it: 0.35 becomes 0.28 + 0.4 * 0.35 = 0.42.
        const QList<std::pair<double, QString>> expected{
            {0.05, QStringLiteral("Preparing deletion…")},
            {0.1, QStringLiteral("Loading linked Firebase project…")},
            {0.18, QStringLiteral("Removing local project files…")},
            {0.28, QStringLiteral("Removing project from cloud…")},
            {0.28 + 0.4 * 0.1, QStringLiteral("Clearing local project cache…")},
            {0.28 + 0.4 * 0.35, QStringLiteral("Scheduling cloud cleanup…")},
            {0.28 + 0.4 * 1.0, QStringLiteral("Cloud cleanup scheduled")},
            {0.72, QStringLiteral("Removing linked Firebase project…")},
            {0.98, QStringLiteral("Updating dashboard…")},
        };
        // Has to stop the test on a difference, because the loop below reads both lists with the
        // same index.
        ASSERT_EQ(seen.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(seen[i].first, expected[i].first, 1e-9) << i;
            EXPECT_EQ(seen[i].second, expected[i].second) << i;
        }
    }
    // Three cases log a failed cleanup: signed out, refused by Google and the locked keychain. A
    // project without a link is only mentioned in the closing text.
    EXPECT_EQ(logs.count(QStringLiteral("ControllerDashboard._deleteProject: Firebase cleanup failed — ")), 3);
    EXPECT_EQ(events.size(), 5);
}

// Two separate conditions have to hold, the account's right to delete and ownership of the
// project. Each case breaks one of them and leaves the other in place.
TEST_F(DashboardActionsTest, RefusedDeletionPutsTheProjectBack)
{
    struct Case {
        const char *name;
        bool accountMayDelete;
        QString owner;
    };
    const Case cases[] = {
        {"dev or sales account", false, QStringLiteral("u1")},
        {"member who is not the owner", true, QStringLiteral("u2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        closingTexts.clear();
        accountMayDelete = c.accountMayDelete;
        ControllerDashboard dashboard(deps());
        listProjects(dashboard, {project(QStringLiteral("p1"), c.owner)});
        makeManagedFolder(QStringLiteral("p1"));
        auto deleting = test::observe(dashboard.deleteProject(false, true, std::nullopt, QStringLiteral("p1")));
        ASSERT_TRUE(test::pumpUntil([&] { return deleting->done; }));
        // The refusal reaches the caller as an error and the user as the closing text, both with
        // the same words.
        ASSERT_TRUE(deleting->error);
        EXPECT_EQ(errorText(deleting->error), QStringLiteral("Could not delete project"));
        EXPECT_EQ(closingTexts, QStringList{QStringLiteral("Could not delete project")});
        // The card had left the list when the deletion began. It has to come back, and the id may
        // not stay among the removed ones.
        ASSERT_TRUE(dashboard.projectById(QStringLiteral("p1")));
        EXPECT_FALSE(dashboard.removedProjectIds().contains(QStringLiteral("p1")));
        // Removal of local files was asked for as well, so the folder being there shows that a
        // refused deletion leaves it alone.
        EXPECT_TRUE(QFileInfo::exists(managedFolder(QStringLiteral("p1"))));
        EXPECT_TRUE(store.read(QStringLiteral("Projects/p1")));
    }
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(DashboardActionsTest, DeletingAllProjectsSkipsForeignOnesAndCountsUp)
{
    ControllerDashboard dashboard(deps());
    QList<ProjectModel> projects;
    // Projects 1 and 3 belong to another user. The last argument grows with the index, which makes
    // p4 the newest.
    for (int i = 0; i < 5; ++i) {
        const QString owner = (i == 1 || i == 3) ? QStringLiteral("u2") : QStringLiteral("u1");
        projects.append(project(QStringLiteral("p%1").arg(i), owner, {}, 1000 + i));
    }
    listProjects(dashboard, projects);
    deletedIds = {QStringLiteral("p0"), QStringLiteral("p2"), QStringLiteral("p4")};
    test::runTask(dashboard.deleteAllUserProjects({}));

    QStringList left;
    for (const ProjectModel &p : dashboard.loadedProjects())
        left.append(p.uid);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("p1"), QStringLiteral("p3")}));
    ASSERT_FALSE(progress.isEmpty());
    // The total of 5 includes the foreign projects. They are skipped but still take up a number,
    // so the count runs to the end.
    EXPECT_TRUE(progress.first().detail.startsWith(QStringLiteral("(1/5) ")));
    EXPECT_TRUE(progress.last().detail.startsWith(QStringLiteral("(5/5) ")));
    QStringList cloudSteps;
    for (int i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].title, QStringLiteral("Deleting projects…"));
        // The fraction covers the whole run. If each project started again from its own first
        // step, the bar would jump back at every change of project.
        if (i > 0) {
            EXPECT_GE(progress[i].fraction, progress[i - 1].fraction) << progress[i].detail.toStdString();
        }
        // Just the user's own projects get as far as this step, so the prefixes show which numbers
        // were deleted. left(6) keeps "(1/5) " with its trailing blank.
        if (progress[i].detail.endsWith(QStringLiteral(") Removing project from cloud…")))
            cloudSteps.append(progress[i].detail.left(6));
    }
    // Newest first: p4, p3 (foreign), p2, p1 (foreign), p0.
    EXPECT_EQ(cloudSteps, (QStringList{QStringLiteral("(1/5) "), QStringLiteral("(3/5) "), QStringLiteral("(5/5) ")}));
}

// The abort gets 5 seconds and is then left behind, so a turn that does not end cannot hold up the
// deletion. The later steps must wait for that limit and then run in a fixed order.
TEST_F(DashboardActionsTest, TeardownRunsTheTenStepsInOrderAndBoundsTheAbort)
{
    hooks.abortActiveTurnForWorkspaceLeave = [this](QString id) -> QCoro::Task<void> {
        steps.append(QStringLiteral("abort ") + id);
        // Far longer than the limit, so the teardown can get on just by giving up on it.
        co_await Clock::delay(60000);
    };
    hooks.discardParkedProject = [this](QString id) { steps.append(QStringLiteral("discardParked ") + id); };
    hooks.stopEditorLockSession = [this]() -> QCoro::Task<void> {
        steps.append(QStringLiteral("stopEditorLock"));
        co_return;
    };
    // The editor session is the one step here behind a port; the presence
    // session, the skills and the previews are the project area's own calls.
    struct StepEditorSession : test::FakeProjectEditorSession {
        QStringList *steps = nullptr;
        void resetEditorState() override { steps->append(QStringLiteral("resetEditorState")); }
    };
    auto editor = std::make_shared<StepEditorSession>();
    // The session writes through this pointer, so it is set before the port makes the session
    // available.
    editor->steps = &steps;
    test::ScopedPort<ProjectEditorSession, StepEditorSession> editorPort(editor);
    hooks.detachForegroundKeepBackgroundTurns = [this]() -> QCoro::Task<void> {
        steps.append(QStringLiteral("detachForeground"));
        co_return;
    };
    ControllerDashboard dashboard(deps());

    // Another project selected: nothing happens.
    openProjectId = QStringLiteral("other");
    // Teardown concerns the project that is open now. Deleting another one must not disturb the
    // user's work.
    test::runTask(dashboard._tearDownDeletingProject(QStringLiteral("p1")));
    EXPECT_TRUE(steps.isEmpty());

    openProjectId = QStringLiteral("p1");
    auto teardown = test::observe(dashboard._tearDownDeletingProject(QStringLiteral("p1")));
    // One millisecond before the limit nothing but the abort has started; the next millisecond
    // releases the rest.
    clock.advance(4999);
    EXPECT_EQ(steps, QStringList{QStringLiteral("abort p1")});
    clock.advance(1);
    ASSERT_TRUE(test::pumpUntil([&] { return teardown->done; }));
    EXPECT_FALSE(teardown->error);
    // The parked project is discarded twice, once after the abort and again after the foreground
    // was detached. Both calls belong to the expected order.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("abort p1"), QStringLiteral("discardParked p1"),
                                  QStringLiteral("stopEditorLock"), QStringLiteral("resetCursorWorkspace"),
                                  QStringLiteral("resetEditorState"), QStringLiteral("detachForeground"),
                                  QStringLiteral("discardParked p1"),
                                  QStringLiteral("clearProject")}));
    // The given-up abort still ends before the test does.
    clock.advance(60000);
}

// The id shown in the dialog comes first and is trimmed; without one the stored link is used. An
// id with other characters, capitals or too few letters leads to no request, and the project
// itself is still deleted, with a note in the closing text.
TEST_F(DashboardActionsTest, OnlyAShownWellFormedCloudIdIsDeletedAndNeverReadFromFiles)
{
    struct Case {
        const char *name;
        std::optional<QString> given;
        std::optional<QString> resolved;
        std::optional<QString> deleted;
    };
    const Case cases[] = {
        {"the id the dialog showed", QStringLiteral(" shop-app-123 "), QStringLiteral("other-proj-1"),
         QStringLiteral("shop-app-123")},
        {"resolved without reading files", std::nullopt, QStringLiteral("linked-9"), QStringLiteral("linked-9")},
        {"a malformed id", QStringLiteral("x; rm -rf ~"), std::nullopt, std::nullopt},
        {"upper case", QStringLiteral("Shop-App"), std::nullopt, std::nullopt},
        {"too short", QStringLiteral("abc"), std::nullopt, std::nullopt},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("f%1").arg(++n);
        deletedIds.append(id);
        // Google knows every project only as one already being deleted, so
        // each deletion asks about the project it names and nothing more.
        arrangeCloud(Cloud::signedIn);
        // The project's own files name another cloud project: never used.
        QTemporaryDir folder;
        // Holds a well-formed id, so a deletion that read the project's files would show up as a
        // request for "files-proj-1".
        ASSERT_TRUE(test::writeTestFile(folder.path() + QStringLiteral("/.firebaserc"),
                                        R"({"projects":{"default":"files-proj-1"}})"));
        ProjectModel linked = project(id);
        linked.localDiskPath = folder.path();
        ControllerDashboard dashboard(deps());
        listProjects(dashboard, {linked});
        if (c.resolved) {
            store.put(QStringLiteral("Projects/") + id + QStringLiteral("/FirebaseConfig/config"),
                      {{"firebaseProjectId", *c.resolved}});
        }
        // All four ids get an answer, so asking about the wrong one would succeed and be seen in
        // the list of requests.
        for (const QString &cloudId : {QStringLiteral("shop-app-123"), QStringLiteral("other-proj-1"),
                                       QStringLiteral("linked-9"), QStringLiteral("files-proj-1")}) {
            firebase->google.route("GET", QStringLiteral("/v1/projects/") + cloudId,
                                   FakeGoogleServer::json(200, R"({"lifecycleState":"DELETE_REQUESTED"})"));
        }
        closingTexts.clear();
        EXPECT_TRUE(test::runTask(dashboard.deleteProject(true, false, c.given, id)));
        QStringList asked;
        for (const test::FakeRequest &request : firebase->google.requests())
            asked.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
        // One GET and nothing else: a project already marked for deletion counts as done, and no
        // DELETE follows.
        EXPECT_EQ(asked, c.deleted ? QStringList{QStringLiteral("GET /v1/projects/") + *c.deleted} : QStringList());
        EXPECT_EQ(closingTexts,
                  QStringList{c.deleted ? QStringLiteral("Project deleted")
                                        : QStringLiteral("Project deleted. The linked Firebase project could not be "
                                                         "found, so it was not deleted.")});
    }
}

// The path in a project's record is not what gets removed. Deletion, revocation and leaving each
// work on the managed folder that belongs to the id, whatever the record says.
TEST_F(DashboardActionsTest, LocalDeletionKeepsToTheManagedFolder)
{
    // A record pointing at the user's home folder deletes nothing there.
    QTemporaryDir home;
    ASSERT_TRUE(test::writeTestFile(home.path() + QStringLiteral("/notes.txt"), "mine"));
    ProjectModel p = project(QStringLiteral("h1"));
    p.localDiskPath = home.path();
    // Gives the deletion something it may remove, so the test shows that local removal did run and
    // merely spared the home folder.
    makeManagedFolder(QStringLiteral("h1"));
    deletedIds.append(QStringLiteral("h1"));
    ControllerDashboard dashboard(deps());
    listProjects(dashboard, {p});
    // Calls the inner step directly, with a progress callback that does nothing, to get at the
    // result itself.
    const ProjectDeletionResult result = test::runTask(
        dashboard._deleteProject(false, true, std::nullopt, QStringLiteral("h1"), [](double, const QString &) {}));
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("/notes.txt")));
    EXPECT_FALSE(QFileInfo::exists(managedFolder(QStringLiteral("h1"))));

    // The same for a revoked project and for leaving one.
    ProjectModel revoked = project(QStringLiteral("h2"), QStringLiteral("u2"));
    revoked.localDiskPath = home.path();
    makeManagedFolder(QStringLiteral("h2"));
    listProjects(dashboard, {revoked});
    EXPECT_EQ(test::runTask(dashboard.dropRevokedProject(revoked)), std::nullopt);
    EXPECT_FALSE(dashboard.projectById(QStringLiteral("h2")));
    EXPECT_FALSE(QFileInfo::exists(managedFolder(QStringLiteral("h2"))));
    // "h3" was not listed and has no managed folder. Leaving it still ends without a complaint,
    // and the home folder passed in is left as it was.
    EXPECT_EQ(test::runTask(dashboard.deleteLocalCopyForLeave(home.path(), QStringLiteral("h3"))), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("/notes.txt")));
    EXPECT_EQ(taskTitles.last(), QStringLiteral("Removing local project…"));
    EXPECT_EQ(closingTexts.last(), QStringLiteral("Local project files removed"));
}

// The second call finds the prompt already dismissed and changes nothing, so listeners are told
// once and not twice.
TEST_F(DashboardActionsTest, FeedbackPromptDismissesOnce)
{
    ControllerDashboard dashboard(deps());
    QSignalSpy changed(&dashboard, &ChangeNotifier::changed);
    dashboard.dismissFeedbackFab();
    dashboard.dismissFeedbackFab();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(dashboard.isFeedbackFabDismissed());
}

} // namespace
} // namespace orvane
