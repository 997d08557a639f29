#include "app/project/project_export_helper.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;
using Export = ProjectExportHelper;

namespace {

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// A temporary home with Qt's test locations inside it.
class ManagedFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedHome = qgetenv("HOME");
        savedXdgData = qgetenv("XDG_DATA_HOME");
        savedXdgConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        QStandardPaths::setTestModeEnabled(true);
        Export::clearCachedRoots();
        root = test::runTask(Export::managedProjectsRoot());
    }
    void TearDown() override
    {
        Export::setRemoveFolder({});
        Export::clearCachedRoots();
        QStandardPaths::setTestModeEnabled(false);
        qputenv("HOME", savedHome);
        if (savedXdgData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedXdgData);
        if (!savedXdgConfig.isEmpty())
            qputenv("XDG_CONFIG_HOME", savedXdgConfig);
    }

    QTemporaryDir home;
    QByteArray savedHome;
    QByteArray savedXdgData;
    QByteArray savedXdgConfig;
    QString root;
};

} // namespace

TEST_F(ManagedFoldersTest, NamesAndNormalForms)
{
    EXPECT_EQ(Export::normalizeDirectoryPath(QStringLiteral("C:\\Users\\a\\projects\\")), QStringLiteral("C:/Users/a/projects"));
    EXPECT_EQ(Export::normalizeDirectoryPath(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(Export::normalizeDirectoryPath(QStringLiteral("a//")), QStringLiteral("a"));
    EXPECT_EQ(Export::normalizeDirectoryPath(QStringLiteral("C:/")), QStringLiteral("C:"));

    EXPECT_EQ(Export::managedProjectDirectoryName(QStringLiteral("   ")), QStringLiteral("project"));
    EXPECT_EQ(Export::managedProjectDirectoryName(QStringLiteral("my project!")), QStringLiteral("my_project"));
    EXPECT_EQ(Export::managedProjectDirectoryName(QStringLiteral("__id__")), QStringLiteral("_id_"));
    EXPECT_EQ(Export::managedProjectDirectoryName(QStringLiteral("../..")), QStringLiteral("project"));
    EXPECT_EQ(Export::managedProjectDirectoryName(QStringLiteral("a/../b")), QStringLiteral("a_b"));

    EXPECT_TRUE(root.startsWith(home.path())) << root.toStdString();
    EXPECT_TRUE(root.endsWith(QStringLiteral("/projects")));
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_EQ(Export::managedFolderSegmentUnderRoot(root + "/abc/def", root), std::optional<QString>("abc"));
    EXPECT_FALSE(Export::managedFolderSegmentUnderRoot(root + "/../victim", root).has_value());
    EXPECT_FALSE(Export::managedFolderSegmentUnderRoot(root, root).has_value());
}

TEST_F(ManagedFoldersTest, MigrationAndResolution)
{
    touch(root + "/old-name/pubspec.yaml");
    const auto migrated = test::runTask(Export::migrateManagedProjectToUidFolder(root + "/old-name", "p1"));
    EXPECT_EQ(migrated, std::optional<QString>(root + "/p1"));
    EXPECT_TRUE(QFileInfo(root + "/p1/pubspec.yaml").isFile());
    EXPECT_FALSE(QFileInfo::exists(root + "/old-name"));
    EXPECT_EQ(test::runTask(Export::resolveManagedProjectPath(std::nullopt, "p1")), std::optional<QString>(root + "/p1"));
    touch(root + "/p2/app/pubspec.yaml");
    EXPECT_EQ(test::runTask(Export::resolveManagedProjectPath(std::nullopt, "p2")), std::optional<QString>(root + "/p2/app"));
    EXPECT_FALSE(test::runTask(Export::resolveManagedProjectPath(QStringLiteral("/elsewhere"), "p3")).has_value());
    EXPECT_FALSE(test::runTask(Export::migrateManagedProjectToUidFolder(root + "/../victim", "p4")).has_value());
}

TEST_F(ManagedFoldersTest, DeletionTouchesOnlyTheProjectsOwnManagedFolders)
{
    test::LogCapture logs;
    const QString victim = QFileInfo(root).absolutePath() + "/victim";
    touch(victim + "/keep.txt");
    QTemporaryDir outside;
    touch(outside.filePath("keep.txt"));
    const QString docs = test::runTask(Export::documentsExportRoot());
    touch(docs + "/export1/keep.txt");

    touch(root + "/p1/lib/a.dart");
    touch(root + "/older/lib/a.dart");
    EXPECT_EQ(test::runTask(Export::deleteManagedLocalProject(root + "/older", "p1")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(root + "/p1"));
    EXPECT_FALSE(QFileInfo::exists(root + "/older"));
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectExportHelper: deleted local project at ") + root + "/p1"));

    ASSERT_TRUE(QFile::link(outside.path(), root + "/p2"));
    const QStringList recorded{root + "/../victim", root + "/p2", docs + "/export1", docs, victim, "cloud://p2"};
    for (const QString &path : recorded) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(test::runTask(Export::deleteManagedLocalProject(path, "p2")), std::nullopt);
    }
    EXPECT_TRUE(QFileInfo::exists(victim + "/keep.txt"));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(docs + "/export1/keep.txt"));
    EXPECT_TRUE(QFileInfo(root + "/p2").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(root));

    touch(root + "/p3/a.txt");
    test::runTask(Export::deleteManagedWorkspaceFolder("p3"));
    EXPECT_FALSE(QFileInfo::exists(root + "/p3"));
    EXPECT_TRUE(logs.contains(QStringLiteral("ProjectExportHelper: deleted managed workspace at ") + root + "/p3"));
}

TEST_F(ManagedFoldersTest, AFolderThatStaysGivesTheWarningAfterThreeTries)
{
    test::FakeClock clock;
    touch(root + "/p1/a.txt");
    touch(root + "/legacy/a.txt");
    QStringList tries;
    Export::setRemoveFolder([&tries](const QString &folder) {
        tries << folder;
        if (folder.endsWith(QLatin1String("/p1")))
            return false;
        return QDir(folder).removeRecursively();
    });
    auto outcome = test::observe(Export::deleteManagedLocalProject(root + "/legacy", "p1"));
    ASSERT_TRUE(test::pumpUntil([&] { return clock.nextDueIn() == 180; }));
    EXPECT_EQ(tries.size(), 1);
    clock.advance(180);
    ASSERT_TRUE(test::pumpUntil([&] { return clock.nextDueIn() == 360; }));
    EXPECT_EQ(tries.size(), 2);
    clock.advance(360);
    ASSERT_TRUE(test::pumpUntil([&] { return outcome->done; }));
    ASSERT_FALSE(outcome->error);
    EXPECT_EQ(*outcome->value, std::optional<QString>(Export::deleteWarning));
    EXPECT_EQ(tries.count(root + "/p1"), 3);
    EXPECT_FALSE(QFileInfo::exists(root + "/legacy"));
    EXPECT_TRUE(QFileInfo::exists(root + "/p1"));
}

TEST_F(ManagedFoldersTest, DocumentsRootNeedsAWritableCandidate)
{
    const QString docs = test::runTask(Export::documentsExportRoot());
    EXPECT_TRUE(docs.endsWith(QStringLiteral("/OrvaneRezerer")));
    EXPECT_TRUE(QDir(docs).entryList(QDir::Files | QDir::Hidden).isEmpty());

    Export::clearCachedRoots();
    const QString blocked = home.filePath("blocked");
    touch(blocked);
    qputenv("HOME", blocked.toUtf8());
    test::LogCapture logs;
    try {
        test::runTask(Export::documentsExportRoot());
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(Export::documentsRootError)) << e.what();
    }
}
