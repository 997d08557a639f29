/*
 * Checks the screen shown while an old version of the app must update itself: the title for each
 * phase, the start of the update and the way back from a failed download. The view and the tests
 * share one ControllerAppUpdate through the container. A test sets the required version and the
 * pending-work probe before the view starts the update, then pumps a frame, advances the fake
 * clock and reads the view's texts.
 */
#include "app/core/errors.h"
#include "app/shell/controller_app_update.h"
#include "app/shell/loading_old_app_version_view.h"
#include "app/ui/orvane_button.h"
#include "tests/shell/app_update_test_env.h"

#include <QTest>

using namespace orvane;
using namespace orvane::test;

namespace {
class OldAppVersionViewTest : public AppUpdateTestBase {
protected:
    ControllerAppUpdate &update() { return appContainer().read<ControllerAppUpdate>(); }
};
} // namespace

TEST_F(OldAppVersionViewTest, TitlesByPhase)
{
    struct Case {
        AppUpdatePhase phase;
        const char *title;
    };
    // The idle phase has the same title as updateRequired, so the screen has a fitting one before
    // the update begins. The phase is passed as an int, hence the cast.
    for (const Case c : {Case{AppUpdatePhase::idle, "Update required"},
                         Case{AppUpdatePhase::updateRequired, "Update required"},
                         Case{AppUpdatePhase::waitingForAi, "Update scheduled"},
                         Case{AppUpdatePhase::downloading, "Downloading update"},
                         Case{AppUpdatePhase::installing, "Installing update"},
                         Case{AppUpdatePhase::relaunching, "Restarting"},
                         Case{AppUpdatePhase::failed, "Update failed"}})
        EXPECT_EQ(LoadingOldAppVersionView::titleForPhase(int(c.phase)), c.title);
}

TEST_F(OldAppVersionViewTest, StartsTheUpdateOnceAfterTheFirstFrameAndWaitsForTheAssistant)
{
    initConfig(serverRequiring("2.0.0"));
    // The probe's answer picks the branch: true holds the update at "Update scheduled", while
    // false, as in the next test, goes straight to the download.
    update().setPendingAiWorkProbe([] { return true; });
    LoadingOldAppVersionView view;
    view.resize(1280, 720);
    // Building the view starts nothing; the start waits for the frame pumped below.
    EXPECT_FALSE(view.updateStarted());
    AfterFrame::pump();
    clock.advance(10);
    EXPECT_TRUE(view.updateStarted());
    EXPECT_EQ(view.titleText(), "Update scheduled");
    EXPECT_EQ(view.detailText(),
              "After AI finishes we will auto-update the app. This usually takes about 2 minutes.");
    EXPECT_EQ(view.versionText(), "Version 2.0.0");
    EXPECT_TRUE(view.showsProgress());
}

TEST_F(OldAppVersionViewTest, FailedShowsTheInstallerLineTheErrorAndRetryWithoutProgress)
{
    initConfig(serverRequiring("2.0.0"));
    update().setPendingAiWorkProbe([] { return false; });
    LoadingOldAppVersionView view;
    view.resize(1280, 720);
    AfterFrame::pump();
    clock.advance(10);
    EXPECT_EQ(view.titleText(), "Downloading update");
    // The view does not show "HTTP 404" as it is: the error text expected below explains the
    // missing installer instead.
    updater->failDownload(std::make_exception_ptr(OrvaneError(OrvaneError::Kind::Http, "HTTP 404")));
    clock.advance(10);
    EXPECT_EQ(view.titleText(), "Update failed");
    EXPECT_EQ(view.detailText(), "The installer did not finish. You can retry without losing your project.");
    EXPECT_EQ(view.errorText(),
              "Installer not found on the server (404). Publish a desktop release before forcing an update.");
    EXPECT_FALSE(view.showsProgress());
    // An ASSERT, because the click below means nothing on a hidden button.
    ASSERT_FALSE(view.retryButton()->isHidden());

    // The probe still answers false, so the retry returns directly to downloading, and the old
    // error text must be gone by then.
    QTest::mouseClick(view.retryButton(), Qt::LeftButton);
    clock.advance(10);
    EXPECT_EQ(view.titleText(), "Downloading update");
    EXPECT_TRUE(view.errorText().isEmpty());
}
