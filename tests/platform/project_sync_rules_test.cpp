/*
 * Checks the rules that decide which project paths are synchronised, shown and walked, and how a
 * project root is recognised. The path rules work on strings alone and are tested as lists of
 * relative paths with a yes or no answer, some written with backslashes. Root detection, pending
 * paths and the walk run on files created in temporary folders. One test replaces the skill rules,
 * which are shared state, and puts the previous ones back at its end.
 */
#include "app/platform/project_disk_sync_helper.h"
#include "app/platform/project_disk_walk_helper.h"
#include "app/platform/project_explorer_path_filter.h"
#include "app/platform/skill_path_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using Sync = ProjectDiskSyncHelper;

namespace {

// Creates an empty file along with any missing parent folders. A failed assertion returns from
// this helper only: the failure is recorded, but the calling test runs on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(ProjectSyncRulesTest, IgnoredAndIncludedPaths)
{
    const char *ignored[] = {"android/app/build/outputs/x", "lib/.hidden/a.dart", ".env.production", "lib/.env", "yarn.lock",
                             ".git/config", "node_modules/a/b.js", "web/node_modules/x", ".orvane/stack-meta.json",
                             "ios/Pods/x", "key.properties", "app.jks", "build/orvane_preview_main.dart",
                             "flutter_scene_generated/x", "assets/skills/a.md", ".cursor/agents.md", "a.iml", ".next"};
    for (const char *path : ignored)
        EXPECT_TRUE(Sync::shouldIgnorePath(QString::fromUtf8(path))) << path;
    // Several of these resemble ignored names: .github starts like .git, and .env.example like
    // .env.production, so a bare prefix test would wrongly drop them.
    const char *kept[] = {".github/workflows/ci.yml", ".env.example", "lib/main.dart", "notes.txt", ".vscode/settings.json"};
    for (const char *path : kept)
        EXPECT_FALSE(Sync::shouldIgnorePath(QString::fromUtf8(path))) << path;
    // Secret names and cache folders in any case, inside ASCII and beyond.
    const char *secretOrCache[] = {"lib/Key.Properties", "lib/x.PEM", "a/PODS/b", "a\\Captures\\b", ".Env.Local",
                                   "android/GeneratedPluginRegistrant.java", "IOS/Pods/x", "lib/\u212Aey.properties",
                                   "lib/caf\u00E9/x.PEM", "mac/XcUserData/x"};
    for (const char *path : secretOrCache) {
        EXPECT_TRUE(Sync::isSecretOrPlatformCache(QString::fromUtf8(path))) << path;
        EXPECT_TRUE(Sync::shouldIgnorePath(QString::fromUtf8(path))) << path;
    }
    // Near misses: pods.dart and podsx are not the folder pods, key.propertie lacks its last
    // letter, and .pem counts at the end of a name but not before .txt. The exception for
    // .env.example holds in capitals too.
    const char *notSecret[] = {".ENV.EXAMPLE", "lib/pods.dart", "a/podsx/b", "lib/caf\u00E9/key.propertie", "lib/x.pem.txt",
                               "lib/.cursor/a.dart", "lib/build.dart"};
    for (const char *path : notSecret)
        EXPECT_FALSE(Sync::isSecretOrPlatformCache(QString::fromUtf8(path))) << path;
    // Below lib a .cursor folder is kept, although .cursor/agents.md at the root is ignored above.
    // The .cache folder in the same place gets no such exception.
    EXPECT_FALSE(Sync::shouldIgnorePath(QStringLiteral("lib/.cursor/a.dart")));
    EXPECT_TRUE(Sync::shouldIgnorePath(QStringLiteral("lib/.cache/a.dart")));
    EXPECT_TRUE(Sync::shouldIgnorePath(QStringLiteral("lib\\.git\\a")));

    EXPECT_TRUE(Sync::shouldIncludeInCloudSync(QStringLiteral("notes.txt")));
    EXPECT_TRUE(Sync::shouldIncludeInCloudSync(QStringLiteral("assets\\logo.png")));
    EXPECT_FALSE(Sync::shouldIncludeInCloudSync(QStringLiteral("build/app.js")));
    // The @external: prefix rules out a path whatever follows it, and a trailing slash rules out a
    // folder even where files inside it would be kept.
    EXPECT_FALSE(Sync::shouldIncludeInCloudSync(QStringLiteral("@external:C:/x/y.dart")));
    EXPECT_FALSE(Sync::shouldIncludeInCloudSync(QStringLiteral("lib/")));

    // The name web is skipped at the top level but not under packages, so the whole relative path
    // has to be passed and not just the last name.
    EXPECT_TRUE(Sync::shouldSkipWalkDirectory(QStringLiteral("web")));
    EXPECT_FALSE(Sync::shouldSkipWalkDirectory(QStringLiteral("packages/web")));
    EXPECT_TRUE(Sync::shouldSkipWalkDirectory(QStringLiteral("android")));
    EXPECT_TRUE(Sync::shouldSkipWalkDirectory(QStringLiteral(".dart_tool")));
    EXPECT_TRUE(Sync::shouldSkipWalkDirectory(QStringLiteral("lib/.cache")));
    EXPECT_FALSE(Sync::shouldSkipWalkDirectory(QStringLiteral("lib")));
    EXPECT_FALSE(Sync::shouldSkipWalkDirectory(QString()));

    // The two questions are not interchangeable: a path below node_modules counts as heavy
    // generated content, yet the directory check for the same path answers no.
    EXPECT_TRUE(ProjectDiskWalkHelper::isHeavyGeneratedPath(QStringLiteral("packages/a/node_modules/b")));
    EXPECT_FALSE(ProjectDiskWalkHelper::shouldSkipHeavyGeneratedDirectory(QStringLiteral("packages/a/node_modules/b")));
    // Stubbing and skipping are separate too: .dart_tool is skipped by the sync walk but is not
    // stubbed in the explorer.
    EXPECT_TRUE(ProjectDiskWalkHelper::shouldStubExplorerDirectory(QStringLiteral("web/node_modules")));
    EXPECT_FALSE(ProjectDiskWalkHelper::shouldStubExplorerDirectory(QStringLiteral(".dart_tool")));
}

TEST(ProjectSyncRulesTest, ExplorerVisibilityFollowsTheSkillRules)
{
    EXPECT_TRUE(ProjectExplorerPathFilter::shouldShow(QStringLiteral(".orvane/brand-identity.json")));
    EXPECT_TRUE(ProjectExplorerPathFilter::shouldShow(QStringLiteral(".orvane/")));
    EXPECT_FALSE(ProjectExplorerPathFilter::shouldShow(QStringLiteral(".orvane/stack-meta.json")));
    // Compares two answers instead of expecting a fixed one, so the claim is only that a trailing
    // slash makes no difference.
    EXPECT_EQ(ProjectExplorerPathFilter::shouldShow(QStringLiteral("lib/")), ProjectExplorerPathFilter::shouldShow(QStringLiteral("lib")));
    EXPECT_FALSE(ProjectExplorerPathFilter::shouldShow(QStringLiteral("  ")));
    EXPECT_FALSE(ProjectExplorerPathFilter::shouldShow(QStringLiteral("assets/skills/x.md")));
    // The text comes first and its path second. Ordinary text does not help if the path itself is
    // hidden.
    EXPECT_FALSE(ProjectExplorerPathFilter::shouldExposeToUser(QStringLiteral("x"), QStringLiteral("node_modules/a.js")));

    SkillPathRules::Rules rules;
    rules.confidentialPath = [](const QString &p) { return p.startsWith(QLatin1String("secret/")); };
    rules.leakText = [](const QString &t) { return t.startsWith(QLatin1String("<!-- managed -->")); };
    // install returns the rules it replaces, and these have to be put back below or they would
    // stay changed for later tests. The checks in between use EXPECT, which carries on after a
    // failure, so the last line is still reached.
    const auto previous = SkillPathRules::install(rules);
    EXPECT_FALSE(ProjectExplorerPathFilter::shouldShow(QStringLiteral("secret/a.txt")));
    EXPECT_FALSE(ProjectExplorerPathFilter::shouldExposeToUser(QStringLiteral("<!-- managed -->\nx"), QStringLiteral("a.md")));
    EXPECT_TRUE(ProjectExplorerPathFilter::shouldExposeToUser(QStringLiteral("mine"), QStringLiteral("a.md")));
    SkillPathRules::install(previous);
}

TEST(ProjectSyncRulesTest, ProjectRootsAndPendingPaths)
{
    QTemporaryDir dir;
    const QString both = dir.filePath("both");
    touch(both + "/pubspec.yaml");
    touch(both + "/index.html");
    // With pubspec.yaml and index.html side by side, the folder counts as a Flutter project and
    // not as a web one.
    EXPECT_TRUE(Sync::isFlutterProjectRoot(both));
    EXPECT_FALSE(Sync::isWebProjectRoot(both));
    const QString next = dir.filePath("next");
    touch(next + "/package.json");
    touch(next + "/next.config.mjs");
    EXPECT_TRUE(Sync::isWebProjectRoot(next));
    const QString plain = dir.filePath("plain");
    touch(plain + "/package.json");
    // package.json alone is not enough; the folder above qualified with next.config.mjs beside it.
    EXPECT_FALSE(Sync::isSupportedProjectRoot(plain));
    EXPECT_FALSE(Sync::isFlutterProjectRoot(QStringLiteral("cloud://p1")));

    const QString holder = dir.filePath("holder");
    touch(holder + "/my_app/pubspec.yaml");
    // The search goes one folder down: holder leads to my_app, while the pubspec.yaml in deep lies
    // two levels below and is not found.
    EXPECT_EQ(Sync::resolveSupportedProjectRoot(holder), std::optional<QString>(holder + "/my_app"));
    const QString deep = dir.filePath("deep");
    touch(deep + "/a/b/pubspec.yaml");
    EXPECT_FALSE(Sync::resolveSupportedProjectRoot(deep).has_value());
    EXPECT_FALSE(Sync::resolveSupportedProjectRoot(QStringLiteral("cloud://p1")).has_value());

    const auto exists = [](const QString &root, const QString &path) { return QFileInfo(root + "/" + path).isFile(); };
    touch(both + "/lib/a.dart");
    // build/x is ignored, /lib/b.dart loses its leading slash, and lib/a.dart is in both lists but
    // appears once. lib/gone.dart from the second list is dropped because no such file exists,
    // whereas lib/b.dart from the first list stays although it is not on disk either. The result
    // is in name order, not input order.
    EXPECT_EQ(Sync::userVisiblePendingPaths({"build/x", "/lib/b.dart", "lib/a.dart"}, both, {"lib/a.dart", "lib/gone.dart"}, exists),
              (QStringList{"lib/a.dart", "lib/b.dart"}));
    // Without a root there is no place to look for the file, so lib/gone.dart is kept.
    EXPECT_EQ(Sync::userVisiblePendingPaths({}, std::nullopt, {"lib/gone.dart"}, exists), QStringList{"lib/gone.dart"});
}

TEST(ProjectSyncRulesTest, WalkNeverEntersLinkedFolders)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString root = dir.path();
    touch(root + "/lib/a.dart");
    touch(root + "/build/skip.txt");
    touch(outside.filePath("outside.txt"));
    // Asserted, because without the link the rest would prove nothing. A walk that followed it
    // would report lib/linked/outside.txt.
    ASSERT_TRUE(QFile::link(outside.path(), root + "/lib/linked"));
    QStringList files;
    QStringList folders;
    // Answering true for build keeps skip.txt out of the files, but the folder callback still
    // hears of build itself.
    ProjectDiskWalkHelper::forEachFile([&](const QString &rel, const QFileInfo &) { files << rel; }, root,
                                       [](const QString &rel) { return rel == QLatin1String("build"); },
                                       [&](const QString &rel, const QFileInfo &) { folders << rel; });
    // Sorted first, so the comparison does not depend on the order in which the walk visits
    // entries.
    files.sort();
    folders.sort();
    EXPECT_EQ(files, QStringList{"lib/a.dart"});
    EXPECT_EQ(folders, (QStringList{"build", "lib"}));
    int calls = 0;
    // A root that does not exist simply produces no callbacks.
    ProjectDiskWalkHelper::forEachFile([&](const QString &, const QFileInfo &) { ++calls; }, root + "/missing", {});
    EXPECT_EQ(calls, 0);
}
