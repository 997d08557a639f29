#pragma once

#include "app/account/user_model.h"
#include "app/billing/accounting_period_selection.h"
#include "app/billing/subscription_model.h"
#include "app/billing/token_transaction_record.h"
#include "app/core/change_notifier.h"
#include "app/core/clock.h"
#include "app/core/subscription.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

#include <qcoro/qcorotask.h>
#include <tsl/ordered_map.h>

namespace orvane {

struct MonthlyAccountingSummary;

// The staff accounting page's ledger: live credit, usage and subscription
// queries merged into one list with a synthetic payment for every paid
// subscription period that no transaction accounts for. Every query
// callback carries the generation it was opened in and drops its events
// once the controller has moved on.
class ControllerAccounting : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr qint64 kRebuildDebounceMs = 80;
    static constexpr int kLookupChunkSize = 6;
    static inline const QString staffOnlyMessage = QStringLiteral("Accounting is for staff only.");
    static inline const QString fallbackNotice = QStringLiteral(
        "Deploy firestore.rules for accountant/admin Subscriptions access. Using limited fallback (own live stream "
        "+ one-shot lookups).");

    ControllerAccounting();
    ~ControllerAccounting() override;

    // Accountants and administrators; everybody else is refused before any
    // query is opened.
    static bool signedInUserSeesAccounting();
    // Accountants, administrators and super administrators; nobody signed out.
    static bool userSeesAccounting(const std::optional<UserModel> &user);

    // Resets everything and opens the queries again.
    void watchAllTransactions();
    void watchUsageForPeriod(const AccountingPeriodSelection &period);
    void cancelStream();

    const QList<TokenTransactionRecord> &mergedLedger() const { return m_mergedLedger; }
    const QList<TokenTransactionRecord> &creditRecords() const { return m_creditRecords; }
    const QList<TokenTransactionRecord> &usageRecords() const { return m_usageRecords; }
    bool isLoading() const { return m_isLoading; }
    // The signed-in user keeps no accounts: nothing was queried.
    bool isAccessDenied() const { return m_accessDenied; }
    // The credit query failed: what is shown may not be the whole ledger.
    bool creditsLoadFailed() const { return m_creditsFailed; }
    const std::optional<QString> &subscriptionsNotice() const { return m_subscriptionsNotice; }
    int unparsedCreditCount() const { return m_unparsedCreditCount; }
    int unparsedUsageCount() const { return m_unparsedUsageCount; }
    const std::optional<AccountingPeriodSelection> &selectedPeriod() const { return m_selectedPeriod; }
    const std::optional<QString> &usageKey() const { return m_usageKey; }
    const tsl::ordered_map<QString, SubscriptionModel> &subscriptionsById() const { return m_subscriptionsById; }
    QList<SubscriptionModel> subscriptions() const;
    bool hasFullSubscriptionAccess() const { return m_hasFullSubscriptionAccess; }
    bool isFallbackFetchRunning() const { return m_fallbackFetchRunning; }
    quint64 generation() const { return m_generation; }
    QList<TokenTransactionRecord> creditRevenueTransactions() const;
    QList<MonthlyAccountingSummary> monthlySummaries() const;

private:
    struct Parsed {
        QList<TokenTransactionRecord> records;
        int unparsed = 0;
    };
    static Parsed _parseAllRecords(const QList<QVariantMap> &maps);

    void _onCredits(const QList<QVariantMap> &docs);
    void _onCreditsFailed();
    void _onAllSubscriptions(const QList<QVariantMap> &docs);
    void _onAllSubscriptionsFailed();
    void _mergeSubscriptionDocs(const QList<QVariantMap> &docs);
    void _startFallbackOwnSubscriptionStream();
    // Customers of the credits whose subscriptions were not looked up yet,
    // newest purchase first.
    QStringList _usersToLookUp() const;
    QCoro::Task<void> _fetchMissingFallbackSubscriptions();
    void _scheduleRebuild();
    void _rebuildMergedLedgerNow();
    void _finishLoadingIfReady();

    QList<TokenTransactionRecord> m_creditRecords;
    QList<TokenTransactionRecord> m_usageRecords;
    tsl::ordered_map<QString, SubscriptionModel> m_subscriptionsById;
    QList<TokenTransactionRecord> m_mergedLedger;
    bool m_isLoading = false;
    bool m_accessDenied = false;
    bool m_creditsFailed = false;
    std::optional<QString> m_subscriptionsNotice;
    int m_unparsedCreditCount = 0;
    int m_unparsedUsageCount = 0;
    std::optional<AccountingPeriodSelection> m_selectedPeriod;
    std::optional<QString> m_usageKey;
    QSet<QString> m_lookedUpUserIds;
    quint64 m_generation = 0;
    bool m_creditsLoaded = false;
    bool m_usageLoaded = false;
    bool m_subscriptionsLoaded = false;
    bool m_hasFullSubscriptionAccess = false;
    bool m_fallbackFetchRunning = false;
    QString m_signedInUid;
    TimerHandle m_rebuildTimer;
    Subscription m_creditsSub;
    Subscription m_usageSub;
    Subscription m_allSubscriptionsSub;
    Subscription m_ownSubscriptionsSub;
};

} // namespace orvane
