/*
 * Takes a signed-in app from the dashboard to one screen after another and back by the toolbar's
 * back button. A single SignedInAppRoad serves the whole table, so a row starts on the dashboard
 * that the row before it returned to. Page changes are awaited with pumpUntil on the current route
 * before the page is looked at.
 */
#include "app/billing/accounting_view.h"
#include "app/billing/billing_subscriptions_view.h"
#include "app/billing/billing_view.h"
#include "app/project/controller_project.h"
#include "app/ide/workbench/ide_session_mode_bar_widget.h"
#include "app/ide/workbench/project_editor_view.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator.h"
#include "app/platform/orvane_desktop_chrome.h"
#include "app/roadmap/feedback_view.h"
#include "app/support/support_view.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "tests/fixtures/task_runner.h"
#include "tests/shell/signed_in_app_road.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

// The screens the dashboard opens are no dead ends: each has the window bar
// with its caption buttons and the toolbar's way back to the projects.
TEST(BackFromDashboardScreensTest, EachReturnsToTheDashboardByItsBackButton)
{
    SignedInAppRoad road(QSize(1200, 800));
    ControllerNavigator &navigation = road.navigation();
    navigation.goToDashboardView(road.navigator());
    ASSERT_TRUE(pumpUntil([&] { return navigation.currentRoute() == "/DashboardView"; }));

    // The rows divide the two ways of pressing the button between them; a screen is left by one
    // way, not by both.
    enum class Way { click, enter };
    const struct {
        const char *route;
        std::function<void()> open;
        Way way;
    } cases[] = {
        {"/SupportView", [&] { navigation.goToSupportView(road.navigator()); }, Way::click},
        {"/FeedbackView", [&] { navigation.goToFeedbackView(road.navigator()); }, Way::enter},
        {"/BillingView", [&] { navigation.goToBillingView(road.navigator()); }, Way::enter},
        {"/BillingSubscriptionsView", [&] { navigation.goToBillingSubscriptionsView(road.navigator()); }, Way::click},
        {"/AccountingView", [&] { navigation.goToAccountingView(road.navigator()); }, Way::click},
        {"/ProjectEditorView",
         [&] {
             // The project page stays only while a project is open.
             ProjectModel project;
             project.uid = QStringLiteral("p1");
             project.name = QStringLiteral("Shop");
             // The project has to be set before the page is opened.
             appContainer().read<ControllerProject>().setProject(project);
             navigation.goToProjectEditorView(road.navigator());
         },
         Way::enter},
    };
    for (const auto &c : cases) {
        c.open();
        // A failed wait ends the whole test, because later rows would start from the wrong page.
        ASSERT_TRUE(pumpUntil([&] { return navigation.currentRoute() == c.route; })) << c.route;
        auto *page = road.navigator()->currentPage();
        ASSERT_NE(page, nullptr);
        // qobject_cast gives null for another type, so view stays null when the page is none of
        // the listed screens, and the assertion after the chain reports the route.
        QWidget *view = qobject_cast<ProjectEditorView *>(page);
        if (!view)
            view = qobject_cast<FeedbackView *>(page);
        if (!view)
            view = qobject_cast<SupportView *>(page);
        if (!view)
            view = qobject_cast<AccountingView *>(page);
        if (!view)
            view = qobject_cast<BillingView *>(page);
        if (!view)
            view = qobject_cast<BillingSubscriptionsView *>(page);
        ASSERT_NE(view, nullptr) << c.route;
        EXPECT_NE(view->findChild<OrvaneWindowsWindowControls *>(), nullptr) << c.route;
        auto *editor = qobject_cast<ProjectEditorView *>(view);
        // The project page carries its back button in its mode bar, the other screens in their
        // subview toolbar.
        OrvaneToolbarBackButton *back = editor ? editor->modeBar()->backButton()
                                               : view->findChild<OrvaneDashboardSubviewToolbar *>()->backButton();
        // isVisibleTo asks whether the button would show once the view does, whatever the state of
        // the window.
        ASSERT_TRUE(back->isVisibleTo(view)) << c.route;
        EXPECT_EQ(back->label(), QStringLiteral("Projects")) << c.route;
        if (c.way == Way::enter) {
            // setFocus works on a widget whatever its focus policy, so pressing Return alone would
            // not show that Tab can reach the button.
            ASSERT_TRUE(back->focusPolicy() & Qt::TabFocus) << "Tab reaches the way back";
            back->setFocus(Qt::TabFocusReason);
            QTest::keyClick(back, Qt::Key_Return);
        } else {
            QTest::mouseClick(back, Qt::LeftButton);
        }
        // Besides being the result under test, this puts the next row at its starting point.
        ASSERT_TRUE(pumpUntil([&] { return navigation.currentRoute() == "/DashboardView"; })) << c.route;
    }
}
