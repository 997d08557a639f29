/*
 * Drives the token purchase panel and the billing dialog around it as real widgets, with clicks
 * and key presses, then checks the texts, enabled states, HTTP requests and opened URLs that
 * result. The fixture signs a user in through the shared container, records URL launches in a list
 * and hosts the panel in a messenger whose snack bar reports the outcome of a payment attempt.
 * Where a checkout endpoint is needed, a settings override points it at a local fake server.
 * Account, opener, resolver and overrides outlive a single test, so the fixture's destructor
 * resets them, and the dialog test, which has no fixture, signs out itself.
 */
#include "app/account/controller_account.h"
#include "app/billing/billing_plans_dialog_widget.h"
#include "app/billing/buy_tokens_panel_widget.h"
#include "app/billing/payg_buy_tokens_button.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/app_settings.h"
#include "app/platform/name_resolver.h"
#include "app/platform/navigator.h"
#include "app/platform/product_analytics_helper.h"
#include "app/platform/url_launcher.h"
#include "app/remote/services.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/guarded_buttons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"

#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/fake_name_resolver.h"
#include "tests/fixtures/task_runner.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The user goes into the shared account controller and stays there after the call, so whoever
// signs in must later clear it with `setUser(std::nullopt)`.
void signIn(qint64 balance = 0)
{
    UserModel user;
    user.userProvider = UserProvider{"u1", "Ada", QString("ada@example.com"), true, false, std::nullopt};
    user.tokenBalance = balance;
    appContainer().read<ControllerAccount>().setUser(user);
}

// Counts over the whole event log, which these tests do not clear. Compare the result with a count
// taken beforehand, not with a fixed number.
int eventsNamed(const QString &name)
{
    int count = 0;
    for (const auto &event : appContainer().read<ProductAnalyticsHelper>().loggedEvents())
        count += event.name == name ? 1 : 0;
    return count;
}

class BuyTokensPanelTest : public ::testing::Test {
protected:
    // The member initializers run before this body, so the panel already exists when the user is
    // set. The balance it shows therefore has to come from an update after its construction.
    BuyTokensPanelTest()
    {
        signIn(1234567);
        // Returning true reports the launch as successful without starting a browser. The lambda
        // captures this fixture, so it must not stay installed after the fixture is gone.
        UrlLauncher::setOpenerForTest([this](const QUrl &url) {
            opened << url.toString();
            return true;
        });
        messenger.resize(900, 1000);
        messenger.show();
    }
    ~BuyTokensPanelTest() override
    {
        // This body runs while the members are still alive. The opener goes first because it
        // writes to `opened`, and the panel can still react when the user is cleared below.
        UrlLauncher::setOpenerForTest({});
        AppSettings::clearOverrides();
        NameResolver::install(nullptr);
        appContainer().read<ControllerAccount>().setUser(std::nullopt);
    }

    // Replaces the field's text by typing, as the user does.
    void type(const QString &text)
    {
        // Select-all plus Backspace empties the field first, so typing an empty string leaves it
        // empty. The text then arrives key by key, so the field's formatting runs on each
        // intermediate value and not on one finished string.
        QPlainTextEdit *editor = panel->amountField()->editor();
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, text);
    }
    // An empty string means no snack bar is showing, which lets the tests poll this value to wait
    // for a message.
    QString snack() const { return messenger.current() ? messenger.current()->content : QString(); }

    // Must stay declared above the messenger: members are initialized in declaration order, and
    // the messenger takes this pointer in its initializer.
    BuyTokensPanelWidget *panel = new BuyTokensPanelWidget;
    OrvaneScaffoldMessenger messenger{panel}; // owns the panel
    QStringList opened;
};

TEST_F(BuyTokensPanelTest, OpensOnTwentyDollars)
{
    EXPECT_EQ(panel->amountController()->text(), QStringLiteral("20"));
    ASSERT_EQ(panel->quickChips().size(), 4);
    EXPECT_EQ(panel->quickChips()[0]->options().label, QStringLiteral("$20"));
    EXPECT_TRUE(panel->quickChips()[0]->options().selected);
    EXPECT_FALSE(panel->quickChips()[1]->options().selected);
    EXPECT_EQ(panel->previewTitleLabel()->text(), QStringLiteral("You receive"));
    // The quote is 100 000 tokens per dollar, so $20 gives 2 000 000.
    EXPECT_EQ(panel->previewLabel()->text(), QStringLiteral("2 000 000 tokens"));
    EXPECT_EQ(panel->payButton()->text(), QStringLiteral("Pay $20"));
    EXPECT_TRUE(panel->payButton()->isEnabled());
    EXPECT_EQ(panel->balanceLabel()->text(), QStringLiteral("1 234 567"));

    // The chip has to move three things together: the text in the controller, its own selected
    // state and the amount on the pay button.
    QTest::mouseClick(panel->quickChips()[3]->inkWell(), Qt::LeftButton);
    EXPECT_EQ(panel->amountController()->text(), QStringLiteral("100"));
    EXPECT_TRUE(panel->quickChips()[3]->options().selected);
    EXPECT_EQ(panel->payButton()->text(), QStringLiteral("Pay $100"));
}

TEST_F(BuyTokensPanelTest, TypedAmountsShowTheirQuoteOrError)
{
    struct Case {
        QString typed;
        QString field;
        QString button;
        QString preview; // the tokens, or the line shown without a quote
        QString tooltip;
    };
    const QString minimum = QStringLiteral("Minimum purchase is $5.");
    // The rows cover an amount below the minimum, an empty field, grouping and malformed text. At
    // 100 000 tokens per dollar, 12.34 gives 1 234 000, but 19.99 is expected to give 1 998 999:
    // as doubles, that product lands just under 1 999 000 and loses its fraction. A switch to
    // rounding would change this row. In "5x0" the letter is dropped and 50 remains, while the
    // second dot of "12.5.3" is kept and makes the amount invalid.
    const Case cases[] = {
        {"4.99", "4.99", "Continue", minimum, minimum},
        {"", "", "Continue", "Enter at least $5 to preview your token total.", "Enter at least $5"},
        {"1,000", "1 000", "Pay $1 000", "100 000 000 tokens", "Opens secure payment in your browser"},
        {"19.99", "19.99", "Pay $19.99", "1 998 999 tokens", "Opens secure payment in your browser"},
        {"12.34", "12.34", "Pay $12.34", "1 234 000 tokens", "Opens secure payment in your browser"},
        {"12.5.3", "12.5.3", "Continue", "Enter a valid dollar amount.", "Enter a valid dollar amount."},
        {"5x0", "50", "Pay $50", "5 000 000 tokens", "Opens secure payment in your browser"},
    };
    // All rows run on the same panel, so each one also checks that the state left by the row
    // before, such as an error or a disabled button, is replaced.
    for (const Case &c : cases) {
        type(c.typed);
        // The expected caption decides the rest: a "Pay" caption means there is a quote, so the
        // button must be enabled and the tokens are read from the preview label.
        const bool quoted = c.button.startsWith(QStringLiteral("Pay"));
        EXPECT_EQ(panel->amountController()->text(), c.field) << c.typed.toStdString();
        EXPECT_EQ(panel->payButton()->text(), c.button) << c.typed.toStdString();
        EXPECT_EQ(panel->payButton()->isEnabled(), quoted) << c.typed.toStdString();
        // Without a quote the message is read from the field's error text. An empty field is
        // expected to carry no error, and the fallback literal stands for that case.
        EXPECT_EQ(quoted ? panel->previewLabel()->text() : panel->amountField()->decoration().errorText.value_or(
                                                              QStringLiteral("Enter at least $5 to preview your token total.")),
                  c.preview)
            << c.typed.toStdString();
        EXPECT_EQ(panel->payTooltip(), c.tooltip) << c.typed.toStdString();
    }
}

// Cents can be typed: the field keeps "12." until editing ends.
TEST_F(BuyTokensPanelTest, CentsSurviveTypingAndAreWrittenOutWhenEditingEnds)
{
    type(QStringLiteral("12."));
    EXPECT_EQ(panel->amountController()->text(), QStringLiteral("12."));
    // Sends the key directly because `type()` would clear the "12." that this step builds on.
    QTest::keyClicks(panel->amountField()->editor(), QStringLiteral("5"));
    EXPECT_EQ(panel->payButton()->text(), QStringLiteral("Pay $12.50"));
    // Return ends the editing, and only then is the field itself rewritten from "12.5" to "12.50".
    // The button showed both decimals already.
    QTest::keyClick(panel->amountField()->editor(), Qt::Key_Return);
    EXPECT_EQ(panel->amountController()->text(), QStringLiteral("12.50"));
    EXPECT_EQ(panel->payButton()->text(), QStringLiteral("Pay $12.50"));
}

TEST_F(BuyTokensPanelTest, PayWithoutPaymentsOrUserCallsNothing)
{
    // The server is running but no setting names it yet, so the first click finds no endpoint. The
    // request count at the end covers both clicks.
    test::FakeHttpServer server;
    auto resolver = std::make_shared<test::FakeNameResolver>();
    NameResolver::install(resolver);

    // Embedded back end: nothing answers the checkout.
    panel->payButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), Services::paymentsNotConfiguredText);
    EXPECT_FALSE(panel->isStarting());
    EXPECT_TRUE(panel->payButton()->isEnabled());

    appContainer().read<ControllerAccount>().setUser(std::nullopt);
    EXPECT_EQ(panel->balanceLabel()->text(), QStringLiteral("0"));
    // With the endpoint now configured, the missing user is the reason left for refusing the
    // second click.
    AppSettings::setOverride(QStringLiteral("functionEndpoint.createTokenCheckout"),
                             server.url(QStringLiteral("/createTokenCheckout")).toString());
    // The first message has to be gone before the next click, or the wait below would end at once
    // on the old text.
    messenger.hideCurrentSnackBar();
    ASSERT_TRUE(test::pumpUntil([&] { return !messenger.current(); }));
    panel->payButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("Sign in to buy tokens."));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(panel->lastLaunch());
}

TEST_F(BuyTokensPanelTest, PayCreatesTheCheckoutAndOpensOnlyItsSecurePage)
{
    test::FakeHttpServer server;
    auto resolver = std::make_shared<test::FakeNameResolver>();
    NameResolver::install(resolver);
    AppSettings::setOverride(QStringLiteral("functionEndpoint.createTokenCheckout"),
                             server.url(QStringLiteral("/createTokenCheckout")).toString());
    struct Case {
        QByteArray body;
        QString snack;
        // How many URLs must reach the opener for this reply.
        int opens;
    };
    // The test opener accepts any URL, so the zero for the mailto row shows that the link is
    // refused before the opener is called. The third reply lacks the public token and the token
    // count and gives the general message, while the fourth shows the server's own message with
    // its outer spaces trimmed.
    const Case cases[] = {
        {R"({"result":{"sessionId":"s1","publicToken":"t1","usd":20,"totalTokens":2000000,)"
         R"("checkoutUrl":"https://pay.example/s1"}})",
         "Checkout opened in your browser. Tokens appear when payment completes.", 1},
        {R"({"result":{"sessionId":"s2","publicToken":"t2","usd":20,"totalTokens":2000000,)"
         R"("checkoutUrl":"mailto:pay@shop.example"}})",
         "Could not open checkout. Check your connection.", 0},
        {R"({"result":{"sessionId":"s3","usd":20}})", "Checkout is unavailable right now. Try again later.", 0},
        {R"({"error":{"status":"FAILED_PRECONDITION","message":" Card checkout paused "}})", "Card checkout paused", 0},
    };
    for (const Case &c : cases) {
        test::FakeResponse response;
        // The status is derived from the body: only the last row contains "error", so it is
        // answered with 400 and the others with 200.
        response.status = c.body.contains("error") ? 400 : 200;
        response.body = c.body;
        server.enqueue(response);
        opened.clear();
        messenger.hideCurrentSnackBar();
        ASSERT_TRUE(test::pumpUntil([&] { return !messenger.current(); }));
        panel->payButton()->click();
        // Waits for the end of the start phase as well as the message, because the button's state
        // and caption are checked right after.
        ASSERT_TRUE(test::pumpUntil([&] { return !snack().isEmpty() && !panel->isStarting(); })) << c.body.toStdString();
        EXPECT_EQ(snack(), c.snack) << c.body.toStdString();
        EXPECT_EQ(opened.size(), c.opens) << c.body.toStdString();
        EXPECT_TRUE(panel->payButton()->isEnabled());
        EXPECT_EQ(panel->payButton()->text(), QStringLiteral("Pay $20"));
    }
    // Four clicks must make exactly four requests, so a failed reply is not retried. The body
    // carries the untouched default amount as a plain number.
    ASSERT_EQ(server.requestCount(), 4);
    EXPECT_EQ(server.requests()[0].body, QByteArray(R"({"data":{"usd":20}})"));
}

TEST(BillingPlansDialogTest, TheStripLeadsToTheAmountStepOnce)
{
    signIn();
    BillingPlansDialogWidget dialog([] {});
    EXPECT_FALSE(dialog.isOnTokenStep());
    // `isHidden()` reads the widget's own flag, so it works although this dialog is never shown;
    // `isVisible()` would be false throughout.
    EXPECT_TRUE(dialog.backButton()->isHidden());
    auto *strip = dialog.findChild<TokenTopUpStrip *>();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->buyButton()->text(), PaygBuyTokensButton::label);
    EXPECT_EQ(strip->buyButton()->variant(), PaygBuyTokensButtonVariant::filled);

    const int started = eventsNamed(QStringLiteral("checkout_started"));
    strip->buyButton()->click();
    // The second click arrives when the token step is already on top, and it must add neither a
    // route nor another event.
    strip->buyButton()->click();
    EXPECT_EQ(dialog.innerNavigator()->routeNames(),
              QStringList({BillingPlansDialogWidget::plansRoute, BillingPlansDialogWidget::tokensRoute}));
    EXPECT_EQ(eventsNamed(QStringLiteral("checkout_started")), started + 1);
    EXPECT_EQ(appContainer().read<ProductAnalyticsHelper>().loggedEvents().last().params.value("purpose").toString(),
              QStringLiteral("payg_tokens"));
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Buy tokens"));
    EXPECT_EQ(dialog.subtitleLabel()->text(), QStringLiteral("One-time top-up · added after checkout"));
    EXPECT_FALSE(dialog.backButton()->isHidden());
    EXPECT_TRUE(dialog.findChild<BuyTokensPanelWidget *>());

    // Back through the navigator itself: the header follows after the frame.
    dialog.innerNavigator()->pop();
    // The step changes as soon as the route is popped, but the header is updated by an after-frame
    // callback, so the checks on it need the pump first.
    EXPECT_FALSE(dialog.isOnTokenStep());
    AfterFrame::pump();
    EXPECT_TRUE(dialog.backButton()->isHidden());
    EXPECT_NE(dialog.titleLabel()->text(), QStringLiteral("Buy tokens"));

    // The event is counted once per visit to the step, not once per dialog: returning to the plans
    // makes the next click count again.
    strip->buyButton()->click();
    EXPECT_EQ(eventsNamed(QStringLiteral("checkout_started")), started + 2);
    dialog.backButton()->click();
    AfterFrame::pump();
    EXPECT_EQ(dialog.innerNavigator()->routeNames(), QStringList{BillingPlansDialogWidget::plansRoute});
    EXPECT_TRUE(dialog.backButton()->isHidden());
    appContainer().read<ControllerAccount>().setUser(std::nullopt);
}

} // namespace
} // namespace orvane
