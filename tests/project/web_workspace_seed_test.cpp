/*
 * Seeds embedded workspaces through the gateway client and then reads the folders on disk, so the
 * checks rest on the files that were written. The fixture installs the web scaffold's seed writer
 * and points XDG_DATA_HOME at a temporary folder; its helper makes a project id, optionally puts a
 * file there first, runs the seed and hands back the folder. The Flutter tests use scripted skill
 * templates or the program's own. The last test goes on from a seeded site to a web build and
 * checks the error it ends in.
 */
#include "app/project/export/web_project_scaffold.h"
#include "app/workspace/embedded_workspace_git.h"
#include "app/workspace/embedded_workspace_web_build.h"
#include "app/workspace/embedded_workspace_transport.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_toolchain_ports.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/task_runner.h"

#include "app/core/errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The embedded workspace's seed with the project area's writer installed.
class WebWorkspaceSeedTest : public ::testing::Test {
protected:
    WebWorkspaceSeedTest() { WebProjectScaffold::installEmbeddedSeed(); }
    // The writer is set through a static call and outlives the fixture, so an empty one goes back
    // in; otherwise later tests in this process would start with it still installed.
    ~WebWorkspaceSeedTest() override { EmbeddedWorkspaceGit::setSeedWriter({}); }

    // A fresh UUID gives each call its own folder, so one test can seed several workspaces. The
    // existing file must be written before the seed runs, because the seed's choice depends on
    // what is already there.
    QString seededFolder(const QString &typeId, const QString &name, const QString &existingPath = {})
    {
        const QString projectId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString folder = EmbeddedWorkspaceTransport::projectFolder(projectId);
        if (!existingPath.isEmpty()) {
            EXPECT_TRUE(test::writeTestFile(folder + QLatin1Char('/') + existingPath, "# Mine\n"));
        }
        test::runTask(gateway.client.seed(projectId, typeId, name), 30000);
        return folder;
    }
    // Gives sorted paths relative to the folder: with folder /d/p, the entry /d/p/lib/main.dart
    // loses its first 5 characters and becomes lib/main.dart, so the folder must come without a
    // trailing slash. QDirIterator promises no order, hence the sort. Hidden entries are listed
    // because files under .orvane/ take part in the counts.
    static QStringList filesOf(const QString &folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next().mid(folder.size() + 1));
        files.sort();
        return files;
    }

    QTemporaryDir dataHome;
    // Must stay declared after dataHome, whose path it reads: members are built in declaration
    // order.
    test::ScopedEnv dataHomeEnv{"XDG_DATA_HOME", dataHome.path().toUtf8()};
    test::FakeClock clock;
    test::StoreFixture store;
    test::FakeWorkspaceGateway gateway;
};

// A file that cannot be opened reads as an empty string, just like an empty file, so a test
// comparing two reads must first check that one has text.
QString readSeededFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST_F(WebWorkspaceSeedTest, ANewWebWorkspaceGetsTheScaffold)
{
    const QString web = seededFolder(QStringLiteral("web_basic"), QStringLiteral("Shop"));
    EXPECT_EQ(filesOf(web).size(), 13);
    EXPECT_TRUE(readSeededFile(web + QStringLiteral("/app/layout.tsx")).contains("title: \"Shop\""));
    EXPECT_FALSE(QFileInfo::exists(web + QStringLiteral("/packages"))) << "no Flutter packages in a site";

    // A workspace that already holds work is never seeded over; the
    // system's hidden metadata written at creation does not count as work.
    const QString used = seededFolder(QStringLiteral("web_premium"), QStringLiteral("Shop"), QStringLiteral("README.md"));
    // Comparing the whole list, rather than looking for README.md, shows that nothing was added
    // beside it.
    EXPECT_EQ(filesOf(used), QStringList{QStringLiteral("README.md")});
    const QString branded =
        seededFolder(QStringLiteral("web_scroll"), QStringLiteral("Shop"), QStringLiteral(".orvane/brand-identity.json"));
    // The 13 scaffold files plus the brand file put there beforehand make 14.
    EXPECT_EQ(filesOf(branded).size(), 14);
}

// The seed answers only once the starter files are written: the project
// opens on them, and its first save lists them.
TEST_F(WebWorkspaceSeedTest, ANewFlutterWorkspaceGetsTheTemplatesFilesNamedForTheProject)
{
    test::ScopedPort<SkillAssets, test::FakeSkillAssets> skills;
    const QString templates = QStringLiteral("assets/skills/fake/templates/");
    // The path after templates/ sets the place under lib/, with .txt dropped:
    // view/home_view.dart.txt lands as lib/view/home_view.dart.
    skills->tiers = {{QStringLiteral("bootstrap"), templates + QStringLiteral("main.dart.txt")},
                     {QStringLiteral("ui"), templates + QStringLiteral("view/home_view.dart.txt")}};
    skills->texts = {{templates + QStringLiteral("main.dart.txt"),
                      QStringLiteral("import 'package:my_app/view/home_view.dart';\nvoid main() {}\n")},
                     {templates + QStringLiteral("view/home_view.dart.txt"), QStringLiteral("class HomeView {}\n")}};

    const QString app = seededFolder(QStringLiteral("flutter_app"), QStringLiteral("Leaf Shop"));
    EXPECT_EQ(skills->lookups, QStringList{QStringLiteral("flutter_app/flutter_app_skill")});
    // The project name becomes a package name, Leaf Shop to leaf_shop, and takes the place of
    // my_app in the import.
    EXPECT_EQ(readSeededFile(app + QStringLiteral("/lib/main.dart")),
              QStringLiteral("import 'package:leaf_shop/view/home_view.dart';\nvoid main() {}\n"));
    EXPECT_EQ(readSeededFile(app + QStringLiteral("/lib/view/home_view.dart")), QStringLiteral("class HomeView {}\n"));
    const QStringList files = filesOf(app);
    // Two of these are the scripted templates under lib/; the other 18 come on top, local packages
    // among them.
    EXPECT_EQ(files.size(), 18 + 2) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("packages/get_storage/lib/get_storage.dart")));
    EXPECT_FALSE(files.contains(QStringLiteral("package.json"))) << "no site scaffold in an app";

    // A type the seed does not know is an app project; a game gets its boot.
    const QString unknown = seededFolder(QString(), QStringLiteral("Leaf Shop"));
    // value(1) gives an empty string when there was no second lookup, so the check fails instead
    // of reading past the end.
    EXPECT_EQ(skills->lookups.value(1), QStringLiteral("flutter_app/flutter_app_skill"));
    EXPECT_EQ(filesOf(unknown).size(), 18 + 2);
    seededFolder(QStringLiteral("flutter_game"), QStringLiteral("Race"));
    EXPECT_EQ(skills->bootCalls, QStringList{QStringLiteral("flutter_game")});

    // Work already in the workspace stays as it is.
    const QString used = seededFolder(QStringLiteral("flutter_app"), QStringLiteral("Leaf Shop"), QStringLiteral("lib/main.dart"));
    EXPECT_EQ(filesOf(used), QStringList{QStringLiteral("lib/main.dart")});
    // Four workspaces were seeded with three lookups, so an occupied workspace costs no template
    // lookup.
    EXPECT_EQ(skills->lookups.size(), 3);
}

// The program's own templates: a new app's workspace holds its skill's
// starter main file and the local packages its sources import.
TEST_F(WebWorkspaceSeedTest, ANewFlutterWorkspaceHoldsTheProgramsOwnStarterFiles)
{
    const QString app = seededFolder(QStringLiteral("flutter_app"), QStringLiteral("Leaf Shop"));
    const QString main = readSeededFile(QStringLiteral(":/assets/skills/flutter/app/templates/main.dart.txt"));
    // Without this guard, a resource and a seeded file that both failed to open would compare
    // equal below.
    ASSERT_FALSE(main.isEmpty());
    EXPECT_EQ(readSeededFile(app + QStringLiteral("/lib/main.dart")), main);
    for (const char *path : {"packages/bmprogresshud/lib/bmprogresshud.dart",
                             "packages/internet_connection_checker/lib/internet_connection_checker.dart",
                             "packages/get_storage/lib/src/storage/html.dart"})
        EXPECT_TRUE(QFileInfo::exists(app + QLatin1Char('/') + QLatin1String(path))) << path;
}

TEST_F(WebWorkspaceSeedTest, ASeededScaffoldIsNotABuiltSiteSoItsPreviewSaysHowToGetOne)
{
    const QString projectId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Seeds directly instead of through seededFolder, because the build needs the project id and
    // that helper returns just the folder.
    test::runTask(gateway.client.seed(projectId, QStringLiteral("web_basic"), QStringLiteral("Shop")), 30000);
    ASSERT_FALSE(filesOf(EmbeddedWorkspaceTransport::projectFolder(projectId)).isEmpty());
    auto outcome = test::observe(gateway.client.buildWeb(std::nullopt, projectId, WebBuildOptions{}));
    ASSERT_TRUE(test::pumpUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(errorText(outcome->error),
              QStringLiteral("Bad state: workspace_web_build:") + EmbeddedWorkspaceWebBuild::notConfiguredMessage);
    EmbeddedWorkspaceWebBuild::stopAll();
}

} // namespace
} // namespace orvane
