/*
 * Checks the environment handed to child processes: the search path, the variables passed on, and
 * a git config file that lists trusted folders. Building the environment also writes that file
 * under the bound app data root and names it in GIT_CONFIG_GLOBAL. The bound root is shared by the
 * whole process, so the tests that change it bind the default again at their end. Environment
 * variables are replaced for the length of a test. The last test covers the removal of an old
 * runtimes folder.
 */
#include "app/toolchain/git_safe_directory_helper.h"
#include "app/toolchain/orvane_runtime_paths.h"
#include "app/toolchain/orvane_shell_environment_helper.h"
#include "tests/fixtures/fake_tools.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

QString readShellEnvFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(ShellEnvironmentTest, PathStartsWithTheUserToolFoldersAndNamesKeepTheirCase)
{
    // The folder is empty, so the tool folders expected below are added without having to exist.
    QTemporaryDir home;
    test::ScopedEnv homeVar("HOME", QFile::encodeName(home.path()));
    test::ScopedEnv path("PATH", "/opt/a:/opt/b");
    test::ScopedEnv proxy("http_proxy", "http://proxy.local:3128");

    const QMap<QString, QString> env = OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
    const QString h = home.path();
    const QStringList expected{h + "/.pub-cache/bin", h + "/.npm-global/bin", h + "/flutter/bin",
                               h + "/development/flutter/bin", h + "/fvm/default/bin", h + "/.local/bin",
                               "/usr/local/bin", "/opt/a", "/opt/b"};
    const QStringList got = env.value("PATH").split(':');
    // Just the front is compared, since other folders may stand between the inherited path and the
    // last entry.
    EXPECT_EQ(got.mid(0, expected.size()), expected);
    EXPECT_EQ(got.last(), OrvaneRuntimePaths::firebaseToolsBinPath(OrvaneRuntimePaths::defaultAppDataRoot()));
    EXPECT_EQ(env.value("HOME"), h);
    EXPECT_EQ(env.value("http_proxy"), "http://proxy.local:3128");
    // The name must keep its lower case, without a second copy in capitals.
    EXPECT_FALSE(env.contains("HTTP_PROXY"));
    EXPECT_FALSE(env.contains("GIT_CONFIG_COUNT")) << "no git variable but the global file";
    EXPECT_TRUE(QFileInfo(env.value("GIT_CONFIG_GLOBAL")).isFile());
}

TEST(ShellEnvironmentTest, AHomeThatIsNoFolderAddsOnlyTheSystemFolder)
{
    test::ScopedEnv homeVar("HOME", "/no/such/home");
    test::ScopedEnv path("PATH", "/opt/a");
    // A HOME that is no folder counts as no home, so no user tool folders are added, yet the
    // variable itself is passed on unchanged.
    EXPECT_EQ(OrvaneShellEnvironmentHelper::realUserHome(), std::nullopt);
    const QMap<QString, QString> env = OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
    EXPECT_EQ(env.value("PATH").split(':').mid(0, 2), (QStringList{"/usr/local/bin", "/opt/a"}));
    EXPECT_EQ(env.value("HOME"), "/no/such/home");
}

TEST(ShellEnvironmentTest, LookupSearchesTheGivenEnvironmentsPath)
{
    test::FakeTools tools;
    const QString tool = tools.add("orvane-fake-tool");
    // The relative entry comes first and must not keep the search from reaching the absolute one.
    QMap<QString, QString> env{{"PATH", "relative:" + tools.binPath()}};
    EXPECT_EQ(test::runTask(OrvaneShellEnvironmentHelper::lookupOnPath("orvane-fake-tool", env)), tool);
    env.insert("PATH", "/nowhere");
    EXPECT_EQ(test::runTask(OrvaneShellEnvironmentHelper::lookupOnPath("orvane-fake-tool", env)), std::nullopt);
    // The name is trimmed and its ending compared without regard to case.
    EXPECT_TRUE(OrvaneShellEnvironmentHelper::requiresWindowsShell(" FLUTTER.BAT "));
    EXPECT_FALSE(OrvaneShellEnvironmentHelper::requiresWindowsShell("flutter"));
    EXPECT_FALSE(OrvaneShellEnvironmentHelper::requiresWindowsShell("   "));
}

// The trust file lists the program's folders only, in a form git reads back
// unchanged even for folder names that would otherwise break out of their
// line; and a second build with nothing changed does not write it again.
TEST(GitSafeDirectoryTest, TheTrustFileIsValidGitConfigWithOnlyTheProgramsFolders)
{
    QTemporaryDir root;
    const QString projects = root.filePath("projects");
    // Each name tests one danger of the config format: a quote would end the value, a line break
    // would start a new line, and a backslash would begin an escape.
    ASSERT_TRUE(QDir().mkpath(projects + "/a\"b"));
    ASSERT_TRUE(QDir().mkpath(projects + "/a\nb"));
    ASSERT_TRUE(QDir().mkpath(projects + "/back\\slash"));
    // The trailing slash must not show up in the paths built from the root, which are compared
    // below without a doubled one.
    GitSafeDirectoryHelper::bindAppDataRoot(root.path() + "/");

    QMap<QString, QString> env = OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
    const QString file = env.value("GIT_CONFIG_GLOBAL");
    ASSERT_EQ(file, root.filePath("orvane.gitconfig"));

    const QString git = test::FakeTools::utility("git");
    ASSERT_FALSE(git.isEmpty()) << "git is needed to read the file back";
    QProcess reader;
    reader.setWorkingDirectory(root.path()); // outside any repository
    // Git itself parses the file, so wrong escaping shows up as an error or as a changed name.
    reader.start(git, {"config", "--file", file, "--list"});
    ASSERT_TRUE(reader.waitForFinished(30000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QStringList listed = QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Nothing but trusted folders, and of this root (the first candidate)
    // its four forms first, then its project folders.
    QStringList mine;
    for (const QString &line : listed) {
        // If a line break had got through, the rest of that name would stand on a line of its own
        // and fail here.
        EXPECT_TRUE(line.startsWith("safe.directory=/")) << line.toStdString();
        // Folders of other candidate roots may be listed too; they pass the check above but are
        // not compared further.
        if (line.startsWith("safe.directory=" + root.path()))
            mine.append(line);
    }
    const QString r = root.path();
    const QStringList expected{"safe.directory=" + r, "safe.directory=" + r + "/*", "safe.directory=" + r + "/projects",
                               "safe.directory=" + r + "/projects/*"};
    EXPECT_EQ(mine.mid(0, expected.size()).join('\n').toStdString(), expected.join('\n').toStdString());
    QStringList found = mine.mid(expected.size());
    // Sorted because the order in which the project folders are listed is not part of the rule.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found.join('\n').toStdString(),
              ("safe.directory=" + r + "/projects/a\"b\nsafe.directory=" + r + "/projects/back\\slash").toStdString())
        << "the name with a line break is left out";
    EXPECT_FALSE(readShellEnvFile(file).contains("= \"*\"")) << "no folder is trusted wholesale";

    // Nothing changed: the file is not written again.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(946684800);
    {
        // Qt sets a file time through an open file, and the block closes it before the environment
        // is built again.
        QFile stamp(file);
        ASSERT_TRUE(stamp.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stamp.setFileTime(old, QFileDevice::FileModificationTime));
    }
    (void)OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
    EXPECT_EQ(QFileInfo(file).lastModified(), old);
    // A new project folder changes the contents: written again.
    ASSERT_TRUE(QDir().mkpath(projects + "/c"));
    (void)OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
    EXPECT_NE(QFileInfo(file).lastModified(), old);
    // Checked as raw text, so the tab, the quotes and the line end are fixed as well.
    EXPECT_TRUE(readShellEnvFile(file).contains("\tdirectory = \"" + r + "/projects/c\"\n"));
    GitSafeDirectoryHelper::bindAppDataRoot(OrvaneRuntimePaths::defaultAppDataRoot());
}

TEST(GitSafeDirectoryTest, TheUsersOwnGlobalFilesStayIncluded)
{
    QTemporaryDir root, home, other;
    // Git reads GIT_CONFIG_GLOBAL in place of the user's ~/.gitconfig, so the user's name and
    // settings would vanish unless the new file includes both sources.
    ASSERT_TRUE(test::writeTestFile(home.filePath(".gitconfig"), "[user]\n\tname = Ada\n"));
    ASSERT_TRUE(test::writeTestFile(other.filePath("global"), "[core]\n\tautocrlf = false\n"));
    test::ScopedEnv homeVar("HOME", QFile::encodeName(home.path()));
    test::ScopedEnv inherited("GIT_CONFIG_GLOBAL", QFile::encodeName(other.filePath("global")));
    GitSafeDirectoryHelper::bindAppDataRoot(root.path());
    const QMap<QString, QString> env = OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
    const QString text = readShellEnvFile(env.value("GIT_CONFIG_GLOBAL"));
    // The inherited file comes before the one in HOME; git lets later values win, so this order
    // decides which setting applies.
    EXPECT_TRUE(text.contains("[include]\n\tpath = \"" + other.filePath("global") + "\"\n\tpath = \"" +
                              home.filePath(".gitconfig") + "\"\n"))
        << text.toStdString();
    // The program's own file, inherited, is not included in itself.
    test::ScopedEnv own("GIT_CONFIG_GLOBAL", QFile::encodeName(root.filePath("orvane.gitconfig")));
    const QMap<QString, QString> again = OrvaneShellEnvironmentHelper::augmentedShellEnvironment();
    // The closing quote in the search text matches the end of an include path.
    EXPECT_FALSE(readShellEnvFile(again.value("GIT_CONFIG_GLOBAL")).contains("orvane.gitconfig\""));
    GitSafeDirectoryHelper::bindAppDataRoot(OrvaneRuntimePaths::defaultAppDataRoot());
}

TEST(GitSafeDirectoryTest, AtMostTwoHundredProjectFoldersAreListed)
{
    QTemporaryDir root;
    // Fifty more than the limit, so the cut is really reached.
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(QDir().mkpath(root.filePath("projects/p" + QString::number(i))));
    EXPECT_EQ(GitSafeDirectoryHelper::collectSafeDirectories({root.path()}).size(), 4 + 200);
}

TEST(RuntimePathsTest, TheLeftoverRuntimesFolderGoes)
{
    test::LogCapture logs;
    const QString root = OrvaneRuntimePaths::appDataRoot();
    // Passed with a trailing slash, to show that the result has no doubled one.
    const QString runtimes = OrvaneRuntimePaths::runtimeRootPath(root + "/");
    EXPECT_EQ(runtimes, root + "/runtimes");
    EXPECT_EQ(OrvaneRuntimePaths::gradleUserHomePath(root), root + "/gradle");
    // A file two levels down makes the folder non-empty, so the removal has to work through the
    // whole tree.
    ASSERT_TRUE(test::writeTestFile(runtimes + "/node/bin/node", "x"));
    test::runTask(OrvaneRuntimePaths::deleteLeftoverManagedRuntimes());
    EXPECT_FALSE(QFileInfo::exists(runtimes));
    EXPECT_TRUE(logs.contains("OrvaneRuntimePaths: removed leftover laptop runtimes"));
    EXPECT_TRUE(QFileInfo(root).isDir()) << "only the runtimes folder goes";
}

} // namespace
} // namespace orvane
