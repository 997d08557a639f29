/*
 * Derives month keys, UTC anchors and percentage changes from small value types without altering
 * them. isUp and isDown both read changePercent, so they share its rule for a missing base.
 */
#include "app/sales/sales_period.h"

namespace orvane {

QString SalesMonthSelection::monthKey() const
{
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QDateTime SalesMonthSelection::anchorUtc() const { return QDateTime(QDate(year, month, 1), QTime(0, 0), Qt::UTC); }

SalesPeriodSelection SalesPeriodSelection::copyWith(std::optional<SalesPeriodScope> newScope,
                                                    std::optional<int> newYear, std::optional<int> newMonth) const
{
    // An empty argument keeps the present field.
    return {newScope.value_or(scope), newYear.value_or(year), newMonth.value_or(month)};
}

std::optional<double> SalesPeriodDelta::changePercent() const
{
    // The negated test also turns away NaN, which a plain "previous <= 0" would let through.
    if (!(previous > 0))
        return std::nullopt;
    // From 80 to 100 gives 25; from 100 to 80 gives -20.
    return (current - previous) / previous * 100;
}

// Without a percentage the change counts as 0, so a rise from 0 to 50 is not up.
bool SalesPeriodDelta::isUp() const { return changePercent().value_or(0) > 0.5; }

bool SalesPeriodDelta::isDown() const { return changePercent().value_or(0) < -0.5; }

} // namespace orvane
