/*
 * Drives the version history against a real git repository in a temporary workspace folder. Tests
 * change files on disk directly, then ask the controller to attach, save, compare, discard or
 * undo, and check both its answers and the files left behind. Some calls go straight to the
 * gateway's client to check which revisions and paths it accepts. Attaching comes before the first
 * save, and because the clock is fake, the tests ask for a refresh where they need one.
 */
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/controller_project_machine.h"
#include "app/workspace/embedded_workspace_git.h"
#include "app/workspace/embedded_workspace_transport.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The version history over a real repository in the embedded workspace.
class EmbeddedWorkspaceGitTest : public ::testing::Test {
protected:
    // Application data (workspaces, managed folders) stays in a temp folder.
    QTemporaryDir dataHome;
    // Must stand before folder: members are initialised in declaration order, and the project
    // folder is worked out from this variable.
    test::ScopedEnv dataHomeEnv{"XDG_DATA_HOME", dataHome.path().toUtf8()};
    // A random id gives each test its own workspace. The controllers keep pointers to one another,
    // so the gateway, project and dashboard are declared before machine, and machine before git;
    // destruction runs the other way round.
    EmbeddedWorkspaceGitTest()
        : projectId(QUuid::createUuid().toString(QUuid::WithoutBraces)),
          folder(EmbeddedWorkspaceTransport::projectFolder(projectId)),
          dashboard(ControllerDashboard::Deps{}),
          machine(ControllerProjectMachine::Deps{&gateway.client, &project, &dashboard, {}}),
          git(ControllerProjectGit::Deps{&gateway.client, &machine, &project, &dashboard,
                                         [](QString, std::optional<QStringList>) -> QCoro::Task<void> { co_return; }})
    {
        QDir().mkpath(folder);
        ProjectModel open;
        // The open project must carry the id the folder was made from, or controller and files
        // would belong to different workspaces.
        open.uid = projectId;
        open.name = QStringLiteral("shop");
        project.setProject(open);
    }
    ~EmbeddedWorkspaceGitTest() override { QDir(folder).removeRecursively(); }

    // Opening for writing truncates, so a second write replaces the file, and the content is
    // flushed when file goes out of scope. A failed ASSERT here leaves only this helper; the test
    // itself runs on.
    void write(const QString &path, const QByteArray &content)
    {
        QFile file(QDir(folder).filePath(path));
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray read(const QString &path)
    {
        QFile file(QDir(folder).filePath(path));
        // The marker tells a file that is gone from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Scheduled refreshes wait for the test to move time: none overlaps a step.
    test::FakeClock clock;
    QString projectId;
    QString folder;
    test::StoreFixture store;
    test::FakeWorkspaceGateway gateway;
    ControllerProject project;
    ControllerDashboard dashboard;
    ControllerProjectMachine machine;
    ControllerProjectGit git;
};

TEST_F(EmbeddedWorkspaceGitTest, SavesDiscardsAndUndoesVersions)
{
    write(QStringLiteral("lib/main.dart"), "void main() {}\n");
    write(QStringLiteral("README.md"), "# Shop\n");
    write(QStringLiteral(".env"), "SECRET=1\n");
    test::runTask(git.attachProject(projectId, std::nullopt), 60000);
    ASSERT_EQ(git.currentVersion(), QStringLiteral("main"));
    // Three files were written but two are counted: .env is left out.
    EXPECT_EQ(git.visibleChangedCount(), 2);

    // An empty result means success; a refusal comes back as the message to show.
    EXPECT_EQ(test::runTask(git.saveVersion(), 60000), std::nullopt);
    ASSERT_EQ(git.log().size(), 1);
    // The message is derived from the change: several files give a count, while a single file is
    // named, as with lib/extra.dart below.
    EXPECT_EQ(git.log().first().message, QStringLiteral("Updated 2 files"));
    EXPECT_EQ(git.log().first().fileCount, 2);
    const QList<CloudPushFileChangeView> saved = test::runTask(git.changesForCommit(git.log().first().sha), 60000);
    EXPECT_EQ(saved.size(), 2);
    // The secret stays beside the repository, never in it.
    EXPECT_EQ(git.visibleChangedCount(), 0);
    // Asks the repository itself, since the history view could merely be hiding the file.
    const std::optional<QString> envInHead =
        test::runTask(gateway.client.gitShow(projectId, QStringLiteral("HEAD"), QStringLiteral(".env")), 60000);
    EXPECT_FALSE(envInHead);

    write(QStringLiteral("lib/main.dart"), "void main() { broken }\n");
    test::runTask(git.refresh(), 60000);
    EXPECT_EQ(git.visibleChangedCount(), 1);
    const CloudPushFileDiffResult diff = test::runTask(git.diffForPath(QStringLiteral("lib/main.dart"), std::nullopt), 60000);
    EXPECT_EQ(diff.kind, CloudPushFileChangeKind::modified);
    // Replacing the only line counts as one line added and one removed.
    EXPECT_EQ(diff.diff.additions, 1);
    EXPECT_EQ(diff.diff.deletions, 1);
    EXPECT_EQ(test::runTask(git.discardFile(QStringLiteral("lib/main.dart")), 60000), std::nullopt);
    EXPECT_EQ(read(QStringLiteral("lib/main.dart")), QByteArray("void main() {}\n"));

    // The first save has no earlier version to return to, so a message comes back.
    EXPECT_EQ(test::runTask(git.undoLatestSave(git.log().first().sha), 60000),
              QStringLiteral("The initial save cannot be undone"));

    write(QStringLiteral("lib/extra.dart"), "// extra\n");
    test::runTask(git.refresh(), 60000);
    EXPECT_EQ(test::runTask(git.saveVersion(), 60000), std::nullopt);
    ASSERT_EQ(git.log().size(), 2);
    EXPECT_EQ(git.log().first().message, QStringLiteral("Updated lib/extra.dart"));
    // Undoing drops the version together with its change: the log goes from two entries to one and
    // lib/extra.dart leaves the disk.
    EXPECT_EQ(test::runTask(git.undoLatestSave(git.log().first().sha), 60000), std::nullopt);
    EXPECT_EQ(git.log().size(), 1);
    EXPECT_EQ(read(QStringLiteral("lib/extra.dart")), QByteArray("<missing>"));

    // Discarding everything also removes new files, but never the secret.
    write(QStringLiteral("lib/new.dart"), "// new\n");
    // No refresh is asked for after the write, so discardAll has to find the new file by itself.
    EXPECT_EQ(test::runTask(git.discardAll(), 60000), std::nullopt);
    EXPECT_EQ(read(QStringLiteral("lib/new.dart")), QByteArray("<missing>"));
    EXPECT_EQ(read(QStringLiteral(".env")), QByteArray("SECRET=1\n"));
}

TEST_F(EmbeddedWorkspaceGitTest, RefusesOptionsTraversalAndForeignRevisions)
{
    write(QStringLiteral("a.txt"), "a\n");
    test::runTask(git.attachProject(projectId, std::nullopt), 60000);
    test::runTask(git.saveVersion(), 60000);
    struct Case {
        const char *sha;
        const char *path;
    };
    // Each pair should be refused for one part: a path that git would read as an option, a path
    // leaving the folder, an option in place of a revision, a revision two steps back, and a path
    // into the repository's own data.
    const Case cases[] = {{"HEAD", "--output=x"}, {"HEAD", "../x"}, {"-p", "a.txt"}, {"HEAD~2", "a.txt"},
                          {"HEAD", ".git/config"}};
    for (const Case &c : cases) {
        EXPECT_THROW(test::runTask(gateway.client.gitShow(projectId, QLatin1String(c.sha), QLatin1String(c.path)), 60000),
                     std::exception)
            << c.sha << " " << c.path;
    }
    // Git's --output option writes to a file, so an x in the folder would show that the first path
    // had been taken as an option.
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("x"))));
    // An ordinary pair still works, so the refusals above do not come from a broken setup.
    const std::optional<QString> ok =
        test::runTask(gateway.client.gitShow(projectId, QStringLiteral("HEAD"), QStringLiteral("a.txt")), 60000);
    EXPECT_EQ(ok, QStringLiteral("a\n"));
    // The hash passes with seven hex digits, here with a single step back; cut to six digits it is
    // refused.
    EXPECT_TRUE(EmbeddedWorkspaceGit::isAcceptedRevision(QStringLiteral("abcdef1~1")));
    EXPECT_FALSE(EmbeddedWorkspaceGit::isAcceptedRevision(QStringLiteral("abcdef")));
    EXPECT_FALSE(EmbeddedWorkspaceGit::isAcceptedRevision(QStringLiteral("HEAD^")));
}

// The data folder may itself sit inside a checkout: a workspace without its
// own repository must not read that one.
TEST_F(EmbeddedWorkspaceGitTest, AWorkspaceWithoutItsRepositoryNeverReachesOneAboveIt)
{
    // The -c settings supply an identity, so the commit works on a machine without git
    // configuration; they must stand before the subcommand. A timeout counts as failure, like a
    // non-zero exit code.
    const auto runOuterGit = [&](const QStringList &arguments) {
        QProcess process;
        process.setWorkingDirectory(dataHome.path());
        process.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("user.name=t"),
                                                         QStringLiteral("-c"), QStringLiteral("user.email=t@t")} +
                                                 arguments);
        return process.waitForFinished(30000) && process.exitCode() == 0;
    };
    QFile outer(QDir(dataHome.path()).filePath(QStringLiteral("outer.txt")));
    ASSERT_TRUE(outer.open(QIODevice::WriteOnly));
    outer.write("outside\n");
    // Closing flushes the text, so git add sees the full content.
    outer.close();
    ASSERT_TRUE(runOuterGit({QStringLiteral("init"), QStringLiteral("-q")}));
    ASSERT_TRUE(runOuterGit({QStringLiteral("add"), QStringLiteral("outer.txt")}));
    ASSERT_TRUE(runOuterGit({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("o")}));

    // The project is never attached, so its folder has no repository. Git normally searches the
    // parent folders for one and would find the outer repository, where HEAD and outer.txt both
    // exist; an empty answer shows the search did not get there.
    write(QStringLiteral("a.txt"), "a\n");
    const std::optional<QString> shown =
        test::runTask(gateway.client.gitShow(projectId, QStringLiteral("HEAD"), QStringLiteral("outer.txt")), 60000);
    EXPECT_FALSE(shown);
}

} // namespace
} // namespace orvane
