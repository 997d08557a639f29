#include "app/project/export/web_project_scaffold.h"
#include "app/workspace/embedded_workspace_git.h"
#include "app/workspace/embedded_workspace_web_build.h"
#include "app/workspace/embedded_workspace_transport.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_workspace_gateway.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include "app/core/errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The embedded workspace's seed with the project area's writer installed.
class WebWorkspaceSeedTest : public ::testing::Test {
protected:
    WebWorkspaceSeedTest() { WebProjectScaffold::installEmbeddedSeed(); }
    ~WebWorkspaceSeedTest() override { EmbeddedWorkspaceGit::setSeedWriter({}); }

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
    test::ScopedEnv dataHomeEnv{"XDG_DATA_HOME", dataHome.path().toUtf8()};
    test::FakeClock clock;
    test::StoreFixture store;
    test::FakeWorkspaceGateway gateway;
};

TEST_F(WebWorkspaceSeedTest, ANewWebWorkspaceGetsTheScaffoldOthersDoNot)
{
    const QString web = seededFolder(QStringLiteral("web_basic"), QStringLiteral("Shop"));
    EXPECT_EQ(filesOf(web).size(), 13);
    QFile layout(web + QStringLiteral("/app/layout.tsx"));
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly));
    EXPECT_TRUE(layout.readAll().contains("title: \"Shop\""));

    EXPECT_TRUE(filesOf(seededFolder(QStringLiteral("flutter_app"), QStringLiteral("App"))).isEmpty());

    // A workspace that already holds work is never seeded over; the
    // system's hidden metadata written at creation does not count as work.
    const QString used = seededFolder(QStringLiteral("web_premium"), QStringLiteral("Shop"), QStringLiteral("README.md"));
    EXPECT_EQ(filesOf(used), QStringList{QStringLiteral("README.md")});
    const QString branded =
        seededFolder(QStringLiteral("web_scroll"), QStringLiteral("Shop"), QStringLiteral(".orvane/brand-identity.json"));
    EXPECT_EQ(filesOf(branded).size(), 14);
}

TEST_F(WebWorkspaceSeedTest, ASeededScaffoldIsNotABuiltSiteSoItsPreviewSaysHowToGetOne)
{
    const QString projectId = QUuid::createUuid().toString(QUuid::WithoutBraces);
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
