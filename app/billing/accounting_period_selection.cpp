/*
 * Derives changed selections, date bounds and a text key from an accounting period. The bounds are
 * half-open, from local midnight on the first day up to the midnight after the last.
 */
#include "app/billing/accounting_period_selection.h"

#include <QDate>
#include <QTime>

namespace orvane {

QString AccountingPeriodScopes::name(AccountingPeriodScope scope)
{
    switch (scope) {
    case AccountingPeriodScope::month: return QStringLiteral("month");
    case AccountingPeriodScope::year: return QStringLiteral("year");
    case AccountingPeriodScope::allTime: return QStringLiteral("allTime");
    }
    // Reached only by a value outside the enum, which is then named like the month scope.
    return QStringLiteral("month");
}

AccountingPeriodSelection AccountingPeriodSelection::copyWith(std::optional<AccountingPeriodScope> newScope,
                                                              std::optional<int> newYear,
                                                              std::optional<int> newMonth) const
{
    return {newScope.value_or(scope), newYear.value_or(year), newMonth.value_or(month)};
}

AccountingPeriodBounds AccountingPeriodSelection::createdAtBounds(const QDateTime &now) const
{
    const auto midnight = [](const QDate &day) { return QDateTime(day, QTime(0, 0)); };
    switch (scope) {
    case AccountingPeriodScope::month: {
        const QDate first(year, month, 1);
        // December has to roll over by hand, since month 13 is no valid QDate: 12/2025 ends at 1
        // January 2026.
        return {midnight(first), midnight(month == 12 ? QDate(year + 1, 1, 1) : QDate(year, month + 1, 1))};
    }
    case AccountingPeriodScope::year:
        return {midnight(QDate(year, 1, 1)), midnight(QDate(year + 1, 1, 1))};
    case AccountingPeriodScope::allTime: {
        const QDate today = now.toLocalTime().date();
        return {midnight(QDate(today.year() - 2, today.month(), 1)), std::nullopt};
    }
    }
    return {};
}

QString AccountingPeriodSelection::usageKey() const
{
    // All three parts go in whatever the scope, so "year:2025:3" and "year:2025:4" are different
    // keys for the same year.
    return AccountingPeriodScopes::name(scope) + QLatin1Char(':') + QString::number(year) + QLatin1Char(':') +
           QString::number(month);
}

} // namespace orvane
