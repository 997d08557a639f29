/*
 * Drives the Firebase setup dialog from its launcher to its answer, with scripted services behind
 * it and a fake clock in place of real waiting. A typical test sets fields on the services, opens
 * a dialog, clicks through it and then compares the view, the texts and the call counters. The
 * services object is shared between test and dialog, so a field changed between two openings
 * counts for the next one. Time passes only through wait(), while settle() lets queued work run
 * without moving the clock. The answer of an opening has three outcomes: true, false, or nullopt
 * when the dialog was dismissed.
 */
#include "app/core/after_frame.h"
#include "app/firebase/connect/firebase_setup_dialog_launcher_helper.h"
#include "app/firebase/connect/firebase_setup_dialog_widget.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_modal_route.h"
#include "tests/firebase/firebase_setup_fakes.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using Dialog = FirebaseSetupDialogWidget;
using Answer = std::optional<bool>;

class FirebaseSetupDialogTest : public ::testing::Test {
protected:
    // The window has to be shown before a dialog opens in it, because Qt reports a child as
    // invisible while its window is hidden, and click() insists on visible buttons. The picker
    // tests count on exactly these two projects, with Shop first.
    FirebaseSetupDialogTest()
    {
        window.resize(900, 760);
        window.show();
        services->projects = {{QStringLiteral("shop-1"), QStringLiteral("Shop")},
                              {QStringLiteral("blog-2"), QStringLiteral("Blog")}};
    }
    ~FirebaseSetupDialogTest() override
    {
        // A test may end with its dialog still open. Popping the routes lets the suspended
        // launcher calls finish while the window and the clock still exist.
        for (OrvaneModalRoute *route : window.findChildren<OrvaneModalRoute *>())
            route->pop(std::nullopt);
        settle();
        // Objects given to deleteLater() are not freed by processEvents() when no event loop is
        // running, so their deletion is sent explicitly before the window goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void settle()
    {
        // One round is not enough: a frame callback can post an event whose handler asks for
        // another frame. Six rounds follow such a chain for a fixed length, so work that needs
        // more would still be pending afterwards.
        for (int i = 0; i < 6; ++i) {
            AfterFrame::pump();
            QCoreApplication::processEvents();
        }
    }
    // Lets the clock run in small steps, as a user waiting would see it.
    void wait(qint64 ms)
    {
        // The last step is cut to what remains, so wait(120) advances by 50, 50 and 20. Settling
        // after each step lets a delay that starts midway count from that moment, not from the end
        // of one big jump.
        for (qint64 done = 0; done < ms; done += 50) {
            clock.advance(std::min<qint64>(50, ms - done));
            settle();
        }
    }

    std::shared_ptr<Observed<Answer>> openForProject(bool forcePicker = false)
    {
        // The call is started and left suspended while the dialog is open. The returned answer
        // turns done when the dialog closes, so a test can hold it and look at it later.
        auto answer = observe(FirebaseSetupDialogLauncherHelper::showForProject(
            &window, ToolchainOpenProject{"p1", "Shop", folder.path(), "flutter_app"}, std::nullopt, forcePicker,
            services));
        settle();
        return answer;
    }
    std::shared_ptr<Observed<Answer>> openLogin()
    {
        // No project is passed here, so the dialog has nothing to connect and ends with the
        // sign-in itself. With a valid sign-in it is already closed when this returns.
        auto answer = observe(FirebaseSetupDialogLauncherHelper::showLogin(&window, services));
        settle();
        return answer;
    }
    QList<Dialog *> openDialogs()
    {
        QList<Dialog *> open;
        // A closed dialog can stay among the window's children until its deferred deletion runs,
        // so the state of its route decides whether it counts as open.
        for (Dialog *dialog : window.findChildren<Dialog *>()) {
            OrvaneModalRoute *route = OrvaneModalRoute::of(dialog);
            if (route && !route->isClosed())
                open << dialog;
        }
        return open;
    }
    Dialog *dialog()
    {
        // Null when nothing is open. The tests ask again for each step and keep no pointer, since
        // a click may close the dialog and a later opening creates another.
        const QList<Dialog *> open = openDialogs();
        return open.isEmpty() ? nullptr : open.first();
    }
    void click(QAbstractButton *button)
    {
        // A mouse click on a disabled button would do nothing and say nothing, so the state is
        // checked first. A failed assertion leaves just this helper; the test itself runs on.
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // Declared first, so it is built before the window and destroyed after it, and anything the
    // window still owns can rely on the clock.
    FakeClock clock;
    QWidget window;
    QTemporaryDir folder;
    std::shared_ptr<FakeFirebaseSetupServices> services = std::make_shared<FakeFirebaseSetupServices>();
};

TEST_F(FirebaseSetupDialogTest, WithoutStoredCredentialsTheSignInViewShowsAndNoToolStarts)
{
    services->stored = false;
    openForProject();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->currentView(), "signIn");
    EXPECT_EQ(dialog()->viewMessage(),
              "You are not signed in to Firebase. Sign in with Google to create or link a project.");
    EXPECT_EQ(dialog()->titleLabel()->text(), "Connect Firebase");
    EXPECT_EQ(dialog()->subtitleLabel()->text(), "Link \"Shop\" to a Firebase / GCP project.");
    EXPECT_TRUE(dialog()->signInButton()->isVisible());
    // Without stored credentials the state check is skipped as well, and a sign-in begins with the
    // user's click, not with the opening.
    EXPECT_EQ(services->authCalls, 0);
    EXPECT_EQ(services->beginCalls, 0);
}

TEST_F(FirebaseSetupDialogTest, NotConfiguredSaysSoAndKeepsSignInDisabledInBothModes)
{
    for (const bool signInOnly : {false, true}) {
        SCOPED_TRACE(signInOnly);
        services->configured = false;
        services->stored = true;
        // Credentials are stored but the check reports no sign-in, so both modes reach the sign-in
        // view. There the missing login configuration decides the message and blocks the button.
        services->state = FirebaseCliAuthState::notLoggedIn;
        auto answer = signInOnly ? openLogin() : openForProject();
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->currentView(), "signIn");
        EXPECT_EQ(dialog()->viewMessage(), FirebaseCliHelper::loginNotConfiguredMessage);
        EXPECT_TRUE(dialog()->signInButton()->isVisible());
        EXPECT_FALSE(dialog()->signInButton()->isEnabled());
        EXPECT_EQ(services->beginCalls, 0);
        // Escape ends this round, so that the next mode opens a dialog of its own.
        QTest::keyClick(dialog(), Qt::Key_Escape);
        settle();
        ASSERT_TRUE(answer->done);
        EXPECT_EQ(*answer->value, std::nullopt);
    }
}

TEST_F(FirebaseSetupDialogTest, AFirstFailedStartIsRetriedSilentlyAfterASecondTheSecondIsShown)
{
    services->stored = false;
    // The first entry fails the start made by the click, the second fails the silent retry.
    services->beginFailures = {QStringLiteral("socket hang up"), QStringLiteral("socket hang up")};
    openForProject();
    click(dialog()->signInButton());
    EXPECT_EQ(services->beginCalls, 1);
    EXPECT_EQ(dialog()->errorText(), "");
    EXPECT_EQ(dialog()->signInButton()->text(), "Preparing\u2026");
    // The retry is bracketed: after 950 ms nothing has happened, after 1050 ms the second start
    // has been made and has failed too, and only then does the error appear.
    wait(950);
    EXPECT_EQ(services->beginCalls, 1);
    wait(100);
    EXPECT_EQ(services->beginCalls, 2);
    EXPECT_EQ(dialog()->errorText(), FirebaseCliHelper::friendlyCliError("socket hang up"));
    EXPECT_TRUE(dialog()->signInButton()->isEnabled());
    EXPECT_TRUE(dialog()->checkStatusLink()->isVisible());
}

TEST_F(FirebaseSetupDialogTest, ALoopbackSessionShowsNoCodeFieldAndSignsInByItself)
{
    services->stored = false;
    // The completion stays suspended for five seconds, which leaves time to look at the waiting
    // view before the sign-in comes through.
    services->completeDelayMs = 5000;
    openForProject();
    click(dialog()->signInButton());
    EXPECT_EQ(dialog()->viewMessage(),
              "Finish Google sign-in in your browser. Orvane will continue automatically \u2014 nothing to paste.");
    EXPECT_FALSE(dialog()->codeField()->isVisible());
    EXPECT_FALSE(dialog()->continueButton()->isVisible());
    EXPECT_TRUE(dialog()->reopenLink()->isVisible());
    ASSERT_EQ(services->opened.size(), 1);
    // With a redirect address in the session, completion is requested right away without a code.
    // The dialog then waits for that one call and starts no second login.
    EXPECT_EQ(services->completeCalls, 1);
    EXPECT_EQ(services->codes, QStringList{QString()});
    wait(5000);
    EXPECT_EQ(services->persists, 1);
    EXPECT_EQ(dialog()->currentView(), "project");
    EXPECT_EQ(services->beginCalls, 1);
}

TEST_F(FirebaseSetupDialogTest, ASignInPageThatIsNotAnHttpsAddressIsNeverOpened)
{
    services->stored = false;
    services->loopback = false;
    // The addresses fail in different ways: plain http, another scheme, a space inside the host,
    // and no scheme at all. Both the opening that follows the click and the reopen link have to
    // refuse them.
    for (const QString &address : {QStringLiteral("http://accounts.example.com/o/auth"),
                                   QStringLiteral("javascript:alert(1)"), QStringLiteral("https://accounts example.com/"),
                                   QStringLiteral("not an address")}) {
        SCOPED_TRACE(address.toStdString());
        services->authorizeUrl = address;
        auto answer = openForProject();
        click(dialog()->signInButton());
        click(dialog()->reopenLink());
        EXPECT_TRUE(services->opened.isEmpty());
        // Openings for one project share a dialog while it is open, so this one is closed before
        // the next address is tried.
        click(dialog()->cancelButton());
        ASSERT_TRUE(answer->done);
    }
}

TEST_F(FirebaseSetupDialogTest, ARefusedPastedCodeSaysSoAndOpensAFreshPage)
{
    services->stored = false;
    services->loopback = false;
    // The first completion is refused and later ones would succeed. Loopback is off, so the dialog
    // has to ask for the code.
    services->completeResults = {false};
    openForProject();
    click(dialog()->signInButton());
    EXPECT_TRUE(dialog()->codeField()->isVisible());
    EXPECT_FALSE(dialog()->continueButton()->isEnabled());
    dialog()->codeField()->setText(QStringLiteral("   "));
    settle();
    EXPECT_FALSE(dialog()->continueButton()->isEnabled());
    // Blank text does not enable the button, and spaces around a real code are cut off before it
    // is handed to the services.
    dialog()->codeField()->setText(QStringLiteral(" 4/abc "));
    settle();
    click(dialog()->continueButton());
    EXPECT_EQ(services->codes, QStringList{"4/abc"});
    EXPECT_EQ(dialog()->errorText(), "That code didn\u2019t work. Opening a fresh sign-in page\u2026");
    EXPECT_EQ(services->beginCalls, 2);
    ASSERT_EQ(services->opened.size(), 2);
    // The fake numbers its pages by start, so n=1 and then n=2 show that the second page belongs
    // to a new session and is not the old one opened again.
    EXPECT_NE(services->opened[0], services->opened[1]);
}

TEST_F(FirebaseSetupDialogTest, TheThreeWaysOfClosing)
{
    // A connect closes with true 450 ms after the workflow ends.
    auto connected = openForProject();
    ASSERT_EQ(dialog()->currentView(), "project");
    EXPECT_EQ(dialog()->nameField()->text(), "Shop");
    click(dialog()->connectButton());
    EXPECT_EQ(services->connectsFinished, 1);
    EXPECT_EQ(dialog()->percentText(), "100%");
    // The fake connect ends at once, so the closing pause starts with the click: still open at 400
    // ms, closed at 450 ms.
    wait(400);
    EXPECT_FALSE(connected->done);
    wait(50);
    ASSERT_TRUE(connected->done);
    EXPECT_EQ(*connected->value, Answer(true));

    auto cancelled = openForProject();
    // The counter adds up over the whole test, so the click is judged by its growth and not by its
    // absolute value.
    const int cancelsBefore = services->cancels;
    click(dialog()->cancelButton());
    ASSERT_TRUE(cancelled->done);
    EXPECT_EQ(*cancelled->value, Answer(false));
    EXPECT_GT(services->cancels, cancelsBefore);

    // Dismissing with Escape yields nullopt, which a caller can tell apart from the false of the
    // Cancel button.
    auto escaped = openForProject();
    // A click beside the dialog closes nothing.
    QTest::mouseClick(OrvaneModalRoute::of(dialog()), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_FALSE(escaped->done);
    QTest::keyClick(dialog(), Qt::Key_Escape);
    settle();
    ASSERT_TRUE(escaped->done);
    EXPECT_EQ(*escaped->value, std::nullopt);
}

TEST_F(FirebaseSetupDialogTest, ALapsedSignInWaitsForTheBrowserAndResumesTheConnectOnce)
{
    services->completeDelayMs = 2000;
    // One scripted lapse: the first connect throws this message, the dialog signs in again, and
    // the resumed connect finds the list empty and succeeds.
    services->connectFailures = {QStringLiteral("Sign in to Firebase in Orvane, then try again.")};
    auto answer = openForProject();
    click(dialog()->connectButton());
    EXPECT_EQ(dialog()->currentView(), "connecting");
    EXPECT_EQ(dialog()->percentText(), "Waiting for browser\u2026");
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator, which fits a
    // wait of unknown length.
    EXPECT_EQ(dialog()->progressBar()->minimum(), 0);
    EXPECT_EQ(dialog()->progressBar()->maximum(), 0);
    EXPECT_EQ(services->beginCalls, 1);
    wait(2000);
    EXPECT_EQ(services->connectCalls, 2);
    EXPECT_EQ(services->connectsFinished, 1);
    // 500 ms covers the 450 ms pause between the end of the connect and the closing of the dialog.
    wait(500);
    ASSERT_TRUE(answer->done);
    EXPECT_EQ(*answer->value, Answer(true));

    // A second lapse of the resumed connect is shown, not signed in again.
    services->connectFailures = {QStringLiteral("Sign in to Firebase in Orvane, then try again."),
                                 QStringLiteral("Sign in to Firebase in Orvane, then try again.")};
    openForProject();
    click(dialog()->connectButton());
    wait(2000);
    EXPECT_EQ(services->beginCalls, 2);
    EXPECT_EQ(dialog()->currentView(), "signIn");
    EXPECT_EQ(dialog()->errorText(), "Sign in to Firebase in Orvane, then try again.");
}

TEST_F(FirebaseSetupDialogTest, ACheckHanging45SecondsFailsInSignInOnlyModeAndGoesOnWithAProject)
{
    // Ten minutes is far beyond the dialog's limit of 45 seconds, so the check counts as hanging.
    services->authDelayMs = 600000;
    auto login = openLogin();
    wait(45000);
    ASSERT_NE(dialog(), nullptr);
    // Giving up on the check does not close the dialog. The user gets the error and a link to
    // check again.
    EXPECT_FALSE(login->done);
    EXPECT_EQ(dialog()->currentView(), "signIn");
    EXPECT_EQ(dialog()->errorText(), Dialog::checkFailedMessage);
    EXPECT_TRUE(dialog()->checkStatusLink()->isVisible());
    click(dialog()->cancelButton());

    // With a project to connect, the same timeout is no dead end: the dialog moves on to the
    // project view.
    openForProject();
    EXPECT_EQ(dialog()->currentView(), "checking");
    wait(45000);
    EXPECT_EQ(dialog()->currentView(), "project");

    // The two checks the dialogs gave up on still hang on the fake clock:
    // let them answer, so no suspended call outlives the test.
    wait(600000);
}

TEST_F(FirebaseSetupDialogTest, SignInOnlyWithAValidSignInClosesWithTrueAtOnce)
{
    // The fake reports a valid sign-in by default and without delay, so the settling inside
    // openLogin() is enough to finish. The sign-in is still saved once on the way.
    auto login = openLogin();
    ASSERT_TRUE(login->done);
    EXPECT_EQ(*login->value, Answer(true));
    EXPECT_EQ(services->persists, 1);
}

TEST_F(FirebaseSetupDialogTest, ClosingMidConnectCrashesNothingAndTheConnectFinishes)
{
    services->connectDelayMs = 10000;
    auto answer = openForProject();
    click(dialog()->connectButton());
    // Cancel is blocked while a connect runs, yet Escape still closes the dialog.
    EXPECT_FALSE(dialog()->cancelButton()->isEnabled());
    QTest::keyClick(dialog(), Qt::Key_Escape);
    settle();
    // Frees the dialog while its connect is still suspended. When the connect resumes later, code
    // that touched the widget would use freed memory.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(answer->done);
    wait(10500);
    EXPECT_EQ(services->connectsFinished, 1);
}

TEST_F(FirebaseSetupDialogTest, ALinkedAppReconnectsAtOnceUnlessThePickerIsForced)
{
    services->linked = FirebaseLinkedProjectInfo{QStringLiteral("shop-1"), QStringLiteral("Shop")};
    // The linked id and this flag together make willReconnectOnly() answer true, so the opening
    // goes straight to the connect without a click.
    services->reconnect = true;
    services->connectDelayMs = 5000;
    openForProject();
    EXPECT_EQ(dialog()->currentView(), "connecting");
    EXPECT_EQ(dialog()->viewMessage(), "Refreshing Firebase connection\u2026");
    // The fake reports progress only after its delay, so 5% is the dialog's own starting value.
    EXPECT_EQ(dialog()->percentText(), "5%");
    EXPECT_EQ(dialog()->subtitleLabel()->text(), "Reconnecting \"Shop\" to its linked Firebase project.");
    EXPECT_FALSE(dialog()->cancelButton()->isEnabled());
    wait(6000);
    EXPECT_EQ(services->connectsFinished, 1);
}

TEST_F(FirebaseSetupDialogTest, AForcedPickerPreselectsTheLinkedProjectFirstWhenTheListLacksIt)
{
    services->linked = FirebaseLinkedProjectInfo{QStringLiteral("old-9"), QStringLiteral("Old")};
    services->reconnect = true;
    // Forcing the picker wins over the reconnect that the services would allow, so no connect
    // starts.
    openForProject(true);
    ASSERT_EQ(dialog()->currentView(), "project");
    EXPECT_EQ(services->connectCalls, 0);
    EXPECT_EQ(dialog()->mode(), Dialog::LinkMode::useExisting);
    // The two listed projects plus the linked one, which the list lacks and which is put in front
    // and selected.
    ASSERT_EQ(dialog()->projectPicker()->count(), 3);
    EXPECT_EQ(dialog()->projectPicker()->itemText(0), "Old (old-9)");
    EXPECT_EQ(dialog()->projectPicker()->currentIndex(), 0);
    EXPECT_EQ(dialog()->subtitleLabel()->text(), "Choose a Firebase project for \"Shop\".");
}

TEST_F(FirebaseSetupDialogTest, PlaceholderLinkedIdsAreIgnored)
{
    // The mixed-case entry shows that letter case does not matter. An ignored id adds no row, so
    // the count stays at two and the first listed project is selected.
    for (const char *placeholder : {"YOUR_PROJECT_ID", "your-project", "Your-Project"}) {
        SCOPED_TRACE(placeholder);
        services->linked = FirebaseLinkedProjectInfo{QString::fromLatin1(placeholder), std::nullopt};
        services->reconnect = true;
        openForProject(true);
        EXPECT_EQ(services->connectCalls, 0);
        ASSERT_EQ(dialog()->projectPicker()->count(), 2);
        EXPECT_EQ(dialog()->projectPicker()->currentText(), "Shop (shop-1)");
        click(dialog()->cancelButton());
    }
}

// The second opening joins the dialog already on screen, and one click answers both callers. After
// the closing nothing is shared any more, so a third opening gets a new dialog and waits for its
// own answer.
TEST_F(FirebaseSetupDialogTest, TwoOpeningsForOneProjectShareOneDialogAndItsAnswer)
{
    services->stored = false;
    auto first = openForProject();
    auto second = openForProject();
    EXPECT_EQ(openDialogs().size(), 1);
    click(dialog()->cancelButton());
    ASSERT_TRUE(first->done && second->done);
    EXPECT_EQ(*first->value, Answer(false));
    EXPECT_EQ(*second->value, Answer(false));
    auto third = openForProject();
    EXPECT_EQ(openDialogs().size(), 1);
    EXPECT_FALSE(third->done);
}

TEST_F(FirebaseSetupDialogTest, AProjectWithoutAnyRootGetsNoDialog)
{
    // The project's folder and the separate root argument are both just spaces, which counts as no
    // root. The call ends with false at once instead of waiting for a dialog.
    auto answer = observe(FirebaseSetupDialogLauncherHelper::showForProject(
        &window, ToolchainOpenProject{"p2", "Blog", "  ", "flutter_app"}, QStringLiteral(" "), false, services));
    settle();
    ASSERT_TRUE(answer->done);
    EXPECT_EQ(*answer->value, Answer(false));
    EXPECT_TRUE(openDialogs().isEmpty());
}

} // namespace
} // namespace orvane::test
