/*
 * Opens screens from the dashboard and leaves each by its back button, with placeholder pages
 * among them. The button is pressed by mouse, by Return, or by Escape with the focus the screen
 * set itself. All rows share one SignedInAppRoad, so a row has to end on the dashboard before the
 * next one can begin, and route changes are awaited by pumping events.
 */
#include "app/billing/accounting_view.h"
#include "app/core/after_frame.h"
#include "app/project/controller_project.h"
#include "app/ide/workbench/ide_session_mode_bar_widget.h"
#include "app/ide/workbench/project_editor_view.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator.h"
#include "app/platform/orvane_desktop_chrome.h"
#include "app/roadmap/feedback_view.h"
#include "app/shell/placeholder_view.h"
#include "app/support/support_view.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "tests/fixtures/task_runner.h"
#include "tests/shell/signed_in_app_road.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

// Screens not built yet are no dead ends, and neither are the support desk,
// the feedback board and the project page:
// each has the window bar with its caption buttons and the toolbar's way
// back to the projects.
TEST(BackFromPlaceholderScreensTest, EachReturnsToTheDashboardByItsBackButton)
{
    SignedInAppRoad road(QSize(1200, 800));
    ControllerNavigator &navigation = road.navigation();
    navigation.goToDashboardView(road.navigator());
    ASSERT_TRUE(pumpUntil([&] { return navigation.currentRoute() == "/DashboardView"; }));

    // With enter the test moves the focus to the button itself; with escape it only waits for the
    // focus to arrive there.
    enum class Way { click, enter, escape };
    const struct {
        const char *route;
        std::function<void()> open;
        Way way;
    } cases[] = {
        {"/SupportView", [&] { navigation.goToSupportView(road.navigator()); }, Way::click},
        {"/FeedbackView", [&] { navigation.goToFeedbackView(road.navigator()); }, Way::enter},
        // A screen not built yet gives its way back the keyboard: Escape leaves.
        {"/BillingSubscriptionsView", [&] { navigation.goToBillingSubscriptionsView(road.navigator()); }, Way::escape},
        {"/AccountingView", [&] { navigation.goToAccountingView(road.navigator()); }, Way::click},
        {"/ProjectEditorView",
         [&] {
             // The project page stays only while a project is open.
             ProjectModel project;
             project.uid = QStringLiteral("p1");
             project.name = QStringLiteral("Shop");
             // Without this the project row would have no open project when its page appears.
             appContainer().read<ControllerProject>().setProject(project);
             navigation.goToProjectEditorView(road.navigator());
         },
         Way::enter},
    };
    for (const auto &c : cases) {
        c.open();
        ASSERT_TRUE(pumpUntil([&] { return navigation.currentRoute() == c.route; })) << c.route;
        auto *page = road.navigator()->currentPage();
        ASSERT_NE(page, nullptr);
        // A placeholder can be the page itself or sit somewhere inside it, so both are tried
        // before the finished screens.
        QWidget *view = qobject_cast<PlaceholderView *>(page);
        if (!view)
            view = page->findChild<PlaceholderView *>();
        if (!view)
            view = qobject_cast<ProjectEditorView *>(page);
        if (!view)
            view = qobject_cast<FeedbackView *>(page);
        if (!view)
            view = qobject_cast<SupportView *>(page);
        if (!view)
            view = qobject_cast<AccountingView *>(page);
        // Still null means the page is neither a placeholder nor one of the listed screens.
        ASSERT_NE(view, nullptr) << c.route;
        EXPECT_NE(view->findChild<OrvaneWindowsWindowControls *>(), nullptr) << c.route;
        auto *placeholder = qobject_cast<PlaceholderView *>(view);
        auto *editor = qobject_cast<ProjectEditorView *>(view);
        // A placeholder has its own back bar and the project page its mode bar; when both casts
        // gave null, the button comes from the view's subview toolbar.
        OrvaneToolbarBackButton *back = placeholder ? placeholder->backBar()->backButton()
                                        : editor    ? editor->modeBar()->backButton()
                                                    : view->findChild<OrvaneDashboardSubviewToolbar *>()->backButton();
        ASSERT_TRUE(back->isVisibleTo(view)) << c.route;
        EXPECT_EQ(back->label(), QStringLiteral("Projects")) << c.route;
        if (c.way == Way::enter) {
            // The policy is checked on its own, since the setFocus call below would succeed
            // without it.
            ASSERT_TRUE(back->focusPolicy() & Qt::TabFocus) << "Tab reaches the way back";
            back->setFocus(Qt::TabFocusReason);
            QTest::keyClick(back, Qt::Key_Return);
        } else if (c.way == Way::escape) {
            // The test sets no focus here. AfterFrame is pumped on each try so that work put off
            // until after the frame can run, and the wait ends only when the back button holds the
            // focus.
            ASSERT_TRUE(pumpUntil([&] {
                AfterFrame::pump();
                return QApplication::focusWidget() == back;
            })) << c.route;
            // The key goes to the focused widget, where a real key press would land; the wait
            // above made sure that it is the back button.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(back, Qt::LeftButton);
        }
        // The dashboard must be current again before the next row opens its screen.
        ASSERT_TRUE(pumpUntil([&] { return navigation.currentRoute() == "/DashboardView"; })) << c.route;
    }
}
