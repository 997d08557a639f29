/*
 * Walks one save end to end through the program's widgets: a project is created from the
 * dashboard, the editor's chip opens the dialog, the pending files are saved, and the same dialog
 * then shows the history. Each step works on what the one before produced, so the waits in between
 * are fatal asserts, while most checks of content only record a failure and let the walk go on.
 */
#include "app/account/controller_account.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/auth_client.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigation_service.h"
#include "app/platform/navigator.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/create_project_view.h"
#include "app/project/dashboard/dashboard_create_project_card_widget.h"
#include "app/project/dashboard/dashboard_view.h"
#include "app/project/version/cloud_sync_git_history_pane.h"
#include "app/project/version/cloud_sync_pending_changes_pane.h"
#include "app/project/version/cloud_sync_toolbar_widget.h"
#include "app/project/version/cloud_sync_version_history_list_pane.h"
#include "app/project/version/project_cloud_sync_dialog.h"
#include "app/shell/orvane_rezerer_app.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_toolbar_segment_button.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/scoped_feature_hooks.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/shell/signed_in_app_road.h"

#include <QDir>
#include <QLineEdit>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// The program's own road on the embedded back end: a created project opens
// on the editor's placeholder, whose version chip opens "Save" listing the
// workspace's files (a new app's starter files); saving shows "Saved" and
// the history one version.
TEST(SaveDialogAppRoadTest, TheEditorsChipOpensSaveAndAFirstSaveShowsInTheHistory)
{
    // Declared before the road and so destroyed after it: the window and the controllers are torn
    // down while this object is still alive.
    ScopedFeatureHooks startUp;
    SignedInAppRoad road(QSize(1280, 860));
    // The program's own wiring of the areas: a new app's starter files and
    // the editor's assistant come through it.
    startUp.install();
    Navigator *nav = road.navigator();
    OrvaneScaffoldMessenger *host = road.host();
    CreateProjectView *view = road.openCreateViewFromDashboard();
    ASSERT_NE(view, nullptr);
    const std::optional<ProjectModel> open = road.createAndOpen(view, QStringLiteral("Leaf Site"));
    ASSERT_TRUE(open);
    // The workspace folder follows from the project's uid. Finding main.dart there shows the
    // starter files are on disk before the dialog is asked to list them.
    const QString folder = EmbeddedWorkspaceTransport::projectFolder(open->uid);
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/lib/main.dart")));

    auto *chip = nav->currentPage()->findChild<CloudSyncToolbarWidget *>();
    ASSERT_NE(chip, nullptr);
    ASSERT_NE(chip->chip(), nullptr);
    renderIfAsked(nav->currentPage(), QStringLiteral("orvane-editor-placeholder"));
    // The click lands on the chip's inner ink well, 4 pixels in from its top left corner; without
    // a position QTest would click the centre.
    QTest::mouseClick(chip->chip()->inkWell(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(pumpUntil([&] { return OrvaneModalRoutes::instance().topFor(host) != nullptr; }));
    OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(host);
    auto *dialog = route->findChild<ProjectCloudSyncDialogWidget *>();
    ASSERT_NE(dialog, nullptr);
    // Looks the pane up anew at each call, because switching tabs changes what the dialog shows.
    // The cast gives null for another kind of pane, so the wait tests it before using it.
    auto pending = [&] { return qobject_cast<CloudSyncPendingChangesPane *>(dialog->pane()); };
    // Waits for the button as well as the list, since a click on a disabled button does nothing.
    ASSERT_TRUE(pumpUntil(
        [&] {
            AfterFrame::pump();
            return pending() && !pending()->mergedChanges().isEmpty() && dialog->saveButton()->isEnabled();
        },
        30000));
    // One file of the app itself and one of a package beside it. Both count as added because
    // nothing was saved before.
    for (const QString &path : {QStringLiteral("lib/main.dart"), QStringLiteral("packages/get_storage/lib/get_storage.dart")})
        EXPECT_TRUE(pending()->mergedChanges().contains(CloudPushFileChangeView{path, CloudPushFileChangeKind::added}))
            << path.toStdString();
    renderIfAsked(dialog, QStringLiteral("orvane-save-dialog"));

    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // Both conditions matter: the message is dereferenced just below, and the tab is switched only
    // once saving has ended.
    ASSERT_TRUE(pumpUntil(
        [&] {
            AfterFrame::pump();
            return host->current().has_value() && !dialog->isSaving();
        },
        30000));
    EXPECT_EQ(host->current()->content, QStringLiteral("Saved"));
    dialog->selectTab(CloudSavePanelTab::history);
    auto history = [&] { return qobject_cast<CloudSyncGitHistoryPane *>(dialog->pane()); };
    ASSERT_TRUE(pumpUntil(
        [&] {
            AfterFrame::pump();
            return history() && history()->versionList()->row(0) && !history()->files().isEmpty();
        },
        30000));
    // The wait above saw row 0, so a missing row 1 means exactly one version and not a list that
    // is still empty.
    EXPECT_EQ(history()->versionList()->row(1), nullptr);
    // No file is clicked here, so the diff has to arrive by itself after the list and the files.
    ASSERT_TRUE(pumpUntil([&] { return history()->diff().has_value(); }, 30000));
    renderIfAsked(dialog, QStringLiteral("orvane-save-dialog-history"));

    // The dialog is closed while the road still stands, before the end of the scope takes the
    // window down.
    route->pop();
    pumpUntil([&] { return route->isClosed(); });
}

} // namespace
