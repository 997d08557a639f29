#include "app/project/project_workspace_helper.h"

#include "app/workspace/cloud_workspace_file_cache.h"
#include "tests/fixtures/fake_cloud_file_routes.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using Helper = ProjectWorkspaceHelper;

namespace {

// QFile does not create missing folders, so the parent is made first. The function has to return
// void because ASSERT_TRUE leaves it with a plain return; a failed open therefore ends this
// helper, not the calling test. The file closes as f goes out of scope, so the bytes are on disk
// when the helper looks.
void putStructureFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The "<missing>" marker keeps a file that cannot be opened apart from one that exists but is
// empty, which reads back as an empty array.
QByteArray structureBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class ProjectStructureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The root sits one level below the temporary folder, so paths such as ../outside or
        // ../escaped.dart still land inside dir. Tests can look for escaped files there, and
        // QTemporaryDir removes them with the rest.
        root = dir.path() + QStringLiteral("/app");
        QDir().mkpath(root);
    }
    QString at(const QString &relative) const { return root + QLatin1Char('/') + relative; }

    QTemporaryDir dir;
    QString root;
};

class CloudStructureTest : public ::testing::Test {
protected:
    // An entry left by another test in the same process would count as an existing file and change
    // copy names and refusals.
    void SetUp() override { CloudWorkspaceFileCache::clear(); }
    void TearDown() override { CloudWorkspaceFileCache::clear(); }

    const QString root = QStringLiteral("cloud://p1");
    test::FakeCloudFileRoutes routes;
};

} // namespace

TEST(ProjectPathHelpersTest, JoinSplitAndName)
{
    struct Case {
        const char *folder, *name, *joined;
    };
    // Names are trimmed, backslashes become slashes, and an empty side adds no separator: a blank
    // name under "lib" gives "lib", not "lib/".
    for (const Case &c : {Case{"", "a.dart", "a.dart"}, Case{"lib", "  x.dart ", "lib/x.dart"}, Case{"lib", "   ", "lib"},
                          Case{"lib\\src", "b.dart", "lib/src/b.dart"}})
        EXPECT_EQ(Helper::joinPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.name)), QString::fromUtf8(c.joined))
            << c.folder << "|" << c.name;
    // A path without a separator has an empty parent, the same value uniqueSiblingPath takes below
    // for the project root.
    EXPECT_EQ(Helper::parentFolderForPath(QStringLiteral("main.dart")), QString());
    EXPECT_EQ(Helper::parentFolderForPath(QStringLiteral("lib\\src\\a.dart")), QStringLiteral("lib/src"));
    EXPECT_EQ(Helper::fileNameForPath(QStringLiteral("lib\\src\\a.dart")), QStringLiteral("a.dart"));
    EXPECT_EQ(Helper::fileNameForPath(QStringLiteral("README.md")), QStringLiteral("README.md"));
}

TEST_F(ProjectStructureTest, CopyNamesCountUpUntilFree)
{
    putStructureFile(at("lib/main.dart"), "x");
    putStructureFile(at("lib/archive.tar.gz"), "x");
    putStructureFile(at(".env"), "x");
    EXPECT_EQ(Helper::uniqueSiblingPath(QStringLiteral("main.dart"), QStringLiteral("lib"), root),
              QStringLiteral("lib/main copy.dart"));
    putStructureFile(at("lib/main copy.dart"), "x");
    // The first copy carries no number, so with both main.dart and "main copy.dart" taken the next
    // name is numbered 2.
    EXPECT_EQ(Helper::uniqueSiblingPath(QStringLiteral("main.dart"), QStringLiteral("lib"), root),
              QStringLiteral("lib/main copy 2.dart"));
    // Only the last extension is split off: "archive.tar" and ".gz" get the suffix between them.
    EXPECT_EQ(Helper::uniqueSiblingPath(QStringLiteral("archive.tar.gz"), QStringLiteral("lib"), root),
              QStringLiteral("lib/archive.tar copy.gz"));
    // A leading dot does not start an extension. Otherwise the suffix would go in front and give "
    // copy.env".
    EXPECT_EQ(Helper::uniqueSiblingPath(QStringLiteral(".env"), QString(), root), QStringLiteral(".env copy"));
    // A free name is kept as it is.
    EXPECT_EQ(Helper::uniqueSiblingPath(QStringLiteral("new.dart"), QStringLiteral("lib"), root),
              QStringLiteral("lib/new.dart"));
    // Folders count as existing too, while an empty path is reported as absent even though the
    // root is there.
    EXPECT_TRUE(Helper::projectRelativePathExists(root, QStringLiteral("lib")));
    EXPECT_FALSE(Helper::projectRelativePathExists(root, QString()));
}

TEST_F(ProjectStructureTest, ListingIsFilesOnlySortedAndSkipsLinks)
{
    putStructureFile(at("lib/src/b.dart"), "b");
    putStructureFile(at("lib/a.dart"), "a");
    putStructureFile(at("lib/.hidden"), "h");
    putStructureFile(dir.path() + QStringLiteral("/outside/secret.txt"), "s");
    QDir().mkpath(at("lib/empty"));
    // One link leads to a folder outside the root and the other to a file inside it. Neither shows
    // up below, so links are skipped wherever they point.
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/outside"), at("lib/linked")));
    ASSERT_TRUE(QFile::link(at("lib/a.dart"), at("lib/alias.dart")));

    // Paths come back relative to the root, hidden files included. Sorting puts '.' before 'a' and
    // 'a' before 's'; the empty folder adds no entry.
    EXPECT_EQ(test::runTask(Helper::listFilePathsRecursive(root, QStringLiteral("lib"))),
              (QStringList{"lib/.hidden", "lib/a.dart", "lib/src/b.dart"}));
    // Given a file instead of a folder, the listing holds just that file, with its separators
    // normalised.
    EXPECT_EQ(test::runTask(Helper::listFilePathsRecursive(root, QStringLiteral("lib\\a.dart"))),
              QStringList{"lib/a.dart"});
    EXPECT_EQ(test::runTask(Helper::listFilePathsRecursive(root, QStringLiteral("nothing"))), QStringList());
    // An empty path means the whole project, which here holds the same three files.
    EXPECT_EQ(test::runTask(Helper::listFilePathsRecursive(root, QString())).size(), 3);
    EXPECT_THROW(test::runTask(Helper::listFilePathsRecursive(root, QStringLiteral("../outside"))), std::exception);
}

TEST_F(ProjectStructureTest, CopyCopiesFoldersDeepAndNeverOverwrites)
{
    putStructureFile(at("lib/src/a.dart"), "a");
    putStructureFile(at("lib/b.dart"), "b");
    putStructureFile(dir.path() + QStringLiteral("/outside/secret.txt"), "s");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/outside"), at("lib/linked")));
    test::LogCapture logs;

    EXPECT_TRUE(test::runTask(Helper::copyPath(root, QStringLiteral("lib"), QStringLiteral("lib2"))));
    EXPECT_EQ(structureBytes(at("lib2/src/a.dart")), QByteArray("a"));
    EXPECT_EQ(structureBytes(at("lib2/b.dart")), QByteArray("b"));
    // QFileInfo::exists follows links and the outside folder exists, so this would fail both for a
    // copied link and for a copied folder.
    EXPECT_FALSE(QFileInfo::exists(at("lib2/linked")));

    // Copying creates the missing folders deep and deep/er, which renamePath does not do.
    EXPECT_TRUE(test::runTask(Helper::copyPath(root, QStringLiteral("lib/b.dart"), QStringLiteral("deep/er/b.dart"))));
    EXPECT_EQ(structureBytes(at("deep/er/b.dart")), QByteArray("b"));

    // POSIX would silently replace: the copy refuses instead.
    putStructureFile(at("keep.dart"), "mine");
    EXPECT_FALSE(test::runTask(Helper::copyPath(root, QStringLiteral("lib/b.dart"), QStringLiteral("keep.dart"))));
    EXPECT_EQ(structureBytes(at("keep.dart")), QByteArray("mine"));
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectWorkspaceHelper.copyPath: destination exists: keep.dart")));

    struct Refused {
        const char *from, *to;
    };
    // In order: a folder into itself, a path onto itself, a missing source, a destination above
    // the root, an absolute one, a source outside the root, and a drive letter. Copying lib into
    // lib/inner could otherwise keep meeting its own output.
    for (const Refused &r : {Refused{"lib", "lib/inner"}, Refused{"lib", "lib"}, Refused{"missing", "x"},
                             Refused{"lib/b.dart", "../escaped.dart"}, Refused{"lib/b.dart", "/tmp/abs.dart"},
                             Refused{"../outside/secret.txt", "stolen.txt"}, Refused{"lib/b.dart", "C:/b.dart"}})
        EXPECT_FALSE(test::runTask(Helper::copyPath(root, QString::fromUtf8(r.from), QString::fromUtf8(r.to))))
            << r.from << " -> " << r.to;
    // A false result alone would not show that no partial output was left behind, so the disk is
    // checked as well.
    EXPECT_FALSE(QFileInfo::exists(at("lib/inner")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/escaped.dart")));
    EXPECT_FALSE(QFileInfo::exists(at("stolen.txt")));
}

TEST_F(ProjectStructureTest, RenameMovesButNeverReplacesOrLeavesTheRoot)
{
    putStructureFile(at("lib/a.dart"), "a");
    putStructureFile(at("lib/b.dart"), "b");
    putStructureFile(at("lib/widgets/w.dart"), "w");
    test::LogCapture logs;

    EXPECT_TRUE(test::runTask(Helper::renamePath(root, QStringLiteral("lib/a.dart"), QStringLiteral("lib/c.dart"))));
    EXPECT_EQ(structureBytes(at("lib/c.dart")), QByteArray("a"));
    EXPECT_TRUE(test::runTask(Helper::renamePath(root, QStringLiteral("lib/widgets"), QStringLiteral("lib/ui"))));
    EXPECT_EQ(structureBytes(at("lib/ui/w.dart")), QByteArray("w"));

    // Both names are taken, and each file must keep its own bytes.
    EXPECT_FALSE(test::runTask(Helper::renamePath(root, QStringLiteral("lib/c.dart"), QStringLiteral("lib/b.dart"))));
    EXPECT_EQ(structureBytes(at("lib/b.dart")), QByteArray("b"));
    EXPECT_EQ(structureBytes(at("lib/c.dart")), QByteArray("a"));
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectWorkspaceHelper.renamePath: ")));

    // The destination's folder is not created.
    EXPECT_FALSE(test::runTask(Helper::renamePath(root, QStringLiteral("lib/c.dart"), QStringLiteral("none/c.dart"))));
    // lib/ui exists by now from the rename above, so a missing destination folder cannot be the
    // reason for this refusal: a folder may not move below itself.
    EXPECT_FALSE(test::runTask(Helper::renamePath(root, QStringLiteral("lib"), QStringLiteral("lib/ui/lib"))));
    EXPECT_FALSE(test::runTask(Helper::renamePath(root, QStringLiteral("lib/c.dart"), QStringLiteral("../c.dart"))));
    // The explicit length keeps the NUL inside the string. Without it the text would end at "a",
    // an ordinary free name, and the rename would be allowed.
    EXPECT_FALSE(test::runTask(Helper::renamePath(root, QStringLiteral("lib/c.dart"), QString::fromUtf8("a\0b", 3))));
    EXPECT_FALSE(test::runTask(Helper::renamePath(root, QStringLiteral("gone.dart"), QStringLiteral("x.dart"))));
    EXPECT_EQ(structureBytes(at("lib/c.dart")), QByteArray("a"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/c.dart")));
}

TEST_F(ProjectStructureTest, CreateFoldersAndNewFiles)
{
    test::LogCapture logs;
    EXPECT_TRUE(test::runTask(Helper::createDirectory(root, QStringLiteral("lib/widgets/home"))));
    EXPECT_TRUE(QFileInfo(at("lib/widgets/home")).isDir());
    // Asking for a folder that already exists counts as success, unlike createEmptyFile on an
    // existing file.
    EXPECT_TRUE(test::runTask(Helper::createDirectory(root, QStringLiteral("lib/widgets"))));
    EXPECT_FALSE(test::runTask(Helper::createDirectory(root, QStringLiteral("../sibling"))));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/sibling")));
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectWorkspaceHelper.createDirectory: path outside the project")));

    // The missing parent lib/new is created along with the file.
    EXPECT_TRUE(test::runTask(Helper::createEmptyFile(root, QStringLiteral("lib/new/a.dart"), QString())));
    EXPECT_EQ(structureBytes(at("lib/new/a.dart")), QByteArray());
    // Emptying the log limits the next check to the duplicate call: an existing file is refused
    // without a log line, and the text "x" is not written into it.
    logs.clear();
    EXPECT_FALSE(test::runTask(Helper::createEmptyFile(root, QStringLiteral("lib/new/a.dart"), QStringLiteral("x"))));
    EXPECT_EQ(logs.lines(), QStringList());
    EXPECT_EQ(structureBytes(at("lib/new/a.dart")), QByteArray());
    EXPECT_FALSE(test::runTask(Helper::createEmptyFile(root, QStringLiteral("../evil.dart"), QStringLiteral("x"))));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/evil.dart")));
}

TEST_F(CloudStructureTest, CloudOperationsGoThroughTheGatewayAndTheCache)
{
    CloudWorkspaceFileCache::putFile(QStringLiteral("main"), QStringLiteral("lib/main.dart"), QStringLiteral("p1"));
    // This leaves the cache with three kinds of entry: main.dart with text, listed.dart known by
    // name only, and assets, whose trailing slash marks a folder.
    CloudWorkspaceFileCache::publishListing({"lib/main.dart", "lib/listed.dart", "assets/"}, QStringLiteral("p1"));
    test::LogCapture logs;

    EXPECT_EQ(test::runTask(Helper::listFilePathsRecursive(root, QStringLiteral("lib"))),
              (QStringList{"lib/listed.dart", "lib/main.dart"}));
    EXPECT_EQ(Helper::uniqueSiblingPath(QStringLiteral("main.dart"), QStringLiteral("lib"), root),
              QStringLiteral("lib/main copy.dart"));

    // A file whose text the cache does not hold is copied as an empty file.
    EXPECT_TRUE(test::runTask(Helper::copyPath(root, QStringLiteral("lib/listed.dart"), QStringLiteral("lib/l2.dart"))));
    EXPECT_EQ(routes.texts.value(QStringLiteral("lib/l2.dart"), QStringLiteral("<none>")), QString());
    EXPECT_TRUE(test::runTask(Helper::copyPath(root, QStringLiteral("lib"), QStringLiteral("lib2"))));
    EXPECT_EQ(routes.texts.value(QStringLiteral("lib2/main.dart")), QStringLiteral("main"));
    EXPECT_TRUE(CloudWorkspaceFileCache::fileExists(QStringLiteral("lib2/listed.dart")));
    // An empty folder becomes a folder.
    EXPECT_TRUE(test::runTask(Helper::copyPath(root, QStringLiteral("assets"), QStringLiteral("assets2"))));
    EXPECT_EQ(routes.mkdirs, QStringList{"assets2"});
    EXPECT_TRUE(CloudWorkspaceFileCache::directoryExists(QStringLiteral("assets2")));

    // The five calls below must be refused before they change anything: the write count stays put,
    // no rename is sent, and mkdirs still holds the one entry from above. The path
    // lib/../../x.dart ends one level above the root.
    const int writesBefore = int(routes.writes.size());
    EXPECT_FALSE(test::runTask(Helper::copyPath(root, QStringLiteral("lib/main.dart"), QStringLiteral("lib/l2.dart"))));
    EXPECT_FALSE(test::runTask(Helper::renamePath(root, QStringLiteral("lib/main.dart"), QStringLiteral("lib/l2.dart"))));
    EXPECT_FALSE(test::runTask(Helper::copyPath(root, QStringLiteral("lib"), QStringLiteral("lib/sub"))));
    EXPECT_FALSE(test::runTask(Helper::createEmptyFile(root, QStringLiteral("lib/../../x.dart"), QString())));
    EXPECT_FALSE(test::runTask(Helper::createDirectory(root, QStringLiteral("/etc/x"))));
    EXPECT_EQ(routes.writes.size(), writesBefore);
    EXPECT_EQ(routes.renames, QStringList());
    EXPECT_EQ(routes.mkdirs, QStringList{"assets2"});

    // A folder moves with a single rename request, and the cache moves its children along:
    // main.dart keeps its text under the new path and the old path is gone.
    EXPECT_TRUE(test::runTask(Helper::renamePath(root, QStringLiteral("lib2"), QStringLiteral("moved"))));
    EXPECT_EQ(routes.renames, QStringList{"lib2 -> moved"});
    EXPECT_EQ(CloudWorkspaceFileCache::content(QStringLiteral("moved/main.dart")), std::optional<QString>("main"));
    EXPECT_FALSE(CloudWorkspaceFileCache::pathExists(QStringLiteral("lib2/main.dart")));

    EXPECT_TRUE(test::runTask(Helper::createDirectory(root, QStringLiteral("web/icons"))));
    // Only web/icons was requested, yet its parent web must be known to the cache too.
    EXPECT_TRUE(CloudWorkspaceFileCache::directoryExists(QStringLiteral("web")));
    EXPECT_TRUE(test::runTask(Helper::createEmptyFile(root, QStringLiteral("web/a.txt"), QString())));
    // The same call fails the second time because the first one made the file exist.
    EXPECT_FALSE(test::runTask(Helper::createEmptyFile(root, QStringLiteral("web/a.txt"), QString())));

    // A root without a project id reaches no gateway.
    EXPECT_FALSE(test::runTask(Helper::createDirectory(QStringLiteral("cloud://"), QStringLiteral("x"))));

    // The destination lib/m.dart is free, so the refusal comes from the failing read. The cache
    // must keep the old path, since the rename did not happen.
    routes.failingReads.insert(QStringLiteral("lib/main.dart"));
    EXPECT_FALSE(test::runTask(Helper::renamePath(root, QStringLiteral("lib/main.dart"), QStringLiteral("lib/m.dart"))));
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectWorkspaceHelper.renamePath: ")));
    EXPECT_TRUE(CloudWorkspaceFileCache::fileExists(QStringLiteral("lib/main.dart")));
}
