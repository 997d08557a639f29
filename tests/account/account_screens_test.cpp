#include "app/account/account_banned_view.h"
#include "app/account/account_settings_panel_widget.h"
#include "app/account/complete_profile_args.h"
#include "app/account/multi_account_view.h"
#include "app/account/sign_in_button_widget.h"
#include "app/account/sign_in_view.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/core/after_frame.h"
#include "app/ide/ide_settings_dialog.h"
#include "app/platform/app_constant.h"
#include "app/ui/orvane_modal_routes.h"
#include "tests/account/account_fixture.h"
#include "tests/fixtures/fake_clock.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

using namespace orvane;
using namespace orvane::test;

namespace {

UserModel panelUser(const QString &provider, const QString &name = QStringLiteral("Ada Lovelace"))
{
    UserModel user;
    user.userProvider = UserProvider{"u1", name, QString("ada@example.com"), true, false, std::nullopt};
    user.provider = provider;
    return user;
}

class AccountScreensTest : public AccountEnvironment {
protected:
    std::shared_ptr<FakeAuthClient> auth = std::make_shared<FakeAuthClient>();

    void SetUp() override
    {
        AccountEnvironment::SetUp();
        AuthClient::install(auth);
    }
    QString route() { return appContainer().read<ControllerNavigator>().currentRoute(); }
    void showRoute(const QString &name, std::function<QWidget *()> build)
    {
        root->navigator().setRoute(name, [build](const QVariant &) { return build(); });
    }
};

} // namespace

TEST_F(AccountScreensTest, SignInHidesItsButtonsWhileSigningInAndAppleDoesNothing)
{
    bool answer = false;
    account().setCredentialSource([&]() -> QCoro::Task<std::optional<GoogleAuthCredential>> {
        while (!answer)
            co_await Clock::delay(10);
        co_return std::nullopt; // the user cancelled in the browser
    });
    SignInView view;
    view.resize(1200, 800);
    view.show();
    ASSERT_NE(view.googleButton(), nullptr);
    EXPECT_TRUE(view.buttonsShown());
    EXPECT_FALSE(view.subtitleShimmers());

    // Apple: no action, no hover, the pointer goes through.
    SignInButtonWidget *apple = view.appleButton();
    EXPECT_FALSE(apple->isTapEnabled());
    EXPECT_FALSE(apple->inkWell()->hasTapAction());
    EXPECT_TRUE(apple->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(apple, Qt::LeftButton);
    EXPECT_FALSE(account().isSigningIn());
    EXPECT_EQ(apple->inkWell()->currentInkColor().alpha(), 0);

    EXPECT_TRUE(view.googleButton()->inkWell()->hasTapAction());
    QTest::mouseClick(view.googleButton()->inkWell(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return account().isSigningIn(); }));
    EXPECT_FALSE(view.buttonsShown());
    EXPECT_TRUE(view.subtitleShimmers());
    answer = true;
    ASSERT_TRUE(pumpUntil([&] { return !account().isSigningIn(); }));
    EXPECT_TRUE(view.buttonsShown());
    EXPECT_FALSE(view.subtitleShimmers());
}

TEST_F(AccountScreensTest, TheMenuFollowsTheAccountState)
{
    const QStringList documents{"Terms and Conditions", "Privacy Policy"};
    AccountSettingsPanelWidget panel;
    EXPECT_EQ(panel.rowLabels(), documents);
    EXPECT_FALSE(panel.showsHeader());

    account().setUser(panelUser("guest"));
    EXPECT_EQ(panel.rowLabels(), documents + QStringList{"Logout"});
    EXPECT_TRUE(panel.showsHeader());

    auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
    account().setUser(panelUser("google"));
    EXPECT_EQ(panel.rowLabels(),
              (QStringList{"Edit profile", "Terms and Conditions", "Privacy Policy", "Delete Account", "Logout"}));

    AppSettings::setOverride("privacyPolicyUrl", "https://orvane.example/privacy");
    QList<QUrl> opened;
    AccountSettingsPanelWidget::setUrlOpenerForTest([&](const QUrl &url) {
        opened << url;
        return true;
    });
    EXPECT_TRUE(panel.activateRow("Privacy Policy"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), "https://orvane.example/privacy");

    // No browser opens: the address is shown, so the user can still reach it.
    OrvaneScaffoldMessenger messenger(nullptr);
    AppSettings::setOverride("termsOfUseUrl", "https://orvane.example/terms");
    AccountSettingsPanelWidget::setUrlOpenerForTest([&](const QUrl &url) {
        opened << url;
        return false;
    });
    EXPECT_TRUE(panel.activateRow("Terms and Conditions"));
    AccountSettingsPanelWidget::setUrlOpenerForTest({});
    ASSERT_EQ(opened.size(), 2);
    ASSERT_TRUE(messenger.current().has_value());
    EXPECT_EQ(messenger.current()->content, "Could not open the browser: https://orvane.example/terms");

    EXPECT_TRUE(panel.activateRow("Logout"));
    ASSERT_TRUE(pumpUntil([&] { return route() == "/SignInView"; }));
    EXPECT_FALSE(account().user().has_value());
}

TEST_F(AccountScreensTest, InitialsOfTheAvatar)
{
    const struct {
        const char *name;
        const char *initials;
    } cases[] = {{"ada", "A"}, {"Ada King Lovelace", "AL"}, {"  ", "U"}, {"", "U"}, {" grace  hopper ", "GH"}};
    for (const auto &c : cases)
        EXPECT_EQ(AccountSettingsPanelWidget::_initialsFromName(c.name), c.initials) << c.name;
}

TEST_F(AccountScreensTest, BannedScreenRefusesBackAndSignsOut)
{
    auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
    account().setUser(panelUser("google"));
    QPointer<AccountBannedView> banned;
    showRoute("/AccountBannedView", [&] { return banned = new AccountBannedView(); });
    root->navigator().pushNamed("/DashboardView");
    root->navigator().pushNamed("/AccountBannedView");
    ASSERT_TRUE(pumpUntil([&] { return banned != nullptr; }));
    const QStringList before = root->routeNames();
    ASSERT_EQ(before.last(), "/AccountBannedView");
    root->navigator().maybePop();
    processEvents();
    EXPECT_EQ(root->routeNames(), before);

    banned->signOutButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return route() == "/SignInView"; }));
    EXPECT_FALSE(account().user().has_value());
}

TEST_F(AccountScreensTest, TryAgainStartsOverFromTheFirstView)
{
    QPointer<MultiAccountView> multi;
    showRoute("/MultiAccountView", [&] { return multi = new MultiAccountView(); });
    root->navigator().pushNamed("/DashboardView");
    appContainer().read<ControllerNavigator>().goToMultiAccountView(screen());
    ASSERT_TRUE(pumpUntil([&] { return multi != nullptr; }));
    QTest::mouseClick(multi->tryAgainButton()->inkWell(), Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return root->routeNames() == QStringList{"/FirstView"}; }));
    EXPECT_EQ(route(), "/FirstView");
}

TEST_F(AccountScreensTest, EditProfileClosesTheSettingsAndOpensTheWizardInEditMode)
{
    auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
    account().setUser(panelUser("google"));
    QVariant wizardArguments;
    root->navigator().setRoute("/CompleteProfileView", [&](const QVariant &arguments) {
        wizardArguments = arguments;
        return new QLabel("wizard");
    });
    root->navigator().pushNamed("/DashboardView");
    auto settings = observe(showIdeSettingsDialog(screen()));
    // The settings open at their first section; the account is picked.
    IdeSettingsDialog *dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        dialog = screen() ? screen()->window()->findChild<IdeSettingsDialog *>() : nullptr;
        return dialog != nullptr && dialog->entryFor(IdeSettingsSection::account) != nullptr;
    }));
    QTest::mouseClick(dialog->entryFor(IdeSettingsSection::account), Qt::LeftButton);
    AccountSettingsPanelWidget *panel = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        panel = screen() ? screen()->window()->findChild<AccountSettingsPanelWidget *>() : nullptr;
        return panel != nullptr;
    }));
    EXPECT_NE(panel->window()->findChild<QLabel *>("ideSettingsSectionAccount"), nullptr);
    ASSERT_TRUE(panel->activateRow("Edit profile"));
    ASSERT_TRUE(pumpUntil([&] { return settings->done; }));
    AfterFrame::pump();
    ASSERT_TRUE(pumpUntil([&] { return root->routeNames().last() == "/CompleteProfileView"; }));
    // Pushed over the screen the settings were opened from, which stays.
    const QStringList names = root->routeNames();
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names[names.size() - 2], "/DashboardView");
    EXPECT_TRUE(wizardArguments.canConvert<CompleteProfileArgs>());
}

TEST_F(AccountScreensTest, SigningOutClosesTheDialogsOfTheSession)
{
    auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
    account().setUser(panelUser("google"));
    root->navigator().setRoute("/CompleteProfileView", [](const QVariant &) { return new QLabel("wizard"); });
    root->navigator().pushNamed("/DashboardView");
    const auto openPanel = [&] {
        // The settings open at their first section; the account is picked.
        IdeSettingsDialog *dialog = nullptr;
        if (pumpUntil([&] {
                dialog = screen() ? screen()->window()->findChild<IdeSettingsDialog *>() : nullptr;
                return dialog != nullptr && dialog->entryFor(IdeSettingsSection::account) != nullptr;
            }))
            QTest::mouseClick(dialog->entryFor(IdeSettingsSection::account), Qt::LeftButton);
        AccountSettingsPanelWidget *panel = nullptr;
        (void)pumpUntil([&] {
            panel = screen() ? screen()->window()->findChild<AccountSettingsPanelWidget *>() : nullptr;
            return panel != nullptr;
        });
        return panel;
    };

    // Logout from the settings' own menu.
    auto settings = observe(showIdeSettingsDialog(screen()));
    AccountSettingsPanelWidget *panel = openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->activateRow("Logout"));
    ASSERT_TRUE(pumpUntil([&] { return settings->done; }));
    ASSERT_TRUE(pumpUntil([&] { return route() == "/SignInView"; }));
    EXPECT_EQ(OrvaneModalRoutes::instance().count(), 0);

    // A sign-out from elsewhere (the one-session rule) while the settings
    // are open, with "Edit profile" pressed just before: the dialog closes
    // and no wizard opens for a user who is gone.
    auth->setUser(AuthUser{"u1", "Ada", "ada@example.com", {}, false, "google.com"});
    account().setUser(panelUser("google"));
    root->navigator().pushNamed("/DashboardView");
    auto again = observe(showIdeSettingsDialog(screen()));
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->activateRow("Edit profile"));
    runTask(account().signOut());
    AfterFrame::pump();
    ASSERT_TRUE(pumpUntil([&] { return again->done; }));
    EXPECT_EQ(OrvaneModalRoutes::instance().count(), 0);
    EXPECT_FALSE(root->routeNames().contains("/CompleteProfileView"));
}
