/*
 * Runs the Firebase command-line helper against fake tools and checks which executable starts,
 * with which arguments and environment, and how its exit code and streams come back. The fixture
 * puts a folder of fake tools on PATH, and a test that needs the program's own copy adds a fake to
 * the pinned folder as well. The fakes record their calls, which the tests read back after the
 * run. The last tests need no process: they cover how a result joins its streams and how versions
 * are parsed and compared.
 */
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/toolchain/orvane_runtime_paths.h"
#include "app/ui/task_progress.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_tools.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

namespace orvane {
namespace {

using Cli = FirebaseCliHelper;

// Only the kit's tools are on the search path; the program's own copy of
// the Firebase tools goes where the installer puts it.
class FirebaseCliRunnerTest : public ::testing::Test {
protected:
    // The pinned folder lies outside the fakes' own bin folder, so a copy left there would be
    // found by the next test, and WithoutAnyCliNothingStarts would start it. Clearing it before as
    // well as after also covers a run that ended before TearDown.
    void SetUp() override { QDir(pinnedFolder()).removeRecursively(); }
    void TearDown() override { QDir(pinnedFolder()).removeRecursively(); }

    static QString pinnedFolder()
    {
        return OrvaneRuntimePaths::firebaseToolsBinPath(OrvaneRuntimePaths::defaultAppDataRoot());
    }

    // The placeholder makes a tool that never ran show up as a readable mismatch; calling last()
    // on an empty list is not allowed.
    QStringList lastArguments(const QString &tool) const
    {
        const QList<test::FakeTools::Call> calls = tools.calls(tool);
        return calls.isEmpty() ? QStringList{"<not run>"} : calls.last().arguments;
    }

    test::FakeTools tools;
    // Must stay below tools: members are built in declaration order, and this initializer already
    // calls tools.binPath().
    test::ScopedEnv path{"PATH", QFile::encodeName(tools.binPath())};
};

TEST_F(FirebaseCliRunnerTest, ThePinnedCopyRunsNonInteractiveExceptForSignIn)
{
    tools.add("firebase", {.out = "[]"}, pinnedFolder());
    // A sign-in word anywhere in the arguments keeps the flag away: "--version login" starts
    // unchanged, while "--version" alone gains --non-interactive in front.
    const struct {
        QStringList given;
        QStringList started;
    } cases[] = {
        {{"projects:list", "--json"}, {"--non-interactive", "projects:list", "--json"}},
        {{"login:list"}, {"login:list"}},
        {{"--version", "login"}, {"--version", "login"}},
        {{"--version"}, {"--non-interactive", "--version"}},
        {{"--non-interactive", "logout"}, {"--non-interactive", "logout"}},
    };
    for (const auto &c : cases) {
        const FirebaseCliResult result = test::runTask(Cli::runFirebase(c.given));
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.stdoutText, "[]");
        EXPECT_EQ(lastArguments("firebase"), c.started) << c.given.join(' ').toStdString();
    }
    const test::FakeTools::Call call = tools.calls("firebase").last();
    const QString home = qEnvironmentVariable("HOME");
    EXPECT_EQ(call.environment.value("XDG_CONFIG_HOME"), home + "/.config");
    // The pinned folder comes last on PATH, so folders listed earlier win for whatever the CLI
    // itself looks up.
    EXPECT_EQ(call.environment.value("PATH").split(':').last(), pinnedFolder());
}

TEST_F(FirebaseCliRunnerTest, AnInstalledCliBelowTheRunsMinimumGivesWayToThePinnedCopy)
{
    tools.add("firebase", {.out = "15.6.0\n"}, pinnedFolder());
    Cli::RunOptions options;
    options.minimumToolsVersion = Cli::Version{15, 6, 0};
    const struct {
        QByteArray installedAnswer;
        int installedExit;
        const char *runs;
    } cases[] = {
        {"14.2.1\n", 0, "pinned"},
        {"", 1, "pinned"},
        {"15.6.0\n", 0, "installed"},
        {"v15.6.0\n", 0, "installed"},
    };
    for (const auto &c : cases) {
        test::FakeTools installed;
        installed.add("firebase", {.out = c.installedAnswer, .exitCode = c.installedExit});
        test::ScopedEnv both("PATH", QFile::encodeName(installed.binPath()));
        // The pinned fake's call list grows over the cases, so only the difference counts; the
        // installed fake is new in each round.
        const int pinnedBefore = tools.calls("firebase").size();
        (void)test::runTask(Cli::runFirebase({"deploy", "--only", "auth"}, options));
        const bool pinnedRan = tools.calls("firebase").size() == pinnedBefore + 1;
        EXPECT_EQ(pinnedRan ? "pinned" : "installed", std::string(c.runs)) << c.installedAnswer.toStdString();
        // The installed CLI is first asked for its version, which is one call. With 14.2.1 it
        // stays at one and the pinned copy takes the deploy; with 15.6.0 the deploy is its second
        // call.
        EXPECT_EQ(installed.calls("firebase").size(), pinnedRan ? 1 : 2);
    }
}

TEST_F(FirebaseCliRunnerTest, WithoutAnyCliNothingStarts)
{
    // Both are present and runnable, so the empty call lists below show that the helper does not
    // fall back on them.
    tools.add("npx");
    tools.add("npm");
    const FirebaseCliResult result = test::runTask(Cli::runFirebase({"projects:list", "--json"}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.stderrText,
              "Firebase tools are not installed. Open Connect Firebase to install them (needs the Debian packages "
              "nodejs and npm).");
    EXPECT_TRUE(tools.calls("npx").isEmpty());
    EXPECT_TRUE(tools.calls("npm").isEmpty());
    // Another missing tool names what to install.
    const FirebaseCliResult gcloud = test::runTask(Cli::_runCommand({"auth", "print-access-token"}, "gcloud", 15000));
    EXPECT_EQ(gcloud.exitCode, 1);
    EXPECT_TRUE(gcloud.stderrText.endsWith("Install the Google Cloud CLI.")) << gcloud.stderrText.toStdString();
}

TEST_F(FirebaseCliRunnerTest, AToolPastItsLimitIsKilledWithItsChildren)
{
    test::FakeClock clock;
    tools.add("firebase", {.out = "partial\n", .hang = true});
    auto run = test::observe(Cli::_runCommand({"deploy"}, "firebase", 1000));
    // The limit runs on the fake clock, so waiting here uses none of the 1000 ms. The child must
    // exist before the clock moves, or its end would prove nothing.
    ASSERT_TRUE(test::pumpUntil([&] { return tools.hungChildPid("firebase") > 0; }, 20000));
    const qint64 child = tools.hungChildPid("firebase");
    // Checks the exact edge: at 999 ms the run goes on, and one more millisecond ends it.
    clock.advance(999);
    EXPECT_FALSE(run->done);
    clock.advance(1);
    ASSERT_TRUE(test::pumpUntil([&] { return run->done; }));
    ASSERT_TRUE(run->value);
    EXPECT_EQ(run->value->exitCode, 124);
    // Output written before the limit, here "partial", is not handed on.
    EXPECT_EQ(run->value->stdoutText, "");
    EXPECT_TRUE(run->value->stderrText.endsWith("Process timed out")) << run->value->stderrText.toStdString();
    // The child the tool started is gone too (at most a zombie waiting for init).
    const auto gone = [child] {
        // Signal 0 sends nothing and only asks whether the process exists. A zombie still exists,
        // so its state letter, which follows the closing parenthesis in the stat file, is read
        // too.
        if (::kill(pid_t(child), 0) != 0)
            return true;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
    };
    EXPECT_TRUE(test::pumpUntil(gone, 20000));
}

TEST_F(FirebaseCliRunnerTest, OutputThatIsNotUtf8FailsTheRun)
{
    // The length of 5 covers "ok " and two bytes that never occur in UTF-8. The whole output is
    // dropped, not just those two bytes.
    tools.add("firebase", {.out = QByteArray("ok \xff\xfe", 5)});
    const FirebaseCliResult result = test::runTask(Cli::_runCommand({}, "firebase", 15000));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.stdoutText, "");
    EXPECT_FALSE(result.stderrText.isEmpty());
}

TEST_F(FirebaseCliRunnerTest, ProgressChunksReachTheProgressOverlay)
{
    test::ScopedPort<TaskProgress, test::FakeTaskProgress> progress;
    tools.add("firebase", {.out = "i  deploying auth\n", .err = "noise\n", .exitCode = 3}, pinnedFolder());
    Cli::RunOptions options;
    options.reportProgress = true;
    const FirebaseCliResult result = test::runTask(Cli::runFirebase({"deploy"}, options));
    EXPECT_EQ(result.exitCode, 3);
    // The joining newline is added even though stdout already ends with one, hence the empty line.
    // Only the stdout text reaches the overlay's log.
    EXPECT_EQ(result.combinedOutput(), "i  deploying auth\n\nnoise\n");
    EXPECT_EQ(progress->logs, QStringList{"i  deploying auth\n"});
}

TEST(FirebaseCliResultTest, CombinedOutputJoinsTheStreamsThatSaySomething)
{
    // A stream of blanks counts as silent: "  " with "b" gives "b", without a leading newline.
    const struct {
        const char *out;
        const char *err;
        const char *combined;
    } cases[] = {
        {"", "x", "x"},
        {"a", "b", "a\nb"},
        {"  ", "b", "b"},
        {"a", "", "a"},
        {"", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FirebaseCliResult({0, c.out, c.err}).combinedOutput(), c.combined);
}

TEST(FirebaseCliVersionTest, VersionsAreReadAndCompared)
{
    EXPECT_EQ(Cli::parseFirebaseToolsVersion(" v15.6.0 (beta)"), (Cli::Version{15, 6, 0}));
    EXPECT_EQ(Cli::parseFirebaseToolsVersion("none"), std::nullopt);
    EXPECT_TRUE(Cli::firebaseToolsVersionAtLeast({15, 6, 0}, {15, 6, 0}));
    EXPECT_TRUE(Cli::firebaseToolsVersionAtLeast({16, 0, 0}, {15, 6, 0}));
    // Parts are compared from the left, so 5 against 6 decides and the larger 9 at the end does
    // not matter.
    EXPECT_FALSE(Cli::firebaseToolsVersionAtLeast({15, 5, 9}, {15, 6, 0}));
}

} // namespace
} // namespace orvane
