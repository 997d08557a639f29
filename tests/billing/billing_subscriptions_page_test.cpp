/*
 * Checks the dialog that stops a subscription's renewal and the texts of the subscription card.
 * The dialog is opened over a real window and driven by mouse, keyboard and a fake clock until its
 * awaited answer arrives. The text checks call static functions with prepared subscriptions and
 * need no window. They set the time zone to UTC first, so that the formatted dates do not depend
 * on the machine.
 */
#include "app/billing/billing_subscription_card_widget.h"
#include "app/billing/cancel_subscription_dialog_widget.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QTest>

#include <ctime>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The strings end in Z, so the result is a UTC time whatever the local zone is.
QDateTime subscriptionPageDate(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

TEST(CancelSubscriptionDialogTest, StopUnlocksAfterExactlyFiveTicksAndOnlyItAnswersTrue)
{
    // Each way ends the dialog, so each needs a round of its own with a new window, clock and
    // countdown.
    enum class Way { stop, keep, closeButton, escape };
    for (const Way way : {Way::stop, Way::keep, Way::closeButton, Way::escape}) {
        SCOPED_TRACE(int(way));
        // The clock has to exist before the dialog opens, because the countdown runs on it and
        // moves only when the test advances it.
        test::FakeClock clock;
        QWidget window;
        window.resize(800, 600);
        window.show();
        // Asks for an active window so that a widget in the dialog can hold the keyboard focus,
        // which the Escape round uses.
        window.activateWindow();
        // observe lets the dialog's task run on while the test goes ahead, and answer records when
        // it ends and with what value.
        auto answer = test::observe(showCancelSubscriptionDialog(&window, subscriptionPageDate("2026-02-14T12:00:00Z"),
                                                                 QStringLiteral("The live site is taken down."),
                                                                 QStringLiteral("Hosting")));
        OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&window);
        ASSERT_NE(route, nullptr);
        auto *dialog = route->findChild<CancelSubscriptionDialogWidget *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->subtitleLabel()->text(), QStringLiteral("Hosting"));
        // Traced: tick 0 shows 5s and tick 4 shows 1s, both locked. Only the fifth second unlocks
        // the button, and its text then loses the counter.
        for (int tick = 0; tick < 5; ++tick) {
            EXPECT_FALSE(dialog->stopButton()->isEnabled()) << tick;
            EXPECT_EQ(dialog->stopButton()->text(), QStringLiteral("Stop at period end (%1s)").arg(5 - tick));
            // A press during the countdown does nothing.
            QTest::mouseClick(dialog->stopButton(), Qt::LeftButton);
            EXPECT_FALSE(answer->done);
            clock.advance(1000);
        }
        EXPECT_TRUE(dialog->stopButton()->isEnabled());
        EXPECT_EQ(dialog->stopButton()->text(), QStringLiteral("Stop at period end"));
        switch (way) {
        case Way::stop:
            QTest::mouseClick(dialog->stopButton(), Qt::LeftButton);
            break;
        case Way::keep:
            QTest::mouseClick(dialog->keepButton(), Qt::LeftButton);
            break;
        case Way::closeButton:
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
            break;
        case Way::escape:
            // The key goes to the focused widget, as a real key press would. Where the platform
            // gives no widget the focus, the dialog itself receives it.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
            break;
        }
        // The answer comes through the event loop after the click or key, so the test waits for it
        // with a limit instead of reading it at once.
        ASSERT_TRUE(test::pumpUntil([&] { return answer->done; }, 3000));
        // Keep, close and Escape answer false, so a caller gets a value in all four cases.
        EXPECT_EQ(*answer->value, way == Way::stop);
    }
}

TEST(CancelSubscriptionDialogTest, TheBodyNamesTheRenewDateAndTheConsequence)
{
    const test::ScopedEnv zone("TZ", "UTC");
    // Changing TZ in the environment is not enough by itself; tzset makes the C library read it
    // again.
    tzset();
    const QDateTime renew = subscriptionPageDate("2026-02-14T12:00:00Z");
    const QString base = QStringLiteral("Your plan stays active until Feb 14, 2026. After that, renewal stops and you "
                                        "will not be charged again.");
    EXPECT_EQ(CancelSubscriptionDialogWidget::bodyTextFor(renew, std::nullopt), base);
    // A consequence of spaces only counts as none, so the body does not end in stray blanks. A
    // real one is added after a single space, as the next check shows.
    EXPECT_EQ(CancelSubscriptionDialogWidget::bodyTextFor(renew, QStringLiteral("  ")), base);
    EXPECT_EQ(CancelSubscriptionDialogWidget::bodyTextFor(renew, QStringLiteral("Gone.")), base + QStringLiteral(" Gone."));
    tzset();
}

TEST(BillingSubscriptionCardTest, TheCardTextsFollowTheTypeAndTheRenewal)
{
    const test::ScopedEnv zone("TZ", "UTC");
    tzset();
    // The period is left at its default, which the card words as "Monthly". Only the domain below
    // sets another one.
    const auto make = [](SubscriptionType type) {
        SubscriptionModel s;
        s.id = QStringLiteral("s1");
        s.type = type;
        s.usdAmount = 9.5;
        s.renewDate = subscriptionPageDate("2026-03-04T10:00:00Z");
        return s;
    };
    SubscriptionModel domain = make(SubscriptionType::domain);
    // The blanks around the name must be trimmed in both the title and the explanation. The name
    // further down, a single blank, counts as no name and falls back to "Domain".
    domain.domainName = QStringLiteral("  shop.example ");
    domain.period = BillingPeriod::yearly;
    SubscriptionModel storage = make(SubscriptionType::gitStorage);
    SubscriptionModel stopped = make(SubscriptionType::hosting);
    // A stopped subscription stays active to the same date, so its line changes from "Renews" to
    // "Active until" while the price stays.
    stopped.cancelAtPeriodEnd = true;
    SubscriptionModel bareDomain = make(SubscriptionType::domain);
    bareDomain.domainName = QStringLiteral(" ");
    struct Case {
        SubscriptionModel subscription;
        QString title, schedule, price;
        std::optional<QString> explanation;
    };
    // The amount 9.5 is written with two decimals throughout, and only version storage adds
    // "/month" to it. Support has no explanation, which must be an empty optional rather than an
    // empty text.
    const Case cases[] = {
        {domain, "shop.example", "Yearly \u00b7 Renews Mar 4, 2026", "$9.50",
         QStringLiteral("shop.example \u2014 yearly on your account, not attached to a site. Unpaid names are released.")},
        {bareDomain, "Domain", "Monthly \u00b7 Renews Mar 4, 2026", "$9.50",
         QStringLiteral("Yearly domain on your account. Unpaid names are released. Deleting a project unlinks the "
                        "name; it does not cancel billing.")},
        {storage, "Version storage", "Monthly \u00b7 Renews Mar 4, 2026", "$9.50/month",
         QStringLiteral("Billed monthly on this project. Capacity only goes up. If payment stops, the project is "
                        "deleted 31 days later.")},
        {stopped, "Hosting", "Monthly \u00b7 Active until Mar 4, 2026", "$9.50",
         QStringLiteral("If hosting is not paid at renew, the live site is taken down within 24 hours.")},
        {make(SubscriptionType::support), "Premium Support", "Monthly \u00b7 Renews Mar 4, 2026", "$9.50",
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(BillingSubscriptionCardWidget::titleFor(c.subscription), c.title);
        EXPECT_EQ(BillingSubscriptionCardWidget::scheduleLineFor(c.subscription), c.schedule);
        EXPECT_EQ(BillingSubscriptionCardWidget::priceFor(c.subscription), c.price);
        EXPECT_EQ(BillingSubscriptionCardWidget::explanationFor(c.subscription), c.explanation);
    }
    // Support has nothing to lose at the period's end, so it has no consequence, the case in which
    // bodyTextFor adds no sentence.
    EXPECT_FALSE(BillingSubscriptionCardWidget::consequenceFor(SubscriptionType::support));
    EXPECT_EQ(BillingSubscriptionCardWidget::consequenceFor(SubscriptionType::hosting),
              QStringLiteral("The live site is taken down within 24 hours after the paid period ends."));
    tzset();
}

} // namespace
} // namespace orvane
