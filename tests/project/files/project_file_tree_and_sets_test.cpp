/*
 * Checks the helpers that turn paths and files into what the project shows, runs, exports and
 * creates. Flat path lists become a sorted tree; file models from the disk, the cloud cache and
 * the caller are merged by path, with unsaved editor text laid over them. Disk reads are cached
 * per revision, so the tests reset that static cache and change the revision when they want a
 * fresh read. The last test pins the list of new file types and how a typed name becomes a file
 * name.
 */
#include "app/platform/project_new_file_types_helper.h"
#include "app/project/files/project_file_tree_rezerer.h"
#include "app/project/project_disk_read_cache.h"
#include "app/project/project_workspace_helper.h"

#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using Helper = ProjectWorkspaceHelper;

namespace {

// "name" for a file, "name/" for a folder, children in brackets.
QString treeShape(const ProjectFileNode &node)
{
    // A folder without children ends here with no brackets, so an empty assets folder prints as
    // "assets/".
    QString out = node.name + (node.isFile ? QString() : QStringLiteral("/"));
    if (node.children.isEmpty())
        return out;
    QStringList parts;
    for (const ProjectFileNode &child : node.children)
        parts << treeShape(child);
    return out + QLatin1Char('[') + parts.join(QLatin1Char(' ')) + QLatin1Char(']');
}

void putSetFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

FileModel setModel(const QString &path, const QString &content)
{
    // The uid comes from the path, so two models for one path share it: lib/src/a.dart gives
    // lib__src__a.dart.
    return FileModel{FileModel::uidForPath(path), QStringLiteral("p1"), path, content, QStringLiteral("dart"), {}};
}

// Keeps the list order, so comparing the strings also checks sorting and which source won.
QStringList setPaths(const QList<FileModel> &files)
{
    QStringList out;
    for (const FileModel &f : files)
        out << f.path + QLatin1Char('=') + f.content;
    return out;
}

} // namespace

TEST(ProjectFileTreeTest, BuildsSortedTreeFromFlatPaths)
{
    struct Case {
        QStringList paths;
        const char *shape;
    };
    // A trailing slash marks a folder, and naming it again after its content adds no second node.
    // A path first listed as a file becomes a folder when another path runs through it, in either
    // order. Spaces are trimmed, backslashes become slashes, doubled slashes collapse and empty
    // entries vanish. Folders sort before files, and files such as pubspec.yaml, README.md and
    // LICENSE come ahead of ordinary ones, in subfolders too: lib lists pubspec.yaml before
    // a.dart.
    const Case cases[] = {
        {{"lib/main.dart", "lib/", "README.md", "pubspec.yaml", "assets/"},
         "app/[assets/ lib/[main.dart] pubspec.yaml README.md]"},
        {{"a/b", "a/b/c"}, "app/[a/[b/[c]]]"},
        {{"a/b/c", "a/b"}, "app/[a/[b/[c]]]"},
        {{"  lib\\x.dart ", "", "lib//y.dart", "b.txt", "A.txt", "LICENSE", "package.json", "yarn.lock",
          "changelog.md", "l10n.yaml", "analysis_options.yaml", "pubspec.lock"},
         "app/[lib/[x.dart y.dart] pubspec.lock package.json yarn.lock LICENSE changelog.md analysis_options.yaml "
         "l10n.yaml A.txt b.txt]"},
        {{"lib/z/", "lib/pubspec.yaml", "lib/a.dart", "lib/B/"}, "app/[lib/[B/ z/ pubspec.yaml a.dart]]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(treeShape(ProjectFileTreeRezerer::buildFromPaths(c.paths, QStringLiteral("app"))),
                  QString::fromUtf8(c.shape))
            << c.paths.join(QLatin1Char(',')).toStdString();

    // The slash left after trimming makes b.dart a folder in spite of its extension.
    const ProjectFileNode tree =
        ProjectFileTreeRezerer::buildFromPaths({"lib/src/a.dart", " lib\\b.dart/ ", "x.md"}, QStringLiteral("app"));
    // The root's path is empty, so child paths are relative and have no leading slash.
    EXPECT_EQ(tree.path, QString());
    const ProjectFileNode &lib = tree.children.at(0);
    EXPECT_EQ(lib.path, QStringLiteral("lib"));
    EXPECT_EQ(lib.children.at(0).path, QStringLiteral("lib/b.dart"));
    EXPECT_FALSE(lib.children.at(0).isFile);
    EXPECT_EQ(lib.children.at(1).children.at(0).path, QStringLiteral("lib/src/a.dart"));
    EXPECT_EQ(tree.children.at(1).path, QStringLiteral("x.md"));
}

TEST(ProjectFileSetsTest, MergeKeepsTheSecondListOnEqualPaths)
{
    const QList<FileModel> disk{setModel("lib/b.dart", "disk"), setModel("lib/a.dart", "disk")};
    const QList<FileModel> given{setModel("lib/b.dart", "given"), setModel("lib/c.dart", "given")};
    // The merged list is sorted by path, although disk starts with b. The second list wins for
    // b.dart, so its text is "given".
    EXPECT_EQ(setPaths(Helper::mergeFileModelsByPath(disk, given)),
              (QStringList{"lib/a.dart=disk", "lib/b.dart=given", "lib/c.dart=given"}));
    EXPECT_EQ(Helper::mergeFileModelsByPath({}, given), given);
    // With nothing to merge the list comes back as it was, with b still ahead of a.
    EXPECT_EQ(Helper::mergeFileModelsByPath(disk, {}), disk);
}

TEST(ProjectFileSetsTest, DartFilesComeFromLibOnly)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // A project without a lib folder gives an empty list, not an error.
    EXPECT_TRUE(Helper::dartFilesFromDisk(QStringLiteral("p1"), root).isEmpty());
    putSetFile(root + "/lib/b.dart", "b");
    putSetFile(root + "/lib/src/a.dart", "a");
    putSetFile(root + "/lib/notes.md", "n");
    putSetFile(root + "/test/t.dart", "t");
    // A lone 0xE9 byte is not valid UTF-8. The file is left out and logged, while the other files
    // are still returned.
    putSetFile(root + "/lib/bad.dart", "caf\xe9");
    test::LogCapture logs;
    const QList<FileModel> files = Helper::dartFilesFromDisk(QStringLiteral("p1"), root);
    EXPECT_EQ(setPaths(files), (QStringList{"lib/b.dart=b", "lib/src/a.dart=a"}));
    EXPECT_EQ(files.at(1).uid, QStringLiteral("lib__src__a.dart"));
    EXPECT_EQ(files.at(1).language, QStringLiteral("dart"));
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectWorkspaceHelper.dartFilesFromDisk: ")));

    CloudWorkspaceFileCache::clear();
    CloudWorkspaceFileCache::putFile(QStringLiteral("x"), QStringLiteral("lib/x.dart"), QStringLiteral("p1"));
    // y.dart is listed but has no cached text, so it comes back with empty content. web/z.dart
    // lies outside lib and is dropped.
    CloudWorkspaceFileCache::publishListing({"lib/x.dart", "lib/y.dart", "web/z.dart"}, QStringLiteral("p1"));
    EXPECT_EQ(setPaths(Helper::dartFilesFromDisk(QStringLiteral("p1"), QStringLiteral("cloud://p1"))),
              (QStringList{"lib/x.dart=x", "lib/y.dart="}));
    CloudWorkspaceFileCache::clear();
}

TEST(ProjectFileSetsTest, RunningFilesTakeUnsavedTextAndTheCacheReadsOncePerRevision)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The cache is static, and revision 1 might otherwise already hold results.
    ProjectDiskReadCache::reset();
    putSetFile(root + "/lib/main.dart", "disk");
    putSetFile(root + "/README.md", "readme");
    const QList<FileModel> given{setModel("lib/extra.dart", "given")};
    // Stands in for the open editors: nullopt means no unsaved text, so the disk content is used.
    const auto edited = [](const QString &path) -> std::optional<QString> {
        if (path == QLatin1String("lib/main.dart"))
            return QStringLiteral("unsaved");
        return std::nullopt;
    };

    const auto preview = [](QList<FileModel> files, Helper::EditedTextLookup lookup, std::optional<QString> at,
                            QString projectId, QString typeId) {
        // The revision is fixed at 1, so the previews below also fill the cache that the later
        // size checks rely on.
        return test::runTask(Helper::runtimePreviewFiles(files, 1, lookup, at, projectId, typeId));
    };
    // Without a root or a project id nothing is read from disk, and the caller's files come back
    // unchanged.
    EXPECT_EQ(preview(given, edited, std::nullopt, QStringLiteral("p1"), "flutter_app"), given);
    EXPECT_EQ(preview(given, edited, root, QString(), "flutter_app"), given);
    EXPECT_EQ(setPaths(preview(given, edited, root, QStringLiteral("p1"), "flutter_app")),
              (QStringList{"lib/extra.dart=given", "lib/main.dart=unsaved"}));
    // A web project reads every synchronised text file.
    EXPECT_TRUE(setPaths(preview({}, {}, root, QStringLiteral("p1"), "web_basic")).contains(QStringLiteral("README.md=readme")));

    // Same revision: the disk is not read again.
    putSetFile(root + "/lib/late.dart", "late");
    // late.dart is on disk now, but revision 1 was read before it: one Dart file, and two text
    // files counting README.md. Revision 2 reads again and finds main.dart and late.dart, so 2.
    EXPECT_EQ(test::runTask(ProjectDiskReadCache::dartFilesAsync(1, QStringLiteral("p1"), root)).size(), 1);
    EXPECT_EQ(test::runTask(ProjectDiskReadCache::textFilesAsync(1, QStringLiteral("p1"), root)).size(), 2);
    EXPECT_EQ(test::runTask(ProjectDiskReadCache::dartFilesAsync(2, QStringLiteral("p1"), root)).size(), 2);

    // The export leaves out what users never see.
    putSetFile(root + "/.orvane/internal.md", "x");
    // Revision 3 forces a fresh read. The internal file is both passed in and on disk, so the
    // filter has to cover both sources; main.dart is exported with its unsaved text.
    const QList<FileModel> shown = test::runTask(Helper::filesForExport(
        {setModel(".orvane/internal.md", "x")}, 3, edited, root, QStringLiteral("p1"), "flutter_app"));
    EXPECT_EQ(setPaths(shown), (QStringList{"lib/late.dart=late", "lib/main.dart=unsaved"}));
    ProjectDiskReadCache::reset();
}

TEST(ProjectNewFileTypesTest, ListOrderAndNamesTyped)
{
    using T = ProjectNewFileTypesHelper;
    const QList<ProjectNewFileType> &types = T::types();
    // The total is 58, built from blocks in a fixed order. They start at 0, 30, 37, 45 and 55,
    // with the custom entry last at 57; the index checks below rest on these bounds.
    ASSERT_EQ(types.size(), 30 + 7 + 8 + 10 + 2 + 1);
    EXPECT_EQ(types.first().label, QStringLiteral("ARB Localization"));
    EXPECT_EQ(types.first().id, QStringLiteral("ProjectNewFileCategory.text:.arb"));
    EXPECT_EQ(types.at(30).extension, std::optional<QString>(".bmp"));
    EXPECT_EQ(types.at(37).extension, std::optional<QString>(".avi"));
    EXPECT_EQ(types.at(45).extension, std::optional<QString>(".aac"));
    EXPECT_EQ(types.at(55).id, QStringLiteral("special:.gitignore"));
    EXPECT_EQ(types.at(56).label, QStringLiteral("Flutter Metadata"));
    EXPECT_EQ(types.last().label, QStringLiteral("Custom\u2026"));
    EXPECT_TRUE(types.last().isCustom());
    EXPECT_FALSE(types.last().usesBaseName());
    EXPECT_FALSE(types.at(55).usesBaseName());
    EXPECT_TRUE(types.at(30).usesBaseName());
    EXPECT_EQ(T::defaultType().label, QStringLiteral("Dart"));
    // Strictly less means that the first block is sorted by extension and holds no extension
    // twice.
    for (int i = 1; i < 30; ++i)
        EXPECT_LT(*types.at(i - 1).extension, *types.at(i).extension);

    const auto byLabel = [&types](const char *label) {
        // The result is dereferenced unchecked, so the label must exist in the list.
        return *std::find_if(types.cbegin(), types.cend(),
                             [label](const ProjectNewFileType &t) { return t.label == QString::fromUtf8(label); });
    };
    struct Case {
        const char *type, *typed, *name;
    };
    // A missing extension is added, but one typed in another case is kept: "Home.DART" stays. A
    // blank name falls back to the type's default, such as home_view.dart, untitled.png or plain
    // .env. Git Ignore has a fixed name and ignores the typed text. The custom type only trims, so
    // blank input gives an empty name.
    for (const Case &c : {Case{"Dart", "home", "home.dart"}, Case{"Dart", "Home.DART", "Home.DART"},
                          Case{"Dart", "  ", "home_view.dart"}, Case{"Environment", "", ".env"},
                          Case{"Environment", "local", "local.env"}, Case{"PNG Image", "", "untitled.png"},
                          Case{"Git Ignore", "whatever", ".gitignore"}, Case{"Custom\xe2\x80\xa6", " Makefile ", "Makefile"},
                          Case{"Custom\xe2\x80\xa6", "   ", ""}, Case{"Dart", "widgets/card", "widgets/card.dart"}})
        EXPECT_EQ(T::resolveFileName(QString::fromUtf8(c.typed), byLabel(c.type)), QString::fromUtf8(c.name))
            << c.type << "|" << c.typed;

    EXPECT_EQ(T::defaultContentForType(byLabel("Dart")), std::optional<QString>("// Generated by Orvane Vivodur\n\n"));
    // nullopt means that the type brings no starting text, unlike Dart with its header comment.
    EXPECT_EQ(T::defaultContentForType(byLabel("Markdown")), std::nullopt);
    EXPECT_EQ(T::defaultContentForType(byLabel("Custom\xe2\x80\xa6")), std::nullopt);
}
