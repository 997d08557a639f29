/*
 * Takes the store order wizard through its steps, platforms, stores and review, and checks the
 * prices shown, the order sent and what happens after payment. The fixture signs in a user and
 * scripts a checkout reply; the tests then call the widget's own methods and flush its rebuild
 * before reading labels or buttons. Paying sends the order, opens the link and waits for a record
 * in the store with the same session id. The account, analytics and support state is read from the
 * application container, which is why it can be checked after the widget is gone.
 */
#include "app/account/controller_account.h"
#include "app/core/app_container.h"
#include "app/platform/app_constant.h"
#include "app/platform/product_analytics_helper.h"
#include "app/publish/deploy_store_order_widget.h"
#include "app/remote/services.h"
#include "app/support/controller_support.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_text_field.h"

#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/publish/publish_fixture.h"

#include <QPlainTextEdit>
#include <QTest>

namespace orvane {
namespace {

using test::shows;
using Channel = DeployStoreChannel;
using Platform = DeployTargetPlatform;

QStringList eventNames()
{
    QStringList names;
    for (const ProductAnalyticsEvent &event : appContainer().read<ProductAnalyticsHelper>().loggedEvents())
        names << event.name;
    return names;
}

class DeployStoreOrderTest : public test::PublishFixture {
protected:
    DeployStoreOrderTest()
    {
        UserModel user;
        user.userProvider = UserProvider{"u1", "Ada", QString("ada@example.com"), true, false, std::nullopt};
        appContainer().read<ControllerAccount>().setUser(user);
        setReply(QStringLiteral("createDeployStoreCheckout"),
                 {{QStringLiteral("sessionId"), QStringLiteral("cs_9")},
                  {QStringLiteral("publicToken"), QStringLiteral("t")},
                  {QStringLiteral("usd"), 854},
                  {QStringLiteral("purpose"), QStringLiteral("deploy_store")},
                  {QStringLiteral("checkoutUrl"), QStringLiteral("https://pay.example/cs_9")}});
    }
    // The account controller belongs to the container and not to the fixture, so the user is
    // signed out again for the next test.
    ~DeployStoreOrderTest() override { appContainer().read<ControllerAccount>().setUser(std::nullopt); }

    // The support tier has to be on the project before the widget is built, since the constructor
    // receives the project as it is then.
    DeployStoreOrderWidget *openWizard(SupportTier tier = SupportTier::free)
    {
        ProjectModel project = flutterProject();
        project.supportTier = tier;
        wizard = new DeployStoreOrderWidget(project);
        show(wizard);
        return wizard;
    }
    // Google Play and Apple App Store, on the Review step.
    void pickTwoStores()
    {
        wizard->togglePlatform(Platform::ios);
        wizard->togglePlatform(Platform::android);
        wizard->goToStep(1);
        wizard->toggleChannel(Channel::appleAppStore);
        wizard->toggleChannel(Channel::googlePlay);
        wizard->goToStep(2);
        wizard->flushRebuild();
    }
    // Sends real key presses, so the text adds to what was typed before. The field must be on
    // screen already: choose the existing-accounts mode and flush first.
    void typeCredentials(const QString &text)
    {
        QPlainTextEdit *editor = wizard->credentialsField()->editor();
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }
    // Reads the first order. With none sent, value(0) gives an empty entry, and the checks on it
    // fail without a crash.
    QVariantMap sentOrder() const { return callsNamed(QStringLiteral("createDeployStoreCheckout")).value(0).data; }
    // Matches the signed-in user u1 and the scripted session cs_9, which is how the waiting
    // payment recognises its record.
    void orderPaid()
    {
        store.put(AppConstant::deployOrdersPath + QStringLiteral("/o1"),
                  {{QStringLiteral("userUid"), QStringLiteral("u1")}, {QStringLiteral("checkoutSessionId"), QStringLiteral("cs_9")}});
    }

    DeployStoreOrderWidget *wizard = nullptr;
};

TEST_F(DeployStoreOrderTest, StepsNeedAStoreForEveryPlatform)
{
    openWizard();
    EXPECT_FALSE(wizard->continueButton()->isEnabled());
    EXPECT_TRUE(shows(wizard, QStringLiteral("Pick at least one platform to continue.")));
    wizard->togglePlatform(Platform::android);
    wizard->togglePlatform(Platform::ios);
    wizard->goToStep(1);
    wizard->toggleChannel(Channel::googlePlay);
    // Two stores are chosen, but both are for Android; a store for one platform does not cover the
    // other.
    wizard->toggleChannel(Channel::galaxyStore);
    wizard->flushRebuild();
    EXPECT_TRUE(shows(wizard, QStringLiteral("Select at least one store for iOS.")));
    EXPECT_FALSE(wizard->continueButton()->isEnabled());
    QStringList labels;
    for (const Channel channel : wizard->availableChannels())
        labels << DeployStoreChannels::label(channel);
    // The stores of both platforms come as one list, sorted by label and not grouped by platform.
    EXPECT_EQ(labels, QStringList({"Amazon Appstore", "Apple App Store", "Direct APK", "Galaxy Store", "Google Play"}));
    wizard->toggleChannel(Channel::appleAppStore);
    wizard->flushRebuild();
    EXPECT_TRUE(wizard->continueButton()->isEnabled());
    // Dropping a platform drops its stores.
    wizard->togglePlatform(Platform::android);
    ASSERT_TRUE(wizard->quote());
    // Google Play and Galaxy Store went with Android, leaving the iOS store as the whole quote.
    EXPECT_EQ(wizard->quote()->channelWireValues(), QStringList({"apple_app_store"}));
}

TEST_F(DeployStoreOrderTest, ReviewShowsTheFeesAndPayFollowsTheCredentials)
{
    openWizard();
    pickTwoStores();
    // The total is 598 for the submission, 198 for two new accounts at 99 and 58 for the first
    // month of maintenance at 29 a store: 854.
    EXPECT_EQ(wizard->payButton()->text(), QStringLiteral("Pay $854"));
    EXPECT_TRUE(shows(wizard, QStringLiteral("Create store accounts for me (+$99/store)")));
    EXPECT_TRUE(shows(wizard, QStringLiteral("Adds $198 for 2 store(s).")));
    EXPECT_TRUE(shows(wizard, QStringLiteral("Account setup (2 stores)")));
    EXPECT_TRUE(shows(wizard, QStringLiteral("$29 / store / mo ($58 / mo for 2 stores). Due today: $58.")));
    EXPECT_TRUE(shows(wizard, QStringLiteral("2 stores · maintenance included")));

    wizard->setAccountMode(DeployStoreAccountMode::existingProvideCredentials);
    wizard->setIncludeMaintenance(false);
    wizard->flushRebuild();
    // With the 198 for accounts and the 58 for maintenance gone, 854 drops to 598.
    EXPECT_EQ(wizard->payButton()->text(), QStringLiteral("Pay $598"));
    EXPECT_FALSE(wizard->payButton()->isEnabled());
    // Fails when the total is on screen without the one-time line; if the total is not shown, it
    // passes.
    EXPECT_FALSE(shows(wizard, QStringLiteral("Total due today")) &&
                 !shows(wizard, QStringLiteral("2 stores · one-time submission")));
    // Spaces alone do not count as credentials, so the button stays off until there is real text.
    typeCredentials(QStringLiteral("   "));
    EXPECT_FALSE(wizard->payButton()->isEnabled());
    typeCredentials(QStringLiteral("play: ada / secret"));
    EXPECT_TRUE(wizard->payButton()->isEnabled());
}

TEST_F(DeployStoreOrderTest, PremiumSupportTakesOverMaintenance)
{
    openWizard(SupportTier::premium);
    pickTwoStores();
    ASSERT_TRUE(wizard->quote());
    // The quote leaves maintenance out so that its fee is not charged a second time, while the
    // page still tells the user it is included.
    EXPECT_FALSE(wizard->quote()->includeMaintenance);
    EXPECT_TRUE(shows(wizard, QStringLiteral("Premium Support includes store listing maintenance — no extra $29/mo fee.")));
    EXPECT_FALSE(shows(wizard, QStringLiteral("Yes — add maintenance")));
    EXPECT_TRUE(shows(wizard, QStringLiteral("2 stores · maintenance included with Premium Support")));
}

TEST_F(DeployStoreOrderTest, TheOrderCarriesCredentialsOnlyForExistingAccounts)
{
    test::LogCapture logs;
    // A reply that is no checkout ends each payment at once.
    setReply(QStringLiteral("createDeployStoreCheckout"), {{QStringLiteral("purpose"), QStringLiteral("deploy_store")}});
    openWizard();
    pickTwoStores();
    wizard->setAccountMode(DeployStoreAccountMode::existingProvideCredentials);
    // The credentials field can be typed into once this rebuild has put it on the page.
    wizard->flushRebuild();
    typeCredentials(QStringLiteral("  play: ada / hunter2  "));
    wizard->setMaintenancePeriod(BillingPeriod::yearly);
    wizard->flushRebuild();
    test::runTask(wizard->payAndCheckout());
    QVariantMap sent = sentOrder();
    EXPECT_EQ(sent.value("channels").toStringList(), QStringList({"apple_app_store", "google_play"}));
    EXPECT_EQ(sent.value("includeMaintenance"), true);
    EXPECT_EQ(sent.value("maintenancePeriod"), QStringLiteral("yearly"));
    EXPECT_EQ(sent.value("storeAccountMode"), QStringLiteral("existing_provide_credentials"));
    // The spaces typed around the note are trimmed before it is sent.
    EXPECT_EQ(sent.value("credentialsNote"), QStringLiteral("play: ada / hunter2"));
    // The order carries the choices and no amount, so the price is not taken from what the page
    // shows.
    EXPECT_FALSE(sent.contains("usd"));

    // Switched back, the typed text stays on screen and out of the order.
    wizard->setAccountMode(DeployStoreAccountMode::createNew);
    wizard->setIncludeMaintenance(false);
    wizard->flushRebuild();
    test::runTask(wizard->payAndCheckout());
    sent = callsNamed(QStringLiteral("createDeployStoreCheckout")).value(1).data;
    EXPECT_EQ(sent.value("storeAccountMode"), QStringLiteral("create_new"));
    // The keys are left out altogether, not sent with empty values.
    EXPECT_FALSE(sent.contains("credentialsNote"));
    EXPECT_FALSE(sent.contains("maintenancePeriod"));
    EXPECT_EQ(sent.value("includeMaintenance"), false);
    // The capture began before the first payment, so both orders are covered: the typed password
    // must not show up in a log line.
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("hunter2"))) << line.toStdString();
}

TEST_F(DeployStoreOrderTest, APaymentConfirmedAfterThePageWentAwayStillCounts)
{
    ControllerSupport &support = appContainer().read<ControllerSupport>();
    // The support page's subscription sync, started when the paid project is
    // selected, ends in a log line: the test waits for it, so nothing of this
    // test is still running when the next one starts.
    test::LogCapture logs;
    // A failing sync writes the line that the end of this test waits for.
    failCalls(QStringLiteral("syncOrvaneSubscriptions"));
    openWizard();
    pickTwoStores();
    auto paying = test::observe(wizard->payAndCheckout());
    // An open link and a listener in the store mean the payment is being waited for; deleting the
    // page sooner would test a different moment.
    ASSERT_TRUE(test::pumpUntil([&] { return opened.size() == 1 && store.store().listenerCount() >= 1; }));
    // From here on wizard is a dangling pointer, so the rest of the test reads the container and
    // the task instead.
    delete wizard;
    orderPaid();
    ASSERT_TRUE(test::pumpUntil([&] { return paying->done; }));
    const QStringList events = eventNames();
    EXPECT_TRUE(events.contains(QStringLiteral("checkout_succeeded")));
    EXPECT_TRUE(events.contains(QStringLiteral("deploy_succeeded")));
    EXPECT_FALSE(events.contains(QStringLiteral("deploy_failed")));
    // The paid project is selected on the support page even though the wizard that would have led
    // there no longer exists.
    EXPECT_EQ(support.selectedProjectId(), QStringLiteral("p1"));
    EXPECT_FALSE(support.selectedTicketId());
    ASSERT_TRUE(test::pumpUntil([&] { return logs.contains(QStringLiteral("syncOrvaneSubscriptions failed")); }));
}

TEST_F(DeployStoreOrderTest, TabGoesThroughTheStepThenItsButtons)
{
    openWizard();
    pickTwoStores();
    // Walks Qt's focus chain, a closed ring, past widgets that Tab skips, that are hidden or that
    // are disabled. Coming back to the start without a match gives nullptr.
    const auto nextStop = [this](QWidget *from) {
        for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled())
                return w;
        }
        return static_cast<QWidget *>(nullptr);
    };
    EXPECT_EQ(nextStop(wizard->backButton()), wizard->payButton());
    // findChildren lists the step's widgets in tree order, so the last match is taken as the end
    // of the step. Tab from there has to reach the Back button.
    QWidget *last = nullptr;
    for (QWidget *w : wizard->body()->findChildren<QWidget *>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window))
            last = w;
    }
    ASSERT_TRUE(last);
    EXPECT_EQ(nextStop(last), wizard->backButton());
}

TEST_F(DeployStoreOrderTest, WithoutFunctionsPayChargesNothing)
{
    useEmbeddedBackEnd();
    openWizard();
    pickTwoStores();
    QTest::mouseClick(wizard->payButton(), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return snack() == Services::paymentsNotConfiguredText; }));
    // The message can appear before the payment call has wound up, so the checks wait for the busy
    // state to end as well.
    ASSERT_TRUE(test::pumpUntil([&] { return !wizard->isBusy(); }));
    EXPECT_EQ(functions.requestCount(), 0);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(eventNames().contains(QStringLiteral("deploy_failed")));
    // The user stays on the review step with the same total and can try again without entering the
    // choices anew.
    EXPECT_EQ(wizard->step(), 2);
    EXPECT_EQ(wizard->payButton()->text(), QStringLiteral("Pay $854"));
}

} // namespace
} // namespace orvane
