/*
 * Runs the package commands of DependencyAssistHelper against fake flutter and npm tools and
 * checks the answer, the log lines and the recorded calls. The fixture points HOME and PATH at
 * temporary folders, so a lookup through PATH finds just the fakes. runTask drives a command to
 * its end, after which the log and the call list can be read.
 */
#include "app/toolchain/dependency_assist_helper.h"
#include "tests/fixtures/fake_toolchain_ports.h"
#include "tests/fixtures/fake_tools.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

class DependencyCommandsTest : public ::testing::Test {
protected:
    DependencyCommandsTest()
        : homeVar("HOME", QFile::encodeName(home.path())), pathVar("PATH", QFile::encodeName(tools.binPath()))
    {
    }

    // Members are built in declaration order, and homeVar and pathVar take their values from home
    // and tools, so both must stay declared after them.
    QTemporaryDir home;
    QTemporaryDir project;
    test::FakeTools tools;
    test::ScopedEnv homeVar;
    test::ScopedEnv pathVar;
};

TEST_F(DependencyCommandsTest, AFailedPubAddLogsItsOutputThenHowItEnded)
{
    tools.add("flutter", {.out = "Because app depends on x any\n", .err = "version solving failed.  \n", .exitCode = 65});
    test::LogCapture logs;
    // The spaces around x are trimmed before the command is built, so the log line and the
    // arguments both read plain x.
    EXPECT_FALSE(test::runTask(DependencyAssistHelper::runPubAdd(project.path(), " x ")));
    EXPECT_EQ(logs.lines(), (QStringList{"$ flutter pub add x", "Because app depends on x any", "version solving failed.",
                                         "flutter pub add x failed (exit 65)."}));
    ASSERT_EQ(tools.calls("flutter").size(), 1);
    EXPECT_EQ(tools.calls("flutter").first().arguments, (QStringList{"pub", "add", "x"}));

    logs.clear();
    tools.add("flutter");
    EXPECT_TRUE(test::runTask(DependencyAssistHelper::runPubRemove(project.path(), "x")));
    EXPECT_EQ(logs.lines(), (QStringList{"$ flutter pub remove x", "flutter pub remove x complete."}));
}

TEST_F(DependencyCommandsTest, NamesThatAreNotOnePackageStartNothing)
{
    tools.add("flutter");
    tools.add("npm");
    test::LogCapture logs;
    // A leading dash, an inner space and a control character are each refused, so nothing like
    // --help can reach the tool as an option.
    EXPECT_FALSE(test::runTask(DependencyAssistHelper::runPubAdd(project.path(), "-x")));
    EXPECT_FALSE(test::runTask(DependencyAssistHelper::runNpmInstall(project.path(), QString("a b"))));
    EXPECT_FALSE(test::runTask(DependencyAssistHelper::runNpmUninstall(project.path(), "a\x01")));
    EXPECT_FALSE(test::runTask(DependencyAssistHelper::runPubRemove(project.path(), "--help")));
    EXPECT_EQ(logs.lines(), (QStringList{"flutter pub add -x failed: invalid package name",
                                         "npm install a b failed: invalid package name",
                                         "npm uninstall a\x01 failed: invalid package name",
                                         "flutter pub remove --help failed: invalid package name"}));
    EXPECT_TRUE(tools.calls("flutter").isEmpty());
    EXPECT_TRUE(tools.calls("npm").isEmpty());
    // Outer spaces, an npm scope and a version range are allowed.
    EXPECT_TRUE(DependencyAssistHelper::isAcceptablePackageName(" @scope/pkg@^1.2.0 "));
}

TEST_F(DependencyCommandsTest, WiringTwiceInstallsOneHook)
{
    test::ScopedPort<ToolchainIdePort, test::FakeToolchainIdePort> ide;
    DependencyAssistHelper::ensureWired();
    DependencyAssistHelper::ensureWired();
    EXPECT_EQ(ide->hooksInstalled, 1);
    ASSERT_TRUE(ide->writtenFileHook);
    ide->writtenFileHook("lib/main.dart");
}

} // namespace
} // namespace orvane
