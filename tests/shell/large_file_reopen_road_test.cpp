#include "app/core/after_frame.h"
#include "app/ide/workbench/project_editor_shell_widget.h"
#include "app/platform/navigator.h"
#include "app/project/create_project_view.h"
#include "app/workspace/cloud_file_routes.h"
#include "app/workspace/cloud_workspace_file_cache.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "app/workspace/workspace_gateway_client.h"
#include "tests/fixtures/task_runner.h"
#include "tests/shell/signed_in_app_road.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

// The program's listing route, counted. A load that keeps starting itself
// fails here after a bound, so the test ends on the count instead of hanging.
QCoro::Task<QStringList> countedListing(std::shared_ptr<int> count,
                                        std::function<QCoro::Task<QStringList>(QString)> listing, QString projectId)
{
    if (++*count > 20)
        throw std::runtime_error("runaway loads");
    QCoro::Task<QStringList> listed = listing(projectId);
    const QStringList paths = co_await std::move(listed);
    co_return paths;
}

// A text file large enough that its read is decoded on a worker, so the
// listing is shown frames before its contents arrive.
QByteArray megabyteOfText()
{
    QByteArray text;
    const QByteArray line = "const note = \"a line of an ordinary notes file\";\n";
    while (text.size() < 1024 * 1024)
        text += line;
    return text;
}

// The program's own road: a project holding a 1 MB text file, opened again
// after a restart (new window, controllers and cache over the same data),
// loads its files once and settles.
TEST(LargeFileReopenRoadTest, AProjectWithAMegabyteFileOpensAfterARestartAndSettles)
{
    SignedInAppRoad road(QSize(1280, 860));
    CreateProjectView *view = road.openCreateViewFromDashboard();
    ASSERT_NE(view, nullptr);
    const std::optional<ProjectModel> open = road.createAndOpen(view, QStringLiteral("Big Notes"));
    ASSERT_TRUE(open);
    const QByteArray text = megabyteOfText();
    QFile notes(EmbeddedWorkspaceTransport::projectFolder(open->uid) + QStringLiteral("/notes.js"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write(text);
    notes.close();

    ASSERT_TRUE(road.restart());
    ASSERT_FALSE(CloudWorkspaceFileCache::content(QStringLiteral("notes.js")).has_value());
    auto listings = std::make_shared<int>(0);
    CloudFileRoutes counted = CloudFileRoutes::forClient(WorkspaceGatewayClient::instance());
    counted.listFiles = [listings, listing = counted.listFiles](QString projectId) {
        return countedListing(listings, listing, std::move(projectId));
    };
    CloudFileRoutes::install(counted);
    const auto restore = qScopeGuard([] { CloudFileRoutes::install({}); });
    ASSERT_TRUE(road.openFromDashboard(*open));

    auto shell = [&] { return road.navigator()->currentPage()->findChild<ProjectEditorShellWidget *>(); };
    const QString expected = QString::fromUtf8(text);
    auto settled = [&] {
        AfterFrame::pump();
        ProjectEditorShellWidget *s = shell();
        return s && s->bootstrappedProjectId() == std::optional<QString>(open->uid) &&
               CloudWorkspaceFileCache::content(QStringLiteral("notes.js")) == std::optional<QString>(expected) &&
               WorkspaceGatewayClient::instance().requestsInFlight() == 0;
    };
    // A load that keeps restarting itself never gets here.
    ASSERT_TRUE(pumpUntil(settled, 30000));
    // The version history lists the files too; the editor's load must not
    // start itself again and again.
    EXPECT_LT(*listings, 5) << "the load restarted itself";
    const int settledListings = *listings;
    // And stays settled: no further reads start on later frames.
    for (int frame = 0; frame < 20; ++frame) {
        QCoreApplication::processEvents();
        AfterFrame::pump();
        EXPECT_EQ(WorkspaceGatewayClient::instance().requestsInFlight(), 0) << "frame " << frame;
    }
    EXPECT_EQ(*listings, settledListings);
}

} // namespace
