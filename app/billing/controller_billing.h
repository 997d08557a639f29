#pragma once

#include "app/billing/billing_transaction_filter_selection.h"
#include "app/billing/subscription_model.h"
#include "app/billing/token_transaction_record.h"
#include "app/core/change_notifier.h"
#include "app/core/subscription.h"
#include "app/platform/backend/document_snapshot.h"

#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

// How one call of ControllerBilling::loadTransactionsPage reads.
struct BillingTransactionLoadOptions {
    bool refresh = false;
    bool forPagination = false;
    bool preserveListUntilReloaded = false;
};

// The signed-in user's billing pages: the live subscriptions, the history
// read a page at a time through the activity list's type filter, and
// stopping or resuming a subscription's renewal.
class ControllerBilling : public ChangeNotifier {
    Q_OBJECT
public:
    using LoadOptions = BillingTransactionLoadOptions;

    ControllerBilling();
    ~ControllerBilling() override;

    const QList<TokenTransactionRecord> &transactions() const { return m_transactions; }
    const QList<SubscriptionModel> &subscriptions() const { return m_subscriptions; }
    QList<SubscriptionModel> activeSubscriptions() const;
    const BillingTransactionFilterSelection &transactionFilterSelection() const { return m_selection; }
    bool isAllTransactionFiltersSelected() const { return m_selection.isAllTypesSelected(); }
    bool isTransactionFilterSelected(const BillingTransactionFilter &filter) const
    {
        return m_selection.isSelected(filter);
    }
    bool isLoadingTransactions() const { return m_loading; }
    bool isLoadingMoreTransactions() const { return m_loadingMore; }
    bool isReloadingTransactions() const { return m_reloading; }
    bool hasMoreTransactions() const { return m_hasMore; }
    // The last read of the history failed: the rows shown are not all there is.
    bool transactionsLoadFailed() const { return m_loadFailed; }
    std::optional<QString> watchedUid() const { return m_watchedUid; }

    void watchForCurrentUser();
    QCoro::Task<void> loadTransactionsPage(LoadOptions options = LoadOptions());
    QCoro::Task<void> loadMoreTransactions();
    QCoro::Task<void> reloadTransactionsFromTop();
    void toggleTransactionFilter(const BillingTransactionFilter &filter);
    // None on success, else the sentence for the user.
    QCoro::Task<std::optional<QString>> cancelSubscription(QString subscriptionId);
    QCoro::Task<std::optional<QString>> reactivateSubscription(QString subscriptionId);
    void cancelStreams();

private:
    static QString currentUid();
    QCoro::Task<std::optional<QString>> setRenewal(QString subscriptionId, bool cancel);

    Subscription m_subscriptionsSub;
    QList<TokenTransactionRecord> m_transactions;
    QList<SubscriptionModel> m_subscriptions;
    BillingTransactionFilterSelection m_selection = BillingTransactionFilterSelection::allTypes();
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_reloading = false;
    bool m_hasMore = true;
    bool m_loadFailed = false;
    std::optional<DocumentSnapshot> m_lastTransactionDoc;
    std::optional<QString> m_watchedUid;
    // Bumped by every refresh, filter change, detach and change of user: a
    // load of an older generation drops its rows and leaves the flags alone,
    // so overlapping loads never mix filters or users.
    quint64 m_generation = 0;
};

} // namespace orvane
