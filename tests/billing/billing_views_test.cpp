/*
 * Drives the billing pages and their parts as a user would, against the embedded store, the
 * loopback back end and the fake clock of the shared fixture. A page attaches the billing
 * controller to the signed-in user only after its first frame, so the tests show it, pump frames
 * and wait for the first load before they look at it. Records put into the store then reach the
 * widgets through that controller. The grouping and amount cell tests stand apart and need none of
 * this.
 */
#include "app/account/controller_account.h"
#include "app/billing/account_billing_chip_widget.h"
#include "app/billing/billing_empty_state_widget.h"
#include "app/billing/billing_grouped_transaction_list_widget.h"
#include "app/billing/billing_sidebar_filter_widget.h"
#include "app/billing/billing_subscription_card_widget.h"
#include "app/billing/billing_subscriptions_view.h"
#include "app/billing/billing_transaction_amount_cells.h"
#include "app/billing/billing_transaction_grouper.h"
#include "app/billing/billing_transactions_body.h"
#include "app/billing/billing_view.h"
#include "app/billing/billing_wallet_banner_widget.h"
#include "app/billing/payg_buy_tokens_button.h"
#include "app/billing/cancel_subscription_dialog_widget.h"
#include "app/billing/controller_billing.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/backend/store_fault_hook.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/app_settings.h"
#include "app/platform/controller_navigator.h"
#include "app/remote/services.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_toolbar_lone_chip.h"

#include "tests/billing/billing_backend_fixture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <ctime>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The same path serves for writing records and for making the query fail, so it has to be the
// collection the controller reads.
const QString kViewHistory = QStringLiteral("Billing/commerce/TransactionHistory");

class BillingViewsTest : public test::BillingBackendFixture {
protected:
    // Record r000 is dated now and each later one a minute earlier, so the ids run from newest to
    // oldest. Zero padding to three digits keeps their text order the same as their number order.
    void history(int count)
    {
        for (int i = 0; i < count; ++i)
            store.put(kViewHistory + QStringLiteral("/r%1").arg(i, 3, 10, QLatin1Char('0')),
                      {{"userUid", "u1"},
                       {"type", "ai_debit"},
                       {"amount", 1200},
                       {"createdAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(
                                         clock.nowMs() - qint64(i) * 60000))}});
    }

    // The page shown, attached after its first frame, its first load done.
    std::unique_ptr<BillingView> openPage()
    {
        auto view = std::make_unique<BillingView>();
        view->resize(1200, 800);
        view->show();
        // The fixture's teardown waits for one sync call per attach. Counting too few could end
        // the server during a call; counting too many would make it wait for a call that never
        // comes.
        ++watches;
        // Both conditions are needed: before the attach nothing is loading either, so the second
        // alone would be met too early.
        test::pumpUntil([&] {
            AfterFrame::pump();
            return billing().watchedUid().has_value() && !billing().isLoadingTransactions();
        });
        test::StoreFixture::deliver();
        return view;
    }
};

TEST_F(BillingViewsTest, TheDashboardChipShowsOnlyWhileSignedInAndOpensTheBillingPage)
{
    QWidget header;
    // The header owns the chip through the parent link; the reference only saves the pointer
    // syntax.
    auto &chip = *new AccountBillingChipWidget(&header);
    header.show();
    // Signed out, the widget stays in the header but has no inner chip and asks for no space, so
    // it leaves no gap.
    EXPECT_EQ(chip.chip(), nullptr);
    EXPECT_EQ(chip.sizeHint(), QSize(0, 0));
    EXPECT_FALSE(chip.isVisibleTo(&header));

    // The same widget has to follow the sign-in; it is not built again.
    signIn(QStringLiteral("u1"));
    ASSERT_NE(chip.chip(), nullptr);
    EXPECT_TRUE(chip.isVisibleTo(&header));
    EXPECT_EQ(chip.chip()->tooltipText(), QStringLiteral("Open wallet \u2014 subscriptions, purchases & history"));
    EXPECT_EQ(chip.chip()->insets().left(), 12);
    auto *label = chip.findChild<QLabel *>(QStringLiteral("accountBillingChipLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Billings"));
    // The header has no layout, so the chip needs its size set by hand before a click can land on
    // it.
    chip.resize(chip.sizeHint());
    QTest::mouseClick(chip.chip()->inkWell(), Qt::LeftButton);
    EXPECT_EQ(appContainer().read<ControllerNavigator>().routeStack().last(), QStringLiteral("/BillingView"));

    // Built before it is placed, it opens no window of its own.
    {
        QWidget bar;
        // Without a parent a widget is a window of its own. The user is signed in, so the chip has
        // its content at once, and showing itself at that point would open a stray window. It may
        // appear only once the bar's layout has adopted it, and the bar then owns it.
        auto *loose = new AccountBillingChipWidget;
        EXPECT_NE(loose->chip(), nullptr);
        EXPECT_FALSE(loose->isVisible());
        (new QHBoxLayout(&bar))->addWidget(loose);
        bar.show();
        EXPECT_TRUE(loose->isVisible());
    }

    appContainer().read<ControllerAccount>().setUser(std::nullopt);
    EXPECT_EQ(chip.chip(), nullptr);
    EXPECT_EQ(chip.sizeHint(), QSize(0, 0));
    EXPECT_FALSE(chip.isVisibleTo(&header));
}

TEST_F(BillingViewsTest, TheWalletBannerGroupsTheBalanceAndStacksBelow720)
{
    int buys = 0;
    BillingWalletBannerWidget banner(1234567, [&] { ++buys; });
    EXPECT_EQ(banner.balanceText(), QStringLiteral("1 234 567"));
    // 719 is the last stacked width and 720 the first with both parts side by side. Going back to
    // 500 afterwards shows that the banner also returns to the stacked form.
    for (const auto &[width, stacked] : {std::pair{719, true}, std::pair{720, false}, std::pair{500, true}}) {
        banner.resize(width, 200);
        banner.show();
        // The new layout is applied by events, so the geometry is read only after they have run.
        test::processEvents();
        EXPECT_EQ(banner.isStacked(), stacked) << width;
        const QRect metric = banner.findChild<QWidget *>(QStringLiteral("billingWalletMetric"))->geometry();
        const QRect button = banner.buyButton()->geometry();
        if (stacked)
            EXPECT_GE(button.top(), metric.bottom()) << width;
        else
            EXPECT_GE(button.left(), metric.right()) << width;
    }
    // The loop ended at a width of 500, so this click is on the stacked button.
    QTest::mouseClick(banner.buyButton(), Qt::LeftButton);
    EXPECT_EQ(buys, 1);
}

TEST(BillingTransactionGrouperTest, RecordsFallIntoTheFiveGroupsInOrderCountingCalendarDays)
{
    const auto at = [](const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); };
    // A record's id is the label of the group it should land in, which lets the check below
    // compare each member with its group.
    const auto record = [](const QString &id, const QDateTime &when) {
        TokenTransactionRecord r;
        r.id = id;
        r.createdAt = when;
        return r;
    };
    struct Case {
        const char *zone;
        const char *now;
        std::vector<std::pair<const char *, const char *>> records; // time, label
    };
    // Seen from noon on 10 March: 23:59 the day before is only about 12 hours back but counts as
    // yesterday, and 5 March falls in the week. 18 February, 20 days back, is still "This month"
    // although the calendar month differs, and 8 January gets its month's name. A record dated
    // tomorrow goes to "This week".
    const Case cases[] = {
        {"UTC",
         "2026-03-10T12:00:00Z",
         {{"2026-03-10T08:00:00Z", "Today"},
          {"2026-03-11T08:00:00Z", "This week"},
          {"2026-03-09T23:59:00Z", "Yesterday"},
          {"2026-03-05T10:00:00Z", "This week"},
          {"2026-02-18T10:00:00Z", "This month"},
          {"2026-01-08T10:00:00Z", "January 2026"}}},
        // The night the clocks spring forward is 23 hours long: yesterday is
        // still yesterday.
        {"Europe/Berlin",
         "2025-03-31T07:00:00Z",
         {{"2025-03-30T10:00:00Z", "Yesterday"}, {"2025-03-25T10:00:00Z", "This week"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        // The zone is scoped to one round, so each case starts from the environment's own setting.
        const test::ScopedEnv zone("TZ", c.zone);
        tzset();
        QList<TokenTransactionRecord> records;
        QStringList expected;
        for (const auto &[time, label] : c.records) {
            records.append(record(QString::fromLatin1(label), at(time)));
            // Groups are expected in the order in which their first record appears. In the UTC
            // case "This week" therefore comes before "Yesterday", and the record of 5 March joins
            // the group that is already there.
            if (!expected.contains(QString::fromLatin1(label)))
                expected << QString::fromLatin1(label);
        }
        // In the Berlin case the two midnights are 23 hours apart. Dividing that by 24 would give
        // 0 days and the label "Today", so days have to be counted by date.
        const QList<BillingTransactionGroup> groups = BillingTransactionGrouper::groupByDate(records, at(c.now));
        QStringList labels;
        for (const BillingTransactionGroup &group : groups) {
            labels << group.label;
            for (const TokenTransactionRecord &member : group.records)
                EXPECT_EQ(member.id, group.label);
        }
        EXPECT_EQ(labels, expected);
    }
    // The last zone setting ended with the loop, so this makes the C library take up the restored
    // one for the tests that follow.
    tzset();
    EXPECT_TRUE(BillingTransactionGrouper::groupByDate({}, QDateTime::currentDateTimeUtc()).isEmpty());
}

TEST(BillingTransactionAmountCellsTest, ARecordWithoutAmountsShowsTheDashInBothCells)
{
    TokenTransactionRecord record;
    // An amount of 0 is shown as a dash and not as a number. The cells keep their fixed widths
    // even then, so the columns line up from row to row.
    record.amount = 0;
    BillingTransactionAmountCells cells(record);
    EXPECT_EQ(cells.tokenCell()->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(cells.usdCell()->text(), QStringLiteral("\u2014"));
    EXPECT_EQ(cells.tokenCell()->width(), 76);
    EXPECT_EQ(cells.usdCell()->width(), 72);
}

TEST_F(BillingViewsTest, TheToolbarOffersAccountingOnlyToStaff)
{
    // Sales is a role above plain member in name only here: like a member, it gets no accounting
    // button.
    for (const auto &[role, staff] : {std::pair{UserRole::member, false}, std::pair{UserRole::accountant, true},
                                      std::pair{UserRole::admin, true}, std::pair{UserRole::superAdmin, true},
                                      std::pair{UserRole::sales, false}}) {
        signIn(QStringLiteral("u1"), role, 42);
        BillingView view;
        // The view is never shown, so isVisible() would be false for every button. isVisibleTo
        // asks whether the button would appear if the view did.
        EXPECT_EQ(view.accountingButton()->isVisibleTo(&view), staff) << int(role);
        EXPECT_TRUE(view.subscriptionsButton()->isVisibleTo(&view));
        EXPECT_EQ(view.subscriptionsButton()->text(), QStringLiteral("Active subscriptions"));
        EXPECT_EQ(view.banner()->balanceText(), QStringLiteral("42"));
    }
    // The fixture's back end answers every function: no payments notice.
    EXPECT_EQ(BillingView().paymentsNotice(), nullptr);
    // This drops the functions address that the fixture had set. A view built afterwards has no
    // back end to take payments and shows the notice; the view before it differed in nothing else.
    AppSettings::clearOverrides();
    BillingView embedded;
    ASSERT_NE(embedded.paymentsNotice(), nullptr);
    EXPECT_EQ(embedded.paymentsNotice()->text(), Services::paymentsNotConfiguredText);
}

TEST_F(BillingViewsTest, TheEmptyStateFollowsTheSelectionAndAllSelectsEveryType)
{
    signIn(QStringLiteral("u1"));
    auto view = openPage();
    BillingTransactionsBody *body = view->transactionsBody();
    ASSERT_NE(body->emptyState(), nullptr);
    EXPECT_EQ(body->emptyState()->title(), QStringLiteral("No transactions"));
    EXPECT_EQ(body->emptyState()->message(), QStringLiteral("AI usage, purchases, and other charges show up here."));

    BillingSidebarNavItem *all = body->sidebar()->itemFor(QStringLiteral("all"));
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->isSelected());
    // All types start selected, so a click on "All" clears the selection instead of setting it.
    QTest::mouseClick(all, Qt::LeftButton);
    test::pumpUntil([&] { return !billing().isLoadingTransactions(); });
    test::processEvents();
    EXPECT_FALSE(all->isSelected());
    ASSERT_NE(body->emptyState(), nullptr);
    // The message tells an empty selection apart from an empty history, although both show no
    // rows.
    EXPECT_EQ(body->emptyState()->message(),
              QStringLiteral("Select one or more types, or choose All to show every transaction."));

    // By the keyboard: Enter on "All" selects the seven types again.
    all->setFocus();
    QTest::keyClick(all, Qt::Key_Return);
    test::pumpUntil([&] { return !billing().isLoadingTransactions(); });
    test::processEvents();
    EXPECT_TRUE(all->isSelected());
    int selected = 0;
    // The "All" item is left out of the count, since it only mirrors the state of the others.
    for (BillingSidebarNavItem *item : body->sidebar()->items())
        selected += !item->filter().isAll() && item->isSelected() ? 1 : 0;
    EXPECT_EQ(selected, 7);
}

TEST_F(BillingViewsTest, AFailedFirstReadSaysSoInsteadOfTheEmptyText)
{
    signIn(QStringLiteral("u1"));
    // The fault has to be set before the page opens, because it is the page's first query that
    // must meet it. An unread history must not look like an empty one.
    store.store().faults().failNext(StoreOperation::Query, kViewHistory, StoreCode::Unavailable);
    auto view = openPage();
    BillingTransactionsBody *body = view->transactionsBody();
    ASSERT_TRUE(billing().transactionsLoadFailed());
    ASSERT_NE(body->emptyState(), nullptr);
    EXPECT_EQ(body->emptyState()->message(), QStringLiteral("Could not load transactions."));
}

TEST_F(BillingViewsTest, TwoListEndsWithin400MsLoadOnePage)
{
    signIn(QStringLiteral("u1"));
    // Midday, so that the whole history is of today.
    clock.advance(12 * 3600 * 1000);
    // 45 records make two full pages of 20 and a rest of 5, which lets the test see a full page, a
    // held-back one and the last one.
    history(45);
    auto view = openPage();
    BillingTransactionsBody *body = view->transactionsBody();
    ASSERT_NE(body->list(), nullptr);
    ASSERT_EQ(billing().transactions().size(), 20);
    QScrollBar *bar = body->list()->scrollArea()->verticalScrollBar();
    // Events run first so that the maximum takes in rows that were just added. If the scroll
    // starts no load, the wait ends at once.
    const auto scrollToEnd = [&] {
        test::processEvents();
        bar->setValue(bar->maximum());
        test::pumpUntil([&] { return !billing().isLoadingMoreTransactions(); });
        test::processEvents();
    };
    ASSERT_GT(bar->maximum(), 0);
    scrollToEnd();
    EXPECT_EQ(billing().transactions().size(), 40);
    // The fake clock stands still between steps, so this is 399 ms after the previous list end.
    // The end is ignored and the count stays at 40.
    clock.advance(399);
    scrollToEnd();
    EXPECT_EQ(billing().transactions().size(), 40);
    // One more millisecond makes exactly 400, which is enough for the next page.
    clock.advance(1);
    // The bar already stands at its maximum, and setting the same value again would emit no
    // signal. One pixel less is a real move that is still close enough to the end.
    bar->setValue(bar->maximum() - 1);
    test::pumpUntil([&] { return !billing().isLoadingMoreTransactions(); });
    EXPECT_EQ(billing().transactions().size(), 45);
    // The history has ended: the list end asks for nothing more.
    clock.advance(1000);
    ASSERT_FALSE(billing().hasMoreTransactions());
    scrollToEnd();
    EXPECT_FALSE(billing().isLoadingMoreTransactions());
    // The oldest record is 44 minutes before midday, so the pages loaded one after another share a
    // single group.
    EXPECT_EQ(body->list()->groupLabels(), QStringList{QStringLiteral("Today")});
}

TEST_F(BillingViewsTest, PullingThePageDownAtTheTopReloadsTheHistory)
{
    signIn(QStringLiteral("u1"));
    clock.advance(12 * 3600 * 1000);
    history(3);
    auto view = openPage();
    BillingGroupedTransactionListWidget *list = view->transactionsBody()->list();
    ASSERT_NE(list, nullptr);
    QSignalSpy pulls(list, &BillingGroupedTransactionListWidget::refreshRequested);
    // Dated one second after the clock, this record is the newest of all. The list was loaded
    // before it was written, so it can show up only through a new read.
    store.put(kViewHistory + QStringLiteral("/later"),
              {{"userUid", "u1"},
               {"type", "ai_debit"},
               {"amount", 5},
               {"createdAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(clock.nowMs() + 1000))}});
    // Wheel events go to the scroll area's viewport, as they do when a real wheel turns over the
    // list.
    QWidget *viewport = list->scrollArea()->viewport();
    // One wheel notch is 120 eighths of a degree, 100 px of scrolling.
    const auto wheel = [&](int eighths) {
        QWheelEvent event(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, eighths),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
    };
    // Down is no pull; half a notch up is not enough, the second half is.
    wheel(-120);
    // Returns to the top in case the turn downwards moved the list, because only a turn upwards
    // from there counts as a pull.
    list->scrollArea()->verticalScrollBar()->setValue(0);
    EXPECT_EQ(pulls.count(), 0);
    // Partial turns add up: 60 gives no pull yet, and the second 60 reaches the 120 of a full
    // notch and gives exactly one.
    wheel(60);
    EXPECT_EQ(pulls.count(), 0);
    wheel(60);
    EXPECT_EQ(pulls.count(), 1);
    // The pull read the history again from the top: the record written since is there.
    ASSERT_TRUE(test::pumpUntil([&] { return billing().transactions().size() == 4; }));
}

TEST_F(BillingViewsTest, TheSubscriptionsPageStopsRenewalAfterTheCountdown)
{
    signIn(QStringLiteral("u1"));
    BillingSubscriptionsView view;
    view.resize(900, 700);
    view.show();
    view.activateWindow();
    // This page attaches the controller as well, so it owes the teardown one sync call too.
    ++watches;
    test::pumpUntil([&] {
        AfterFrame::pump();
        return billing().watchedUid().has_value();
    });
    test::StoreFixture::deliver();
    ASSERT_NE(view.emptyState(), nullptr);
    EXPECT_EQ(view.emptyState()->title(), QStringLiteral("No active subscriptions"));

    // Written while the page is open, so the card has to come from the live watch and not from a
    // new load.
    subscription(QStringLiteral("s1"), false, 10 * 86400000LL);
    ASSERT_TRUE(test::pumpUntil([&] {
        test::StoreFixture::deliver();
        return view.cards().size() == 1;
    }));
    EXPECT_EQ(view.emptyState(), nullptr);
    BillingSubscriptionCardWidget *card = view.cards().first();
    ASSERT_EQ(card->actionButton()->text(), QStringLiteral("Stop subscription"));
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    CancelSubscriptionDialogWidget *dialog = nullptr;
    // The click only starts the opening of the dialog, so the test pumps until the route holds
    // one.
    ASSERT_TRUE(test::pumpUntil([&] {
        OrvaneModalRoute *route = OrvaneModalRoutes::instance().topFor(&view);
        dialog = route ? route->findChild<CancelSubscriptionDialogWidget *>() : nullptr;
        return dialog != nullptr;
    }));
    // The five seconds may pass in one step. Without them the stop button would still be locked
    // and the click below would do nothing.
    clock.advance(5000);
    QTest::mouseClick(dialog->stopButton(), Qt::LeftButton);
    // The card flips at once, on the same card.
    ASSERT_TRUE(test::pumpUntil([&] { return view.cards().value(0) == card && card->subscription().cancelAtPeriodEnd; }));
    // The pointer is still good here because the wait above found the same card in the list; a
    // rebuilt card would have failed it.
    EXPECT_EQ(card->actionButton()->text(), QStringLiteral("Reactivate subscription"));
    // The call is awaited apart from the card's change, and the count must be exactly one, so a
    // click does not send the request twice.
    ASSERT_TRUE(test::pumpUntil([&] { return callsOf(QStringLiteral("cancelSubscriptionRenewal")) == 1; }));
}

} // namespace
} // namespace orvane
