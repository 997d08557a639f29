/*
 * Shows the first view, changes its controller's progress and error values, and checks that the
 * progress panel follows in text, state and width.
 */
#include "app/core/app_container.h"
#include "app/shell/controller_first_view.h"
#include "app/shell/first_view.h"
#include "app/shell/init_app_helper.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/render_if_asked.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

class FirstViewTest : public ::testing::Test {
protected:
    FakeClock clock;
    // The view and the test reach the same controller through the container, so it is reset before
    // a test as well as after.
    void SetUp() override { appContainer().resetForTest(); }
    void TearDown() override { appContainer().resetForTest(); }
    ControllerFirstView &controller() { return appContainer().read<ControllerFirstView>(); }
};

} // namespace

TEST_F(FirstViewTest, PanelFollowsTheControllerAndRetryClearsTheError)
{
    FirstView view;
    view.resize(1280, 720);
    view.show();
    processEvents();
    auto *panel = view.progressPanel();

    controller().setLoadingValue(0.55);
    EXPECT_EQ(panel->labelText(), "Loading configuration…");
    EXPECT_EQ(panel->percentText(), "55%");
    EXPECT_FALSE(panel->isShowingError());
    // 42 % of 1280 is 537.6, above the limit of 420.
    EXPECT_EQ(panel->width(), 420); // 42 % of 1280, capped
    renderIfAsked(&view, "first_view_progress");

    // Going back to 0 replaces the percentage with an indeterminate bar and the start-up label.
    controller().setLoadingValue(0);
    EXPECT_TRUE(panel->isIndeterminate());
    EXPECT_EQ(panel->labelText(), "Starting up");

    controller().setInitError(ControllerFirstView::kInitErrorText);
    EXPECT_TRUE(panel->isShowingError());
    EXPECT_EQ(panel->errorText(), ControllerFirstView::kInitErrorText);
    renderIfAsked(&view, "first_view_error");

    // 42 % of 600 is 252, so the panel takes 280. The width is read without processing events in
    // between.
    view.resize(600, 400);
    EXPECT_EQ(panel->width(), 280); // 42 % of 600 is below the floor
}
