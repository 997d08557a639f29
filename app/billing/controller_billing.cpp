/*
 * Keeps the signed-in user's subscriptions live through a stream and reads the token transaction
 * history in filtered pages. watchForCurrentUser starts both; history reads go through
 * loadTransactionsPage, which fills m_transactions and moves the cursor in m_lastTransactionDoc.
 * After a store read a load compares m_generation with the value it started from and drops the
 * page if a refresh or detach came in between. Cancelling and reactivating share setRenewal, which
 * changes the local row first and puts it back when the service reports a failure.
 */
#include "app/billing/controller_billing.h"

#include "app/account/controller_account.h"
#include "app/billing/billing_transaction_helper.h"
#include "app/billing/subscription_helper.h"
#include "app/core/app_container.h"
#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/store_error.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/services.h"

#include <QSet>

#include <exception>

namespace orvane {

namespace {

// A narrow filter may scan this many pages in one call to fill its rows.
constexpr int kBillingMaxPagesPerLoad = 20;

// A set, so each record of a page is checked against the rows held by one hash lookup instead of a
// scan.
QSet<QString> billingIdsOf(const QList<TokenTransactionRecord> &records)
{
    QSet<QString> ids;
    for (const TokenTransactionRecord &record : records)
        ids.insert(record.id);
    return ids;
}

} // namespace

ControllerBilling::ControllerBilling() = default;

ControllerBilling::~ControllerBilling() = default;

// Empty when nobody is signed in or the user has no userProvider; callers then load nothing.
QString ControllerBilling::currentUid()
{
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    return user && user->userProvider ? user->userProvider->uid : QString();
}

QList<SubscriptionModel> ControllerBilling::activeSubscriptions() const
{
    return SubscriptionHelper::activeSubscriptions(m_subscriptions, Clock::instance().now());
}

void ControllerBilling::watchForCurrentUser()
{
    const QString uid = currentUid();
    if (uid.isEmpty())
        return;
    // A repeated call for the same user keeps the running stream. One that is no longer active is
    // started again, even for the same uid.
    if (m_watchedUid == uid && m_subscriptionsSub.isActive())
        return;
    // Must be worked out before cancelStreams, which resets m_watchedUid.
    const bool otherUser = m_watchedUid.has_value() && *m_watchedUid != uid;
    cancelStreams();
    m_watchedUid = uid;
    if (otherUser) {
        // Nothing of the previous user stays on screen.
        m_transactions.clear();
        m_subscriptions.clear();
    }
    spawn(Services::instance().syncOrvaneSubscriptions(), QStringLiteral("ControllerBilling.sync"));
    spawn(loadTransactionsPage({.refresh = true}), QStringLiteral("ControllerBilling.load"));
    QPointer<ControllerBilling> self(this);
    m_subscriptionsSub = SubscriptionHelper::streamForUser(
        CRUDFirestore::instance(), uid, [self, uid](const QList<SubscriptionModel> &list) {
            // Drops a delivery that comes after the controller is gone, after a detach
            // (m_watchedUid is empty then) or for an earlier user.
            if (!self || self->m_watchedUid != uid)
                return;
            self->m_subscriptions = list;
            self->notifyListeners();
        });
}

QCoro::Task<void> ControllerBilling::loadTransactionsPage(LoadOptions options)
{
    const QString uid = currentUid();
    if (uid.isEmpty())
        co_return;
    const bool preserve = options.refresh && options.preserveListUntilReloaded;
    if (options.refresh) {
        ++m_generation;
        m_reloading = false;
        // An overtaken loadMoreTransactions returns without clearing this flag, so left set it
        // would block later loads.
        m_loadingMore = false;
        if (!preserve)
            m_transactions.clear();
        m_lastTransactionDoc.reset();
        m_hasMore = true;
        m_loadFailed = false;
        if (!options.forPagination) {
            m_loading = true;
            notifyListeners();
        }
    } else if (!m_hasMore) {
        co_return;
    }
    // Generation and selection are copied before the first await: the members can change while a
    // read is suspended, and one call must filter all its pages by one selection.
    const quint64 generation = m_generation;
    const BillingTransactionFilterSelection selection = m_selection;
    // If pageSize were 20 and 30 rows were held, a continuing call would aim for 50 rows and a
    // refresh for 20.
    const qsizetype target =
        options.refresh ? BillingTransactionHelper::pageSize : m_transactions.size() + BillingTransactionHelper::pageSize;
    QList<TokenTransactionRecord> collected;
    bool stale = false;
    if (selection.isEmpty()) {
        m_hasMore = false;
        if (preserve)
            m_transactions.clear();
    } else {
        std::optional<DocumentSnapshot> cursor = options.refresh ? std::nullopt : m_lastTransactionDoc;
        std::shared_ptr<DocumentStore> store = BackendApp::documentStore();
        try {
            // The type filter is applied after reading, so a page may add few rows or none. With a
            // target of 20 and pages yielding 8, 0 and 13 new rows, the loop stops after the third
            // with 21.
            for (int page = 0; page < kBillingMaxPagesPerLoad; ++page) {
                QCoro::Task<std::optional<FirestorePageResult>> reading =
                    BillingTransactionHelper::fetchPageForUser(store, cursor, uid);
                const std::optional<FirestorePageResult> result = co_await std::move(reading);
                if (generation != m_generation) {
                    stale = true;
                    break;
                }
                m_loadFailed = false;
                if (!result || result->docs.isEmpty()) {
                    m_hasMore = false;
                    break;
                }
                const QList<TokenTransactionRecord> parsed = BillingTransactionHelper::parseRecords(result->docs, selection);
                // Compared with the list being filled, so a record met again on a later page is
                // not added twice. Under preserve that is collected: checked against the old rows
                // still on screen, reread records would be dropped.
                const QSet<QString> known = billingIdsOf(preserve ? collected : m_transactions);
                QList<TokenTransactionRecord> fresh;
                for (const TokenTransactionRecord &record : parsed) {
                    if (!known.contains(record.id))
                        fresh.append(record);
                }
                if (preserve)
                    collected.append(fresh);
                else
                    m_transactions.append(fresh);
                // Moves by documents read, not by rows that passed the filter, so a page without
                // matches still carries the scan forward.
                cursor = result->lastDocument;
                m_lastTransactionDoc = result->lastDocument;
                m_hasMore = result->hasMore;
                const qsizetype count = preserve ? collected.size() : m_transactions.size();
                // With all types selected one page is enough, whatever its row count.
                if (selection.isAllTypesSelected() || !m_hasMore || count >= target)
                    break;
            }
            if (!stale && preserve)
                m_transactions = collected;
        } catch (const std::exception &error) {
            if (generation != m_generation) {
                stale = true;
            } else {
                // The rows read so far and hasMoreTransactions stay: scrolling
                // to the end tries again.
                m_loadFailed = true;
                log(QStringLiteral("ControllerBilling: history read failed: ") + QString::fromUtf8(error.what()));
            }
        }
    }
    // Whoever raised m_generation has already set the flags, so a stale load neither changes them
    // nor notifies.
    if (stale)
        co_return;
    if (!options.forPagination)
        m_loading = false;
    notifyListeners();
}

QCoro::Task<void> ControllerBilling::loadMoreTransactions()
{
    if (m_loading || m_loadingMore || m_reloading || !m_hasMore)
        co_return;
    m_loadingMore = true;
    notifyListeners();
    const quint64 generation = m_generation;
    QCoro::Task<void> loading = loadTransactionsPage({.forPagination = true});
    co_await std::move(loading);
    // The load awaited here does not raise m_generation itself, so a difference means a refresh or
    // detach reset the flag. A newer call may have set it again, and it is not this one's to
    // clear.
    if (generation != m_generation)
        co_return;
    m_loadingMore = false;
    notifyListeners();
}

QCoro::Task<void> ControllerBilling::reloadTransactionsFromTop()
{
    if (m_loading || m_loadingMore || m_reloading)
        co_return;
    m_reloading = true;
    notifyListeners();
    QCoro::Task<void> loading =
        loadTransactionsPage({.refresh = true, .forPagination = true, .preserveListUntilReloaded = true});
    co_await std::move(loading);
    m_reloading = false;
    notifyListeners();
}

void ControllerBilling::toggleTransactionFilter(const BillingTransactionFilter &filter)
{
    const BillingTransactionFilterSelection next = m_selection.toggleType(filter);
    if (next == m_selection)
        return;
    m_selection = next;
    spawn(loadTransactionsPage({.refresh = true}), QStringLiteral("ControllerBilling.filter"));
}

QCoro::Task<std::optional<QString>> ControllerBilling::cancelSubscription(QString subscriptionId)
{
    return setRenewal(std::move(subscriptionId), true);
}

QCoro::Task<std::optional<QString>> ControllerBilling::reactivateSubscription(QString subscriptionId)
{
    return setRenewal(std::move(subscriptionId), false);
}

QCoro::Task<std::optional<QString>> ControllerBilling::setRenewal(QString subscriptionId, bool cancel)
{
    const QString id = subscriptionId.trimmed();
    qsizetype index = -1;
    // A blank id ends the loop before the first comparison and is answered as not found.
    for (qsizetype i = 0; i < m_subscriptions.size() && !id.isEmpty(); ++i) {
        if (m_subscriptions.at(i).id == id) {
            index = i;
            break;
        }
    }
    if (index < 0)
        co_return QStringLiteral("Subscription not found");
    const SubscriptionModel former = m_subscriptions.at(index);
    // Resuming a renewal that is not set to end counts as success without a service call.
    if (!cancel && !former.cancelAtPeriodEnd)
        co_return std::nullopt;
    SubscriptionModel changed = former;
    changed.cancelAtPeriodEnd = cancel;
    changed.updatedAt = Clock::instance().now().toUTC();
    // Shown before the service answers; former keeps the untouched row for the way back.
    m_subscriptions[index] = changed;
    notifyListeners();
    QCoro::Task<std::optional<QString>> calling = cancel ? Services::instance().cancelSubscriptionRenewal(id)
                                                         : Services::instance().reactivateSubscriptionRenewal(id);
    const std::optional<QString> failure = co_await std::move(calling);
    if (!failure)
        co_return std::nullopt;
    // The stream may have replaced the list meanwhile: put back only our copy.
    for (SubscriptionModel &entry : m_subscriptions) {
        if (entry.id == id && entry.cancelAtPeriodEnd == cancel) {
            entry = former;
            break;
        }
    }
    notifyListeners();
    co_return failure;
}

void ControllerBilling::cancelStreams()
{
    // Makes suspended history loads drop their page when they resume.
    ++m_generation;
    m_subscriptionsSub.cancel();
    m_watchedUid.reset();
    // A load the detach cut short leaves nothing running.
    m_loading = false;
    m_loadingMore = false;
    m_reloading = false;
}

} // namespace orvane
