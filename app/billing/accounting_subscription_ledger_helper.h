#pragma once

#include "app/billing/billing_transaction_filter.h"
#include "app/billing/subscription_model.h"
#include "app/billing/token_transaction_record.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <initializer_list>
#include <optional>
#include <vector>

namespace orvane {

// Reconciles the staff ledger with the subscriptions: every paid period of a
// subscription that no transaction accounts for becomes a synthetic payment,
// and the same matching tells a first payment from a renewal.
class AccountingSubscriptionLedgerHelper {
public:
    // Two instants within 72 hours of each other (72 hours exactly included)
    // are taken for the same payment.
    static constexpr qint64 kMatchWindowMs = 3LL * 24 * 60 * 60 * 1000;
    static constexpr double kAmountTolerance = 0.009;
    static constexpr int kMaxPaidPeriods = 241;

    static TransactionCategory categoryFor(SubscriptionType type);
    // Newest first, equal instants in their order; each instant is read once.
    static void sortNewestFirst(QList<TokenTransactionRecord> &records);

    // The ledger (newest first) plus a payment for each uncovered period,
    // newest first. A ledger handed over (moved in) gives up its records
    // instead of having them copied.
    static QList<TokenTransactionRecord> mergeLedgerWithSubscriptions(QList<TokenTransactionRecord> ledger,
                                                                      const QList<SubscriptionModel> &subscriptions);
    // The credits and the usage joined, sorted newest first (on an equal
    // instant credits first, each list in its order) and merged: what
    // sortNewestFirst and mergeLedgerWithSubscriptions give, with each
    // record copied once instead of into a joined list, a sorted one and a
    // merged one.
    static QList<TokenTransactionRecord> mergeJoinedLedger(const QList<TokenTransactionRecord> &credits,
                                                           const QList<TokenTransactionRecord> &usage,
                                                           const QList<SubscriptionModel> &subscriptions);
    // The start of every period from creation up to the renewal date, the
    // period ending at the renewal date included.
    static QList<QDateTime> paidPeriodStarts(const QDateTime &createdAt, BillingPeriod period,
                                             const QDateTime &renewDate);
    // The subscriptions arranged for finding the one a payment belongs to:
    // by id, and by category in list order. Built once for many payments;
    // the list must outlive it.
    struct SubscriptionIndex {
        struct Entry {
            const SubscriptionModel *subscription;
            qint64 createdMs;
            std::optional<QString> project;
        };
        explicit SubscriptionIndex(const QList<SubscriptionModel> &subscriptions);
        std::vector<Entry> entries;
        // The first subscription of each id.
        QHash<QString, const SubscriptionModel *> byId;
        // Positions in entries, ascending.
        QHash<int, std::vector<qsizetype>> byCategory;
    };

    // None when the payment belongs to no known subscription.
    static std::optional<SubscriptionPaymentKind> paymentKind(const QList<SubscriptionModel> &subscriptions,
                                                              const TokenTransactionRecord &record);
    static std::optional<SubscriptionPaymentKind> paymentKindAmong(const SubscriptionIndex &subscriptions,
                                                                   const TokenTransactionRecord &record);
    static SubscriptionPaymentKind tokenPurchaseKind(const QList<TokenTransactionRecord> &pool,
                                                     const std::optional<QHash<QString, QString>> &firstPaymentIds,
                                                     const QList<SubscriptionModel> &subscriptions,
                                                     const TokenTransactionRecord &record);
    // `firstPaymentIds` as firstPaymentIdsByUser gives them for the pool.
    static SubscriptionPaymentKind tokenPurchaseKindAmong(const QHash<QString, QString> &firstPaymentIds,
                                                          const SubscriptionIndex &subscriptions,
                                                          const TokenTransactionRecord &record);
    // User id to the id of that user's earliest payment; on equal instants
    // the smaller id.
    static QHash<QString, QString> firstPaymentIdsByUser(const QList<TokenTransactionRecord> &records);
    static QHash<QString, QString> firstPaymentIdsByUser(const QList<const TokenTransactionRecord *> &records);
    static bool showsNewRenewSplit(const BillingTransactionFilter &filter);

private:
    struct SortedLedger;
    struct ZoneClock;
    struct PaymentPlan;
    struct TimedRecord {
        qint64 ms;
        const TokenTransactionRecord *record;
    };
    // A period start as the instant and the local offset it is shown with.
    struct PeriodStart {
        qint64 ms;
        int offsetSeconds;
        QDateTime dateTime() const;
    };
    // How far beyond the subscriptions' dates the zone's offsets are read:
    // the last period start looked at lies up to a year past the renewal.
    static constexpr qint64 kClockMarginMs = 400LL * 24 * 60 * 60 * 1000;

    // A subscription's payment for a period but its time, and its id
    // without the time.
    static TokenTransactionRecord _syntheticPayment(TransactionCategory category,
                                                   const SubscriptionModel &subscription);
    struct Wanted;
    // `paid`: the instants of the payments that name the subscription.
    static bool _ledgerCoversPayment(const QList<qint64> &paid, const Wanted &wanted, const SortedLedger &ledger,
                                    qint64 startMs);
    static bool _near(const QDateTime &a, const QDateTime &b);
    static bool _matchesSubscriptionCategory(const TokenTransactionRecord &record, TransactionCategory category,
                                            const SubscriptionModel &subscription);
    // The wall-clock day of the next period.
    static QDate _advance(const QDate &from, BillingPeriod period);
    // The synthetic payments the ledger (newest first) lacks, newest first.
    static PaymentPlan _planPayments(const std::vector<TimedRecord> &newestFirst,
                                     const QList<SubscriptionModel> &subscriptions);
    // The ledger's records in `newestFirst` order with the planned payments
    // among them; `take` appends the record of one position.
    template<typename Take>
    static QList<TokenTransactionRecord> _mergePlanned(const std::vector<TimedRecord> &newestFirst,
                                                       const PaymentPlan &plan, Take take);
    // The records of the lists newest first; on an equal instant an earlier
    // list's record first, each list's in its order.
    static std::vector<TimedRecord> _timedNewestFirst(
        std::initializer_list<const QList<TokenTransactionRecord> *> lists);
    static std::vector<PeriodStart> _paidPeriodStarts(const QDateTime &createdAt, BillingPeriod period,
                                                      const QDateTime &renewDate, const ZoneClock &clock);
    static const SubscriptionModel *_subscriptionFor(const SubscriptionIndex &subscriptions,
                                                    const TokenTransactionRecord &record);
};

} // namespace orvane
