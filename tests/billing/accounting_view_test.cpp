/*
 * Drives the accounting page from ledger documents to visible text, with a fake clock, a test
 * document store and a fake sign-in. A test signs in with a role, writes ledger documents, opens
 * the page and calls settle(), which runs the queued frame work, store deliveries and debounced
 * rebuild without real waiting. Tests then read labels, table rows and pills from the widget tree.
 * Choosing a period or changing the ledger replaces the page's content, so settle() must follow
 * each such step and widgets must be looked up again afterwards.
 */
#include "app/account/controller_account.h"
#include "app/billing/accounting_monthly_history_panel_widget.h"
#include "app/billing/accounting_overview_panel_widget.h"
#include "app/billing/accounting_period_filter_widget.h"
#include "app/billing/accounting_revenue_helper.h"
#include "app/billing/accounting_revenue_table_widget.h"
#include "app/billing/accounting_view.h"
#include "app/billing/controller_accounting.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/store_fault_hook.h"
#include "app/platform/backend/timestamp.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_option_chip.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/store_fixture.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Ledger documents are written under this path, and the failed read is aimed at it as well.
const QString kViewLedger = QStringLiteral("Billing/commerce/TransactionHistory");

// Sets up the process-wide container, store and auth client for each test and takes them down
// again, so that no state passes from one test to the next.
class AccountingViewTest : public ::testing::Test {
protected:
    AccountingViewTest()
    {
        // Controllers are shared through the container, so any left over from an earlier test have
        // to go before the new store and auth client are installed.
        appContainer().resetForTest();
        // Later than every ledger date used here. A page that opens on March 2025 therefore chose
        // it from the records and not from the clock.
        clock.setNowMs(QDateTime(QDate(2025, 4, 20), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        BackendApp::installDocumentStore(store.shared()->boundTo(&BackendApp::signedInCaller), store.shared());
        AuthClient::install(auth);
    }
    ~AccountingViewTest() override
    {
        // The page goes first, while the controllers it uses still exist. The stream is then
        // cancelled and the user cleared before the container and the backend under them are
        // reset.
        view.reset();
        appContainer().read<ControllerAccounting>().cancelStream();
        appContainer().read<ControllerAccount>().setUser(std::nullopt);
        AuthClient::install(nullptr);
        appContainer().resetForTest();
        BackendApp::reset();
    }

    void signIn(UserRole role)
    {
        // The role goes into the user document as well as the account controller, and the auth
        // client gets the same uid, so that all three agree on who is signed in.
        store.put(QStringLiteral("Users/me"), {{"userRole", toWire(role)}});
        auth->setUser(test::FakeAuthClient::sampleUser(QStringLiteral("me")));
        UserModel user;
        user.userProvider = UserProvider{"me", "Ada", QString("ada@example.com"), true, false, std::nullopt};
        user.userRole = role;
        appContainer().read<ControllerAccount>().setUser(user);
    }

    // Writes the stored form of a credit and not a record object, so the page's own parsing is
    // exercised too. The payer "cust" is not the signed-in user "me".
    void credit(const QString &id, const QDateTime &at, double usd, const QString &category)
    {
        store.put(kViewLedger + QLatin1Char('/') + id,
                  {{"userUid", "cust"}, {"type", "credit"}, {"category", category}, {"amount", 0}, {"usdAmount", usd},
                   {"createdAt", QVariant::fromValue(Timestamp::fromDateTime(at))}});
    }

    // Opens the page and lets its first frame, the snapshots and the
    // debounced rebuild run.
    void open()
    {
        // The new page is constructed before the assignment destroys the old one. A test that
        // opens twice resets the view first, so that two pages never exist together.
        view = std::make_unique<AccountingView>();
        view->resize(1100, 900);
        view->show();
        settle();
    }

    void settle()
    {
        // One round can queue work for the next, as when a delivered snapshot starts the debounce,
        // so the sequence runs more than once.
        for (int i = 0; i < 3; ++i) {
            AfterFrame::pump();
            test::StoreFixture::deliver();
            // Moves the fake clock by exactly the debounce time, which makes a waiting rebuild due
            // at once.
            clock.advance(ControllerAccounting::kRebuildDebounceMs);
            test::StoreFixture::deliver();
            // Outside a running event loop this leaves objects passed to deleteLater() alive,
            // hence the separate call below.
            QCoreApplication::processEvents();
            // The page's previous content goes, so that only what is shown is found.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Collects label texts only; text on buttons is not included. Visibility is judged relative to
    // the page, so a label inside a hidden panel is left out.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const QLabel *label : view->findChildren<QLabel *>()) {
            if (!label->text().isEmpty() && label->isVisibleTo(view.get()))
                texts << label->text();
        }
        return texts;
    }

    test::FakeClock clock;
    test::StoreFixture store;
    // Shared with AuthClient while it is installed, and created before the constructor body hands
    // it over.
    std::shared_ptr<test::FakeAuthClient> auth = std::make_shared<test::FakeAuthClient>();
    std::unique_ptr<AccountingView> view;
};

TEST_F(AccountingViewTest, AMemberSeesTheStaffSentenceAndNothingIsQueried)
{
    signIn(UserRole::member);
    credit(QStringLiteral("c1"), QDateTime(QDate(2025, 3, 2), QTime(10, 0)), 12, QStringLiteral("storage"));
    store.store().faults().failNext(StoreOperation::Listen, QString(), StoreCode::Unavailable);
    open();
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("Accounting is for staff only.")));
    test::renderIfAsked(view.get(), QStringLiteral("accounting-member"));
    // A listen would have used up the queued failure. That it is still pending shows the page
    // never started one for a member.
    EXPECT_EQ(store.store().faults().pendingCount(), 1);
    EXPECT_TRUE(appContainer().read<ControllerAccounting>().mergedLedger().isEmpty());
}

TEST_F(AccountingViewTest, AnEmptyLedgerAndAFailedReadAreToldApart)
{
    signIn(UserRole::accountant);
    open();
    QStringList texts = shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("No ledger data yet")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Transactions from Billings will appear here once activity is recorded.")));

    // Closing the first page before the failure is queued leaves it for the listen of the second
    // page.
    view.reset();
    store.store().faults().failNext(StoreOperation::Listen, kViewLedger, StoreCode::Unavailable);
    open();
    texts = shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Could not load transactions.")));
    // A failed read must not claim that there is no activity.
    EXPECT_FALSE(texts.contains(QStringLiteral("Transactions from Billings will appear here once activity is recorded.")));
}

TEST_F(AccountingViewTest, AnAccountantSeesThePeriodFiguresTableAndHistory)
{
    signIn(UserRole::accountant);
    credit(QStringLiteral("storage"), QDateTime(QDate(2025, 3, 2), QTime(10, 0)), 12, QStringLiteral("storage"));
    credit(QStringLiteral("hosting"), QDateTime(QDate(2025, 1, 9), QTime(10, 0)), 20, QStringLiteral("hosting"));
    // Has no category, amount or date. It must be counted in the notice and must not stop the
    // other two records from showing.
    store.put(kViewLedger + QStringLiteral("/broken"), {{"userUid", "cust"}, {"type", "credit"}});
    open();
    test::renderIfAsked(view.get(), QStringLiteral("accounting-accountant"));
    const QStringList texts = shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Accounting")));
    EXPECT_TRUE(texts.contains(QStringLiteral("March 2025 \u00b7 1 payment")));
    EXPECT_TRUE(texts.contains(QStringLiteral("1 ledger document(s) could not be parsed and were excluded from totals.")));
    EXPECT_FALSE(view->findChild<QLabel *>(QStringLiteral("AccountingPeriodHint")));

    auto *table = view->findChild<AccountingRevenueTableWidget *>();
    ASSERT_NE(table, nullptr);
    const QList<QStringList> rows = table->rowTexts();
    // The header, six revenue types and the total.
    ASSERT_EQ(rows.size(), 8);
    // No subscription tells the storage payment new or renewal.
    EXPECT_EQ(rows[3], (QStringList{"Storage", "\u2014", "\u2014", "1", "$12", "100%"}));
    // The one payment has no new or renewal split, so the total shows none either.
    EXPECT_EQ(rows[7], (QStringList{"Total", "\u2014", "\u2014", "1", "$12", ""}));

    auto *history = view->findChild<AccountingMonthlyHistoryPanelWidget *>();
    ASSERT_NE(history, nullptr);
    // Newest month first, without the empty February. January is listed although the chosen period
    // is March: the history does not follow the selection.
    EXPECT_EQ(history->pillTexts(), (QList<QStringList>{{"Storage $12"}, {"Hosting $20"}}));

    // February holds no record: the hint names it, the menu shows the newest
    // month with records, and every share reads 0%.
    view->choosePeriod({AccountingPeriodScope::month, 2025, 2});
    // The rebuild replaces the widgets, so the table and history pointers from above must not be
    // used after this.
    settle();
    test::renderIfAsked(view.get(), QStringLiteral("accounting-empty-month"));
    auto *hint = view->findChild<QLabel *>(QStringLiteral("AccountingPeriodHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), QStringLiteral("No recognized payments in February 2025. Try the month of the charge, Year, or "
                                           "All time."));
    auto *filter = view->findChild<AccountingPeriodFilterWidget *>();
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->menuButton(), nullptr);
    EXPECT_EQ(filter->menuButton()->text(), QStringLiteral("March 2025"));
    // Skips the header and the total. With a period total of zero the share has to read 0% and not
    // come from a division by zero.
    for (const QStringList &row : view->findChild<AccountingRevenueTableWidget *>()->rowTexts().mid(1, 6))
        EXPECT_EQ(row.last(), QStringLiteral("0%"));

    // The Year chip keeps the year and drops the hint.
    QTest::mouseClick(filter->chip(AccountingPeriodScope::year)->inkWell(), Qt::LeftButton);
    settle();
    // The month stays 2 under the year scope and also appears in the usage key.
    EXPECT_EQ(view->chosenPeriod(), (AccountingPeriodSelection{AccountingPeriodScope::year, 2025, 2}));
    EXPECT_FALSE(view->findChild<QLabel *>(QStringLiteral("AccountingPeriodHint")));
    EXPECT_EQ(appContainer().read<ControllerAccounting>().usageKey(), QStringLiteral("year:2025:2"));
}

// The page is made again when a period is chosen and on every change of
// the ledger: the keyboard stays on the chip it was on.
TEST_F(AccountingViewTest, TheFocusedPeriodChipKeepsTheFocusAcrossRebuilds)
{
    signIn(UserRole::accountant);
    credit(QStringLiteral("hosting"), QDateTime(QDate(2025, 1, 9), QTime(10, 0)), 20, QStringLiteral("hosting"));
    open();
    // Qt reports a focus widget only for the active window, so the focus checks below need the
    // page to be active.
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    // Looks the chip up afresh on each call, because a rebuild leaves an earlier pointer dangling.
    // Gives null when the page has no period filter.
    const auto chipOf = [&](AccountingPeriodScope scope) {
        auto *filter = view->findChild<AccountingPeriodFilterWidget *>();
        return filter ? filter->chip(scope) : nullptr;
    };
    ASSERT_NE(chipOf(AccountingPeriodScope::year), nullptr);
    // The keyboard focus sits on the chip's ink well and not on the chip itself, so that is what
    // gets compared.
    chipOf(AccountingPeriodScope::year)->inkWell()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chipOf(AccountingPeriodScope::year)->inkWell(), Qt::Key_Return);
    settle();
    EXPECT_EQ(view->chosenPeriod()->scope, AccountingPeriodScope::year);
    ASSERT_NE(chipOf(AccountingPeriodScope::year), nullptr);
    EXPECT_TRUE(chipOf(AccountingPeriodScope::year)->options().selected);
    EXPECT_EQ(QApplication::focusWidget(), chipOf(AccountingPeriodScope::year)->inkWell());

    // A new record rebuilds the page; the focus stays on the same chip.
    credit(QStringLiteral("later"), QDateTime(QDate(2025, 2, 9), QTime(10, 0)), 30, QStringLiteral("hosting"));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), chipOf(AccountingPeriodScope::year)->inkWell());

    // Focus elsewhere is not pulled to a chip.
    chipOf(AccountingPeriodScope::year)->inkWell()->clearFocus();
    credit(QStringLiteral("third"), QDateTime(QDate(2025, 3, 9), QTime(10, 0)), 40, QStringLiteral("hosting"));
    settle();
    // Also holds when no widget has the focus at all.
    EXPECT_NE(QApplication::focusWidget(), chipOf(AccountingPeriodScope::year)->inkWell());
}

// Tests the panel on its own, without a page or ledger, one pixel below the limit and exactly on
// it.
TEST_F(AccountingViewTest, ThePaymentsChipShowsFrom640Wide)
{
    AccountingOverviewPanelWidget panel(QStringLiteral("March 2025"), 12, 2, {1, 2}, {});
    const struct {
        int width;
        bool chip;
    } cases[] = {{639, false}, {640, true}};
    for (const auto &c : cases) {
        panel.resize(c.width, 300);
        panel.show();
        // Lets the resize take effect before visibility is read. The panel has to be shown too,
        // since a child of a hidden widget never counts as visible.
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.paymentsChip()->isVisible(), c.chip) << c.width;
        // Checked at both widths: the chip exists and keeps its text even while it is hidden.
        EXPECT_EQ(panel.paymentsChip()->text(), QStringLiteral("2 payments"));
    }
}

} // namespace
} // namespace orvane
