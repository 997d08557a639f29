/*
 * Checks the sums behind the dashboard's grid and the way a project icon finds and decodes its
 * image. The grid tests ask the layout for numbers first and then let it place real child widgets.
 * For the icon, two hooks are replaced by coroutines that note what they were asked and return
 * answers set by the test. Their results reach the widget during test::processEvents, so answers
 * have to be set before a lookup starts.
 */
#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/project/dashboard/dashboard_flow_layout.h"
#include "app/project/dashboard/dashboard_hooks.h"
#include "app/project/dashboard/project_icon_widget.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/project/dashboard/dashboard_test_support.h"

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

// The layout takes the fewest columns that keep a tile within 300. At 940 three columns give (940
// - 2 * 20) / 3 = 300; at 960 three would be wider than 300, so there are four of (960 - 3 * 20) /
// 4 = 225.
TEST(DashboardFlowLayoutTest, ColumnsAndTileSizesFollowTheWidth)
{
    // Largest tile width, gap between tiles, and width divided by height, in this order.
    DashboardFlowLayout layout(300, 20, 0.82);
    struct Case {
        double width;
        int columns;
        double tileWidth;
    };
    const Case cases[] = {{200, 1, 200}, {300, 1, 300}, {320, 2, 150}, {600, 2, 290}, {940, 3, 300}, {960, 4, 225}, {1300, 5, 244}};
    for (const Case &c : cases) {
        const DashboardFlowLayout::Geometry g = layout.geometryFor(c.width);
        EXPECT_EQ(g.columns, c.columns) << c.width;
        EXPECT_NEAR(g.tileWidth, c.tileWidth, 0.01) << c.width;
        EXPECT_NEAR(g.tileHeight, c.tileWidth / 0.82, 0.01) << c.width;
        EXPECT_LE(g.tileWidth, 300.0);
    }
    // Seven tiles in three columns make three rows with two gaps.
    EXPECT_EQ(layout.heightFor(940, 7), int(std::ceil(3 * 300 / 0.82 + 2 * 20)));
    // No tiles means no height at all, not a gap counted for a missing row.
    EXPECT_EQ(layout.heightFor(940, 0), 0);
}

TEST(DashboardFlowLayoutTest, ReorderingMovesTheSameWidgetsIntoPlace)
{
    QWidget host;
    auto *layout = new DashboardFlowLayout(300, 20, 0.82, &host);
    QList<QWidget *> tiles;
    for (int i = 0; i < 4; ++i) {
        tiles.append(new QWidget(&host));
        layout->addWidget(tiles.last());
    }
    // The host is not shown, so nothing would start the layout by itself; activate places the
    // tiles now.
    host.resize(940, layout->heightForWidth(940));
    layout->activate();
    // Three tiles fill a row at 940, so the fourth starts the second one: 300 / 0.82 + 20 =
    // 385.85, rounded to 386.
    EXPECT_EQ(tiles[3]->geometry().topLeft(), QPoint(0, int(std::round(300 / 0.82 + 20))));

    // Names three of the four widgets. The one left out, tiles[2], keeps its place in the layout
    // but moves behind the named ones.
    layout->setWidgetOrder({tiles[0], tiles[3], tiles[1]});
    EXPECT_EQ(layout->widgets(), (QList<QWidget *>{tiles[0], tiles[3], tiles[1], tiles[2]}));
    layout->activate();
    EXPECT_EQ(tiles[3]->geometry().topLeft(), QPoint(320, 0));
    EXPECT_EQ(tiles[2]->geometry().topLeft(), QPoint(0, int(std::round(300 / 0.82 + 20))));
    // A hidden tile takes no place.
    tiles[3]->hide();
    // With the host not shown no tile is visible, yet the others keep their places: what counts is
    // that a tile was hidden itself. The remaining three fit one row, 366 high.
    layout->activate();
    EXPECT_EQ(tiles[1]->geometry().topLeft(), QPoint(320, 0));
    EXPECT_EQ(layout->heightForWidth(940), int(std::ceil(300 / 0.82)));
}

class ProjectIconTest : public ::testing::Test {
protected:
    test::FakeClock clock;
    QTemporaryDir folder;

    ProjectIconTest()
    {
        appContainer().resetForTest();
        appContainer().read<ControllerAccount>().setUser(test::dashboardUser(UserRole::member));
        DashboardHooks &hooks = DashboardHooks::installed();
        // The hooks write to this fixture, so the destructor takes them out before the members go.
        hooks.resolveAppIconPathInRoot = [this](QString root, QString) -> QCoro::Task<std::optional<QString>> {
            rootSearches.append(root);
            co_return rootAnswer;
        };
        hooks.resolveAppIconPathForProject = [this](QString projectId,
                                                    QString) -> QCoro::Task<std::optional<QString>> {
            managedSearches.append(projectId);
            co_return managedAnswer;
        };
    }
    ~ProjectIconTest() override
    {
        DashboardHooks::installed() = DashboardHooks();
        appContainer().resetForTest();
    }

    QString writeImage(const QString &name, QSize size)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString path = folder.filePath(name);
        image.save(path);
        return path;
    }

    QStringList rootSearches;
    QStringList managedSearches;
    // Without a value the lookup reports that no icon was found, which is how each test starts.
    std::optional<QString> rootAnswer;
    std::optional<QString> managedAnswer;
};

// Twice the shown size, held between 40 and 256: 16 would give 32 and is raised to 40, 200 would
// give 400 and is cut to 256.
TEST_F(ProjectIconTest, DecodeSizesAreBounded)
{
    const std::pair<double, int> cases[] = {{16, 40}, {22, 44}, {64, 128}, {128, 256}, {200, 256}};
    for (const auto &[size, pixels] : cases)
        EXPECT_EQ(ProjectIconWidget::decodeSize(size), pixels) << size;
}

TEST_F(ProjectIconTest, ACloudProjectAsksOnlyTheManagedCopy)
{
    // Shown at 64, the icon is decoded for 128: the shorter side goes from 512 to 128, and the
    // longer one follows from 1024 to 256.
    managedAnswer = writeImage(QStringLiteral("app_icon.png"), QSize(1024, 512));
    ProjectIconWidget icon(test::dashboardProject(QStringLiteral("p1"), QStringLiteral("Shop")), 64);
    test::processEvents();
    EXPECT_TRUE(rootSearches.isEmpty());
    EXPECT_EQ(managedSearches, QStringList{QStringLiteral("p1")});
    ASSERT_FALSE(icon.showsPlaceholder());
    // Decoded with its shorter side at 128 pixels, never at full size.
    EXPECT_EQ(icon.decodedImageSize(), QSize(256, 128));
}

TEST_F(ProjectIconTest, ALocalFolderWithoutIconFallsBackToTheManagedCopyThenThePlaceholder)
{
    ProjectModel project = test::dashboardProject(QStringLiteral("p1"), QStringLiteral("Shop"));
    project.localDiskPath = folder.path();
    ProjectIconWidget icon(project, 36);
    test::processEvents();
    EXPECT_EQ(rootSearches, QStringList{folder.path()});
    EXPECT_EQ(managedSearches, QStringList{QStringLiteral("p1")});
    EXPECT_TRUE(icon.showsPlaceholder());

    // A file that is no image gives the placeholder too.
    QFile broken(folder.filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();
    rootAnswer = broken.fileName();
    // The type is the one difference from the project given before, so it is what starts the new
    // lookup; a change of name alone would not, as the next test shows.
    project.typeId = QStringLiteral("web_basic");
    icon.setProject(project);
    test::processEvents();
    // The path that was found is kept even though its content could not be decoded.
    EXPECT_EQ(icon.iconPath(), broken.fileName());
    EXPECT_TRUE(icon.showsPlaceholder());
}

TEST_F(ProjectIconTest, TheLookupRunsOncePerKey)
{
    const ProjectModel project = test::dashboardProject(QStringLiteral("p1"), QStringLiteral("Shop"));
    ProjectIconWidget icon(project, 64);
    test::processEvents();
    ProjectModel renamed = project;
    renamed.name = QStringLiteral("Other name");
    icon.setProject(renamed);
    icon.refreshLookup();
    test::processEvents();
    EXPECT_EQ(icon.lookupsStarted(), 1);
    EXPECT_EQ(managedSearches.size(), 1);

    // Another signed-in user makes a new key, so the same project is looked up again.
    appContainer().read<ControllerAccount>().setUser(test::dashboardUser(UserRole::member, QStringLiteral("u2")));
    icon.refreshLookup();
    test::processEvents();
    EXPECT_EQ(icon.lookupsStarted(), 2);
    EXPECT_EQ(managedSearches.size(), 2);
}

} // namespace
} // namespace orvane
