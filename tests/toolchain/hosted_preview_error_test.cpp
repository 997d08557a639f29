/*
 * Checks how the raw failure text of a hosted web preview is turned into a sentence for the user,
 * a decision whether the agent is asked to fix it, and a list of source locations. The first test
 * feeds in whole error strings, the second compiler logs, and the third raw text together with
 * locations that are already parsed. The helper's functions are static and get everything as
 * arguments, so the tests share just two constant strings and can run in any order.
 */
#include "app/toolchain/hosted_preview_error_helper.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Locations = QList<HostedPreviewErrorLocation>;

// Three rows below expect this one sentence: a corrupted installation during the package fetch, an
// incomplete SDK, and a corruption notice that carries no prefix.
const QString kSdk = "The workspace Flutter SDK is still being prepared. Press Play to retry.";
// The trailing blank line separates the instruction from the compiler output; the prompt is
// compared exactly, so a change in spacing here fails the test.
const QString kPrompt = "The web preview failed to compile. Fix these errors so the project builds.\n\n";

TEST(HostedPreviewErrorTest, TheFirstMatchingRuleGivesTheSentenceAndOnlyCompilerErrorsAskTheAgent)
{
    // The sentence and the agent decision are independent: the out_of_memory row shows a fixed
    // sentence, yet still asks the agent because its text holds a compiler error in lib/a.dart. An
    // "Error:" alone is not enough, as the flutter_tools and SocketException rows show, and
    // neither is build_failed without the workspace_web_build prefix. Codes such as not_flutter
    // must match whole: "not_flutter yet" comes back as plain detail.
    const struct {
        QString error;
        QString sentence;
        bool asksAgent;
    } cases[] = {
        {"Bad state: workspace_web_build:build_failed: out_of_memory lib/a.dart:1: Error: x", "This project ran out of memory.", true},
        {"workspace_web_build:pub_get_failed: Installation appears corrupted", kSdk, false},
        {"workspace_web_build:pub_get_failed: version solving failed", "version solving failed", false},
        {"workspace_web_build:pub_get_failed", "Could not fetch Dart packages. Press Play to retry.", false},
        {"Bad state:   workspace_web_build:build_failed: lib/main.dart:3:5: Error: Expected ';'",
         "lib/main.dart:3:5: Error: Expected ';'", true},
        {"workspace_web_build:build_failed: /sdk/packages/flutter_tools/lib/x.dart: Error: crash",
         "/sdk/packages/flutter_tools/lib/x.dart: Error: crash", false},
        {"workspace_web_build:build_failed: SocketException: Error: reset", "SocketException: Error: reset", false},
        {"workspace_web_build:build_failed", "Could not compile the web preview. Press Play to retry.", false},
        {"workspace_web_build:build_failed: warnings only", "warnings only", false},
        {"workspace_web_build:flutter_sdk_incomplete", kSdk, false},
        {"Flutter installation appears corrupted", kSdk, false},
        {"workspace_web_build:flock /ws/_orvane/locks/sdk", "The cloud workspace could not prepare Flutter. Press Play to retry.", false},
        {"workspace_web_build:not_flutter", "This project has no pubspec.yaml, so web preview cannot run.", false},
        {"workspace_web_build:not_flutter yet", "not_flutter yet", false},
        {"Timed out: Hosted Web Build", "The preview took too long. Press Play to retry.", false},
        {"workspace_http_503", "The cloud workspace is not reachable. Press Play to retry.", false},
        {"Future not completed", "The cloud workspace is not reachable. Press Play to retry.", false},
        {"gateway said build_failed: lib/a.dart:1: Error: x", "gateway said build_failed: lib/a.dart:1: Error: x", false},
        {"Bad state: workspace_web_build:", "Could not build the hosted web preview.", false},
        {"", "Could not build the hosted web preview.", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        EXPECT_EQ(HostedPreviewErrorHelper::userMessage(c.error), c.sentence);
        EXPECT_EQ(HostedPreviewErrorHelper::shouldAskAgentToFix(c.error), c.asksAgent);
        // The prompt has to be empty exactly when the agent is not asked, so the two functions
        // cannot drift apart.
        EXPECT_EQ(HostedPreviewErrorHelper::agentFixPrompt(c.error).isEmpty(), !c.asksAgent);
    }
    // The prefix is stripped before the error goes into the prompt.
    EXPECT_EQ(HostedPreviewErrorHelper::agentFixPrompt("workspace_web_build:build_failed: lib/main.dart:3:5: Error: x"),
              kPrompt + "lib/main.dart:3:5: Error: x");
}

TEST(HostedPreviewErrorTest, LocationsComeFromTheProjectsOwnSourcesEachOnceAtMostEight)
{
    // A bare location is joined with the error line after it, and a missing column becomes 1, so
    // "lib/a.dart:10:" turns into "lib/a.dart:10:1: Error: ...". "lib/b.dart:2:" stays as it is
    // because "plain" is no error line, and the blank line is dropped.
    EXPECT_EQ(HostedPreviewErrorHelper::coalesceCompilerLocationLines(
                  {"  lib/a.dart:10:  ", "Error: Undefined name 'x'.", "", "lib/b.dart:2:", "plain", "tail"}),
              (QStringList{"lib/a.dart:10:1: Error: Undefined name 'x'.", "lib/b.dart:2:", "plain", "tail"}));

    QString log = "Compiling lib/main.dart for the Web...\r\n"
                  "lib/a.dart:10:\nError: Undefined name 'x'.\n"
                  "/root/.pub-cache/hosted/pub.dev/foo-1.0.0/lib/src/foo.dart:4:2: Error: Old API.\n"
                  "/opt/flutter/packages/flutter/lib/src/widgets/framework.dart:9:1: Error: SDK.\n"
                  "lib/a.dart:10:7: Error: The same place again.\n"
                  "web/index.dart:1:1: Error: Not a source folder.\n";
    for (int i = 1; i <= 20; ++i)
        log += QStringLiteral("file:///C:/work/app/lib/main.dart:%1:3: Error: Problem %1.\n").arg(i);
    const Locations found = HostedPreviewErrorHelper::parseLocations(log);
    ASSERT_EQ(found.size(), 8);
    EXPECT_EQ(found[0].path, "lib/a.dart");
    EXPECT_EQ(found[0].line, 10);
    EXPECT_EQ(found[0].column, 1);
    EXPECT_EQ(found[0].message, "Undefined name 'x'.");
    EXPECT_EQ(found[1].path, "lib/main.dart");
    EXPECT_EQ(found[1].line, 1);
    EXPECT_EQ(found[1].column, 3);
    EXPECT_EQ(found[1].message, "Problem 1.");
    EXPECT_EQ(found[7].label(), "lib/main.dart:7");

    // Without a main text the extra lines are parsed alone, and "package:app/" is rewritten to
    // "lib/".
    const Locations joined = HostedPreviewErrorHelper::parseLocations(std::nullopt, {"package:app/src/b.dart:3:", "Error: y"});
    EXPECT_EQ(joined, (Locations{{"lib/src/b.dart", 3, 1, "y"}}));
    // The whole text is scanned once when no line holds a location.
    const Locations whole = HostedPreviewErrorHelper::parseLocations(QString("lib/c.dart:4: Error:\n  Bad thing"));
    // Equality leaves the message out: the expected one is empty here while the next check reads
    // "Bad thing". That is why the message is compared separately.
    ASSERT_EQ(whole, (Locations{{"lib/c.dart", 4, 1, ""}}));
    EXPECT_EQ(whole.first().message, "Bad thing");
    EXPECT_EQ(HostedPreviewErrorHelper::parseLocations(QString("Error: no place\nbuild failed")), Locations{});
}

TEST(HostedPreviewErrorTest, TheDisplayTextPrefersTheFirstLocationsMessageOverGenericLines)
{
    const Locations one{{"lib/main.dart", 3, 5, "Expected ';' after this."}};
    // Blank text stays blank even when a location exists. Generic lines such as "Compilation
    // failed" give way to the location's message, but a specific one such as "Disk full" wins over
    // it. The notice about newer packages is removed and runs of spaces shrink to one. When the
    // location's message is empty too, the result is empty rather than the generic line.
    const struct {
        QString raw;
        Locations locations;
        QString shown;
    } cases[] = {
        {"   ", one, ""},
        {"Error:  Compilation failed.", one, "Expected ';' after this."},
        {"Target dart2js failed\n  Error: Failed to compile application for the Web.", one, "Expected ';' after this."},
        {"lib/main.dart:3:5: Error: Expected ';' after this.\nError: Compilation failed.", one, "Expected ';' after this."},
        {"Something went wrong: Error: Disk full", one, "Disk full"},
        {"3 packages have newer versions incompatible with dependency constraints. Build   stopped", {}, "Build stopped"},
        {"Error: Compilation failed.", {{"lib/a.dart", 1, 1, ""}}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HostedPreviewErrorHelper::displayMessage(c.raw, c.locations), c.shown) << c.raw.toStdString();
}

} // namespace
} // namespace orvane
