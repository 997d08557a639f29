/*
 * Checks the two listings of a project folder and the choice between disk and memory paths for the
 * explorer. The explorer listing has entries for folders, ending in a slash, while the file
 * listing has files alone. Both are compared in full, order included, and in their direct and
 * awaited forms, which must agree. The fixture writes one tree that both listing tests read.
 */
#include "app/toolchain/flutter_project_scaffold_helper.h"
#include "tests/fixtures/task_runner.h"
#include "tests/toolchain/site_folder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

class ProjectListingsTest : public ::testing::Test {
protected:
    ProjectListingsTest()
    {
        // The tree mixes ranked folders, generated ones and heavy ones. "lib" and "Lib" differ
        // just in case, so the tests need a file system that keeps them apart.
        for (const char *path : {".idea/workspace.xml", "lib/main.dart", "lib/B.dart", "lib/a.dart", "assets/x.png",
                                 "test/t.dart", "build/out.txt", ".dart_tool/p.json", "android/a.gradle",
                                 "web/index.html", "zeta.txt", "Lib/Other.dart", "pubspec.yaml", "pubspec.lock",
                                 "README.md", "app.iml", "node_modules/pkg/index.js", "node_modules/pkg/lib/a.js",
                                 ".git/HEAD", ".git/objects/ab/cdef"})
            site.write(QString::fromLatin1(path), "x");
    }

    test::SiteFolder site;
};

TEST_F(ProjectListingsTest, TheExplorerListingFollowsTheRankTableAndStubsHeavyFolders)
{
    // Folders come before the files of the root. Inside lib the order ignores case, so a.dart
    // precedes B.dart, which plain byte order would reverse. .git/ and node_modules/ appear
    // without their contents, while build/ and .dart_tool/ are listed in full.
    const QStringList expected{
        ".idea/",  ".idea/workspace.xml", "lib/",          "lib/a.dart",     "lib/B.dart",   "lib/main.dart",
        "assets/", "assets/x.png",        "test/",         "test/t.dart",    "build/",       "build/out.txt",
        ".dart_tool/", ".dart_tool/p.json", "android/",    "android/a.gradle", "web/",       "web/index.html",
        ".git/",   "Lib/",                "Lib/Other.dart", "node_modules/", "zeta.txt",     "pubspec.yaml",
        "pubspec.lock", "README.md",      "app.iml"};
    EXPECT_EQ(FlutterProjectScaffoldHelper::listExplorerDiskPathsSync(site.path()), expected);
    EXPECT_EQ(test::runTask(FlutterProjectScaffoldHelper::listExplorerDiskPaths(site.path())), expected);
    // A missing folder gives an empty list instead of an error.
    EXPECT_EQ(FlutterProjectScaffoldHelper::listExplorerDiskPathsSync(site.path() + "/missing"), QStringList{});
}

TEST_F(ProjectListingsTest, TheFileListingLeavesHeavyAndGeneratedFoldersOut)
{
    // The order matches the explorer's, minus the folder entries and everything below .idea,
    // build, .dart_tool, .git and node_modules.
    const QStringList expected{"lib/a.dart",     "lib/B.dart", "lib/main.dart", "assets/x.png", "test/t.dart",
                               "android/a.gradle", "web/index.html", "Lib/Other.dart", "zeta.txt", "pubspec.yaml",
                               "pubspec.lock",   "README.md",  "app.iml"};
    EXPECT_EQ(FlutterProjectScaffoldHelper::listDiskPathsSync(site.path()), expected);
    EXPECT_EQ(test::runTask(FlutterProjectScaffoldHelper::listDiskPaths(site.path())), expected);
}

TEST(ProjectExplorerMergeTest, TheDiskListingWinsAndADiskOnlyProjectNeverFallsBack)
{
    const QStringList memory{"pubspec.yaml", "lib\\main.dart", ""};
    // With the flag set, an empty disk listing stays empty although memory holds paths.
    EXPECT_EQ(FlutterProjectScaffoldHelper::explorerPaths(memory, true, {}), QStringList{});
    // Without the flag, memory fills in: backslashes become slashes, the empty path is dropped and
    // the result is sorted.
    EXPECT_EQ(FlutterProjectScaffoldHelper::explorerPaths(memory, false, {}),
              (QStringList{"lib/main.dart", "pubspec.yaml"}));
    // One disk entry is enough to ignore memory completely, so pubspec.yaml is missing here. Files
    // under .orvane/ are hidden.
    EXPECT_EQ(FlutterProjectScaffoldHelper::explorerPaths(memory, false, {"web\\index.html", ".orvane/notes.md", "lib/"}),
              (QStringList{"lib/", "web/index.html"}));
}

} // namespace
} // namespace orvane
