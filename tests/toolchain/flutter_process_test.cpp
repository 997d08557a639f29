/*
 * Checks how Flutter and Dart are found and started, which Gradle settings a start carries, and
 * when the editor resolves packages. The fixture limits PATH to a folder of fake tools, so whether
 * an SDK exists depends on what a test adds there. A run is then judged by its recorded arguments,
 * folder and environment, and by the gradle.properties file it leaves.
 */
#include "app/core/errors.h"
#include "app/toolchain/flutter_package_resolve_helper.h"
#include "app/toolchain/flutter_process_helper.h"
#include "app/toolchain/orvane_runtime_paths.h"
#include "tests/fixtures/fake_tools.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

QString readFlutterTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A fake SDK: bin/flutter on a search path of its own.
class FlutterProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tools.isValid() && project.isValid());
        // The path comes from the application data root rather than from this fixture, so a file
        // left by one test would otherwise be merged into the next.
        QFile::remove(gradleProperties());
    }

    static QString gradleProperties()
    {
        return OrvaneRuntimePaths::gradleUserHomePath(OrvaneRuntimePaths::defaultAppDataRoot()) +
               "/gradle.properties";
    }

    test::FakeTools tools;
    QTemporaryDir project;
    // Takes its value from tools, so it must stay declared after it.
    test::ScopedEnv path{"PATH", QFile::encodeName(tools.binPath())};
    test::ScopedEnv gradleOpts{"GRADLE_OPTS", "-Xmx1g"};
};

TEST_F(FlutterProcessTest, PubGetRunsTheSdkWithItsOwnGradleSettings)
{
    tools.add("flutter");
    const ProcessResult result = test::runTask(FlutterProcessHelper::pubGet(project.path()));
    EXPECT_EQ(result.exitCode, 0);
    const QList<test::FakeTools::Call> calls = tools.calls("flutter");
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].arguments, (QStringList{"pub", "get"}));
    // The project path is resolved through symbolic links first, since the temporary folder may
    // lie behind one.
    EXPECT_EQ(calls[0].folder, QDir(project.path()).canonicalPath());
    const QString root = OrvaneRuntimePaths::defaultAppDataRoot();
    EXPECT_EQ(calls[0].environment.value("GRADLE_USER_HOME"), root + "/gradle");
    EXPECT_EQ(calls[0].environment.value("GRADLE_OPTS"), "-Xmx1g -Dorg.gradle.daemon.idletimeout=120000");
    EXPECT_EQ(calls[0].environment.value("PATH").split(':').first(), tools.binPath());
    EXPECT_EQ(readFlutterTestFile(gradleProperties()),
              "# Written by Orvane Vivodur. Isolates Gradle daemons from other IDEs.\n"
              "org.gradle.daemon.idletimeout=120000\n"
              "kotlin.compiler.execution.strategy=in-process\n");
}

TEST_F(FlutterProcessTest, WithoutAnSdkNothingStarts)
{
    tools.add("dart");
    test::LogCapture logs;
    try {
        test::runTask(FlutterProcessHelper::pubGet(project.path()));
        ADD_FAILURE() << "pub get ran without an SDK";
    } catch (const OrvaneError &error) {
        EXPECT_EQ(error.text(), "Flutter SDK not found on this computer.");
    }
    // The dart on PATH does not help: with no flutter to start from, the lookup throws directly,
    // outside any task.
    EXPECT_THROW(FlutterProcessHelper::resolveDartPath(), OrvaneError);
    EXPECT_TRUE(tools.calls("dart").isEmpty());
    // The editor's warm-up answers false and says why.
    ASSERT_TRUE(test::writeTestFile(project.filePath("pubspec.yaml"), "name: app\n"));
    // ensureResolvedForEditor turns the same error into false and a log line. It needs the
    // pubspec.yaml written above to get as far as running pub get.
    EXPECT_FALSE(test::runTask(FlutterPackageResolveHelper::ensureResolvedForEditor(project.path())));
    EXPECT_TRUE(logs.contains("FlutterPackageResolveHelper: pub get failed — Flutter SDK not found on this computer."));
}

TEST_F(FlutterProcessTest, TheSdksOwnDartIsPreferred)
{
    tools.add("flutter");
    // With no Dart in the SDK's cache folder the bare name is returned, which leaves the search to
    // PATH. Once cache/dart-sdk/bin/dart exists next to flutter, its full path wins.
    EXPECT_EQ(FlutterProcessHelper::resolveDartPath(), "dart");
    const QString dart = tools.binPath() + "/cache/dart-sdk/bin/dart";
    ASSERT_TRUE(test::FakeTools::writeScript(dart, "exit 0\n"));
    EXPECT_EQ(FlutterProcessHelper::resolveDartPath(), dart);
    const FlutterToolLaunch launch = FlutterProcessHelper::resolveToolLaunch({"--version"});
    EXPECT_EQ(launch.executable, tools.binPath() + "/flutter");
    EXPECT_EQ(launch.arguments, QStringList{"--version"});
    EXPECT_FALSE(launch.runInShell);
}

TEST_F(FlutterProcessTest, TheUsersGradleLinesStay)
{
    // The text has no final newline, so one must be added before appending, or the new setting
    // would join the timeout line. The timeout of 5 stays because its key is present, so just the
    // kotlin line is missing.
    ASSERT_TRUE(test::writeTestFile(gradleProperties(), "org.gradle.jvmargs=-Xmx4g\norg.gradle.daemon.idletimeout=5"));
    EXPECT_EQ(FlutterProcessHelper::ensureGradleUserHome(), QFileInfo(gradleProperties()).path());
    EXPECT_EQ(readFlutterTestFile(gradleProperties()),
              "org.gradle.jvmargs=-Xmx4g\norg.gradle.daemon.idletimeout=5\n"
              "kotlin.compiler.execution.strategy=in-process\n");
    // Complete: left as it is.
    FlutterProcessHelper::ensureGradleUserHome();
    // Two user lines and one added line make three newlines; appending again would raise the
    // count.
    EXPECT_EQ(readFlutterTestFile(gradleProperties()).count('\n'), 3);
}

TEST(FlutterGradleOptsTest, TheIdleTimeoutIsAddedUnlessNamed)
{
    // Nothing inherited and blank text both give the bare option. Other text is trimmed and kept
    // in front, and an idle timeout that is already named, 60000 here, is not overridden.
    const struct {
        std::optional<QString> inherited;
        QString merged;
    } cases[] = {
        {std::nullopt, "-Dorg.gradle.daemon.idletimeout=120000"},
        {QString("  "), "-Dorg.gradle.daemon.idletimeout=120000"},
        {QString(" -Xmx2g "), "-Xmx2g -Dorg.gradle.daemon.idletimeout=120000"},
        {QString(" -Dorg.gradle.daemon.idletimeout=60000 "), "-Dorg.gradle.daemon.idletimeout=60000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FlutterProcessHelper::mergeGradleOpts(c.inherited), c.merged);
}

TEST_F(FlutterProcessTest, PackagesResolveOnOpenOnlyWhenMissing)
{
    // No manifest: nothing to resolve, nothing runs.
    tools.add("flutter", {.exitCode = 1});
    EXPECT_TRUE(test::runTask(FlutterPackageResolveHelper::ensureResolvedForEditor(project.path())));
    EXPECT_TRUE(tools.calls("flutter").isEmpty());

    ASSERT_TRUE(test::writeTestFile(project.filePath("pubspec.yaml"), "name: app\n"));
    test::LogCapture logs;
    EXPECT_FALSE(test::runTask(FlutterPackageResolveHelper::ensureResolvedForEditor(project.path())));
    EXPECT_TRUE(logs.contains("FlutterPackageResolveHelper: pub get exit 1"));

    // A failed run that still left the package configuration resolves.
    tools.add("flutter", {.exitCode = 1, .script = "/bin/mkdir -p .dart_tool && echo {} > .dart_tool/package_config.json"});
    EXPECT_TRUE(test::runTask(FlutterPackageResolveHelper::ensureResolvedForEditor(project.path())));
    // Calls recorded before the second add still count: one from the failed run and one from this
    // run.
    EXPECT_EQ(tools.calls("flutter").size(), 2);
    // Resolved now: nothing runs again.
    EXPECT_TRUE(test::runTask(FlutterPackageResolveHelper::ensureResolvedForEditor(project.path())));
    EXPECT_EQ(tools.calls("flutter").size(), 2);
}

} // namespace
} // namespace orvane
