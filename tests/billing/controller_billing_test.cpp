/*
 * Checks how the billing controller pages through one user's transaction history, filters it,
 * reloads it, and switches a subscription's renewal off. The base fixture supplies the store, the
 * clock and the back end's callables; a test writes history with dates counted back from the fake
 * clock, starts the watch, and settles until loading has ended. Pages hold twenty rows, newest
 * first, and the tests check that rows of an older load, another user or a failed read do not
 * disturb what is shown. A planned query failure that stays pending proves that no page was read.
 */
#include "app/account/controller_account.h"
#include "app/billing/billing_transaction_filter.h"
#include "app/billing/controller_billing.h"
#include "app/core/app_container.h"
#include "app/platform/app_settings.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/store_fault_hook.h"
#include "app/platform/backend/timestamp.h"

#include "tests/billing/billing_backend_fixture.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <atomic>

#include <gtest/gtest.h>

namespace orvane {
namespace {

const QString kHistory = QStringLiteral("Billing/commerce/TransactionHistory");

class ControllerBillingTest : public test::BillingBackendFixture {
protected:
    ControllerBillingTest() { signIn(QStringLiteral("u1")); }

    // `count` records of `uid`, one minute apart, the first the newest.
    void history(const QString &uid, int count, const QString &type, int fromMinute = 0)
    {
        // The minute is part of both the id and the date: u1_credit_100 is dated 100 minutes
        // before the clock's time. A larger start minute puts a batch behind a newer one, and
        // repeating a call with the same arguments overwrites the same records.
        for (int i = 0; i < count; ++i) {
            const int minute = fromMinute + i;
            store.put(kHistory + QStringLiteral("/%1_%2_%3").arg(uid, type).arg(minute),
                      {{"userUid", uid},
                       {"type", type},
                       {"amount", 100},
                       {"createdAt", QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(
                                         clock.nowMs() - qint64(minute) * 60000))}});
        }
    }

    void watch()
    {
        ++watches;
        billing().watchForCurrentUser();
    }

    void settle()
    {
        // Loading runs as a coroutine, so events are pumped until the controller says that it is
        // done; the delivery after that brings pending listener snapshots.
        test::pumpUntil([&] { return !billing().isLoadingTransactions(); });
        test::StoreFixture::deliver();
    }

    QStringList ids() const
    {
        QStringList out;
        for (const TokenTransactionRecord &record : appContainer().read<ControllerBilling>().transactions())
            out << record.id;
        return out;
    }
};

TEST_F(ControllerBillingTest, AllTypesReadOnePageAnEmptySelectionNone)
{
    history("u1", 25, "ai_debit");
    // These records share their dates with the newest ones of u1, so a query that did not filter
    // by user would mix them into the first page.
    history("u2", 5, "ai_debit");
    watch();
    settle();
    EXPECT_EQ(billing().transactions().size(), 20);
    EXPECT_TRUE(billing().hasMoreTransactions());
    EXPECT_EQ(billing().transactions().first().id, "u1_ai_debit_0");
    // The first page took 20 of the 25 rows, so the second brings 5 and, being short, ends the
    // history.
    test::runTask(billing().loadMoreTransactions());
    EXPECT_EQ(billing().transactions().size(), 25) << "the second page, no one else's";
    EXPECT_FALSE(billing().hasMoreTransactions());

    // No page is read for the empty selection: the planned failure stays.
    store.store().faults().failNext(StoreOperation::Query, kHistory, StoreCode::Unavailable);
    // All types are selected at the start, so toggling the entry for all of them leaves nothing
    // selected.
    billing().toggleTransactionFilter(BillingTransactionFilter::all());
    settle();
    EXPECT_TRUE(billing().transactions().isEmpty());
    EXPECT_FALSE(billing().hasMoreTransactions());
    EXPECT_FALSE(billing().transactionsLoadFailed());
    // An empty list could also come from a failed read, so the unused plan is what shows that the
    // store was not asked.
    EXPECT_EQ(store.store().faults().pendingCount(), 1);
}

TEST_F(ControllerBillingTest, ANarrowFilterScansPagesUntilTheHistoryEnds)
{
    history("u1", 100, "ai_debit");
    // The three credits are older than 100 debits. At twenty rows a page, five pages hold no
    // match, and the scan has to go on to the sixth without a scroll in between.
    history("u1", 3, "credit", 100);
    watch();
    settle();
    // The first toggle empties the selection and the second adds token purchases alone; without
    // the first, the second would act on a selection that holds all types.
    billing().toggleTransactionFilter(BillingTransactionFilter::all());
    billing().toggleTransactionFilter(BillingTransactionFilter::tokenPurchase());
    settle();
    EXPECT_EQ(ids(), (QStringList{"u1_credit_100", "u1_credit_101", "u1_credit_102"}));
    EXPECT_FALSE(billing().hasMoreTransactions());
    EXPECT_FALSE(billing().isLoadingTransactions());
}

TEST_F(ControllerBillingTest, PullToRefreshSwapsTheRowsInOneStep)
{
    history("u1", 3, "ai_debit", 1);
    watch();
    settle();
    // Dated at minute 0, this record is newer than the three rows on screen, which start at minute
    // 1.
    history("u1", 1, "credit");
    QList<qsizetype> seen;
    QObject::connect(&billing(), &ChangeNotifier::changed, &billing(),
                     [&] { seen.append(billing().transactions().size()); });
    test::runTask(billing().reloadTransactionsFromTop());
    EXPECT_EQ(ids(), (QStringList{"u1_credit_0", "u1_ai_debit_1", "u1_ai_debit_2", "u1_ai_debit_3"}));
    // A reload that cleared the list before reading would send a notification with size 0.
    // Permitted are 3, the old rows, and 4, the new ones.
    for (const qsizetype size : seen)
        EXPECT_TRUE(size == 3 || size == 4) << "the old rows stay until the new ones are read";
    EXPECT_FALSE(billing().isReloadingTransactions());
}

TEST_F(ControllerBillingTest, AnOlderLoadNeverMixesIntoANewFilterOrUser)
{
    // The debits are newer than the credits, so a first load that finished late and was still
    // accepted would put them at the top of the filtered list.
    history("u1", 5, "ai_debit");
    history("u1", 2, "credit", 10);
    history("u2", 2, "credit", 20);
    watch();
    // The filter changes while the first load may still be reading.
    billing().toggleTransactionFilter(BillingTransactionFilter::all());
    billing().toggleTransactionFilter(BillingTransactionFilter::tokenPurchase());
    settle();
    EXPECT_EQ(ids(), (QStringList{"u1_credit_10", "u1_credit_11"}));

    // The controller stays the same while the user changes, so the rows of u1 have to be gone and
    // only those of u2 shown.
    signIn(QStringLiteral("u2"));
    watch();
    settle();
    EXPECT_EQ(ids(), (QStringList{"u2_credit_20", "u2_credit_21"}));
    EXPECT_EQ(billing().watchedUid(), "u2");
}

TEST_F(ControllerBillingTest, AFailedReadIsNotTheEndOfTheHistory)
{
    history("u1", 25, "ai_debit");
    store.store().faults().failNext(StoreOperation::Query, kHistory, StoreCode::Unavailable);
    watch();
    settle();
    EXPECT_TRUE(billing().transactions().isEmpty());
    EXPECT_TRUE(billing().transactionsLoadFailed());
    // A failed read says nothing about where the history ends. Reporting the end here would block
    // the retry that scrolling makes.
    EXPECT_TRUE(billing().hasMoreTransactions()) << "scrolling tries again";
    EXPECT_FALSE(billing().isLoadingTransactions());

    // The retry starts at the top, since the failed read moved no position: it yields the first 20
    // rows.
    test::runTask(billing().loadMoreTransactions());
    EXPECT_EQ(billing().transactions().size(), 20);
    EXPECT_FALSE(billing().transactionsLoadFailed());

    // A failure after rows keeps them.
    store.store().faults().failNext(StoreOperation::Query, kHistory, StoreCode::Unavailable);
    test::runTask(billing().loadMoreTransactions());
    EXPECT_EQ(billing().transactions().size(), 20);
    EXPECT_TRUE(billing().hasMoreTransactions());
    // The position after row 20 survived the failure, so this read brings the last 5 without gaps
    // or repeats.
    test::runTask(billing().loadMoreTransactions());
    EXPECT_EQ(billing().transactions().size(), 25);
}

TEST_F(ControllerBillingTest, StoppingRenewalFlipsTheCardAtOnceAndBackOnFailure)
{
    subscription("s1", false);
    watch();
    settle();
    ASSERT_TRUE(test::pumpUntil([&] { return billing().subscriptions().size() == 1; }));

    EXPECT_EQ(test::runTask(billing().cancelSubscription(QStringLiteral("nope"))), "Subscription not found");
    EXPECT_EQ(test::runTask(billing().reactivateSubscription(QStringLiteral("s1"))), std::nullopt)
        << "a normal renewal needs no resuming";
    // An unknown id and a subscription that renews anyway are both settled in the client, without
    // a call to the back end.
    EXPECT_EQ(callsOf("cancelSubscriptionRenewal"), 0);
    EXPECT_EQ(callsOf("reactivateSubscriptionRenewal"), 0);

    renewalAnswers = false;
    // Observing starts the task without waiting for its end, so the flipped card can be seen
    // before the refusal arrives. The blanks around the id check that it is trimmed before the
    // lookup.
    auto stopping = test::observe(billing().cancelSubscription(QStringLiteral(" s1 ")));
    EXPECT_TRUE(billing().subscriptions().first().cancelAtPeriodEnd) << "the card flips before the answer";
    ASSERT_TRUE(test::pumpUntil([&] { return stopping->done; }));
    // The outer optional says that the task has finished, the inner one holds the error text; a
    // success leaves the inner one empty.
    EXPECT_EQ(stopping->value, std::optional<std::optional<QString>>(QStringLiteral("Could not cancel subscription")));
    EXPECT_FALSE(billing().subscriptions().first().cancelAtPeriodEnd);

    renewalAnswers = true;
    EXPECT_EQ(test::runTask(billing().cancelSubscription(QStringLiteral("s1"))), std::nullopt);
    EXPECT_TRUE(billing().subscriptions().first().cancelAtPeriodEnd);
    // The refused call and the successful one make two; the unknown id added none.
    EXPECT_EQ(callsOf("cancelSubscriptionRenewal"), 2);
}

} // namespace
} // namespace orvane
