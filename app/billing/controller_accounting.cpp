/*
 * Feeds the accounting ledger from live store queries and rebuilds it after each burst of changes.
 * watchAllTransactions opens the credit and subscription streams; the first credit snapshot picks
 * a period, and that opens the usage stream. If the query for all subscriptions fails, the
 * signed-in user's own stream and lookups per customer fill m_subscriptionsById instead. Snapshots
 * go to their own members first and reach m_mergedLedger through one delayed rebuild, which also
 * notifies listeners. m_generation ties callbacks and the lookup coroutine to the run that started
 * them.
 */
#include "app/billing/controller_accounting.h"

#include "app/account/controller_account.h"
#include "app/billing/accounting_revenue_helper.h"
#include "app/billing/accounting_subscription_ledger_helper.h"
#include "app/billing/subscription_helper.h"
#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/timestamp.h"
#include "app/remote/crud_firestore.h"

#include <QPointer>

#include <exception>
#include <utility>
#include <vector>

namespace orvane {

namespace {

const QString kAccountingHistory = QStringLiteral("Billing/commerce/TransactionHistory");
const QString kAccountingSubscriptions = QStringLiteral("Billing/commerce/Subscriptions");

QVariant accountingStamp(const QDateTime &at)
{
    // Timestamp takes microseconds and QDateTime gives milliseconds: 1,500 ms becomes 1,500,000.
    return QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(at.toMSecsSinceEpoch() * 1000));
}


} // namespace

ControllerAccounting::ControllerAccounting() = default;

ControllerAccounting::~ControllerAccounting() { cancelStream(); }

bool ControllerAccounting::signedInUserSeesAccounting()
{
    return userSeesAccounting(appContainer().read<ControllerAccount>().user());
}

bool ControllerAccounting::userSeesAccounting(const std::optional<UserModel> &user)
{
    if (!user)
        return false;
    return user->userRole == UserRole::accountant || user->userRole == UserRole::admin ||
           user->userRole == UserRole::superAdmin;
}

QList<SubscriptionModel> ControllerAccounting::subscriptions() const
{
    QList<SubscriptionModel> list;
    list.reserve(qsizetype(m_subscriptionsById.size()));
    // The ordered map is walked in insertion order, so the list keeps a stable order between
    // calls.
    for (const auto &entry : m_subscriptionsById)
        list.append(entry.second);
    return list;
}

QList<TokenTransactionRecord> ControllerAccounting::creditRevenueTransactions() const
{
    // Works on the merged ledger, so a new snapshot shows here only after the next rebuild.
    return AccountingRevenueHelper::creditRevenueRows(m_mergedLedger);
}

QList<MonthlyAccountingSummary> ControllerAccounting::monthlySummaries() const
{
    return AccountingRevenueHelper::buildRevenueMonthlySummaries(m_mergedLedger);
}

void ControllerAccounting::cancelStream()
{
    // Raising the generation comes first: a callback or lookup already under way then fails its
    // check even if its result still arrives.
    ++m_generation;
    // The run that set this flag will find a different generation and leave it alone, so it has to
    // be released here or no later run could start.
    m_fallbackFetchRunning = false;
    m_rebuildTimer.cancel();
    m_creditsSub.cancel();
    m_usageSub.cancel();
    m_allSubscriptionsSub.cancel();
    m_ownSubscriptionsSub.cancel();
}

void ControllerAccounting::watchAllTransactions()
{
    cancelStream();
    // cancelStream has already raised the counter once, so a first call goes from 0 to 2. Only the
    // change matters; the callbacks below capture this value and compare it on arrival.
    const quint64 generation = ++m_generation;
    m_isLoading = true;
    m_creditsLoaded = m_usageLoaded = m_subscriptionsLoaded = false;
    m_hasFullSubscriptionAccess = m_fallbackFetchRunning = false;
    m_creditsFailed = false;
    m_unparsedCreditCount = m_unparsedUsageCount = 0;
    m_subscriptionsNotice.reset();
    m_subscriptionsById.clear();
    m_lookedUpUserIds = {};
    m_creditRecords.clear();
    m_usageRecords.clear();
    m_selectedPeriod.reset();
    m_usageKey.reset();
    // Only staff may see everybody's money; the store's rules would refuse
    // the queries anyway, but a member should not even send them.
    m_accessDenied = !signedInUserSeesAccounting();
    // A refused user must not keep seeing rows from an earlier run, so the ledger is emptied here.
    // On the permitted path the old ledger stays up until the first rebuild replaces it.
    if (m_accessDenied) {
        m_isLoading = false;
        m_mergedLedger.clear();
        notifyListeners();
        return;
    }
    notifyListeners();

    const std::optional<AuthUser> user = AuthClient::instance().currentUser();
    m_signedInUid = user ? user->uid : QString();

    QPointer<ControllerAccounting> self(this);
    CRUDFirestore &crud = CRUDFirestore::instance();
    // No usage query is opened here because its date range depends on the period, which _onCredits
    // derives from these records.
    m_creditsSub = crud.streamDocumentsConditions(
        kAccountingHistory,
        {{QStringLiteral("type"), QVariantList{QStringLiteral("credit"), QStringLiteral("adjustment")},
          QueryType::whereIn}},
        ConditionsStreamOptions{QString(), true, std::nullopt},
        [self, generation](const QList<QVariantMap> &docs) {
            if (self && self->m_generation == generation)
                self->_onCredits(docs);
        },
        [self, generation](const StoreError &) {
            if (self && self->m_generation == generation)
                self->_onCreditsFailed();
        });
    m_allSubscriptionsSub = crud.streamDocuments(
        kAccountingSubscriptions, DocumentsQueryOptions{},
        [self, generation](const QList<QVariantMap> &docs) {
            if (self && self->m_generation == generation)
                self->_onAllSubscriptions(docs);
        },
        [self, generation](const StoreError &) {
            if (self && self->m_generation == generation)
                self->_onAllSubscriptionsFailed();
        });
}

ControllerAccounting::Parsed ControllerAccounting::_parseAllRecords(const QList<QVariantMap> &maps)
{
    Parsed parsed;
    for (const QVariantMap &map : maps) {
        try {
            // A document that cannot be parsed is counted and skipped, so one bad entry does not
            // cost the whole snapshot.
            parsed.records.append(TokenTransactionRecord::fromMap(map));
        } catch (const std::exception &) {
            ++parsed.unparsed;
        }
    }
    // _usersToLookUp walks the credits in this order, which is what puts the newest customers in
    // the first lookups.
    AccountingSubscriptionLedgerHelper::sortNewestFirst(parsed.records);
    return parsed;
}

void ControllerAccounting::_onCredits(const QList<QVariantMap> &docs)
{
    Parsed parsed = _parseAllRecords(docs);
    m_creditRecords = std::move(parsed.records);
    m_unparsedCreditCount = parsed.unparsed;
    m_creditsLoaded = true;
    m_creditsFailed = false;
    // The default is chosen once per run; later snapshots must not move a period that is already
    // selected.
    if (!m_selectedPeriod)
        m_selectedPeriod = AccountingRevenueHelper::defaultSelection(m_creditRecords, Clock::instance().now());
    // Repeating this for each snapshot is cheap: with the same key and an active stream it only
    // stores the period. If the usage stream has ended, it is opened again.
    watchUsageForPeriod(*m_selectedPeriod);
    // Without full access a snapshot may bring customers whose subscriptions are still unknown.
    // The coroutine itself returns at once when there is nothing to do or a run is going on.
    if (!m_hasFullSubscriptionAccess)
        spawn(_fetchMissingFallbackSubscriptions(), QStringLiteral("ControllerAccounting.lookups"));
    _scheduleRebuild();
}

void ControllerAccounting::_onCreditsFailed()
{
    // Loading ends although no usage query was opened; the ledger keeps
    // what it holds.
    m_creditsLoaded = m_usageLoaded = true;
    m_creditsFailed = true;
    // Loading still waits for the subscriptions if those have not answered yet.
    _finishLoadingIfReady();
    notifyListeners();
}

void ControllerAccounting::_onAllSubscriptions(const QList<QVariantMap> &docs)
{
    // This flag also stops a lookup run in progress: it is checked after each awaited chunk,
    // before results are merged, so partial lookups cannot be written over the full set.
    m_hasFullSubscriptionAccess = true;
    m_subscriptionsNotice.reset();
    // The snapshot is the complete collection, so the map is emptied before merging; otherwise
    // deleted subscriptions and fallback results would linger.
    m_subscriptionsById.clear();
    _mergeSubscriptionDocs(docs);
    m_ownSubscriptionsSub.cancel();
    m_subscriptionsLoaded = true;
    _scheduleRebuild();
}

void ControllerAccounting::_onAllSubscriptionsFailed()
{
    // Has to be cleared before the lookups start, since they return at once under full access. If
    // the credits have not arrived yet, they return as well, and _onCredits starts them later.
    m_hasFullSubscriptionAccess = false;
    m_subscriptionsNotice = fallbackNotice;
    _startFallbackOwnSubscriptionStream();
    spawn(_fetchMissingFallbackSubscriptions(), QStringLiteral("ControllerAccounting.lookups"));
    _scheduleRebuild();
}

void ControllerAccounting::_mergeSubscriptionDocs(const QList<QVariantMap> &docs)
{
    for (const SubscriptionModel &subscription : SubscriptionHelper::parseSubscriptions(docs)) {
        // The id is the map key, so a subscription without one cannot be held. A known id is
        // overwritten in place, which lets the own stream and the lookups deliver the same
        // subscription without doubling it. Nothing is removed here.
        if (!subscription.id.isEmpty())
            m_subscriptionsById.insert_or_assign(subscription.id, subscription);
    }
}

void ControllerAccounting::_startFallbackOwnSubscriptionStream()
{
    // A repeated failure of the full query keeps the stream that is already running.
    if (m_ownSubscriptionsSub.isActive())
        return;
    // With no user id there is nothing to query, yet the flag must be set or loading would wait
    // for an answer that never comes.
    if (m_signedInUid.isEmpty()) {
        m_subscriptionsLoaded = true;
        return;
    }
    const quint64 generation = m_generation;
    QPointer<ControllerAccounting> self(this);
    m_ownSubscriptionsSub = CRUDFirestore::instance().streamDocumentsWhere(
        kAccountingSubscriptions, QStringLiteral("userUid"), m_signedInUid,
        [self, generation](const QList<QVariantMap> &docs) {
            if (!self || self->m_generation != generation)
                return;
            self->_mergeSubscriptionDocs(docs);
            self->m_subscriptionsLoaded = true;
            self->_scheduleRebuild();
        },
        [self, generation](const StoreError &) {
            if (!self || self->m_generation != generation)
                return;
            // A failure counts as an answer too: loading may end with whatever the lookups have
            // found.
            self->m_subscriptionsLoaded = true;
            self->_scheduleRebuild();
        });
}

QStringList ControllerAccounting::_usersToLookUp() const
{
    QStringList missing;
    QSet<QString> seen;
    for (const TokenTransactionRecord &record : std::as_const(m_creditRecords)) {
        const QString uid = record.userUid.trimmed();
        // The signed-in user is left out because the own stream covers that id, and "seen" removes
        // repeats within this pass. With credits from A, B, A and B signed in, the result is just
        // A.
        if (uid.isEmpty() || uid == m_signedInUid || m_lookedUpUserIds.contains(uid) || seen.contains(uid))
            continue;
        seen.insert(uid);
        missing.append(uid);
    }
    return missing;
}

QCoro::Task<void> ControllerAccounting::_fetchMissingFallbackSubscriptions()
{
    // Lookups serve only the fallback, run one at a time, and need the credits to know whom to ask
    // for.
    if (m_hasFullSubscriptionAccess || m_fallbackFetchRunning || !m_creditsLoaded)
        co_return;
    QStringList missing = _usersToLookUp();
    if (missing.isEmpty())
        co_return;
    const quint64 generation = m_generation;
    QPointer<ControllerAccounting> self(this);
    // Tests self before m_generation, because that member belongs to the controller and may be
    // gone after a wait. Capturing by reference works since the locals live in the coroutine's
    // frame as long as the lambda does.
    const auto stillOpen = [&] { return self && m_generation == generation && !m_hasFullSubscriptionAccess; };
    m_fallbackFetchRunning = true;
    while (!missing.isEmpty() && stillOpen()) {
        // At most kLookupChunkSize queries are open at once: 14 customers go out as 6, 6 and 2.
        const QStringList chunk = missing.mid(0, kLookupChunkSize);
        missing.remove(0, chunk.size());
        std::vector<QCoro::Task<std::optional<QList<QVariantMap>>>> lookups;
        for (const QString &uid : chunk) {
            lookups.push_back(
                CRUDFirestore::instance().getDocumentsWhere(kAccountingSubscriptions, QStringLiteral("userUid"), uid));
        }
        QList<std::optional<QList<QVariantMap>>> results;
        // The lookups run at once; waiting for them in order waits for all.
        for (auto &lookup : lookups) {
            std::optional<QList<QVariantMap>> result = co_await std::move(lookup);
            results.append(std::move(result));
        }
        // The controller may have been destroyed during the wait, so this return must come before
        // any member is touched, including the flag after the loop.
        if (!self)
            co_return;
        if (!stillOpen())
            break;
        // Marks the whole chunk, also customers whose lookup gave no result, so they are not asked
        // for again in this run. It must precede the _usersToLookUp call below, or the loop would
        // get the same customers back and not end.
        for (const QString &uid : chunk)
            m_lookedUpUserIds.insert(uid);
        for (const std::optional<QList<QVariantMap>> &result : std::as_const(results)) {
            if (result)
                _mergeSubscriptionDocs(*result);
        }
        _scheduleRebuild();
        // Customers of credit snapshots that came in meanwhile: a snapshot
        // starts no run of its own while this one goes on.
        if (missing.isEmpty())
            missing = _usersToLookUp();
    }
    // A closed or restarted generation has already let go of the flag; a
    // newer run may hold it now.
    if (m_generation == generation)
        m_fallbackFetchRunning = false;
}

void ControllerAccounting::watchUsageForPeriod(const AccountingPeriodSelection &period)
{
    if (m_accessDenied)
        return;
    const QString key = period.usageKey();
    // Reopening the same range would only flash the page back to unloaded usage, so a live stream
    // with this key is kept.
    if (m_usageKey == key && m_usageSub.isActive()) {
        m_selectedPeriod = period;
        return;
    }
    m_selectedPeriod = period;
    // Stored before the stream opens because its callbacks compare against it. The generation
    // stays the same when the period changes, so only the key tells late usage events of the
    // former period apart.
    m_usageKey = key;
    m_usageSub.cancel();
    m_usageLoaded = false;

    const AccountingPeriodBounds bounds = period.createdAtBounds(Clock::instance().now());
    QList<QueryCondition> conditions{
        {QStringLiteral("type"), QStringLiteral("ai_debit"), QueryType::isEqualTo},
        {QStringLiteral("createdAt"), accountingStamp(bounds.start), QueryType::isGreaterThanOrEqualTo},
    };
    if (bounds.end) {
        // The end is exclusive but the condition includes its limit, so one microsecond is taken
        // off: an end at 2,000 ms becomes 1,999,999 microseconds, and a record stamped exactly at
        // the end falls to the next period.
        const qint64 endMicros = bounds.end->toMSecsSinceEpoch() * 1000 - 1;
        conditions.append({QStringLiteral("createdAt"),
                           QVariant::fromValue(Timestamp::fromMicrosecondsSinceEpoch(endMicros)),
                           QueryType::isLessThanOrEqualTo});
    }
    const quint64 generation = m_generation;
    QPointer<ControllerAccounting> self(this);
    m_usageSub = CRUDFirestore::instance().streamDocumentsConditions(
        kAccountingHistory, conditions, ConditionsStreamOptions{QStringLiteral("createdAt"), false, std::nullopt},
        [self, generation, key](const QList<QVariantMap> &docs) {
            if (!self || self->m_generation != generation || self->m_usageKey != key)
                return;
            Parsed parsed = _parseAllRecords(docs);
            self->m_usageRecords = std::move(parsed.records);
            self->m_unparsedUsageCount = parsed.unparsed;
            self->m_usageLoaded = true;
            self->_scheduleRebuild();
        },
        [self, generation, key](const StoreError &) {
            if (!self || self->m_generation != generation || self->m_usageKey != key)
                return;
            // Rows of the former period may still be held here and would be wrong under the new
            // key, so a failure empties them.
            self->m_usageRecords.clear();
            self->m_usageLoaded = true;
            self->_scheduleRebuild();
        });
}

void ControllerAccounting::_scheduleRebuild()
{
    // Each call restarts the delay, so snapshots arriving at 0, 50 and 100 ms cause a single
    // rebuild at 180 ms.
    m_rebuildTimer.cancel();
    m_rebuildTimer = Clock::instance().singleShot(kRebuildDebounceMs, this, [this] { _rebuildMergedLedgerNow(); });
}

void ControllerAccounting::_rebuildMergedLedgerNow()
{
    m_mergedLedger =
        AccountingSubscriptionLedgerHelper::mergeJoinedLedger(m_creditRecords, m_usageRecords, subscriptions());
    // Runs between the merge and the notification, so listeners see the new ledger and the end of
    // loading together.
    _finishLoadingIfReady();
    notifyListeners();
}

void ControllerAccounting::_finishLoadingIfReady()
{
    // Only lowers the flag; watchAllTransactions is what raises it, so switching the period later
    // does not bring the loading state back.
    if (m_creditsLoaded && m_usageLoaded && (m_subscriptionsLoaded || m_hasFullSubscriptionAccess))
        m_isLoading = false;
}

} // namespace orvane
