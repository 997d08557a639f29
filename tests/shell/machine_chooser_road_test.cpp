#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/ide/workbench/project_editor_shell_widget.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator.h"
#include "app/project/create_project_view.h"
#include "app/project/dashboard/dashboard_view.h"
#include "app/project/dashboard/project_card_widget.h"
#include "app/project/machine/project_machine_dialogs.h"
#include "app/project/machine/project_machine_presence_views.h"
#include "app/remote/controller_network.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/workspace/workspace_gateway_client.h"
#include "tests/fixtures/task_runner.h"
#include "tests/shell/signed_in_app_road.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

ProjectMachineOpenDialog *shownChooser(Navigator *nav)
{
    for (ProjectMachineOpenDialog *dialog : nav->window()->findChildren<ProjectMachineOpenDialog *>())
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// A card clicked on the dashboard opens the computer chooser with the plan
// shown as chosen holding the keyboard, so Enter opens the project. The
// chooser turns ready to pick only once the access check has answered, while
// it is already shown: its plans arrive in a holder that shows them a turn
// later. Twice, so the second open starts with the machine already known.
TEST(MachineChooserRoadTest, TheChooserOpenedFromACardHoldsTheKeyboardOnTheChosenPlan)
{
    SignedInAppRoad road(QSize(1280, 860));
    road.host()->activateWindow();
    CreateProjectView *view = road.openCreateViewFromDashboard();
    ASSERT_NE(view, nullptr);
    const std::optional<ProjectModel> open = road.createAndOpen(view, QStringLiteral("Chooser"));
    ASSERT_TRUE(open);
    // The access check before a member's open asks the back end, online.
    appContainer().read<ControllerNetwork>().markOnlineFromTraffic();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        road.navigation().goToDashboardView(road.navigator());
        ASSERT_TRUE(pumpUntil([&] { return road.navigation().currentRoute() == "/DashboardView"; }));
        auto *dashboard = road.navigator()->currentPage()->findChild<DashboardView *>();
        if (!dashboard)
            dashboard = qobject_cast<DashboardView *>(road.navigator()->currentPage());
        ASSERT_NE(dashboard, nullptr);
        ASSERT_TRUE(pumpUntil([&] {
            ProjectCardWidget *card = dashboard->cardFor(open->uid);
            return card && card->isVisible();
        }, 20000));

        int choosersOpened = 0;
        const QMetaObject::Connection counting = QObject::connect(
            &OrvaneModalRoutes::instance(), &OrvaneModalRoutes::routePushed, [&](const QString &name) {
                choosersOpened += name == QLatin1String("ProjectMachineOpenDialog");
            });
        QTest::mouseClick(dashboard->cardFor(open->uid), Qt::LeftButton, {}, QPoint(120, 60));
        const auto tileHoldsTheKeyboard = [&] {
            QCoreApplication::processEvents();
            AfterFrame::pump();
            ProjectMachineOpenDialog *dialog = shownChooser(road.navigator());
            auto *tile = qobject_cast<ProjectMachinePlanTile *>(QApplication::focusWidget());
            return dialog && dialog->gate() == ProjectMachineOpenDialog::Gate::pick && dialog->picker() && tile &&
                   dialog->picker()->isAncestorOf(tile) && tile->isSelected();
        };
        ASSERT_TRUE(pumpUntil(tileHoldsTheKeyboard, 5000))
            << "focus on " << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->metaObject()->className())
                                                           : "nothing");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return road.navigation().currentRoute() == "/ProjectEditorView"; }, 20000));
        QObject::disconnect(counting);
        EXPECT_EQ(choosersOpened, 1);
        // The open's loads end before the next step, or the next test.
        ASSERT_TRUE(pumpUntil([&] {
            AfterFrame::pump();
            auto *shell = road.navigator()->currentPage()->findChild<ProjectEditorShellWidget *>();
            return shell && shell->bootstrappedProjectId() == std::optional<QString>(open->uid) &&
                   WorkspaceGatewayClient::instance().requestsInFlight() == 0;
        }, 20000));
    }
}

} // namespace
