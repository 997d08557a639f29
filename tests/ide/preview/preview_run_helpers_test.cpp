/*
 * Checks the stateless helpers behind a preview run, mostly as tables of input and expected
 * result. They cover the wording of build failures, the gate for unsaved files, the reduction of
 * targets to the supported ones, the search for executables, and the rules for when the run
 * buttons apply. The path search touches real files and the process's PATH, so that test prepares
 * both and removes what it leaves outside its temporary folders.
 */
#include "app/ide/preview/preview_run_helper.h"
#include "app/toolchain/hosted_preview_error_helper.h"
#include "app/toolchain/orvane_shell_environment_helper.h"
#include "app/toolchain/preview_run_unsaved_gate_helper.h"
#include "app/toolchain/preview_target_platform_helper.h"

#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(HostedPreviewErrorHelperTest, EachFailureGetsItsSentence)
{
    // The code after "workspace_web_build:" picks the sentence, whether or not "Bad state: "
    // precedes it. Text after "pub_get_failed:" replaces the stock sentence, but a mention of
    // flutter_sdk_incomplete wins over the package failure. An empty code falls back to the
    // general sentence, and an unknown one is shown as it is.
    const struct {
        QString error;
        QString message;
    } cases[] = {
        {"Bad state: workspace_web_build:out_of_memory", "This project ran out of memory."},
        {"workspace_web_build:pub_get_failed", "Could not fetch Dart packages. Press Play to retry."},
        {"workspace_web_build:pub_get_failed: version solving failed", "version solving failed"},
        {"workspace_web_build:pub_get_failed flutter_sdk_incomplete",
         "The workspace Flutter SDK is still being prepared. Press Play to retry."},
        {"workspace_web_build:build_failed", "Could not compile the web preview. Press Play to retry."},
        {"workspace_web_build:flutter_sdk_incomplete", "The workspace Flutter SDK is still being prepared. Press Play to retry."},
        {"workspace_web_build:could not lock /data/_orvane/locks/sdk",
         "The cloud workspace could not prepare Flutter. Press Play to retry."},
        {"workspace_web_build:not_flutter", "This project has no pubspec.yaml, so web preview cannot run."},
        {"TimeoutException after 0:20:00.000000: hosted web build", "The preview took too long. Press Play to retry."},
        {"SocketException: Connection refused", "The cloud workspace is not reachable. Press Play to retry."},
        {"Bad state: workspace_web_build:", "Could not build the hosted web preview."},
        {"workspace_web_build:something odd", "something odd"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HostedPreviewErrorHelper::userMessage(c.error), c.message) << c.error.toStdString();

    // The prefix and the code are cut off, and the compiler's own text follows the instruction
    // after a blank line.
    EXPECT_EQ(HostedPreviewErrorHelper::agentFixPrompt("workspace_web_build:build_failed: a.dart:1: Error: x"),
              "The web preview failed to compile. Fix these errors so the project builds.\n\na.dart:1: Error: x");
    // The log here is 5000 + 6 = 5006 characters, and 4000 of them may follow the instruction,
    // which keeps a long log from swelling the prompt.
    EXPECT_EQ(HostedPreviewErrorHelper::agentFixPrompt("workspace_web_build:build_failed: " + QString(5000, 'E') + "Error:")
                  .size(),
              QString("The web preview failed to compile. Fix these errors so the project builds.\n\n").size() + 4000);
    // A build failure without details gives the agent nothing to fix, so there is no prompt. The
    // next check shows that another failure code gets none either, even when its text contains
    // "Error:".
    EXPECT_EQ(HostedPreviewErrorHelper::agentFixPrompt("workspace_web_build:build_failed"), "");
    EXPECT_EQ(HostedPreviewErrorHelper::agentFixPrompt("workspace_web_build:not_flutter Error: x"), "");
}

TEST(PreviewRunUnsavedGateHelperTest, BodiesNameUpToTwoPathsAndCountTheRest)
{
    // Two paths are named and the others counted: four paths give a, b and 4 - 2 = 2 more files,
    // while three give "1 more file" in the singular. An empty list still yields a full sentence,
    // with "Unsaved edits" in place of a name.
    const struct {
        QStringList paths;
        QString body;
    } cases[] = {
        {{}, "Unsaved edits is not saved. This build will not include it unless you save."},
        {{"lib/a.dart"}, "lib/a.dart is not saved. This build will not include it unless you save."},
        {{"a", "b"}, "a and b are not saved. This build will not include them unless you save."},
        {{"a", "b", "c"}, "a, b, and 1 more file are not saved. This build will not include them unless you save."},
        {{"a", "b", "c", "d"},
         "a, b, and 2 more files are not saved. This build will not include them unless you save."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PreviewRunUnsavedGateHelper::message(c.paths), c.body);
}

TEST(PreviewRunUnsavedGateHelperTest, OnlySynchronisedPathsAskAndPendingSavesFlushFirst)
{
    // Six entries become two. Backslashes turn into slashes and a leading slash is dropped, so
    // both spellings of lib/a.dart merge. The empty path and those under build/ and .dart_tool/
    // fall away, and the rest come out sorted, although b was given first.
    const QStringList visible = PreviewRunUnsavedGateHelper::visibleUnsavedPaths(
        {"lib\\b.dart", "/lib/a.dart", "lib/a.dart", "", "build/web/main.dart.js", ".dart_tool/x"});
    EXPECT_EQ(visible, (QStringList{"lib/a.dart", "lib/b.dart"}));
    using D = PreviewRunUnsavedDecision;
    // The path is given in its raw form, so decide() has to normalise and filter for itself.
    EXPECT_EQ(PreviewRunUnsavedGateHelper::decide(false, {"lib\\b.dart"}), D::prompt);
    // The enumerators rise with how much must happen before the run: nothing, a flush of saves, a
    // question to the user. These comparisons fix that order.
    EXPECT_LT(D::runNow, D::flushThenRun);
    EXPECT_LT(D::flushThenRun, D::prompt);
    const QStringList ignoredOnly = PreviewRunUnsavedGateHelper::visibleUnsavedPaths({"build/web/main.dart.js"});
    EXPECT_TRUE(ignoredOnly.isEmpty());
    // With no path worth asking about, the first argument decides alone: pending saves are flushed
    // before the run, otherwise it starts at once.
    EXPECT_EQ(PreviewRunUnsavedGateHelper::decide(true, {"build/web/main.dart.js"}), D::flushThenRun);
    EXPECT_EQ(PreviewRunUnsavedGateHelper::decide(false, {"build/web/main.dart.js"}), D::runNow);
}

TEST(PreviewTargetPlatformHelperTest, OnlyThreeTargetsSurviveNormalising)
{
    using P = PreviewTargetPlatform;
    // The label is asked of the target as given, not of its normalised form. So windows is still
    // called "Tablet" although it normalises to ide, whose own label is "Desktop".
    const struct {
        P target;
        P normal;
        const char *label;
    } cases[] = {{P::ide, P::ide, "Desktop"},     {P::macos, P::macos, "Tablet"}, {P::windows, P::ide, "Tablet"},
                 {P::ios, P::ios, "Mobile"},      {P::android, P::ide, "Mobile"}, {P::chrome, P::ide, "Chrome"},
                 {P::safari, P::ide, "Safari"},   {P::edge, P::ide, "Edge"}};
    for (const auto &c : cases) {
        EXPECT_EQ(PreviewTargetPlatformHelper::normalizePlatform(c.target), c.normal) << c.label;
        EXPECT_EQ(PreviewTargetPlatformHelper::label(c.target), c.label);
    }
}

TEST(LookupOnPathTest, FindsExecutablesOnTheSearchPathOnly)
{
    QTemporaryDir first, second;
    ASSERT_TRUE(test::writeTestFile(first.filePath("tool"), "not executable"));
    ASSERT_TRUE(test::writeTestFile(second.filePath("tool"), "#!/bin/sh\n"));
    // Write permission is left out, but the execute bit is what sets this file apart from its
    // namesake in the first folder.
    QFile(second.filePath("tool")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    ASSERT_TRUE(test::writeTestFile(QDir::current().filePath("orvane_cwd_tool"), "#!/bin/sh\n"));
    QFile(QDir::current().filePath("orvane_cwd_tool")).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // The search path reads first, ".", an empty entry, second. By POSIX convention an empty entry
    // means the current directory, so both middle entries would find orvane_cwd_tool if relative
    // entries counted.
    test::ScopedEnv path("PATH", (first.path() + ":.::" + second.path()).toUtf8());

    // The first folder's tool is met earlier but is not executable, so the search must go on to
    // the second.
    EXPECT_EQ(test::runTask(OrvaneShellEnvironmentHelper::lookupOnPath("tool")), second.filePath("tool"));
    EXPECT_EQ(test::runTask(OrvaneShellEnvironmentHelper::lookupOnPath("orvane_cwd_tool")), std::nullopt)
        << "relative entries are never searched";
    EXPECT_EQ(test::runTask(OrvaneShellEnvironmentHelper::lookupOnPath("missing-tool")), std::nullopt);
    // A full path is not accepted as a name, even though the file exists and is executable.
    EXPECT_EQ(test::runTask(OrvaneShellEnvironmentHelper::lookupOnPath(second.filePath("tool"))), std::nullopt);
    // This file lies in the working directory, outside the temporary folders that clean up after
    // themselves.
    QFile::remove(QDir::current().filePath("orvane_cwd_tool"));
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST(PreviewRunHelperTest, ButtonsFollowTheSessionStateAndTheOpenProject)
{
    using S = DebugSessionState;
    // A failed session is the one state that allows both: the user can run again, or stop to clear
    // the failure.
    const struct {
        S state;
        bool canStart;
        bool canStop;
    } cases[] = {{S::idle, true, false},     {S::starting, false, true}, {S::running, false, true},
                 {S::paused, false, true},   {S::stopped, true, false},  {S::failed, true, true}};
    for (const auto &c : cases) {
        DebugSessionModel session;
        session.state = c.state;
        // Names the state in failure output, since the checks share the same lines for every row.
        SCOPED_TRACE(DebugSessionModel::stateName(c.state).toStdString());
        EXPECT_EQ(PreviewRunHelper::canStart(QString("/work/p"), session), c.canStart);
        EXPECT_FALSE(PreviewRunHelper::canStart(std::nullopt, session));
        // A project root of blanks counts as no project, just like a missing one.
        EXPECT_FALSE(PreviewRunHelper::canStart(QString("  "), session));
        EXPECT_EQ(PreviewRunHelper::canStop(session), c.canStop);
    }
    DebugSessionModel running;
    running.state = S::running;
    // Opening needs two things at once: a running state and an address that is not blank. The last
    // check keeps a good address but pauses the session, and that alone forbids it.
    EXPECT_FALSE(PreviewRunHelper::canOpenInBrowser(running));
    running.previewUrl = QString(" ");
    EXPECT_FALSE(PreviewRunHelper::canOpenInBrowser(running));
    running.previewUrl = QString("https://preview.example/p");
    EXPECT_TRUE(PreviewRunHelper::canOpenInBrowser(running));
    running.state = S::paused;
    EXPECT_FALSE(PreviewRunHelper::canOpenInBrowser(running));
}

} // namespace
} // namespace orvane
