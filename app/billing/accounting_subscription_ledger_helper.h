#pragma once

#include "app/billing/billing_transaction_filter.h"
#include "app/billing/subscription_model.h"
#include "app/billing/token_transaction_record.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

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
    // newest first; the input is left as it is.
    static QList<TokenTransactionRecord> mergeLedgerWithSubscriptions(const QList<TokenTransactionRecord> &ledger,
                                                                      const QList<SubscriptionModel> &subscriptions);
    // The start of every period from creation up to the renewal date, the
    // period ending at the renewal date included.
    static QList<QDateTime> paidPeriodStarts(const QDateTime &createdAt, BillingPeriod period,
                                             const QDateTime &renewDate);
    // None when the payment belongs to no known subscription.
    static std::optional<SubscriptionPaymentKind> paymentKind(const QList<SubscriptionModel> &subscriptions,
                                                              const TokenTransactionRecord &record);
    static SubscriptionPaymentKind tokenPurchaseKind(const QList<TokenTransactionRecord> &pool,
                                                     const std::optional<QHash<QString, QString>> &firstPaymentIds,
                                                     const QList<SubscriptionModel> &subscriptions,
                                                     const TokenTransactionRecord &record);
    // User id to the id of that user's earliest payment; on equal instants
    // the smaller id.
    static QHash<QString, QString> firstPaymentIdsByUser(const QList<TokenTransactionRecord> &records);
    static bool showsNewRenewSplit(const BillingTransactionFilter &filter);

private:
    struct SortedLedger;

    static TokenTransactionRecord _syntheticPayment(TransactionCategory category, const QDateTime &start,
                                                   const SubscriptionModel &subscription);
    static bool _ledgerCoversPayment(const QHash<QString, QList<qint64>> &groups, TransactionCategory category,
                                    const SortedLedger &ledger, const QDateTime &start,
                                    const SubscriptionModel &subscription);
    static bool _near(const QDateTime &a, const QDateTime &b);
    static bool _matchesSubscriptionCategory(const TokenTransactionRecord &record, TransactionCategory category,
                                            const SubscriptionModel &subscription);
    static QDateTime _advance(const QDateTime &from, BillingPeriod period);
    static const SubscriptionModel *_subscriptionFor(const QList<SubscriptionModel> &subscriptions,
                                                    const TokenTransactionRecord &record);
};

} // namespace orvane
