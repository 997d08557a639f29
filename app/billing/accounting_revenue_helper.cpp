/*
 * Turns a ledger of token transactions into the figures of the accounting page: revenue totals,
 * selectable periods, chart series and monthly sums. Everything rests on one classification, which
 * gives a record a single revenue type or none, so that a payment is not counted under two types.
 * That type is also a position in the table filters, and the chart and summary code index by it
 * directly. Typically a period is chosen, the records are narrowed to it, and series are built
 * from those together with the whole ledger. The methods keep no state between calls apart from
 * the filter list built once.
 */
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
    // Only a time in a named zone is converted; other kinds already give the date on their own
    // clock.
    return at.timeSpec() == Qt::TimeZone ? at.toLocalTime().date() : at.date();
}

// Midnight in the machine's zone, as a fixed offset like the records' times.
QDateTime revenueMidnight(const QDate &day, const QTimeZone &zone)
{
    const QDateTime zoned(day, QTime(0, 0), zone);
    // The offset is the one in force on that very day, so with daylight saving the starts of
    // January and July can carry different offsets.
    return zoned.toOffsetFromUtc(zoned.offsetFromUtc());
}

QDateTime revenueMonthStart(int year, int month, const QTimeZone &zone)
{
    return revenueMidnight(QDate(year, month, 1), zone);
}

int revenueDaysInMonth(int year, int month)
{
    // The day before the first of the next month is the last of this one: for February 2024 that
    // is 1 March less a day, giving 29.
    const QDate next = month == 12 ? QDate(year + 1, 1, 1) : QDate(year, month + 1, 1);
    return next.addDays(-1).day();
}

QString revenueMonthKey(int year, int month)
{
    // Padding to four and two digits makes March 2025 "2025-03", so the keys also sort by date as
    // text.
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

constexpr qint64 kRevenueDayMs = 24LL * 60 * 60 * 1000;

} // namespace

const QList<BillingTransactionFilter> &AccountingRevenueHelper::chartFilters()
{
    return BillingTransactionFilter::typeFilters();
}

// The chart's filters without token usage, in the same order. Positions in this list must agree
// with the TableIndex values in _revenueTypeIndex(); a reordered or extended list would book
// revenue under the wrong type. It is built on the first call and shared afterwards.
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

AccountingRevenueHelper::LocalDay AccountingRevenueHelper::_localDay(const QDateTime &at)
{
    // A fixed offset or UTC makes the day plain arithmetic on the instant
    // (the proleptic Gregorian calendar, as QDate counts); Qt's calendar
    // would split the date again for each of its parts.
    const Qt::TimeSpec zoneKind = at.timeSpec();
    if ((zoneKind == Qt::UTC || zoneKind == Qt::OffsetFromUTC) && at.isValid()) {
        // The epoch count is in UTC, so the offset is added to reach the wall clock: 23:30 UTC on
        // 31 January at +2 hours falls on 1 February.
        const qint64 offset = zoneKind == Qt::UTC ? 0 : qint64(at.offsetFromUtc()) * 1000;
        const qint64 local = at.toMSecsSinceEpoch() + offset;
        // Division rounds towards zero, so times before 1970 need their own branch to round down.
        // One millisecond before the epoch gives day -1, not day 0.
        const qint64 days = local >= 0 ? local / kRevenueDayMs : -((kRevenueDayMs - 1 - local) / kRevenueDayMs);
        const qint64 shifted = days + 719468; // days from 1 March of year 0
        // An era is 400 years, or 146097 days, after which the calendar repeats. The subtraction
        // makes negative values round down here too.
        const qint64 era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
        const qint64 dayOfEra = shifted - era * 146097;
        // Taking out the leap days passed so far leaves years of 365 days. For 1 January 1970 the
        // shifted day is 719468, the era 4, the day of the era 135080, and the year of the era
        // 369.
        const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        // Counted from 1 March, so that a leap day comes last in its year and moves no other
        // month. 1 January is day 306.
        const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        // From March on, each run of five months has 153 days, which this formula and the next
        // invert. Day 306 gives month 10 from March and day 1.
        const qint64 monthFromMarch = (5 * dayOfYear + 2) / 153;
        const int day = int(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
        // Months 10 and 11 from March are January and February, which belong to the next calendar
        // year; hence the extra 1 below, turning 1969 into 1970.
        const int month = int(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
        const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        // QDate has no year 0: earlier days are left to it.
        if (year > 0 && year < 1000000)
            return {int(year), month, day};
    }
    // Handles named zones, local times, invalid times and years outside the range above. An
    // invalid date comes out as three zeros.
    LocalDay parts;
    revenueLocalDay(at).getDate(&parts.year, &parts.month, &parts.day);
    return parts;
}

std::optional<BillingTransactionFilter> AccountingRevenueHelper::revenueAttributionFilter(
    const TokenTransactionRecord &record)
{
    const int index = _revenueTypeIndex(record);
    return index < 0 ? std::nullopt : std::optional<BillingTransactionFilter>(tableFilters()[index]);
}

// Gives the record's position in tableFilters(), or -1 when it is no revenue. The amount is
// written before the type is known, so usdOut may be set although -1 is returned; callers must
// look at the result first.
int AccountingRevenueHelper::_revenueTypeIndex(const TokenTransactionRecord &record, double *usdOut)
{
    // The first type that takes the record, in this order: store maintenance
    // (also by the subscription's type, whatever the category), hosting,
    // storage, support, store submission, then token purchases. The tests
    // are those of the types' filters, without building a filter per record.
    enum TableIndex { purchase = 0, hosting = 1, storage = 2, support = 3, deploy = 4, maintenance = 5 };
    if (!BillingTransactionFilter::isTokenInbound(record))
        return -1;
    const std::optional<double> usd = BillingTransactionHelper::effectiveUsdAmount(record);
    // Written as a negated comparison so that a NaN amount is turned away along with zero and
    // negative ones.
    if (!usd || !(*usd > 0))
        return -1;
    if (usdOut)
        *usdOut = *usd;
    if (BillingTransactionFilter::isStoreMaintenanceRecord(record))
        return maintenance;
    switch (record.category) {
    case TransactionCategory::hosting: return hosting;
    case TransactionCategory::storage: return storage;
    case TransactionCategory::support: return support;
    case TransactionCategory::deploy: return deploy;
    default: break;
    }
    // Reached only for categories without a revenue type of their own.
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
    // An empty list, or one without revenue, gives 0.
    double total = 0;
    for (const TokenTransactionRecord &record : records) {
        double usd = 0;
        if (_revenueTypeIndex(record, &usd) >= 0)
            total += usd;
    }
    return total;
}

AccountingPeriodSelection AccountingRevenueHelper::defaultSelection(const QList<TokenTransactionRecord> &records,
                                                                    const QDateTime &now)
{
    // The latest revenue row, else the latest record; the first of equals.
    const TokenTransactionRecord *latest = nullptr;
    // Revenue comes first, so that the page opens on a month with income: with the last payment in
    // March 2025 and AI usage up to May 2025, March is chosen.
    for (const TokenTransactionRecord &record : records) {
        if (_revenueTypeIndex(record) >= 0 && (!latest || record.createdAt > latest->createdAt))
            latest = &record;
    }
    // Only a ledger without any revenue gets this second pass, over records of every kind.
    if (!latest) {
        for (const TokenTransactionRecord &record : records) {
            if (!latest || record.createdAt > latest->createdAt)
                latest = &record;
        }
    }
    if (!latest) {
        // An empty ledger falls back to the current month.
        const QDate today = revenueLocalDay(now);
        return {AccountingPeriodScope::month, today.year(), today.month()};
    }
    const LocalDay day = _localDay(latest->createdAt);
    return {AccountingPeriodScope::month, day.year, day.month};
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
        const int year = _localDay(record.createdAt).year;
        if (!seen.contains(year)) {
            seen.insert(year);
            years.append(year);
        }
    }
    // The list is never returned empty; without records it holds the current year.
    if (years.isEmpty())
        years.append(revenueLocalDay(now).year());
    // Newest first, so position 0 is the latest year.
    std::sort(years.begin(), years.end(), std::greater<>());
    return years;
}

QList<QDateTime> AccountingRevenueHelper::availableMonths(const QList<TokenTransactionRecord> &records,
                                                          const QDateTime &now)
{
    QList<int> keys;
    QSet<int> seen;
    for (const TokenTransactionRecord &record : records) {
        const LocalDay day = _localDay(record.createdAt);
        // Counting the month from 0 lets one number hold both parts and be split again: December
        // 2024 is 2024 * 12 + 11 = 24299, and 24299 / 12 is 2024 with remainder 11. Numbers of
        // consecutive months differ by 1.
        const int key = day.year * 12 + (day.month - 1);
        if (!seen.contains(key)) {
            seen.insert(key);
            keys.append(key);
        }
    }
    if (keys.isEmpty()) {
        const QDate today = revenueLocalDay(now);
        keys.append(today.year() * 12 + (today.month() - 1));
    }
    // Sorting the numbers in descending order puts the latest month first.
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
    // The returned list shares its data with the argument. _seriesForFilters() recognises the
    // ledger by that shared data, so a deep copy here would cost it the shortcut.
    if (period.scope == AccountingPeriodScope::allTime)
        return records;
    QList<TokenTransactionRecord> kept;
    for (const TokenTransactionRecord &record : records) {
        const LocalDay day = _localDay(record.createdAt);
        // The year must match in both scopes, otherwise March of every year would pass for March
        // 2025.
        if (day.year == period.year && (period.scope == AccountingPeriodScope::year || day.month == period.month))
            kept.append(record);
    }
    return kept;
}

QList<AccountingTimeBucket> AccountingRevenueHelper::_monthBuckets(int year, int month)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QList<AccountingTimeBucket> buckets;
    const int days = revenueDaysInMonth(year, month);
    // Every day gets a bucket, with or without records, because _addToBuckets() finds day 10 at
    // position 9.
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
    // Without records there is no span to cover, so the series end up with no points.
    if (ledger.isEmpty())
        return buckets;
    // The ledger need not be sorted, so both ends are searched for, comparing instants rather than
    // dates.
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
    // Both end months are included and months without records get a zero bucket: November 2024 to
    // February 2025 makes four. The gaps must be filled, since positions are worked out by
    // counting months.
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

// Adds a value to the bucket of its day. The records must already be narrowed to the period: in
// the year scope only the month is looked at, so a payment from another year would land in the
// same month of this one.
void AccountingRevenueHelper::_addToBuckets(QList<AccountingTimeBucket> &buckets,
                                            const AccountingPeriodSelection &period, const LocalDay &first,
                                            const LocalDay &day, double value)
{
    if (value == 0 || buckets.isEmpty())
        return;
    qsizetype index = -1;
    switch (period.scope) {
    // With November 2024 as the first bucket, a day in February 2025 gives 12 + (2 - 11) = 3, the
    // fourth bucket.
    case AccountingPeriodScope::allTime:
        // Buckets are consecutive months from the first one.
        index = (day.year - first.year) * 12 + (day.month - first.month);
        break;
    case AccountingPeriodScope::year: index = day.month - 1; break;
    case AccountingPeriodScope::month: index = day.day - 1; break;
    }
    // A day outside the buckets is left out of the chart values, though the caller still adds it
    // to the series total.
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
    // Usage is no revenue and has no attributed type, so its own filter decides. Other filters
    // must go through the attribution; asking each of them directly could let one record count
    // under two types.
    if (filter == BillingTransactionFilter::tokenUsage())
        return filter.matches(record);
    const std::optional<BillingTransactionFilter> attributed = revenueAttributionFilter(record);
    return attributed && *attributed == filter;
}

// The result runs parallel to the records and keeps the -1 entries, so that position i still
// belongs to record i.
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
    // One series comes back for each filter given, so the list has a first element.
    return _seriesForFilters(ledger, {filter}, periodRecords, period, subscriptions).first();
}

// Builds one series per filter, in the order of the filters. The period's records are walked once
// and handed to the matching series, then payments are split into new and renewed, and lastly the
// buckets are copied out as values and dates.
QList<AccountingTypeSeries> AccountingRevenueHelper::_seriesForFilters(
    const QList<TokenTransactionRecord> &ledger, const QList<BillingTransactionFilter> &filters,
    const QList<TokenTransactionRecord> &periodRecords, const AccountingPeriodSelection &period,
    const QList<SubscriptionModel> &subscriptions)
{
    const QList<AccountingTimeBucket> bucketTemplate = _bucketTemplate(ledger, period);
    const LocalDay firstBucket = bucketTemplate.isEmpty() ? LocalDay() : _localDay(bucketTemplate.first().start);
    // Both lie below -1, so they cannot be mistaken for a revenue type or for the result meaning
    // no revenue.
    constexpr int kUsage = -2;
    constexpr int kNothing = -3;
    struct Building {
        AccountingTypeSeries series;
        // The revenue type the series counts, or kUsage, or kNothing for a
        // filter no revenue is attributed to.
        int type;
        // Each series fills its own copy of the template, so amounts do not mix between series.
        QList<AccountingTimeBucket> buckets;
        // These point into periodRecords, which must stay unchanged until the function returns.
        QList<const TokenTransactionRecord *> collected;
    };
    std::vector<Building> building;
    building.reserve(size_t(filters.size()));
    bool anyUsage = false;
    for (const BillingTransactionFilter &filter : filters) {
        Building one;
        one.series.filter = filter;
        one.series.isTokenUsage = filter == BillingTransactionFilter::tokenUsage();
        const qsizetype table = tableFilters().indexOf(filter);
        one.type = one.series.isTokenUsage ? kUsage : table < 0 ? kNothing : int(table);
        one.buckets = bucketTemplate;
        anyUsage = anyUsage || one.series.isTokenUsage;
        building.push_back(std::move(one));
    }

    // One walk for every series: a record's type, dollars and day are
    // worked out once. Revenue is never AI usage, which is a debit. A
    // period of all time is the ledger itself, whose types are kept.
    const bool periodIsLedger = periodRecords.constData() == ledger.constData() && periodRecords.size() == ledger.size();
    std::optional<QList<int>> ledgerTypes;
    if (periodIsLedger) {
        ledgerTypes.emplace();
        ledgerTypes->reserve(ledger.size());
    }
    for (const TokenTransactionRecord &record : periodRecords) {
        double usd = 0;
        const int type = _revenueTypeIndex(record, &usd);
        if (periodIsLedger)
            ledgerTypes->append(type);
        // The usage test runs only for records that are no revenue, and only when a usage series
        // was asked for.
        const bool usage = type < 0 && anyUsage && _countsInSeries(BillingTransactionFilter::tokenUsage(), record);
        if (type < 0 && !usage)
            continue;
        // Worked out at most once per record, and only when a value has to go into a bucket.
        std::optional<LocalDay> day;
        for (Building &one : building) {
            if (one.type != (usage ? kUsage : type))
                continue;
            // Collected whatever the value, so a usage record of 0 tokens still adds to the count.
            one.collected.append(&record);
            const double value = usage ? _measure(true, record) : usd;
            if (value != 0 && !one.buckets.isEmpty()) {
                if (!day)
                    day = _localDay(record.createdAt);
                _addToBuckets(one.buckets, period, firstBucket, *day, value);
            }
            one.series.total += value;
        }
    }

    // Built when the first series with a split needs it, then used for the others too.
    std::optional<AccountingSubscriptionLedgerHelper::SubscriptionIndex> index;
    QList<AccountingTypeSeries> out;
    out.reserve(filters.size());
    for (Building &one : building) {
        AccountingTypeSeries &series = one.series;
        series.count = int(one.collected.size());
        if (!series.isTokenUsage && AccountingSubscriptionLedgerHelper::showsNewRenewSplit(series.filter)) {
            const bool isDeploy = series.filter == BillingTransactionFilter::forCategory(TransactionCategory::deploy);
            const bool isPurchase = series.filter == BillingTransactionFilter::tokenPurchase();
            // Whether a purchase or a store submission is a customer's first
            // is decided over the whole ledger, not only the chosen period.
            QList<const TokenTransactionRecord *> pool;
            // The pool holds the ledger's records of this one type, in ledger order; other split
            // types leave it empty and do not use the first payments.
            if (isDeploy || isPurchase) {
                if (!ledgerTypes)
                    ledgerTypes = _revenueTypeIndexes(ledger);
                for (qsizetype i = 0; i < ledger.size(); ++i) {
                    if ((*ledgerTypes)[i] == one.type)
                        pool.append(&ledger[i]);
                }
            }
            if (!index)
                index.emplace(subscriptions);
            const QHash<QString, QString> firstIds = AccountingSubscriptionLedgerHelper::firstPaymentIdsByUser(pool);
            for (const TokenTransactionRecord *record : std::as_const(one.collected)) {
                std::optional<SubscriptionPaymentKind> kind;
                if (isPurchase) {
                    kind = AccountingSubscriptionLedgerHelper::tokenPurchaseKindAmong(firstIds, *index, *record);
                } else if (isDeploy) {
                    // A submission is a renewal only if the user's known first payment is a
                    // different one. With a first submission in January, one in March counts as a
                    // renewal even when only March is shown. A user without an entry counts as
                    // new.
                    const auto first = firstIds.constFind(record->userUid.trimmed());
                    const bool later = first != firstIds.constEnd() && *first != record->id;
                    kind = later ? SubscriptionPaymentKind::renewal : SubscriptionPaymentKind::initial;
                } else {
                    kind = AccountingSubscriptionLedgerHelper::paymentKindAmong(*index, *record);
                }
                // A payment of no known kind adds to neither number, so the two can sum to less
                // than the count.
                if (kind == SubscriptionPaymentKind::initial)
                    ++series.newCount;
                else if (kind == SubscriptionPaymentKind::renewal)
                    ++series.renewalCount;
            }
        }
        // Values and dates share positions: the value at i belongs to the bucket starting at date
        // i.
        series.values.reserve(one.buckets.size());
        series.dates.reserve(one.buckets.size());
        for (const AccountingTimeBucket &bucket : std::as_const(one.buckets)) {
            series.values.append(bucket.total);
            series.dates.append(bucket.start);
        }
        out.append(std::move(series));
    }
    return out;
}

QList<AccountingTypeSeries> AccountingRevenueHelper::buildTypeSeries(const QList<TokenTransactionRecord> &ledger,
                                                                     const QList<TokenTransactionRecord> &periodRecords,
                                                                     const AccountingPeriodSelection &period,
                                                                     const QList<SubscriptionModel> &subscriptions)
{
    return _seriesForFilters(ledger, chartFilters(), periodRecords, period, subscriptions);
}

// Adds the revenue series point by point, so that 1, 2 and 3, 4 give 4, 6. Usage is left out
// because its values are tokens, not dollars.
QList<double> AccountingRevenueHelper::combineRevenueSeries(const QList<AccountingTypeSeries> &series)
{
    QList<double> combined;
    bool first = true;
    for (const AccountingTypeSeries &one : series) {
        if (one.isTokenUsage || one.values.isEmpty())
            continue;
        if (first) {
            // The first series with values sets the length; extra points of a longer one are
            // dropped, so the input should come from one period.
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
        // Usage records are no payments, so their count stays out.
        if (!one.isTokenUsage)
            count += one.count;
    }
    return count;
}

QList<MonthlyAccountingSummary> AccountingRevenueHelper::buildMonthlySummaries(
    const QList<TokenTransactionRecord> &rows)
{
    // Months holding only records without revenue are listed as well, with zero amounts.
    return _monthlySummaries(rows, false);
}

QList<MonthlyAccountingSummary> AccountingRevenueHelper::buildRevenueMonthlySummaries(
    const QList<TokenTransactionRecord> &records)
{
    return _monthlySummaries(records, true);
}

QList<MonthlyAccountingSummary> AccountingRevenueHelper::_monthlySummaries(const QList<TokenTransactionRecord> &rows,
                                                                           bool revenueOnly)
{
    // Months by number (year * 12 + month - 1), each summed in the rows'
    // order; the text of a month is made once per month. A row that is no
    // revenue still opens its month, unless only revenue is asked for.
    std::vector<std::pair<int, MonthlyAccountingSummary>> months;
    // Positions are kept rather than pointers, because the vector may move its elements as it
    // grows.
    QHash<int, size_t> positions;
    for (const TokenTransactionRecord &row : rows) {
        double usd = 0;
        const int type = _revenueTypeIndex(row, &usd);
        if (revenueOnly && type < 0)
            continue;
        const LocalDay day = _localDay(row.createdAt);
        const int key = day.year * 12 + day.month - 1;
        auto slot = positions.constFind(key);
        if (slot == positions.constEnd()) {
            MonthlyAccountingSummary summary;
            summary.monthKey = revenueMonthKey(day.year, day.month);
            // A zero entry per table filter, in list order, is what lets the type serve as a
            // direct index below.
            for (const BillingTransactionFilter &filter : tableFilters())
                summary.amountsByFilter.append({filter, 0.0});
            // The size is read before the summary is appended, so it is the position the new month
            // is about to take.
            slot = positions.insert(key, months.size());
            months.emplace_back(key, std::move(summary));
        }
        if (type < 0)
            continue;
        MonthlyAccountingSummary &summary = months[*slot].second;
        summary.amountsByFilter[type].second += usd;
        summary.totalUsd += usd;
        ++summary.paymentCount;
    }
    // Latest month first. Sorting makes the stored positions stale, so it has to follow the last
    // lookup. Each month occurs once, so there are no ties to order.
    std::sort(months.begin(), months.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<MonthlyAccountingSummary> summaries;
    summaries.reserve(qsizetype(months.size()));
    for (auto &month : months)
        summaries.append(std::move(month.second));
    return summaries;
}

} // namespace orvane
