/*
 * Derives commissions, chart series, period choices and labels from the user's record. It keeps no
 * state of its own; besides its arguments it reads only the clock. A month's volume is looked up,
 * multiplied by a rate and rounded to the cent, and year totals add up those rounded months
 * instead of applying the rate to a year's volume. Personal and override figures run through the
 * same private lookups with different fields, so a change to a lookup affects both.
 */
#include "app/sales/sales_metrics_helper.h"

#include "app/core/clock.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

bool isSalesRep(const UserModel &user) { return user.userRole == UserRole::sales; }

// Shares outside 1 to 5 are pulled to the nearer end: 0 becomes 1 and 9 becomes 5. The rate, its
// label and the manager's override all pass through here, so they agree on the same share.
int boundedRepShare(int percent) { return std::clamp(percent, 1, 5); }

// An absent key compares as empty text, so callers need no separate check for it.
QString salesTrimmedKey(const std::optional<QString> &key) { return key.value_or(QString()).trimmed(); }

// The monthly map wins whenever it has an entry, even one of zero. The running figure is used only
// if the map lacks the month and the figure's own key names it; otherwise the month counts as 0.
// Map keys must match monthKey() exactly, while the running key is trimmed first.
double salesMonthVolume(const SalesMonthSelection &month, const QMap<QString, double> &monthly,
                   const std::optional<QString> &currentKey, double currentVolume)
{
    const QString key = month.monthKey();
    const auto found = monthly.constFind(key);
    if (found != monthly.constEnd())
        return *found;
    return salesTrimmedKey(currentKey) == key ? currentVolume : 0.0;
}

// Gives one point for each day of the month, with 0 for days without volume, so series for the
// same month line up by index. Each day is rounded by itself, so the days need not add up to the
// month's commission: four days of 0.25 at 5% give 0.01 each, 0.04 in all, while 1.00 at 5% gives
// 0.05.
QList<SalesDailyCommissionPoint> salesDailySeries(const SalesMonthSelection &month, const std::optional<QString> &dayMapKey,
                                             const QMap<QString, double> &dayMap, double rate)
{
    const QDate first(month.year, month.month, 1);
    // The day map covers a single month, named by its key. For another month the points are still
    // made, but all are 0.
    const bool ownMonth = salesTrimmedKey(dayMapKey) == month.monthKey();
    QList<SalesDailyCommissionPoint> points;
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        const QDate date(month.year, month.month, day);
        const double volume = ownMonth ? dayMap.value(SalesMetricsHelper::utcDayKey(date), 0.0) : 0.0;
        points.append({QDateTime(date, QTime(0, 0), Qt::UTC), SalesMetricsHelper::toCent(volume * rate)});
    }
    return points;
}

// The accepted month keys of both monthly maps, in map order, once per text.
QStringList acceptedMonthKeys(const UserModel &user)
{
    QStringList keys;
    for (const QMap<QString, double> *map : {&user.monthlyVolumeUsd, &user.teamOverrideMonthlyVolumeUsd}) {
        for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
            // Keys that don't parse are dropped here, which is what lets callers dereference
            // _parseMonthKey's result without testing it.
            if (!keys.contains(it.key()) && SalesMetricsHelper::_parseMonthKey(it.key()))
                keys.append(it.key());
        }
    }
    return keys;
}

} // namespace

double SalesMetricsHelper::toCent(double amount) { return std::round(amount * 100) / 100; }

double SalesMetricsHelper::monthPurchaseVolumeUsd(const SalesMonthSelection &month, const UserModel &user)
{
    return salesMonthVolume(month, user.monthlyVolumeUsd, user.monthKey, user.monthPurchaseVolumeUsd);
}

double SalesMetricsHelper::monthTeamOverrideVolumeUsd(const SalesMonthSelection &month, const UserModel &user)
{
    return salesMonthVolume(month, user.teamOverrideMonthlyVolumeUsd, user.teamOverrideMonthKey,
                       user.teamOverrideMonthPurchaseVolumeUsd);
}

// A representative with share 3 earns 0.03 of the volume; other roles get the full pool rate.
double SalesMetricsHelper::personalCommissionRate(const UserModel &user)
{
    return isSalesRep(user) ? boundedRepShare(user.repCommissionPercent) / 100.0 : commissionPoolRate;
}

// The "5%" is fixed text and has to follow commissionPoolRate if that changes.
QString SalesMetricsHelper::personalCommissionRateLabel(const UserModel &user)
{
    return isSalesRep(user) ? QString::number(boundedRepShare(user.repCommissionPercent)) + QLatin1Char('%')
                            : QStringLiteral("5%");
}

double SalesMetricsHelper::monthCommissionUsd(const SalesMonthSelection &month, const UserModel &user)
{
    // The product is rounded, not the volume: 250.40 at 3% is 7.512, which becomes 7.51.
    return std::round(monthPurchaseVolumeUsd(month, user) * personalCommissionRate(user) * 100) / 100;
}

double SalesMetricsHelper::monthTeamOverrideCommissionUsd(const SalesMonthSelection &month, const UserModel &user)
{
    // Override volume earns the pool rate whatever the user's role or own share.
    return toCent(monthTeamOverrideVolumeUsd(month, user) * commissionPoolRate);
}

double SalesMetricsHelper::monthTotalCommissionUsd(const SalesMonthSelection &month, const UserModel &user)
{
    // Both parts are whole cents already; rounding the sum again removes the small binary error of
    // the addition.
    return toCent(monthCommissionUsd(month, user) + monthTeamOverrideCommissionUsd(month, user));
}

// Volumes are added as stored, without rounding to the cent; months without a figure add 0.
double SalesMetricsHelper::periodPurchaseVolumeUsd(const SalesPeriodSelection &period, const UserModel &user)
{
    if (!period.isYear())
        return monthPurchaseVolumeUsd(period.monthSelection(), user);
    double sum = 0.0;
    for (int month = 1; month <= 12; ++month)
        sum += monthPurchaseVolumeUsd({period.year, month}, user);
    return sum;
}

double SalesMetricsHelper::periodTotalCommissionUsd(const SalesPeriodSelection &period, const UserModel &user)
{
    if (!period.isYear())
        return monthTotalCommissionUsd(period.monthSelection(), user);
    double sum = 0.0;
    for (int month = 1; month <= 12; ++month) {
        const SalesMonthSelection m{period.year, month};
        // Rounding each month first makes the year equal the sum of the monthly chart points. With
        // a volume of 0.25 in every month, the year is 12 × 0.01 = 0.12, not 5% of 3.00, which is
        // 0.15.
        sum += toCent(monthCommissionUsd(m, user) + monthTeamOverrideCommissionUsd(m, user));
    }
    return toCent(sum);
}

double SalesMetricsHelper::periodTeamOverrideCommissionUsd(const SalesPeriodSelection &period, const UserModel &user)
{
    if (!period.isYear())
        return monthTeamOverrideCommissionUsd(period.monthSelection(), user);
    double sum = 0.0;
    // Rounds month by month as the yearly total does, so the two can be subtracted from each
    // other.
    for (int month = 1; month <= 12; ++month)
        sum += toCent(monthTeamOverrideVolumeUsd({period.year, month}, user) * commissionPoolRate);
    return toCent(sum);
}

// Found by subtraction instead of from the personal volume, so personal and override amounts add
// up to the total shown.
double SalesMetricsHelper::periodPersonalCommissionUsd(const SalesPeriodSelection &period, const UserModel &user)
{
    return toCent(periodTotalCommissionUsd(period, user) - periodTeamOverrideCommissionUsd(period, user));
}

QList<SalesDailyCommissionPoint> SalesMetricsHelper::dailyCommissionSeries(const SalesMonthSelection &month,
                                                                           const UserModel &user)
{
    return salesDailySeries(month, user.monthKey, user.monthDailyVolumeUsd, personalCommissionRate(user));
}

QList<SalesDailyCommissionPoint> SalesMetricsHelper::dailyTeamOverrideCommissionSeries(
    const SalesMonthSelection &month, const UserModel &user)
{
    return salesDailySeries(month, user.teamOverrideMonthKey, user.teamOverrideMonthDailyVolumeUsd, commissionPoolRate);
}

QList<SalesDailyCommissionPoint> SalesMetricsHelper::dailyTotalCommissionSeries(const SalesMonthSelection &month,
                                                                                const UserModel &user)
{
    QList<SalesDailyCommissionPoint> own = dailyCommissionSeries(month, user);
    const QList<SalesDailyCommissionPoint> override = dailyTeamOverrideCommissionSeries(month, user);
    // Both series come from the same month and so have the same length and day order, which makes
    // pairing by index valid.
    for (int i = 0; i < own.size(); ++i)
        own[i].amountUsd = toCent(own.at(i).amountUsd + override.at(i).amountUsd);
    return own;
}

// A year yields twelve points, one at each month's anchor; a month yields one point per day.
QList<SalesDailyCommissionPoint> SalesMetricsHelper::periodTotalCommissionSeries(const SalesPeriodSelection &period,
                                                                                 const UserModel &user)
{
    if (!period.isYear())
        return dailyTotalCommissionSeries(period.monthSelection(), user);
    QList<SalesDailyCommissionPoint> points;
    for (int month = 1; month <= 12; ++month) {
        const SalesMonthSelection m{period.year, month};
        points.append({m.anchorUtc(), toCent(monthCommissionUsd(m, user) + monthTeamOverrideCommissionUsd(m, user))});
    }
    return points;
}

// One matching key is enough. The series of the other source may then be all zeros.
bool SalesMetricsHelper::hasDailyBreakdown(const SalesMonthSelection &month, const UserModel &user)
{
    const QString key = month.monthKey();
    return salesTrimmedKey(user.monthKey) == key || salesTrimmedKey(user.teamOverrideMonthKey) == key;
}

bool SalesMetricsHelper::periodHasDailyBreakdown(const SalesPeriodSelection &period, const UserModel &user)
{
    return !period.isYear() && hasDailyBreakdown(period.monthSelection(), user);
}

// 1 March 2025 becomes "2025-03-01". The zero padding matters because this text is looked up as an
// exact key in the daily maps.
QString SalesMetricsHelper::utcDayKey(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

int SalesMetricsHelper::countPositiveValues(const QList<double> &values)
{
    // Zero, negative and NaN values all fail this test and are not counted.
    return int(std::count_if(values.begin(), values.end(), [](double v) { return v > 0; }));
}

SalesMonthSelection SalesMetricsHelper::defaultMonth()
{
    // The current month follows the local calendar, so around a month's end it can differ from the
    // UTC month.
    const QDate today = Clock::instance().now().toLocalTime().date();
    return {today.year(), today.month()};
}

// Takes exactly two whole numbers joined by a hyphen, with a month from 1 to 12. "2025-3" and
// "2025-03" both give March; "2025-13", "2025" and "2025-03-01" give nothing.
std::optional<QDateTime> SalesMetricsHelper::_parseMonthKey(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return std::nullopt;
    bool yearOk = false;
    bool monthOk = false;
    const int year = parts.at(0).toInt(&yearOk);
    const int month = parts.at(1).toInt(&monthOk);
    if (!yearOk || !monthOk || month < 1 || month > 12)
        return std::nullopt;
    return SalesMonthSelection{year, month}.anchorUtc();
}

QList<QDate> SalesMetricsHelper::availableMonths(const UserModel &user)
{
    // One entry per key text: "2025-3" and "2025-03" are two entries.
    QList<QDate> months;
    const QStringList keys = acceptedMonthKeys(user);
    for (const QString &key : keys) {
        const QDate anchor = _parseMonthKey(key)->date();
        months.append(QDate(anchor.year(), anchor.month(), 1));
    }
    const SalesMonthSelection current = defaultMonth();
    // The current month is added when no key has its exact text, so the list is never empty, even
    // for a user without figures.
    if (!keys.contains(current.monthKey()))
        months.append(QDate(current.year, current.month, 1));
    // Newest first; callers take the first entry as the latest month. Equal dates from different
    // key texts keep their order.
    std::stable_sort(months.begin(), months.end(), [](const QDate &a, const QDate &b) { return a > b; });
    return months;
}

// Years come from the same accepted keys as the months, each listed once, newest first and with
// the current year always present.
QList<int> SalesMetricsHelper::availableYears(const UserModel &user)
{
    QList<int> years;
    for (const QString &key : acceptedMonthKeys(user)) {
        const int year = _parseMonthKey(key)->date().year();
        if (!years.contains(year))
            years.append(year);
    }
    const int currentYear = Clock::instance().now().date().year();
    if (!years.contains(currentYear))
        years.append(currentYear);
    std::sort(years.begin(), years.end(), std::greater<int>());
    return years;
}

// Picks the newest listed month with personal or override volume. If May is empty and April has
// 40, April is chosen; if no month has volume, the current month is.
SalesMonthSelection SalesMetricsHelper::defaultMonthSelection(const UserModel &user)
{
    for (const QDate &date : availableMonths(user)) {
        const SalesMonthSelection month{date.year(), date.month()};
        if (monthPurchaseVolumeUsd(month, user) > 0 || monthTeamOverrideVolumeUsd(month, user) > 0)
            return month;
    }
    return defaultMonth();
}

SalesPeriodSelection SalesMetricsHelper::defaultPeriodSelection(const UserModel &user)
{
    const SalesMonthSelection month = defaultMonthSelection(user);
    return {SalesPeriodScope::month, month.year, month.month};
}

QDate SalesMetricsHelper::resolveMonthAnchor(const QList<QDate> &dates, const SalesMonthSelection &month)
{
    for (const QDate &date : dates) {
        if (date.year() == month.year && date.month() == month.month)
            return date;
    }
    // A month that isn't listed falls back to the first entry, which is the newest in a list from
    // availableMonths. Only an empty list returns the month asked for.
    return dates.isEmpty() ? QDate(month.year, month.month, 1) : dates.first();
}

QString SalesMetricsHelper::monthLabel(const SalesMonthSelection &month)
{
    // Built from the month's own fields, so no time zone moves it.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(QDate(month.year, month.month, 1), QStringLiteral("MMMM yyyy"));
}

QString SalesMetricsHelper::periodLabel(const SalesPeriodSelection &period)
{
    return period.isYear() ? QString::number(period.year) : monthLabel(period.monthSelection());
}

QString SalesMetricsHelper::formatSignedPercent(double percent)
{
    const qint64 n = std::llround(percent);
    if (n == 0)
        return QStringLiteral("0%");
    return (n > 0 ? QStringLiteral("+") : QString()) + QString::number(n) + QLatin1Char('%');
}

// January 2025 steps back to December 2024. For a year the month field is carried along unchanged.
SalesPeriodSelection SalesMetricsHelper::previousPeriod(const SalesPeriodSelection &period)
{
    if (period.isYear())
        return {SalesPeriodScope::year, period.year - 1, period.month};
    if (period.month <= 1)
        return {SalesPeriodScope::month, period.year - 1, 12};
    return {SalesPeriodScope::month, period.year, period.month - 1};
}

SalesPeriodDelta SalesMetricsHelper::periodCommissionDelta(const SalesPeriodSelection &period, const UserModel &user)
{
    const SalesPeriodSelection before = previousPeriod(period);
    // The order is current, previous, then the previous period's label; swapping the two amounts
    // would turn a rise into a fall.
    return {periodTotalCommissionUsd(period, user), periodTotalCommissionUsd(before, user), periodLabel(before)};
}

SalesPeriodDelta SalesMetricsHelper::periodVolumeDelta(const SalesPeriodSelection &period, const UserModel &user)
{
    const SalesPeriodSelection before = previousPeriod(period);
    return {periodPurchaseVolumeUsd(period, user), periodPurchaseVolumeUsd(before, user), periodLabel(before)};
}

// The manager gets what the representative's share leaves of 5 percent: a share of 3 leaves 2, and
// 5 leaves 0. A share of 0 is first raised to 1, so it leaves 4.
int SalesMetricsHelper::managerOverridePercentForRep(int repPercent)
{
    return std::clamp(5 - boundedRepShare(repPercent), 0, 5);
}

double SalesMetricsHelper::managerOverrideCommissionOnRepVolume(int repPercent, double volumeUsd)
{
    const int p = managerOverridePercentForRep(repPercent);
    // Written as a negated test so that NaN volume also ends as 0, along with zero and negative
    // volume.
    if (p <= 0 || !(volumeUsd > 0))
        return 0.0;
    // A volume of 200 with a share of 3 pays 2%, which is 4.00.
    return toCent(volumeUsd * p / 100);
}

} // namespace orvane
