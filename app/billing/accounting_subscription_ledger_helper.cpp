#include "app/billing/accounting_subscription_ledger_helper.h"

#include "app/billing/billing_transaction_helper.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace orvane {

namespace {

std::optional<QString> ledgerTrimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The shortest text that reads back as the same double, "10.0" for a whole
// amount, as the back end writes amounts into notes.
QString ledgerAmountText(double value)
{
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// The wall clock in the machine's zone, whole seconds. The zone is given as a
// QTimeZone: a plain local-time value asks the C library, which reads the
// zone file again on every call when TZ is unset.
QDateTime ledgerWallClock(const QDateTime &at, const QTimeZone &zone)
{
    const QDateTime local = at.timeSpec() == Qt::OffsetFromUTC ? at : at.toTimeZone(zone);
    const QTime time = local.time();
    return QDateTime(local.date(), QTime(time.hour(), time.minute(), time.second()), zone);
}

// A local time as a fixed offset, so that later comparisons cost nothing.
QDateTime ledgerFixed(const QDateTime &local) { return local.toOffsetFromUtc(local.offsetFromUtc()); }

} // namespace

// The ledger ordered by time, so that the records near an instant are one
// binary search away instead of a scan of the whole ledger.
struct AccountingSubscriptionLedgerHelper::SortedLedger {
    struct Entry {
        qint64 ms;
        const TokenTransactionRecord *record;
        // Read once: a purchase's amount may have to be parsed from its note.
        std::optional<double> usd;
    };
    std::vector<Entry> entries;

    explicit SortedLedger(const QList<TokenTransactionRecord> &ledger)
    {
        entries.reserve(size_t(ledger.size()));
        for (const TokenTransactionRecord &record : ledger)
            entries.push_back({record.createdAt.toMSecsSinceEpoch(), &record,
                               BillingTransactionHelper::effectiveUsdAmount(record)});
        std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.ms < b.ms; });
    }
};

TransactionCategory AccountingSubscriptionLedgerHelper::categoryFor(SubscriptionType type)
{
    switch (type) {
    case SubscriptionType::hosting: return TransactionCategory::hosting;
    case SubscriptionType::support: return TransactionCategory::support;
    case SubscriptionType::deployMaintenance: return TransactionCategory::storeMaintenance;
    case SubscriptionType::gitStorage: return TransactionCategory::storage;
    case SubscriptionType::domain: return TransactionCategory::hosting;
    }
    return TransactionCategory::hosting;
}

bool AccountingSubscriptionLedgerHelper::_near(const QDateTime &a, const QDateTime &b)
{
    return std::llabs(a.toMSecsSinceEpoch() - b.toMSecsSinceEpoch()) <= kMatchWindowMs;
}

QDateTime AccountingSubscriptionLedgerHelper::_advance(const QDateTime &from, BillingPeriod period)
{
    // Built from the wall-clock fields with the overflowing day rolled into
    // the next month: QDate::addMonths would clamp 31 January to 28
    // February instead.
    const QDate date = from.date();
    int year = date.year();
    int month = date.month();
    if (period == BillingPeriod::yearly) {
        ++year;
    } else if (++month > 12) {
        month = 1;
        ++year;
    }
    const QDate day = QDate(year, month, 1).addDays(date.day() - 1);
    return QDateTime(day, from.time(), from.timeZone());
}

QList<QDateTime> AccountingSubscriptionLedgerHelper::paidPeriodStarts(const QDateTime &createdAt,
                                                                     BillingPeriod period,
                                                                     const QDateTime &renewDate)
{
    QList<QDateTime> starts;
    if (!createdAt.isValid() || !renewDate.isValid())
        return starts;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QDateTime start = ledgerWallClock(createdAt, zone);
    const qint64 end = ledgerWallClock(renewDate, zone).toMSecsSinceEpoch();
    while (true) {
        const QDateTime fixed = ledgerFixed(start);
        if (fixed.toMSecsSinceEpoch() >= end)
            break;
        starts.append(fixed);
        if (starts.size() >= kMaxPaidPeriods)
            break;
        start = _advance(start, period);
    }
    return starts;
}

TokenTransactionRecord AccountingSubscriptionLedgerHelper::_syntheticPayment(TransactionCategory category,
                                                                            const QDateTime &start,
                                                                            const SubscriptionModel &subscription)
{
    TokenTransactionRecord record;
    record.id = QStringLiteral("accounting_sub_") + subscription.id + QLatin1Char('_') +
                QString::number(start.toMSecsSinceEpoch());
    record.userUid = subscription.userUid;
    record.type = TokenTransactionType::credit;
    record.amount = 0;
    record.createdAt = start;
    record.category = category;
    record.subscriptionType = subscription.type;
    record.usdAmount = subscription.usdAmount;
    record.subscriptionId = subscription.id;
    record.projectId = subscription.projectId;
    record.note = subscription.note ? *subscription.note
                                    : SubscriptionTypes::label(subscription.type) + QStringLiteral(" \u2014 $") +
                                          ledgerAmountText(subscription.usdAmount);
    return record;
}

bool AccountingSubscriptionLedgerHelper::_matchesSubscriptionCategory(const TokenTransactionRecord &record,
                                                                      TransactionCategory category,
                                                                      const SubscriptionModel &subscription)
{
    if (category == TransactionCategory::storeMaintenance)
        return BillingTransactionFilter::isStoreMaintenanceRecord(record);
    return record.category == category ||
           (subscription.type == SubscriptionType::support &&
            record.subscriptionType == SubscriptionType::support);
}

bool AccountingSubscriptionLedgerHelper::_ledgerCoversPayment(const QHash<QString, QList<qint64>> &groups,
                                                              TransactionCategory category,
                                                              const SortedLedger &ledger, const QDateTime &start,
                                                              const SubscriptionModel &subscription)
{
    const qint64 ms = start.toMSecsSinceEpoch();
    const auto group = groups.constFind(subscription.id);
    if (group != groups.constEnd()) {
        for (const qint64 at : *group) {
            if (std::llabs(at - ms) <= kMatchWindowMs)
                return true;
        }
    }
    const auto byTime = [](const SortedLedger::Entry &entry, qint64 value) { return entry.ms < value; };
    const auto first = std::lower_bound(ledger.entries.begin(), ledger.entries.end(), ms - kMatchWindowMs, byTime);
    const auto last = std::lower_bound(first, ledger.entries.end(), ms + kMatchWindowMs + 1, byTime);
    const std::optional<QString> subscriptionProject = ledgerTrimmed(subscription.projectId);
    // Newest first, as the ledger itself is ordered.
    for (auto it = last; it != first;) {
        --it;
        const TokenTransactionRecord &record = *it->record;
        if (record.subscriptionId && !record.subscriptionId->isEmpty() && *record.subscriptionId == subscription.id)
            return true;
        const std::optional<double> &usd = it->usd;
        if (!usd || std::abs(*usd - subscription.usdAmount) > kAmountTolerance)
            continue;
        if (!_matchesSubscriptionCategory(record, category, subscription))
            continue;
        const std::optional<QString> recordProject = ledgerTrimmed(record.projectId);
        if (!subscriptionProject || !recordProject || *subscriptionProject == *recordProject)
            return true;
    }
    return false;
}

QList<TokenTransactionRecord> AccountingSubscriptionLedgerHelper::mergeLedgerWithSubscriptions(
    const QList<TokenTransactionRecord> &ledger, const QList<SubscriptionModel> &subscriptions)
{
    QList<TokenTransactionRecord> merged = ledger;
    if (subscriptions.isEmpty())
        return merged;
    const SortedLedger sorted(ledger);
    QHash<QString, QList<qint64>> groups;
    for (const SortedLedger::Entry &entry : sorted.entries) {
        if (const std::optional<QString> id = ledgerTrimmed(entry.record->subscriptionId))
            groups[*id].append(entry.ms);
    }
    QList<TokenTransactionRecord> synthetic;
    for (const SubscriptionModel &subscription : subscriptions) {
        if (!(subscription.usdAmount > 0))
            continue;
        const TransactionCategory category = categoryFor(subscription.type);
        const QList<QDateTime> starts =
            paidPeriodStarts(subscription.createdAt, subscription.period, subscription.renewDate);
        for (const QDateTime &start : starts) {
            if (_ledgerCoversPayment(groups, category, sorted, start, subscription))
                continue;
            synthetic.append(_syntheticPayment(category, start, subscription));
            groups[subscription.id].append(start.toMSecsSinceEpoch());
        }
    }
    if (synthetic.isEmpty())
        return merged;
    merged.append(synthetic);
    sortNewestFirst(merged);
    return merged;
}

void AccountingSubscriptionLedgerHelper::sortNewestFirst(QList<TokenTransactionRecord> &records)
{
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i)
        order.emplace_back(records[i].createdAt.toMSecsSinceEpoch(), i);
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<TokenTransactionRecord> out;
    out.reserve(records.size());
    for (const auto &entry : order)
        out.append(std::move(records[entry.second]));
    records = std::move(out);
}

const SubscriptionModel *AccountingSubscriptionLedgerHelper::_subscriptionFor(
    const QList<SubscriptionModel> &subscriptions, const TokenTransactionRecord &record)
{
    if (const std::optional<QString> id = ledgerTrimmed(record.subscriptionId)) {
        for (const SubscriptionModel &subscription : subscriptions) {
            if (subscription.id == *id)
                return &subscription;
        }
        return nullptr;
    }
    const std::optional<QString> recordProject = ledgerTrimmed(record.projectId);
    const std::optional<double> usd = BillingTransactionHelper::effectiveUsdAmount(record);
    const SubscriptionModel *candidate = nullptr;
    for (const SubscriptionModel &subscription : subscriptions) {
        const TransactionCategory category = categoryFor(subscription.type);
        if (category != record.category &&
            !(category == TransactionCategory::storeMaintenance &&
              record.subscriptionType == SubscriptionType::deployMaintenance))
            continue;
        const std::optional<QString> subscriptionProject = ledgerTrimmed(subscription.projectId);
        if (recordProject && subscriptionProject && *recordProject != *subscriptionProject)
            continue;
        if (usd && std::abs(*usd - subscription.usdAmount) > kAmountTolerance)
            continue;
        if (_near(record.createdAt, subscription.createdAt))
            return &subscription;
        if (!candidate &&
            record.createdAt.toMSecsSinceEpoch() > subscription.createdAt.toMSecsSinceEpoch() - kMatchWindowMs)
            candidate = &subscription;
    }
    return candidate;
}

std::optional<SubscriptionPaymentKind> AccountingSubscriptionLedgerHelper::paymentKind(
    const QList<SubscriptionModel> &subscriptions, const TokenTransactionRecord &record)
{
    const SubscriptionModel *subscription = _subscriptionFor(subscriptions, record);
    if (!subscription)
        return std::nullopt;
    return _near(record.createdAt, subscription->createdAt) ? SubscriptionPaymentKind::initial
                                                           : SubscriptionPaymentKind::renewal;
}

QHash<QString, QString> AccountingSubscriptionLedgerHelper::firstPaymentIdsByUser(
    const QList<TokenTransactionRecord> &records)
{
    QHash<QString, const TokenTransactionRecord *> first;
    for (const TokenTransactionRecord &record : records) {
        const QString user = record.userUid.trimmed();
        if (user.isEmpty())
            continue;
        const TokenTransactionRecord *&held = first[user];
        if (!held) {
            held = &record;
            continue;
        }
        const qint64 at = record.createdAt.toMSecsSinceEpoch();
        const qint64 heldAt = held->createdAt.toMSecsSinceEpoch();
        if (at < heldAt || (at == heldAt && record.id < held->id))
            held = &record;
    }
    QHash<QString, QString> ids;
    for (auto it = first.constBegin(); it != first.constEnd(); ++it)
        ids.insert(it.key(), it.value()->id);
    return ids;
}

SubscriptionPaymentKind AccountingSubscriptionLedgerHelper::tokenPurchaseKind(
    const QList<TokenTransactionRecord> &pool, const std::optional<QHash<QString, QString>> &firstPaymentIds,
    const QList<SubscriptionModel> &subscriptions, const TokenTransactionRecord &record)
{
    if (const std::optional<SubscriptionPaymentKind> kind = paymentKind(subscriptions, record))
        return *kind;
    const QHash<QString, QString> computed = firstPaymentIds ? QHash<QString, QString>() : firstPaymentIdsByUser(pool);
    const QHash<QString, QString> &ids = firstPaymentIds ? *firstPaymentIds : computed;
    const auto found = ids.constFind(record.userUid.trimmed());
    return found != ids.constEnd() && *found != record.id ? SubscriptionPaymentKind::renewal
                                                          : SubscriptionPaymentKind::initial;
}

bool AccountingSubscriptionLedgerHelper::showsNewRenewSplit(const BillingTransactionFilter &filter)
{
    static const QList<QString> split{
        BillingTransactionFilter::storeMaintenance().id,
        BillingTransactionFilter::tokenPurchase().id,
        BillingTransactionFilter::forCategory(TransactionCategory::hosting).id,
        BillingTransactionFilter::forCategory(TransactionCategory::support).id,
        BillingTransactionFilter::forCategory(TransactionCategory::deploy).id,
        BillingTransactionFilter::forCategory(TransactionCategory::storage).id,
    };
    return split.contains(filter.id);
}

} // namespace orvane
