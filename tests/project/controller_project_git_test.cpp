/*
 * Checks how ControllerProjectGit keeps its picture of a cloud repository in step with a scripted
 * workspace gateway. The gateway answers each route with a prepared body, some after a delay on
 * the fake clock, and the tests compare the controller's state with the number of requests made.
 * Most tests attach project p1 first, which ensures the repository and reads its status and log
 * once. Time has to be moved by hand, and the event loop pumped before that, since a timer must be
 * armed before a step of the clock can fire it.
 */
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/controller_project_machine.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kGit = QStringLiteral("/v1/git");

// Builds the body that the git routes answer with. The branch header is put in front of the
// status, so an empty status stands for a clean tree. The log is empty unless a test passes
// records, whose fields are divided by the character 0x1f and followed by the changed paths.
Json snapshot(const char *status, const char *log = "")
{
    Json body = Json::object();
    body["status"] = std::string("## main\n") + status;
    body["log"] = log;
    body["branch"] = "main";
    return body;
}

// The controllers hold pointers to members declared above them, and git comes last because it uses
// them all, including the pull counter. Members are destroyed in reverse, so git goes before
// anything it points to.
class ProjectGitTest : public ::testing::Test {
protected:
    ProjectGitTest()
        : dashboard(ControllerDashboard::Deps{}),
          machine(ControllerProjectMachine::Deps{&gateway.client, &project, &dashboard, {}}),
          git(ControllerProjectGit::Deps{&gateway.client, &machine, &project, &dashboard,
                                         [this](QString, std::optional<QStringList>) -> QCoro::Task<void> {
                                             ++pulls;
                                             co_return;
                                         }})
    {
        // Default answers for a healthy project: repository ready, machine online, clean tree. A
        // test replaces a route by calling respond or script again.
        gateway.respond(kPost, QStringLiteral("/v1/git/ensure"), 200, Json::parse(R"({"ok":true})"));
        gateway.respond(kGet, QStringLiteral("/v1/machine"), 200, Json::parse(R"({"status":"online","plan":"free"})"));
        gateway.respond(kGet, kGit, 200, snapshot(""));
    }

    // Leaves the controller attached with one status read already made, which is why the counts in
    // the tests start at 1.
    void attach()
    {
        test::runTask(git.attachProject(QStringLiteral("p1"), std::nullopt));
        ASSERT_EQ(git.workspaceRoot(), QStringLiteral("cloud://p1"));
    }

    // Pumps the event loop until the nearest timer is due in exactly ms. Without this the clock
    // could be moved before the code under test has armed its timer, which would then fire too
    // late. On failure the actual distance is printed.
    void waitForTimer(qint64 ms)
    {
        ASSERT_TRUE(test::pumpUntil([&] { return clock.nextDueIn() == ms; })) << clock.nextDueIn();
    }

    test::FakeClock clock;
    test::StoreFixture store;
    test::FakeWorkspaceGateway gateway;
    ControllerProject project;
    ControllerDashboard dashboard;
    ControllerProjectMachine machine;
    int pulls = 0;
    ControllerProjectGit git;
};

TEST_F(ProjectGitTest, ABurstOfScheduledRefreshesMakesOneRead)
{
    attach();
    EXPECT_EQ(gateway.count(kGet, kGit), 1);
    // The calls come at 0, 200, 400 and 600 ms, and each one restarts the wait, so the gaps of 200
    // ms let no read through.
    for (int i = 0; i < 4; ++i) {
        git.scheduleRefresh();
        clock.advance(200);
    }
    EXPECT_EQ(gateway.count(kGet, kGit), 1);
    // The last call was 200 ms ago, so this makes 449 ms without a read; the next millisecond
    // completes the 450 ms of quiet that start it.
    clock.advance(249);
    EXPECT_EQ(gateway.count(kGet, kGit), 1);
    clock.advance(1);
    ASSERT_TRUE(test::pumpUntil([&] { return gateway.count(kGet, kGit) == 2 && !git.isRefreshing(); }));
    // A further five seconds show that the earlier calls of the burst left no reads of their own
    // behind.
    clock.advance(5000);
    EXPECT_EQ(gateway.count(kGet, kGit), 2);
}

TEST_F(ProjectGitTest, ARefreshOverlappingASaveKeepsTheSavesSnapshot)
{
    attach();
    // The read takes 1000 ms and reports a changed file, while the commit answers at once with a
    // clean tree. The read therefore starts before the save and ends after it, with a state that
    // is out of date.
    gateway.respond(kGet, kGit, 200, snapshot(" M lib/a.dart\n"), 1000);
    gateway.respond(kPost, QStringLiteral("/v1/git/commit"), 200, snapshot(""));
    auto refresh = test::observe(git.refresh());
    const std::optional<QString> saved = test::runTask(git.saveVersion());
    EXPECT_EQ(saved, std::nullopt);
    clock.advance(1000);
    ASSERT_TRUE(test::pumpUntil([&] { return refresh->done; }));
    // Checked before the queued refresh ends, because the gateway still reports lib/a.dart as
    // changed and that later read is entitled to show it.
    EXPECT_TRUE(git.status().entries.isEmpty());
    EXPECT_EQ(git.visibleChangedCount(), 0);
    // The save queued a refresh behind the slow one; let it end too.
    clock.advance(1000);
    ASSERT_TRUE(test::pumpUntil([&] { return !git.isRefreshing(); }));
}

TEST_F(ProjectGitTest, NoSecondWriteWhileOneRunsEvenAfterItTimedOut)
{
    attach();
    gateway.respond(kPost, QStringLiteral("/v1/git/commit"), 200, snapshot(""));
    // The pending editor saves take longer than the write may.
    test::ScopedPort<ProjectEditorSession, test::FakeProjectEditorSession> editor;
    // The flush lasts 1300000 ms and the save may take 1200000 ms, so the limit passes with 100000
    // ms of the flush still to go.
    editor->onFlush = []() -> QCoro::Task<void> { co_await Clock::delay(1300000); };
    auto save = test::observe(git.saveVersion());
    EXPECT_TRUE(git.isBusy());
    EXPECT_EQ(test::runTask(git.discardAll()), QStringLiteral("Wait for the current save to finish"));
    waitForTimer(1200000);
    clock.advance(1200000);
    ASSERT_TRUE(test::pumpUntil([&] { return save->done; }));
    EXPECT_EQ(*save->value, QStringLiteral("Saving took too long. Try again."));
    EXPECT_EQ(git.lastError(), QStringLiteral("Saving took too long. Try again."));
    // The controller stops showing itself as busy once the caller has its answer, but the write
    // still counts as running, so the next discard is refused before it reaches the gateway.
    EXPECT_FALSE(git.isBusy());
    // The timed-out commit still runs in the repository.
    EXPECT_EQ(test::runTask(git.discardFile(QStringLiteral("lib/a.dart"))),
              QStringLiteral("Wait for the current save to finish"));
    EXPECT_EQ(gateway.count(kPost, QStringLiteral("/v1/git/restore")), 0);
    // Ends the flush. The abandoned save goes on to its commit, and gitWriteDepth falls to 0 when
    // that is done.
    clock.advance(100000);
    ASSERT_TRUE(test::pumpUntil([&] { return git.gitWriteDepth() == 0; }));
    EXPECT_EQ(gateway.count(kPost, QStringLiteral("/v1/git/commit")), 1);
}

// The seed writes a new project's files after the editor listed it empty.
TEST_F(ProjectGitTest, SeedingTheOpenProjectTellsTheEditorItsTreeChanged)
{
    test::ScopedPort<ProjectEditorSession, test::FakeProjectEditorSession> editor;
    gateway.respond(kPost, QStringLiteral("/v1/seed"), 200, Json::parse(R"({"ok":true})"));
    ProjectModel open;
    open.uid = QStringLiteral("p1");
    open.name = QStringLiteral("Shop");
    open.typeId = QStringLiteral("web_basic");
    // Set before the attach, so that the project being attached is the one that is open.
    project.setProject(open);
    attach();
    EXPECT_EQ(gateway.count(kPost, QStringLiteral("/v1/seed")), 1);
    // QStringList::contains compares whole strings, so the star is part of the recorded call and
    // not a wildcard.
    EXPECT_TRUE(editor->calls.contains(QStringLiteral("notifyProjectTreeChanged *"))) << editor->calls.join(u'|').toStdString();
}

TEST_F(ProjectGitTest, TheCommitMessageNamesTheVisibleChange)
{
    // Set before the attach, whose first read picks it up. The .env entry is hidden from the
    // count, which leaves one visible file, and the note can name it; with two files it gives
    // their number instead.
    gateway.respond(kGet, kGit, 200, snapshot("?? .env\n M lib/a.dart\n"));
    attach();
    EXPECT_EQ(git.visibleChangedCount(), 1);
    EXPECT_EQ(git.autoVersionNote(), QStringLiteral("Updated lib/a.dart"));
    gateway.respond(kGet, kGit, 200, snapshot(" M a\n M b\n"));
    test::runTask(git.refresh());
    EXPECT_EQ(git.autoVersionNote(), QStringLiteral("Updated 2 files"));
}

TEST_F(ProjectGitTest, UndoIsRefusedForTheInitialOrAnOlderSave)
{
    // The literal is split after some of the separators because a hex escape takes in every hex
    // digit that follows: \x1f directly before First or 2026 would swallow the F or the digits. No
    // split is needed before u1 or Second.
    const char *oneVersion = "abcdef1\x1f" "First\x1fu1\x1f" "2026-01-01T00:00:00Z\nlib/a.dart\n";
    gateway.respond(kGet, kGit, 200, snapshot("", oneVersion));
    attach();
    ASSERT_EQ(git.log().size(), 1);
    EXPECT_EQ(test::runTask(git.undoLatestSave(QStringLiteral("abcdef1"))),
              QStringLiteral("The initial save cannot be undone"));
    // Newest first: bbbbbbb is the latest save and abcdef1 the initial one. The same id that was
    // refused as the initial save is now refused for being older.
    const char *twoVersions = "bbbbbbb\x1fSecond\x1fOrvane\x1f" "2026-01-02T00:00:00Z\nlib/b.dart\n"
                              "abcdef1\x1f" "First\x1fu1\x1f" "2026-01-01T00:00:00Z\nlib/a.dart\n";
    gateway.respond(kGet, kGit, 200, snapshot("", twoVersions));
    test::runTask(git.refresh());
    EXPECT_EQ(test::runTask(git.undoLatestSave(QStringLiteral("abcdef1"))),
              QStringLiteral("Only the latest save can be undone"));
    // The answer to the undo carries the new log, so the list shrinks to one version without
    // another read being scripted.
    gateway.respond(kPost, QStringLiteral("/v1/git/undo"), 200, snapshot("", oneVersion));
    EXPECT_EQ(test::runTask(git.undoLatestSave(QStringLiteral("bbbbbbb"))), std::nullopt);
    EXPECT_EQ(git.log().size(), 1);
    // The two refused attempts pulled nothing; the successful one pulls the files once, since they
    // have changed in the workspace.
    EXPECT_EQ(pulls, 1);
    const auto rows = git.historySummaries(QStringLiteral("me"));
    // The row keeps the author of its record; the name passed in does not replace it.
    EXPECT_EQ(rows.first().author, QStringLiteral("u1"));
}

TEST_F(ProjectGitTest, ABootingWorkspaceShowsTheCoverUntilTheMachineIsOnline)
{
    attach();
    // Stores the machine as online beforehand, so that the cover seen later can be put down to the
    // booting answer of the workspace.
    test::runTask(machine.refreshRuntime(QStringLiteral("p1"), true));
    ASSERT_EQ(machine.runtimeFor(QStringLiteral("p1")).presence, MachinePresence::online);
    // The first ensure answers 503 with a retry after 2000 ms, and later ones succeed.
    int ensures = 0;
    gateway.script(kPost, QStringLiteral("/v1/git/ensure"), [&ensures](WorkspaceTransportRequest) {
        const bool booting = ++ensures == 1;
        Json body = booting ? Json::parse(R"({"error":"runner_starting","reason":"pod_booting","retryAfterMs":2000})")
                            : Json::parse(R"({"ok":true})");
        // The reply is passed as a parameter, which the coroutine copies into its own frame. A
        // capture would live in the temporary lambda and be gone if the coroutine were resumed
        // later.
        return [](WorkspaceTransportReply reply) -> QCoro::Task<WorkspaceTransportReply> { co_return reply; }(
            test::FakeWorkspaceGateway::reply(booting ? 503 : 200, body));
    });
    // Two reads say processing and the third says online, so the attach has to ask three times
    // before it may finish.
    int reads = 0;
    gateway.script(kGet, QStringLiteral("/v1/machine"), [&reads](WorkspaceTransportRequest) {
        const char *status = ++reads < 3 ? R"({"status":"processing","plan":"free"})"
                                         : R"({"status":"online","plan":"free"})";
        return [](WorkspaceTransportReply reply) -> QCoro::Task<WorkspaceTransportReply> { co_return reply; }(
            test::FakeWorkspaceGateway::reply(200, Json::parse(status)));
    });
    auto reattach = test::observe(git.attachProject(QStringLiteral("p1"), std::nullopt, true));
    // Ready and online: no cover until the workspace reports it is booting.
    ASSERT_TRUE(test::pumpUntil([&] { return git.isOpenCoverVisible(); }));
    EXPECT_TRUE(git.openCoverText().startsWith(QStringLiteral("Opening this project…\nAbout 4:00 left")))
        << git.openCoverText().toStdString();
    EXPECT_NEAR(git.openCoverProgress(), 0.18, 1e-9);
    // A timer is due before the retry, so the 2000 ms are walked in two steps of 1000.
    waitForTimer(1000);
    clock.advance(1000);
    clock.advance(1000); // the retry of the ensure
    ASSERT_TRUE(test::pumpUntil([&] { return ensures == 2; }));
    // Held while the machine reads processing, 2 s apart.
    EXPECT_TRUE(git.isOpenCoverVisible());
    // At most three rounds, so a controller that never finishes fails the check below instead of
    // hanging the test. The result of the short pump is ignored because the attach is still
    // expected to be waiting in the early rounds.
    for (int i = 0; i < 3 && !reattach->done; ++i) {
        test::pumpUntil([&] { return clock.nextDueIn() >= 0 && clock.nextDueIn() <= 2000; });
        clock.advance(2000);
        test::pumpUntil([&] { return reattach->done; }, 200);
    }
    ASSERT_TRUE(test::pumpUntil([&] { return reattach->done; }));
    EXPECT_FALSE(git.isOpenCoverVisible());
    EXPECT_EQ(reads, 3);
}

TEST_F(ProjectGitTest, SingleBranchStubsAndChangesOfAVersion)
{
    attach();
    EXPECT_EQ(test::runTask(git.createVersion()), QStringLiteral("This cloud workspace uses a single main branch."));
    // Covers the less common status letters: a rename counts as modified and a copy as added. The
    // result is sorted by path, which reverses z, b, a, and the .env entry is left out.
    gateway.respond(kPost, QStringLiteral("/v1/git/files"), 200,
                    Json::parse(R"({"files":[{"status":"R","path":"z.dart"},{"status":"C","path":"b.dart"},
                                             {"status":"D","path":"a.dart"},{"status":"A","path":".env"}]})"));
    const QList<CloudPushFileChangeView> changes = test::runTask(git.changesForCommit(QStringLiteral("abcdef1")));
    EXPECT_EQ(changes, (QList<CloudPushFileChangeView>{{QStringLiteral("a.dart"), CloudPushFileChangeKind::deleted},
                                                       {QStringLiteral("b.dart"), CloudPushFileChangeKind::added},
                                                       {QStringLiteral("z.dart"), CloudPushFileChangeKind::modified}}));
    EXPECT_EQ(git.branchNames(), QStringList{QStringLiteral("main")});
}

} // namespace
} // namespace orvane
