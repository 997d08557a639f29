#include "app/billing/accounting_revenue_helper.h"

#include "app/billing/accounting_subscription_ledger_helper.h"
#include "app/billing/billing_transaction_helper.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace orvane {

namespace {

// Records hold their local wall clock as a fixed offset (the reader fixes
// it; Qt calls an offset of 0 UTC), so their date is already the local one.
// Going through the local zone again would ask the C library per record.
QDate revenueLocalDay(const QDateTime &at)
{
    return at.timeSpec() == Qt::TimeZone ? at.toLocalTime().date() : at.date();
}

// Midnight in the machine's zone, as a fixed offset like the records' times.
QDateTime revenueMidnight(const QDate &day, const QTimeZone &zone)
{
    const QDateTime zoned(day, QTime(0, 0), zone);
    return zoned.toOffsetFromUtc(zoned.offsetFromUtc());
}

QDateTime revenueMonthStart(int year, int month, const QTimeZone &zone)
{
    return revenueMidnight(QDate(year, month, 1), zone);
}

int revenueDaysInMonth(int year, int month)
{
    const QDate next = month == 12 ? QDate(year + 1, 1, 1) : QDate(year, month + 1, 1);
    return next.addDays(-1).day();
}

QString revenueMonthKey(const QDate &day)
{
    return QStringLiteral("%1-%2").arg(day.year(), 4, 10, QLatin1Char('0')).arg(day.month(), 2, 10, QLatin1Char('0'));
}

} // namespace

const QList<BillingTransactionFilter> &AccountingRevenueHelper::chartFilters()
{
    return BillingTransactionFilter::typeFilters();
}

const QList<BillingTransactionFilter> &AccountingRevenueHelper::tableFilters()
{
    static const QList<BillingTransactionFilter> filters = [] {
        QList<BillingTransactionFilter> out;
        for (const BillingTransactionFilter &filter : chartFilters()) {
            if (filter != BillingTransactionFilter::tokenUsage())
                out.append(filter);
        }
        return out;
    }();
    return filters;
}

std::optional<BillingTransactionFilter> AccountingRevenueHelper::revenueAttributionFilter(
    const TokenTransactionRecord &record)
{
    const int index = _revenueTypeIndex(record);
    return index < 0 ? std::nullopt : std::optional<BillingTransactionFilter>(tableFilters()[index]);
}

int AccountingRevenueHelper::_revenueTypeIndex(const TokenTransactionRecord &record)
{
    // The first type that takes the record, in this order: store maintenance
    // (also by the subscription's type, whatever the category), hosting,
    // storage, support, store submission, then token purchases. The tests
    // are those of the types' filters, without building a filter per record.
    enum TableIndex { purchase = 0, hosting = 1, storage = 2, support = 3, deploy = 4, maintenance = 5 };
    if (!BillingTransactionFilter::isTokenInbound(record))
        return -1;
    const std::optional<double> usd = BillingTransactionHelper::effectiveUsdAmount(record);
    if (!usd || !(*usd > 0))
        return -1;
    if (BillingTransactionFilter::isStoreMaintenanceRecord(record))
        return maintenance;
    switch (record.category) {
    case TransactionCategory::hosting: return hosting;
    case TransactionCategory::storage: return storage;
    case TransactionCategory::support: return support;
    case TransactionCategory::deploy: return deploy;
    default: break;
    }
    return BillingTransactionFilter::isTokenPurchaseRecord(record) ? purchase : -1;
}

QList<TokenTransactionRecord> AccountingRevenueHelper::creditRevenueRows(const QList<TokenTransactionRecord> &records)
{
    QList<TokenTransactionRecord> rows;
    for (const TokenTransactionRecord &record : records) {
        if (_revenueTypeIndex(record) >= 0)
            rows.append(record);
    }
    return rows;
}

double AccountingRevenueHelper::totalAttributedRevenue(const QList<TokenTransactionRecord> &records)
{
    double total = 0;
    for (const TokenTransactionRecord &record : records) {
        if (_revenueTypeIndex(record) >= 0)
            total += BillingTransactionHelper::effectiveUsdAmount(record).value_or(0);
    }
    return total;
}

AccountingPeriodSelection AccountingRevenueHelper::defaultSelection(const QList<TokenTransactionRecord> &records,
                                                                    const QDateTime &now)
{
    QList<TokenTransactionRecord> pool = creditRevenueRows(records);
    if (pool.isEmpty())
        pool = records;
    if (pool.isEmpty()) {
        const QDate today = revenueLocalDay(now);
        return {AccountingPeriodScope::month, today.year(), today.month()};
    }
    const TokenTransactionRecord *latest = &pool.first();
    for (const TokenTransactionRecord &record : pool) {
        if (record.createdAt > latest->createdAt)
            latest = &record;
    }
    const QDate day = revenueLocalDay(latest->createdAt);
    return {AccountingPeriodScope::month, day.year(), day.month()};
}

QString AccountingRevenueHelper::periodLabel(const AccountingPeriodSelection &period)
{
    switch (period.scope) {
    case AccountingPeriodScope::allTime: return QStringLiteral("All time");
    case AccountingPeriodScope::year: return QString::number(period.year);
    case AccountingPeriodScope::month:
        return QLocale(QLocale::English, QLocale::UnitedStates)
            .toString(QDate(period.year, period.month, 1), QStringLiteral("MMMM yyyy"));
    }
    return QString();
}

QList<int> AccountingRevenueHelper::availableYears(const QList<TokenTransactionRecord> &records,
                                                   const QDateTime &now)
{
    QList<int> years;
    QSet<int> seen;
    for (const TokenTransactionRecord &record : records) {
        const int year = revenueLocalDay(record.createdAt).year();
        if (!seen.contains(year)) {
            seen.insert(year);
            years.append(year);
        }
    }
    if (years.isEmpty())
        years.append(revenueLocalDay(now).year());
    std::sort(years.begin(), years.end(), std::greater<>());
    return years;
}

QList<QDateTime> AccountingRevenueHelper::availableMonths(const QList<TokenTransactionRecord> &records,
                                                          const QDateTime &now)
{
    QList<int> keys;
    QSet<int> seen;
    for (const TokenTransactionRecord &record : records) {
        const QDate day = revenueLocalDay(record.createdAt);
        const int key = day.year() * 12 + (day.month() - 1);
        if (!seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
    }
    if (keys.isEmpty()) {
        const QDate today = revenueLocalDay(now);
        keys.append(today.year() * 12 + (today.month() - 1));
    }
    std::sort(keys.begin(), keys.end(), std::greater<>());
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QList<QDateTime> months;
    for (int key : keys)
        months.append(revenueMonthStart(key / 12, key % 12 + 1, zone));
    return months;
}

QList<TokenTransactionRecord> AccountingRevenueHelper::filterTransactionsForPeriod(
    const QList<TokenTransactionRecord> &records, const AccountingPeriodSelection &period)
{
    if (period.scope == AccountingPeriodScope::allTime)
        return records;
    QList<TokenTransactionRecord> kept;
    for (const TokenTransactionRecord &record : records) {
        const QDate day = revenueLocalDay(record.createdAt);
        if (day.year() == period.year && (period.scope == AccountingPeriodScope::year || day.month() == period.month))
            kept.append(record);
    }
    return kept;
}

QList<AccountingTimeBucket> AccountingRevenueHelper::_monthBuckets(int year, int month)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QList<AccountingTimeBucket> buckets;
    const int days = revenueDaysInMonth(year, month);
    for (int day = 1; day <= days; ++day)
        buckets.append({revenueMidnight(QDate(year, month, day), zone), 0});
    return buckets;
}

QList<AccountingTimeBucket> AccountingRevenueHelper::_yearBuckets(int year)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QList<AccountingTimeBucket> buckets;
    for (int month = 1; month <= 12; ++month)
        buckets.append({revenueMonthStart(year, month, zone), 0});
    return buckets;
}

QList<AccountingTimeBucket> AccountingRevenueHelper::_allTimeBuckets(const QList<TokenTransactionRecord> &ledger)
{
    QList<AccountingTimeBucket> buckets;
    if (ledger.isEmpty())
        return buckets;
    qint64 earliest = ledger.first().createdAt.toMSecsSinceEpoch();
    qint64 latest = earliest;
    for (const TokenTransactionRecord &record : ledger) {
        const qint64 at = record.createdAt.toMSecsSinceEpoch();
        earliest = std::min(earliest, at);
        latest = std::max(latest, at);
    }
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate first = QDateTime::fromMSecsSinceEpoch(earliest, zone).date();
    const QDate last = QDateTime::fromMSecsSinceEpoch(latest, zone).date();
    for (int key = first.year() * 12 + first.month() - 1; key <= last.year() * 12 + last.month() - 1; ++key)
        buckets.append({revenueMonthStart(key / 12, key % 12 + 1, zone), 0});
    return buckets;
}

QList<AccountingTimeBucket> AccountingRevenueHelper::_bucketTemplate(const QList<TokenTransactionRecord> &ledger,
                                                                     const AccountingPeriodSelection &period)
{
    switch (period.scope) {
    case AccountingPeriodScope::month: return _monthBuckets(period.year, period.month);
    case AccountingPeriodScope::year: return _yearBuckets(period.year);
    case AccountingPeriodScope::allTime: return _allTimeBuckets(ledger);
    }
    return {};
}

void AccountingRevenueHelper::_addToBuckets(QList<AccountingTimeBucket> &buckets,
                                            const AccountingPeriodSelection &period,
                                            const TokenTransactionRecord &record, double value)
{
    if (value == 0 || buckets.isEmpty())
        return;
    const QDate day = revenueLocalDay(record.createdAt);
    qsizetype index = -1;
    switch (period.scope) {
    case AccountingPeriodScope::allTime: {
        // Buckets are consecutive months from the first one.
        const QDate first = buckets.first().start.date();
        index = (day.year() - first.year()) * 12 + (day.month() - first.month());
        break;
    }
    case AccountingPeriodScope::year: index = day.month() - 1; break;
    case AccountingPeriodScope::month: index = day.day() - 1; break;
    }
    if (index >= 0 && index < buckets.size())
        buckets[index].total += value;
}

double AccountingRevenueHelper::_measure(bool tokenUsage, const TokenTransactionRecord &record)
{
    if (tokenUsage)
        return double(std::llabs(record.amount));
    return BillingTransactionHelper::effectiveUsdAmount(record).value_or(0);
}

bool AccountingRevenueHelper::_countsInSeries(const BillingTransactionFilter &filter,
                                              const TokenTransactionRecord &record)
{
    if (filter == BillingTransactionFilter::tokenUsage())
        return filter.matches(record);
    const std::optional<BillingTransactionFilter> attributed = revenueAttributionFilter(record);
    return attributed && *attributed == filter;
}

QList<int> AccountingRevenueHelper::_revenueTypeIndexes(const QList<TokenTransactionRecord> &records)
{
    QList<int> indexes;
    indexes.reserve(records.size());
    for (const TokenTransactionRecord &record : records)
        indexes.append(_revenueTypeIndex(record));
    return indexes;
}

AccountingTypeSeries AccountingRevenueHelper::buildSeriesForFilter(const QList<TokenTransactionRecord> &ledger,
                                                                   const BillingTransactionFilter &filter,
                                                                   const QList<TokenTransactionRecord> &periodRecords,
                                                                   const AccountingPeriodSelection &period,
                                                                   const QList<SubscriptionModel> &subscriptions)
{
    return _seriesForFilter(ledger, _revenueTypeIndexes(ledger), filter, periodRecords,
                            _revenueTypeIndexes(periodRecords), period, _bucketTemplate(ledger, period),
                            AccountingSubscriptionLedgerHelper::SubscriptionIndex(subscriptions));
}

AccountingTypeSeries AccountingRevenueHelper::_seriesForFilter(const QList<TokenTransactionRecord> &ledger,
                                                               const QList<int> &ledgerTypes,
                                                               const BillingTransactionFilter &filter,
                                                               const QList<TokenTransactionRecord> &periodRecords,
                                                               const QList<int> &periodTypes,
                                                               const AccountingPeriodSelection &period,
                                                               const QList<AccountingTimeBucket> &bucketTemplate,
                                                               const AccountingSubscriptionLedgerHelper::SubscriptionIndex &subscriptions)
{
    AccountingTypeSeries series;
    series.filter = filter;
    series.isTokenUsage = filter == BillingTransactionFilter::tokenUsage();
    const int typeIndex = series.isTokenUsage ? -2 : int(tableFilters().indexOf(filter));
    // The same test as _countsInSeries, on the types worked out once.
    const auto counts = [&](const TokenTransactionRecord &record, int type) {
        return series.isTokenUsage ? _countsInSeries(filter, record) : type == typeIndex;
    };
    QList<AccountingTimeBucket> buckets = bucketTemplate;
    QList<const TokenTransactionRecord *> collected;
    for (qsizetype i = 0; i < periodRecords.size(); ++i) {
        const TokenTransactionRecord &record = periodRecords[i];
        if (!counts(record, periodTypes[i]))
            continue;
        collected.append(&record);
        const double value = _measure(series.isTokenUsage, record);
        _addToBuckets(buckets, period, record, value);
        series.total += value;
    }
    series.count = int(collected.size());

    if (!series.isTokenUsage && AccountingSubscriptionLedgerHelper::showsNewRenewSplit(filter)) {
        const bool isDeploy = filter == BillingTransactionFilter::forCategory(TransactionCategory::deploy);
        const bool isPurchase = filter == BillingTransactionFilter::tokenPurchase();
        // Whether a purchase or a store submission is a customer's first is
        // decided over the whole ledger, not only the chosen period.
        QList<const TokenTransactionRecord *> pool;
        if (isDeploy || isPurchase) {
            for (qsizetype i = 0; i < ledger.size(); ++i) {
                if (counts(ledger[i], ledgerTypes[i]))
                    pool.append(&ledger[i]);
            }
        }
        const QHash<QString, QString> firstIds = AccountingSubscriptionLedgerHelper::firstPaymentIdsByUser(pool);
        for (const TokenTransactionRecord *record : std::as_const(collected)) {
            std::optional<SubscriptionPaymentKind> kind;
            if (isPurchase) {
                kind = AccountingSubscriptionLedgerHelper::tokenPurchaseKindAmong(firstIds, subscriptions, *record);
            } else if (isDeploy) {
                const QString user = record->userUid.trimmed();
                const auto first = firstIds.constFind(user);
                const bool later = first != firstIds.constEnd() && *first != record->id;
                kind = later ? SubscriptionPaymentKind::renewal : SubscriptionPaymentKind::initial;
            } else {
                kind = AccountingSubscriptionLedgerHelper::paymentKindAmong(subscriptions, *record);
            }
            if (kind == SubscriptionPaymentKind::initial)
                ++series.newCount;
            else if (kind == SubscriptionPaymentKind::renewal)
                ++series.renewalCount;
        }
    }
    for (const AccountingTimeBucket &bucket : std::as_const(buckets)) {
        series.values.append(bucket.total);
        series.dates.append(bucket.start);
    }
    return series;
}

QList<AccountingTypeSeries> AccountingRevenueHelper::buildTypeSeries(const QList<TokenTransactionRecord> &ledger,
                                                                     const QList<TokenTransactionRecord> &periodRecords,
                                                                     const AccountingPeriodSelection &period,
                                                                     const QList<SubscriptionModel> &subscriptions)
{
    // Worked out once for the seven series; a period of all time is the
    // ledger itself.
    const QList<int> ledgerTypes = _revenueTypeIndexes(ledger);
    const bool periodIsLedger = periodRecords.constData() == ledger.constData() && periodRecords.size() == ledger.size();
    const QList<int> periodTypes = periodIsLedger ? ledgerTypes : _revenueTypeIndexes(periodRecords);
    const QList<AccountingTimeBucket> buckets = _bucketTemplate(ledger, period);
    const AccountingSubscriptionLedgerHelper::SubscriptionIndex index(subscriptions);
    QList<AccountingTypeSeries> series;
    for (const BillingTransactionFilter &filter : chartFilters())
        series.append(
            _seriesForFilter(ledger, ledgerTypes, filter, periodRecords, periodTypes, period, buckets, index));
    return series;
}

QList<double> AccountingRevenueHelper::combineRevenueSeries(const QList<AccountingTypeSeries> &series)
{
    QList<double> combined;
    bool first = true;
    for (const AccountingTypeSeries &one : series) {
        if (one.isTokenUsage || one.values.isEmpty())
            continue;
        if (first) {
            combined = one.values;
            first = false;
            continue;
        }
        for (qsizetype i = 0; i < combined.size() && i < one.values.size(); ++i)
            combined[i] += one.values[i];
    }
    return combined;
}

int AccountingRevenueHelper::totalPaymentCountFromSeries(const QList<AccountingTypeSeries> &series)
{
    int count = 0;
    for (const AccountingTypeSeries &one : series) {
        if (!one.isTokenUsage)
            count += one.count;
    }
    return count;
}

QList<MonthlyAccountingSummary> AccountingRevenueHelper::buildMonthlySummaries(
    const QList<TokenTransactionRecord> &rows)
{
    // Months by number (year * 12 + month - 1), each summed in the rows'
    // order; the text of a month is made once per month.
    std::vector<std::pair<int, MonthlyAccountingSummary>> months;
    QHash<int, size_t> positions;
    for (const TokenTransactionRecord &row : rows) {
        const QDate day = revenueLocalDay(row.createdAt);
        const int key = day.year() * 12 + day.month() - 1;
        auto slot = positions.constFind(key);
        if (slot == positions.constEnd()) {
            MonthlyAccountingSummary summary;
            summary.monthKey = revenueMonthKey(day);
            for (const BillingTransactionFilter &filter : tableFilters())
                summary.amountsByFilter.append({filter, 0.0});
            slot = positions.insert(key, months.size());
            months.emplace_back(key, std::move(summary));
        }
        const int type = _revenueTypeIndex(row);
        if (type < 0)
            continue;
        MonthlyAccountingSummary &summary = months[*slot].second;
        const double usd = BillingTransactionHelper::effectiveUsdAmount(row).value_or(0);
        summary.amountsByFilter[type].second += usd;
        summary.totalUsd += usd;
        ++summary.paymentCount;
    }
    std::sort(months.begin(), months.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<MonthlyAccountingSummary> summaries;
    summaries.reserve(qsizetype(months.size()));
    for (auto &month : months)
        summaries.append(std::move(month.second));
    return summaries;
}

} // namespace orvane
