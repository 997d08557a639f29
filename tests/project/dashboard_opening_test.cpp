/*
 * Checks who may open a project and what happens on screen while it opens. The first test calls
 * the plain rule functions; the others run a real ControllerDashboard against the in-memory store,
 * mostly through a DashboardProjectOpener whose screen steps are replaced by recorders. Those
 * recorders append to screenLog, so one list comparison checks both which steps ran and their
 * order. The fields userId, online, staff, dialogCancelled and dialogDelayMs choose the path, and
 * serverReads shows whether the access check went to the server.
 */
#include "app/platform/backend/store_fault_hook.h"
#include "app/project/dashboard/dashboard_project_opener.h"
#include "app/project/project_editor_open_helper.h"
#include "app/remote/crud_firestore.h"

#include "tests/project/dashboard_controller_fixture.h"

#include <QWidget>

namespace orvane {
namespace {

using test::DashboardControllerFixture;

// The editor has no entry in memberRoles and may still save, so a missing role does not restrict a
// member; the explicit "view" entry does. The owner has no entry either.
TEST(ProjectOpenRules, WhoMayOpenAndWhoMaySave)
{
    ProjectModel p;
    p.ownerUid = QStringLiteral("owner");
    p.memberUids = {QStringLiteral("owner"), QStringLiteral("editor"), QStringLiteral("viewer")};
    p.memberRoles = {{QStringLiteral("viewer"), QStringLiteral("view")}};
    const std::optional<QString> none;
    const auto user = [](const char *id) { return std::optional<QString>(QString::fromLatin1(id)); };

    // Being a member is enough to open, even with the view role. A stranger gets in when the first
    // flag is set, and a missing user when the last one is.
    EXPECT_TRUE(projectRoleCanOpenProjectEditor(false, user("viewer"), p));
    EXPECT_FALSE(projectRoleCanOpenProjectEditor(false, user("stranger"), p));
    EXPECT_TRUE(projectRoleCanOpenProjectEditor(true, user("stranger"), p));
    EXPECT_TRUE(projectRoleCanOpenProjectEditor(false, none, p, true));
    EXPECT_FALSE(projectRoleCanOpenProjectEditor(false, none, p));

    struct Case {
        std::optional<QString> user;
        bool support;
        bool canSync;
        QString reason;
    };
    // Support lifts the view-only limit for the viewer but does not replace signing in: with no
    // user, support still yields false. An empty user id counts as signed out, just like a missing
    // one. Users who may sync get the general text as their reason, so a non-empty reason does not
    // mean blocked.
    const Case cases[] = {
        {user("owner"), false, true, QStringLiteral("Cannot save or restore")},
        {user("editor"), false, true, QStringLiteral("Cannot save or restore")},
        {user("viewer"), false, false, QStringLiteral("View-only members cannot save or restore versions")},
        {user("viewer"), true, true, QStringLiteral("Cannot save or restore")},
        {none, true, false, QStringLiteral("Sign in to save")},
        {user(""), false, false, QStringLiteral("Sign in to save")},
    };
    for (const Case &c : cases) {
        // The user id labels a failing row; a row without a user prints "-".
        EXPECT_EQ(projectCanInitiateCloudSync(c.user, c.support, p), c.canSync) << c.user.value_or("-").toStdString();
        EXPECT_EQ(projectCloudSyncBlockedReason(c.user, c.support, p), c.reason);
    }

    using S = ProjectOpenAccessStatus;
    const QStringList members{QStringLiteral("u1")};
    // u1 is a listed member in the first three calls, so the flags alone decide: the last one
    // gives unavailable, the one before it revoked. An empty user id is revoked with both flags
    // off.
    EXPECT_EQ(ProjectOpenAccessHelper::statusForOpen(members, QStringLiteral("u1"), false, true), S::unavailable);
    EXPECT_EQ(ProjectOpenAccessHelper::statusForOpen(members, QStringLiteral("u1"), false, false), S::allowed);
    EXPECT_EQ(ProjectOpenAccessHelper::statusForOpen(members, QStringLiteral("u1"), true, false), S::revoked);
    EXPECT_EQ(ProjectOpenAccessHelper::statusForOpen(members, QString(), false, false), S::revoked);
    EXPECT_EQ(toString(S::revoked), QStringLiteral("ProjectOpenAccessStatus.revoked"));
    EXPECT_EQ(toString(ProjectRole::view), QStringLiteral("ProjectRole.view"));
}

class DashboardOpeningTest : public DashboardControllerFixture {
protected:
    // Counts a read when it is requested, so failed reads count too. The read itself still goes
    // through CRUDFirestore, which lets faults and edits made in the store reach the access check.
    ControllerDashboard::Deps countingDeps()
    {
        ControllerDashboard::Deps d = deps();
        d.readProjectFromServer = [this](QString id) {
            ++serverReads;
            return CRUDFirestore::instance().getDocumentFromServer(QStringLiteral("Projects"), id);
        };
        return d;
    }

    // The lambdas capture this and read the fields when they run, so a test can change staff or
    // dialogCancelled after the opener is built. Each step logs a fixed text that the tests
    // compare word for word.
    ProjectOpenSteps openSteps()
    {
        ProjectOpenSteps s;
        s.currentUserId = [this] { return userId; };
        s.canLoadExistingProject = [this] { return staff; };
        s.showSnackBar = [this](QWidget *, QString message) { screenLog.append(QStringLiteral("snack ") + message); };
        s.showNotice = [this](QWidget *, QString message) -> QCoro::Task<void> {
            screenLog.append(QStringLiteral("notice ") + message);
            // Looks at the disk at the moment the notice appears, which proves the order of
            // removal and notice; a check after the test could not. The folder is fixed to p1, so
            // tests using this list must name their project p1.
            noticeFolderExisted.append(QFileInfo::exists(managedFolder(QStringLiteral("p1"))));
            co_return;
        };
        // Plays the user in the dialog: it logs the opening, waits if told to, asks waitUntilReady
        // for the checked project, then answers "pro". No project or a cancel returns nullopt
        // before settle is called, so nothing gets committed. The body still uses its captured
        // this after each co_await, so the lambda object must outlive the task.
        s.showMachineDialog = [this](QWidget *, ProjectModel project, bool canChangePlan,
                                     ProjectOpenSteps::WaitUntilReady waitUntilReady,
                                     ProjectOpenSteps::SettleChoice settle)
            -> QCoro::Task<std::optional<ProjectMachineOpenResult>> {
            screenLog.append(QStringLiteral("machine dialog, plan changeable: %1").arg(canChangePlan));
            if (dialogDelayMs > 0)
                co_await Clock::delay(dialogDelayMs);
            // Without a waitUntilReady callback the project passed in counts as ready. With one,
            // its answer replaces that copy, so the opener gets back the record from the access
            // check.
            std::optional<ProjectModel> ready = project;
            if (waitUntilReady) {
                QCoro::Task<std::optional<ProjectModel>> waiting = waitUntilReady();
                ready = co_await std::move(waiting);
            }
            if (!ready || dialogCancelled)
                co_return std::nullopt;
            const ProjectMachineOpenResult answer{QStringLiteral("pro"), *ready, false};
            // The closing line is logged only when a settle callback was given, and after it has
            // finished. In the log, "commit pro" therefore comes before "machine dialog closed".
            if (settle) {
                QCoro::Task<void> settling = settle(answer);
                co_await std::move(settling);
                screenLog.append(QStringLiteral("machine dialog closed"));
            }
            co_return answer;
        };
        s.commitMachineChoice = [this](QWidget *, QString planId, ProjectModel, bool)
            -> QCoro::Task<std::pair<bool, std::optional<QString>>> {
            screenLog.append(QStringLiteral("commit ") + planId);
            co_return std::pair<bool, std::optional<QString>>(true, QStringLiteral("Machine starting"));
        };
        s.beginCloudEditorOpen = [this](ProjectModel project, bool asSupport) {
            screenLog.append(QStringLiteral("open %1 support %2").arg(project.uid).arg(asSupport));
        };
        s.goToProjectEditorView = [this](QWidget *) { screenLog.append(QStringLiteral("editor route")); };
        return s;
    }

    int serverReads = 0;
    bool staff = false;
    bool dialogCancelled = false;
    // Milliseconds on the fake clock; above zero, the dialog stays open until a test advances the
    // clock that far.
    qint64 dialogDelayMs = 0;
    QStringList screenLog;
    QList<bool> noticeFolderExisted;
};

// One project goes through every outcome of checkAccessForOpen in turn. The steps build on each
// other: online, userId and the stored record carry over from one to the next, while the same old
// copy, mine, is passed each time.
TEST_F(DashboardOpeningTest, AccessCheckReadsTheServerOnlyForMembersOnline)
{
    ControllerDashboard dashboard(countingDeps());
    ProjectModel mine = project(QStringLiteral("p1"));
    mine.localDiskPath = QStringLiteral("cloud://p1");
    listProjects(dashboard, {mine});

    // Offline gives unavailable rather than revoked, so the project stays in the dashboard list.
    online = false;
    ProjectOpenAccessResult result = test::runTask(dashboard.checkAccessForOpen(mine));
    EXPECT_EQ(result.status, ProjectOpenAccessStatus::unavailable);
    EXPECT_FALSE(result.project);
    EXPECT_EQ(serverReads, 0);
    EXPECT_TRUE(dashboard.projectById(QStringLiteral("p1")));

    // A staff user who is not a member: allowed with the given record, no read.
    userId = QStringLiteral("staff");
    result = test::runTask(dashboard.checkAccessForOpen(mine));
    EXPECT_EQ(result.status, ProjectOpenAccessStatus::allowed);
    EXPECT_EQ(result.project->uid, QStringLiteral("p1"));
    EXPECT_EQ(serverReads, 0);

    userId = QStringLiteral("u1");
    online = true;
    ProjectModel renamedOnServer = mine;
    renamedOnServer.name = QStringLiteral("renamed");
    renamedOnServer.localDiskPath.reset();
    store.put(QStringLiteral("Projects/p1"), renamedOnServer.toMap());
    result = test::runTask(dashboard.checkAccessForOpen(mine));
    EXPECT_EQ(result.status, ProjectOpenAccessStatus::allowed);
    EXPECT_EQ(result.project->name, QStringLiteral("renamed"));
    EXPECT_EQ(result.project->localDiskPath, QStringLiteral("cloud://p1"));
    EXPECT_EQ(dashboard.projectById(QStringLiteral("p1"))->name, QStringLiteral("renamed"));
    EXPECT_EQ(serverReads, 1);

    // The fault hits the next Get of this document. A failed read says nothing about membership,
    // so the answer is unavailable.
    store.store().faults().failNext(StoreOperation::Get, QStringLiteral("Projects/p1"), StoreCode::Unavailable);
    EXPECT_EQ(test::runTask(dashboard.checkAccessForOpen(mine)).status, ProjectOpenAccessStatus::unavailable);

    QVariantMap broken = renamedOnServer.toMap();
    // A number where the name text belongs makes the record unreadable. That is logged and
    // reported as unavailable, so a damaged document does not cost a member the local copy.
    broken.insert(QStringLiteral("name"), 42);
    store.put(QStringLiteral("Projects/p1"), broken);
    EXPECT_EQ(test::runTask(dashboard.checkAccessForOpen(mine)).status, ProjectOpenAccessStatus::unavailable);
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerDashboard.checkAccessForOpen: ")));

    ProjectModel dropped = renamedOnServer;
    // The record still names u1 as owner, yet access is revoked: memberUids decides. The remaining
    // id begins with "u1", so a match on part of an id would wrongly pass.
    dropped.memberUids = {QStringLiteral("u1-was-removed")};
    store.put(QStringLiteral("Projects/p1"), dropped.toMap());
    EXPECT_EQ(test::runTask(dashboard.checkAccessForOpen(mine)).status, ProjectOpenAccessStatus::revoked);
}

// The dialog appears first in the log because it opens before the access check has answered. The
// check then finds no document, waitUntilReady yields no project and the dialog ends without a
// commit.
TEST_F(DashboardOpeningTest, ARevokedProjectIsRemovedBeforeTheNotice)
{
    ControllerDashboard dashboard(countingDeps());
    const ProjectModel mine = project(QStringLiteral("p1"));
    listProjects(dashboard, {mine});
    makeManagedFolder(QStringLiteral("p1"));
    // The document is gone on the server.
    test::runTask(CRUDFirestore::instance().deleteDocument(QStringLiteral("Projects"), QStringLiteral("p1")));

    QWidget screen;
    DashboardProjectOpener opener(dashboard, &screen, openSteps());
    test::runTask(opener.openProject(mine));
    EXPECT_FALSE(dashboard.projectById(QStringLiteral("p1")));
    EXPECT_EQ(screenLog, (QStringList{QStringLiteral("machine dialog, plan changeable: 1"),
                                      QStringLiteral("notice You no longer have access to \"app_p1\". "
                                                     "It was removed from this computer.")}));
    // The single false means one notice was shown and the folder was already gone by then.
    EXPECT_EQ(noticeFolderExisted, QList<bool>{false});
    EXPECT_FALSE(opener.isOpening());
}

// Calls liveProjectOrHandleRevoked directly, so no machine dialog is logged. When the folder
// cannot be removed, the second sentence of the notice must be the delete warning instead of "It
// was removed from this computer."
TEST_F(DashboardOpeningTest, ANoticeNeverClaimsAFailedLocalRemoval)
{
    ControllerDashboard dashboard(countingDeps());
    const ProjectModel mine = project(QStringLiteral("p1"));
    listProjects(dashboard, {mine});
    makeManagedFolder(QStringLiteral("p1"));
    test::runTask(CRUDFirestore::instance().deleteDocument(QStringLiteral("Projects"), QStringLiteral("p1")));
    // Makes every folder removal report failure; the fixture's destructor takes this hook out
    // again.
    ProjectExportHelper::setRemoveFolder([](const QString &) { return false; });

    QWidget screen;
    DashboardProjectOpener opener(dashboard, &screen, openSteps());
    auto opening = test::observe(opener.liveProjectOrHandleRevoked(mine));
    // The task is observed and the clock moved to each due timer, so that waits on the failing
    // path end without real time passing.
    ASSERT_TRUE(test::pumpUntil([&] {
        if (clock.nextDueIn() >= 0)
            clock.advance(clock.nextDueIn());
        return opening->done;
    }));
    // There are two optionals here: the outer one shows that the task returned a value, the inner
    // one is its answer, no project to open.
    ASSERT_TRUE(opening->value);
    EXPECT_FALSE(opening->value->has_value());
    EXPECT_EQ(screenLog, QStringList{QStringLiteral("notice You no longer have access to \"app_p1\". ") +
                                     ProjectExportHelper::deleteWarning});
}

// The dialog has already been shown when the check fails, so the message comes after it. Unlike a
// revoked project, this one stays listed, and no read is attempted.
TEST_F(DashboardOpeningTest, OfflineOpenShowsTheConnectionSnackBar)
{
    ControllerDashboard dashboard(countingDeps());
    const ProjectModel mine = project(QStringLiteral("p1"));
    listProjects(dashboard, {mine});
    online = false;
    QWidget screen;
    DashboardProjectOpener opener(dashboard, &screen, openSteps());
    test::runTask(opener.openProject(mine));
    EXPECT_EQ(screenLog, (QStringList{QStringLiteral("machine dialog, plan changeable: 1"),
                                      QStringLiteral("snack Could not verify access to this project. Check your "
                                                     "connection.")}));
    EXPECT_EQ(serverReads, 0);
    EXPECT_TRUE(dashboard.projectById(QStringLiteral("p1")));
}

// The owner's choice is committed while the dialog is still open; the message, the open call and
// the route follow once it has closed.
TEST_F(DashboardOpeningTest, OwnerCommitsTheChoiceAndANonOwnerCommitsNothing)
{
    ControllerDashboard dashboard(countingDeps());
    const ProjectModel mine = project(QStringLiteral("p1"));
    // The default member list makes u1 a member of p2 but not its owner. Such a user may open the
    // project but not change the plan, and since the dialog gets no settle callback, neither
    // "commit" nor "machine dialog closed" is logged.
    const ProjectModel theirs = project(QStringLiteral("p2"), QStringLiteral("u2"));
    listProjects(dashboard, {mine, theirs});
    QWidget screen;
    DashboardProjectOpener opener(dashboard, &screen, openSteps());

    test::runTask(opener.openProject(mine));
    EXPECT_EQ(screenLog, (QStringList{QStringLiteral("machine dialog, plan changeable: 1"), QStringLiteral("commit pro"),
                                      QStringLiteral("machine dialog closed"), QStringLiteral("snack Machine starting"),
                                      QStringLiteral("open p1 support 0"), QStringLiteral("editor route")}));
    screenLog.clear();
    test::runTask(opener.openProject(theirs));
    EXPECT_EQ(screenLog, (QStringList{QStringLiteral("machine dialog, plan changeable: 0"),
                                      QStringLiteral("open p2 support 0"), QStringLiteral("editor route")}));

    screenLog.clear();
    // The access check still runs and succeeds, but the cancelled dialog returns nothing, so there
    // is no commit and no route.
    dialogCancelled = true;
    test::runTask(opener.openProject(mine));
    EXPECT_EQ(screenLog, QStringList{QStringLiteral("machine dialog, plan changeable: 1")});
}

// The first call is held inside the dialog for 1000 ms of fake time. The second must finish before
// the clock moves, which shows that it returned at once instead of queueing behind the first.
TEST_F(DashboardOpeningTest, ASecondClickWhileOpeningDoesNothing)
{
    ControllerDashboard dashboard(countingDeps());
    const ProjectModel mine = project(QStringLiteral("p1"));
    listProjects(dashboard, {mine});
    QWidget screen;
    DashboardProjectOpener opener(dashboard, &screen, openSteps());
    dialogDelayMs = 1000;
    auto first = test::observe(opener.openProject(mine));
    EXPECT_TRUE(opener.isOpening());
    auto second = test::observe(opener.openProject(mine));
    EXPECT_TRUE(second->done);
    clock.advance(1000);
    ASSERT_TRUE(test::pumpUntil([&] { return first->done; }));
    // Counts of one prove that the second click added neither a dialog nor a route. Afterwards
    // isOpening() is false again, so a later click can open the project.
    EXPECT_EQ(screenLog.count(QStringLiteral("machine dialog, plan changeable: 1")), 1);
    EXPECT_EQ(screenLog.count(QStringLiteral("editor route")), 1);
    EXPECT_FALSE(opener.isOpening());
}

TEST_F(DashboardOpeningTest, NoEditorForAStrangerWithoutStaffRights)
{
    ControllerDashboard dashboard(countingDeps());
    // The explicit member list leaves u1 out, and the project is not loaded into the dashboard.
    // The access check accepts a non-member with the given record and without a read, so the
    // refusal has to come from the later permission rule.
    const ProjectModel theirs = project(QStringLiteral("p2"), QStringLiteral("u2"), {QStringLiteral("u2")});
    QWidget screen;
    DashboardProjectOpener opener(dashboard, &screen, openSteps());
    test::runTask(opener.openProject(theirs));
    EXPECT_EQ(screenLog.last(), QStringLiteral("snack You do not have permission to open this project."));
    EXPECT_EQ(serverReads, 0);

    // The support desk refuses a plain member account the same way, and
    // opens as support for staff.
    ProjectEditorOpenOutcome outcome =
        test::runTask(ProjectEditorOpenHelper::openExistingProject(&screen, theirs, openSteps()));
    EXPECT_FALSE(outcome.opened);
    EXPECT_EQ(outcome.message, QStringLiteral("You do not have permission to open this project."));
    // openSteps() reads staff when asked, so the same call now succeeds. The open is marked as
    // support, the plan cannot be changed, and no editor route is logged because this path leaves
    // the current screen in place.
    staff = true;
    screenLog.clear();
    outcome = test::runTask(ProjectEditorOpenHelper::openExistingProject(&screen, theirs, openSteps()));
    EXPECT_TRUE(outcome.opened);
    EXPECT_EQ(screenLog, (QStringList{QStringLiteral("machine dialog, plan changeable: 0"),
                                      QStringLiteral("open p2 support 1")}));
    EXPECT_EQ(serverReads, 0);
}

} // namespace
} // namespace orvane
