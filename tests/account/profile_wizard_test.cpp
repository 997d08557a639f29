#include "app/account/complete_profile_view.h"
#include "app/account/country_dial_code_picker.h"
#include "app/account/email_code_input.h"
#include "app/account/email_sender_helper.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/memory_secure_store.h"
#include "app/platform/navigator.h"
#include "app/account/sales_referral_code_helper.h"
#include "app/ui/orvane_button.h"
#include "tests/account/account_fixture.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/keyboard_typing.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace orvane;
using namespace orvane::test;

namespace {

// Everything but the phone number.
UserModel almostCompleteUser()
{
    UserModel user;
    user.userProvider = UserProvider{"u1", "Ada Lovelace", QString("ada@analytical.com"), true, false, std::nullopt};
    user.provider = "google";
    user.companyName = QString("Analytical");
    user.country = QString("United Kingdom");
    user.city = QString("London");
    return user;
}

class ProfileWizardTest : public ProfileEnvironment {
protected:
    std::unique_ptr<FakeHttpServer> functions;

    void SetUp() override
    {
        ProfileEnvironment::SetUp();
        auth->setUser(AuthUser{"u1", "Ada Lovelace", "ada@analytical.com", {}, false, "google.com"});
        store->put("Users/u1", almostCompleteUser().toMap(false));
    }
    QString route() { return appContainer().read<ControllerNavigator>().currentRoute(); }
    void waitIdle(CompleteProfileView &view) { ASSERT_TRUE(pumpUntil([&] { return !view.isBusy(); })); }
    // Shown in an active window, for the keyboard.
    static bool showActive(QWidget &view)
    {
        view.resize(900, 800);
        view.show();
        view.activateWindow();
        return QTest::qWaitForWindowActive(&view);
    }
};

} // namespace

TEST_F(ProfileWizardTest, AUserMissingOnlyThePhoneStartsThereAndFinishesOnTheDashboard)
{
    account().setUser(almostCompleteUser());
    QPointer<CompleteProfileView> view;
    root->navigator().setRoute("/CompleteProfileView", [&](const QVariant &) { return view = new CompleteProfileView(); });
    appContainer().read<ControllerNavigator>().goToCompleteProfileView(screen());
    ASSERT_TRUE(pumpUntil([&] { return view != nullptr; }));
    view->seed();
    EXPECT_EQ(view->step(), CompleteProfileStep::phone);
    EXPECT_EQ(view->selectedIsoCode(), "GB");
    EXPECT_EQ(view->stepLabels(), (QStringList{"Profile", "Company", "Email", "Phone", "Referral"}));
    EXPECT_EQ(view->primaryButton()->text(), "Continue");
    EXPECT_FALSE(view->primaryButton()->isEnabled());

    // Letters are dropped, also from a paste; an invalid number says why.
    view->phoneField()->setFocus();
    QTest::keyClicks(view->phoneField(), "12ab");
    EXPECT_EQ(view->phoneField()->text(), "12");
    EXPECT_TRUE(view->phoneErrorLabel()->isVisibleTo(view));

    view->phoneField()->setText("7400123456");
    ASSERT_TRUE(view->primaryButton()->isEnabled());
    view->primaryButton()->click();
    waitIdle(*view);
    EXPECT_EQ(view->step(), CompleteProfileStep::referral);
    EXPECT_EQ(view->primaryButton()->text(), "Finish setup");

    // A 7-character code is refused and nothing is finalised.
    view->referralField()->setText("ABCDEFG");
    view->primaryButton()->click();
    waitIdle(*view);
    EXPECT_EQ(view->lastMessage(), "Enter a valid 8-character referral code, or leave it blank.");
    EXPECT_FALSE(account().user()->complete);
    // A well-formed code with no back end to apply it says so.
    view->referralField()->setText("ABCDEFGH");
    view->primaryButton()->click();
    waitIdle(*view);
    EXPECT_EQ(view->lastMessage(), "Referral codes are not configured on this installation.");
    EXPECT_FALSE(account().user()->complete);

    view->referralField()->clear();
    view->primaryButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return route() == "/DashboardView"; }));
    EXPECT_TRUE(account().user()->complete);
}

TEST_F(ProfileWizardTest, TheKeyboardAloneWalksTheFirstStepsInScreenOrder)
{
    UserModel fresh;
    fresh.userProvider = UserProvider{"u1", "Ada Lovelace", QString("ada@analytical.com"), true, false, std::nullopt};
    fresh.provider = "google";
    store->put("Users/u1", fresh.toMap(false));
    account().setUser(fresh);
    CompleteProfileView view;
    ASSERT_TRUE(showActive(view));
    view.seed();
    ASSERT_EQ(view.step(), CompleteProfileStep::profile);
    QWindow *keys = view.windowHandle();
    view.fullNameField()->setFocus();

    // Name, Country, City: the order the page shows them.
    pressOnKeyboard(keys, Qt::Key_Tab);
    ASSERT_TRUE(view.countryPicker()->hasFocus());
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        pressOnKeyboard(keys, key);
        EXPECT_TRUE(view.countryPicker()->isOpen()) << key;
        pressOnKeyboard(keys, Qt::Key_Escape);
        EXPECT_FALSE(view.countryPicker()->isOpen()) << key;
    }
    pressOnKeyboard(keys, Qt::Key_Down);
    typeOnKeyboard(keys, QStringLiteral("Germany"));
    pressOnKeyboard(keys, Qt::Key_Return);
    EXPECT_FALSE(view.countryPicker()->isOpen());
    EXPECT_EQ(view.countryPicker()->displayText(), "Germany");
    pressOnKeyboard(keys, Qt::Key_Tab);
    ASSERT_TRUE(view.cityField()->hasFocus());
    typeOnKeyboard(keys, QStringLiteral("Berlin"));
    pressOnKeyboard(keys, Qt::Key_Tab);
    EXPECT_TRUE(view.primaryButton()->hasFocus());
    pressOnKeyboard(keys, Qt::Key_Backtab, Qt::ShiftModifier);

    // Enter in the last field continues, and the next page starts in its first field.
    pressOnKeyboard(keys, Qt::Key_Return);
    waitIdle(view);
    ASSERT_EQ(view.step(), CompleteProfileStep::company);
    EXPECT_EQ(account().user()->city, QString("Berlin"));
    EXPECT_EQ(account().user()->country, QString("Germany"));
    ASSERT_TRUE(view.companyField()->hasFocus());
    typeOnKeyboard(keys, QStringLiteral("Analytical"));
    pressOnKeyboard(keys, Qt::Key_Tab);
    ASSERT_TRUE(view.roleField()->hasFocus());
    pressOnKeyboard(keys, Qt::Key_Return);
    waitIdle(view);
    EXPECT_EQ(view.step(), CompleteProfileStep::email);
    EXPECT_EQ(account().user()->companyName, QString("Analytical"));
}

// The wizard takes the place of the sign-in screen in the same window, whose
// button had the keyboard: once the wizard is drawn, typing goes into its
// first field without a click or a Tab.
TEST_F(ProfileWizardTest, TheKeyboardStartsInTheFirstFieldWhenTheWizardReplacesAnotherScreen)
{
    UserModel fresh;
    fresh.userProvider = UserProvider{"u1", "Ada Lovelace", QString("ada@analytical.com"), true, false, std::nullopt};
    fresh.provider = "google";
    store->put("Users/u1", fresh.toMap(false));
    account().setUser(fresh);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *signIn = new QPushButton(QStringLiteral("Continue with Google"), &window);
    layout->addWidget(signIn);
    ASSERT_TRUE(showActive(window));
    signIn->setFocus();
    ASSERT_TRUE(signIn->hasFocus());

    delete signIn;
    auto *view = new CompleteProfileView(std::nullopt, &window);
    layout->addWidget(view);
    view->show();
    view->seed();
    ASSERT_EQ(view->step(), CompleteProfileStep::profile);
    EXPECT_TRUE(pumpUntil([&] { return view->fullNameField()->hasFocus(); }));
    typeOnKeyboard(window.windowHandle(), QStringLiteral(" B."));
    EXPECT_EQ(view->fullNameField()->text(), QStringLiteral("Ada Lovelace B."));
}

TEST_F(ProfileWizardTest, BothPickersShowTheOneSelectedCountry)
{
    account().setUser(almostCompleteUser());
    CompleteProfileView view;
    view.resize(900, 800);
    view.show();
    view.seed();
    EXPECT_EQ(view.countryPicker()->displayText(), "United Kingdom");
    EXPECT_EQ(view.dialCodePicker()->displayText(), "+44");
    Q_EMIT view.dialCodePicker()->chosen("DE");
    EXPECT_EQ(view.countryPicker()->displayText(), "Germany");
    EXPECT_EQ(view.dialCodePicker()->displayText(), "+49");
    Q_EMIT view.countryPicker()->chosen("FR");
    EXPECT_EQ(view.dialCodePicker()->displayText(), "+33");
}

TEST_F(ProfileWizardTest, TheResendButtonCountsDownFromFortyFive)
{
    functions = std::make_unique<FakeHttpServer>();
    functions->setHandler([](const FakeRequest &) { return FakeResponse{200, R"({"result":{"ok":true}})"}; });
    AppSettings::setOverride("functionsBaseUrl", functions->url("/fn").toString());
    UserModel user = almostCompleteUser();
    user.userProvider->emailVerified = false;
    account().setUser(user);
    CompleteProfileView view;
    view.seed();
    ASSERT_EQ(view.step(), CompleteProfileStep::email);
    EXPECT_EQ(view.sendCodeButton()->text(), "Send verification code");
    FakeClock clock;
    view.sendCodeButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return !view.isBusy(); }, 15000));
    ASSERT_EQ(view.lastMessage(), QString());
    EXPECT_EQ(view.infoLine(), "We sent a 5-digit code to ada@analytical.com.");
    EXPECT_TRUE(view.codeInput()->isVisibleTo(&view));
    for (int left = 45; left > 0; --left) {
        ASSERT_EQ(view.sendCodeButton()->text(), QStringLiteral("Resend code (%1)").arg(left));
        ASSERT_FALSE(view.sendCodeButton()->isEnabled());
        clock.advance(1000);
    }
    EXPECT_EQ(view.sendCodeButton()->text(), "Resend code");
    EXPECT_TRUE(view.sendCodeButton()->isEnabled());

    // A wrong code empties the cells and says so.
    for (int i = 0; i < EmailCodeInput::cellCount; ++i)
        QTest::keyClick(view.codeInput()->cell(i), Qt::Key_0);
    ASSERT_TRUE(pumpUntil([&] { return !view.lastMessage().isEmpty() && !view.isBusy(); }));
    EXPECT_EQ(view.lastMessage(), "Invalid code. Try again.");
    EXPECT_EQ(view.codeInput()->code(), QString());
}

TEST_F(ProfileWizardTest, EditModeSavesAndClosesWithoutAWelcome)
{
    functions = std::make_unique<FakeHttpServer>();
    functions->setHandler([](const FakeRequest &) { return FakeResponse{200, R"({"result":{"ok":true}})"}; });
    AppSettings::setOverride("functionsBaseUrl", functions->url("/fn").toString());
    UserModel user = almostCompleteUser();
    user.userProvider->phoneNumber = QString("+447400123456");
    user.complete = true;
    account().setUser(user);
    QPointer<CompleteProfileView> view;
    root->navigator().setRoute("/CompleteProfileView", [&](const QVariant &arguments) {
        return view = new CompleteProfileView(arguments.value<CompleteProfileArgs>());
    });
    root->navigator().pushNamed("/DashboardView");
    appContainer().read<ControllerNavigator>().goToCompleteProfileView(screen(), QVariant::fromValue(CompleteProfileArgs{}));
    ASSERT_TRUE(pumpUntil([&] { return view != nullptr; }));
    view->seed();
    EXPECT_TRUE(view->isEditMode());
    EXPECT_EQ(view->step(), CompleteProfileStep::profile);
    EXPECT_FALSE(view->showsReferralStep());
    for (CompleteProfileStep next : {CompleteProfileStep::company, CompleteProfileStep::email, CompleteProfileStep::phone}) {
        view->primaryButton()->click();
        waitIdle(*view);
        ASSERT_EQ(view->step(), next) << view->lastMessage().toStdString();
    }
    EXPECT_EQ(view->primaryButton()->text(), "Save");
    view->primaryButton()->click();
    // The wizard pops itself off the screen it was opened over.
    ASSERT_TRUE(pumpUntil([&] { return root->routeNames().last() == "/DashboardView"; }));
    EXPECT_TRUE(account().user()->complete);
    for (const FakeRequest &request : functions->requests())
        EXPECT_FALSE(request.path.contains("sendWelcomeEmail")) << request.path.toStdString();
}

TEST(SalesReferralCodeTest, NormalizeKeepsOnlyUnambiguousEightCharacterCodes)
{
    const struct {
        const char *text;
        std::optional<QString> code;
    } cases[] = {{" ab-cd ef gh ", QString("ABCDEFGH")}, {"ABCDEFG", std::nullopt}, {"ABCDEFGHJ", std::nullopt},
                 {"ABCDEFG0", std::nullopt}, {"ABCDEFGO", std::nullopt}, {"ABCDEFG1", std::nullopt},
                 {"ABCDEFGI", std::nullopt}, {"ab23cd45", QString("AB23CD45")}};
    for (const auto &c : cases)
        EXPECT_EQ(SalesReferralCodeHelper::normalize(c.text), c.code) << c.text;
}

// A refused referral code gives the keyboard back to its field: the user
// types the correction and presses Enter again without reaching for it.
TEST_F(ProfileWizardTest, ARefusedReferralCodeKeepsTheKeyboardInItsField)
{
    account().setUser(almostCompleteUser());
    CompleteProfileView view;
    ASSERT_TRUE(showActive(view));
    view.seed();
    ASSERT_EQ(view.step(), CompleteProfileStep::phone);
    view.phoneField()->setText("7400123456");
    view.primaryButton()->click();
    waitIdle(view);
    ASSERT_EQ(view.step(), CompleteProfileStep::referral);
    QWindow *keys = view.windowHandle();
    view.referralField()->setFocus();
    typeOnKeyboard(keys, QStringLiteral("ABCDEFG"));
    pressOnKeyboard(keys, Qt::Key_Return);
    waitIdle(view);
    EXPECT_EQ(view.lastMessage(), "Enter a valid 8-character referral code, or leave it blank.");
    EXPECT_TRUE(view.referralField()->hasFocus());

    typeOnKeyboard(keys, QStringLiteral("H"));
    EXPECT_EQ(view.referralField()->text(), QStringLiteral("ABCDEFGH"));
    pressOnKeyboard(keys, Qt::Key_Return);
    waitIdle(view);
    EXPECT_EQ(view.lastMessage(), "Referral codes are not configured on this installation.");
    EXPECT_TRUE(view.referralField()->hasFocus());
    EXPECT_FALSE(account().user()->complete);
}
