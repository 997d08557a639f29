/*
 * Checks how ProjectWorkspaceHelper turns loosely written paths into project-relative ones,
 * decides whether a disk folder belongs to a project, and lists a project's text files. Tests that
 * need a disk build a small tree in a QTemporaryDir, which is deleted when the test's scope ends.
 * The last test also fills CloudWorkspaceFileCache, which is reached through static calls, so it
 * clears that cache before and after use. Log text is part of what is checked, because a rejected
 * folder has to say which names differed.
 */
#include "app/project/project_workspace_helper.h"

#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using Helper = ProjectWorkspaceHelper;

namespace {

// Parent folders come first because QFile::open does not create them. WriteOnly truncates, so
// writing a path again replaces its text, as is done with pubspec.yaml below. ASSERT_TRUE returns
// from this helper alone, so after a failed open the calling test still runs on.
void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Uid and language are derived from the path, and the project id is fixed at p1, so entries differ
// in path and content alone.
FileModel cloudFile(const QString &path, const QString &content = QString())
{
    return FileModel{FileModel::uidForPath(path), "p1", path, content, Helper::languageForPath(path), {}};
}

} // namespace

TEST(PathResolutionTest, ResolvesMentionedPaths)
{
    using R = std::optional<QString>;
    EXPECT_EQ(Helper::resolveProjectRelativePath("./lib/main.dart"), R("lib/main.dart"));
    // Backslashes have to be turned into slashes before the root is compared, or "C:/p" would not
    // match here.
    EXPECT_EQ(Helper::resolveProjectRelativePath("C:\\p\\lib\\a.dart", QStringLiteral("C:/p")), R("lib/a.dart"));
    // The root may also sit in the middle of the path: everything up to and including "C:/p" is
    // cut, which leaves lib/a.dart.
    EXPECT_EQ(Helper::resolveProjectRelativePath("/home/u/C:/p/lib/a.dart", QStringLiteral("C:/p")), R("lib/a.dart"));
    EXPECT_EQ(Helper::resolveProjectRelativePath("@external:/x/y.dart"), R("@external:/x/y.dart"));
    // Two known files end in button.dart, so the bare name is ambiguous and comes back unchanged.
    // In the next case the blank entry does not count, one candidate remains and its full path is
    // the answer.
    EXPECT_EQ(Helper::resolveProjectRelativePath("button.dart", std::nullopt, {"lib/src/button.dart", "test/button.dart"}),
              R("button.dart"));
    EXPECT_EQ(Helper::resolveProjectRelativePath("button.dart", std::nullopt, {"lib/src/button.dart", "  "}),
              R("lib/src/button.dart"));
    // The match ignores case, but the result takes the spelling of the known file.
    EXPECT_EQ(Helper::resolveProjectRelativePath("LIB/main.dart", std::nullopt, {"lib/Main.dart"}), R("lib/Main.dart"));
    EXPECT_EQ(Helper::resolveProjectRelativePath("/abs/proj/lib/x.dart", std::nullopt, {"lib/x.dart"}), R("lib/x.dart"));
    // With neither a root nor known files, the path is still cut back to its lib/ part. A cloud
    // root with a list that does not match gives the same answer.
    EXPECT_EQ(Helper::resolveProjectRelativePath("some/other/lib/x.dart"), R("lib/x.dart"));
    EXPECT_EQ(Helper::resolveProjectRelativePath("some/other/lib/x.dart", QStringLiteral("cloud://p1"), {"a.dart"}),
              R("lib/x.dart"));
    // Nothing is left of these once blanks, slashes and "./" are gone; the answer must then be
    // nullopt, not an empty string.
    for (const char *blank : {"", "   ", "/", "./", "/./"})
        EXPECT_FALSE(Helper::resolveProjectRelativePath(QString::fromUtf8(blank)).has_value()) << blank;
}

TEST(PathResolutionTest, SingleNamesAreFoundUnderOneProjectFolder)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    writeText(root + "/web/index.html", "<html>");
    // One folder holds index.html, so the name is expanded. Once lib/ holds a second one, the name
    // is ambiguous and stays bare.
    EXPECT_EQ(Helper::resolveProjectRelativePath("index.html", root), std::optional<QString>("web/index.html"));
    writeText(root + "/lib/index.html", "<html>");
    EXPECT_EQ(Helper::resolveProjectRelativePath("index.html", root), std::optional<QString>("index.html"));
}

TEST(PathResolutionTest, LinkedFolderMustHoldTheProject)
{
    test::LogCapture logs;
    QTemporaryDir dir;
    const QString folder = dir.path();
    writeText(folder + "/pubspec.yaml", "name: other_app\n");
    writeText(folder + "/lib/main.dart", "x");
    // Both sides have lib/main.dart, but the manifests name other_app and my_app. Differing
    // package names are enough to reject the folder.
    const QList<FileModel> cloud{cloudFile("pubspec.yaml", "name: my_app\n"), cloudFile("lib/main.dart")};
    EXPECT_FALSE(Helper::diskPathMatchesProjectSources(folder, cloud, QStringLiteral("My App")));
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectWorkspaceHelper: linked folder pubspec name \"other_app\" != project package \"my_app\" — rejecting ")));

    writeText(folder + "/pubspec.yaml", "name: my_app\n");
    // Without a cloud manifest the expected package name is derived from the project title: "My
    // App" agrees with my_app on disk, while "Other" becomes "other" and does not.
    const QList<FileModel> noPubspec{cloudFile("lib/main.dart")};
    EXPECT_TRUE(Helper::diskPathMatchesProjectSources(folder, noPubspec, QStringLiteral("My App")));
    EXPECT_FALSE(Helper::diskPathMatchesProjectSources(folder, noPubspec, QStringLiteral("Other")));
    EXPECT_TRUE(logs.contains(QStringLiteral("!= expected \"other\"")));

    // None of these 25 files is on disk, so the folder is refused even with no title to compare.
    // An empty list asks for nothing and passes, as long as the folder is a real one on disk.
    QList<FileModel> missing;
    for (int i = 0; i < 25; ++i)
        missing.append(cloudFile(QStringLiteral("lib/m%1.dart").arg(i)));
    EXPECT_FALSE(Helper::diskPathMatchesProjectSources(folder, missing, std::nullopt));
    EXPECT_TRUE(Helper::diskPathMatchesProjectSources(folder, {}, std::nullopt));
    EXPECT_FALSE(Helper::diskPathMatchesProjectSources(QStringLiteral("cloud://p1"), {}, std::nullopt));
    EXPECT_FALSE(Helper::diskPathMatchesProjectSources(folder + "/none", {}, std::nullopt));
}

TEST(PathResolutionTest, LanguagesAndTextCatalogues)
{
    EXPECT_EQ(Helper::languageForPath("App.TSX"), QStringLiteral("javascript"));
    EXPECT_EQ(Helper::languageForPath("build.gradle.kts"), QStringLiteral("kotlin"));
    EXPECT_EQ(Helper::languageForPath("Info.plist"), QStringLiteral("xml"));
    EXPECT_EQ(Helper::languageForPath("notes.txt"), QStringLiteral("text"));
    EXPECT_EQ(Helper::languageForPath("a.mts"), QStringLiteral("typescript"));

    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString root = dir.path();
    writeText(root + "/lib/b.dart", "b");
    writeText(root + "/lib/a.dart", "a");
    // This file, the image and .env must all be absent from the listing.
    writeText(root + "/build/x.dart", "x");
    writeText(root + "/assets/logo.png", "png");
    writeText(root + "/.env", "SECRET=1");
    writeText(outside.filePath("o.dart"), "outside");
    // Both links lead out of the project, one as a folder and one as a file. Neither may bring
    // outside content into the listing.
    ASSERT_TRUE(QFile::link(outside.path(), root + "/lib/linked"));
    ASSERT_TRUE(QFile::link(outside.filePath("o.dart"), root + "/lib/leak.dart"));
    const QList<FileModel> files = Helper::textFilesFromDisk(QStringLiteral("p1"), root);
    QStringList paths;
    for (const FileModel &f : files)
        paths << f.path;
    // b.dart was written before a.dart, so this order comes from sorting, not from creation.
    EXPECT_EQ(paths, (QStringList{"lib/a.dart", "lib/b.dart"}));
    EXPECT_EQ(files.first().uid, QStringLiteral("lib__a.dart"));
    EXPECT_EQ(files.first().content, QStringLiteral("a"));
    EXPECT_EQ(files.first().language, QStringLiteral("dart"));
    EXPECT_TRUE(Helper::textFilesFromDisk(QStringLiteral("p1"), root + "/missing").isEmpty());

    CloudWorkspaceFileCache::clear();
    // The arguments are content, path and project id, in that order.
    CloudWorkspaceFileCache::putFile(QStringLiteral("held"), QStringLiteral("lib/a.dart"), QStringLiteral("p1"));
    // Of the four listed paths the image and the .dart_tool entry are filtered out, leaving two.
    // lib/a.dart has held content; lib/listed.dart is known by name alone, so its content is
    // empty.
    CloudWorkspaceFileCache::publishListing({"lib/a.dart", "lib/listed.dart", "assets/x.png", ".dart_tool/x.json"},
                                            QStringLiteral("p1"));
    const QList<FileModel> cloud = Helper::textFilesFromDisk(QStringLiteral("p1"), QStringLiteral("cloud://p1"));
    ASSERT_EQ(cloud.size(), 2);
    EXPECT_EQ(cloud.at(0).content, QStringLiteral("held"));
    EXPECT_EQ(cloud.at(1).path, QStringLiteral("lib/listed.dart"));
    EXPECT_EQ(cloud.at(1).content, QString());
    CloudWorkspaceFileCache::clear();
}
