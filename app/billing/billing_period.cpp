/*
 * Converts billing periods to and from text and works out prices, all without state.
 */
#include "app/billing/billing_period.h"

#include <cmath>

namespace orvane {

QString BillingPeriods::toWire(BillingPeriod period)
{
    return period == BillingPeriod::yearly ? QStringLiteral("yearly") : QStringLiteral("monthly");
}

// Both spellings are read but only "yearly" is written, so "Annual" comes back from toWire as
// "yearly".
BillingPeriod BillingPeriods::fromWire(const QString &text)
{
    const QString wire = text.toLower();
    return wire == QLatin1String("yearly") || wire == QLatin1String("annual") ? BillingPeriod::yearly
                                                                              : BillingPeriod::monthly;
}

QString BillingPeriods::label(BillingPeriod period)
{
    return period == BillingPeriod::yearly ? QStringLiteral("Yearly") : QStringLiteral("Monthly");
}

QString BillingConstantsHelper::formatUsd(double amount)
{
    // Whole to the cent counts as whole: 70.4 * 12 / 12 may land a hair off.
    const double cents = std::round(amount * 100.0);
    // Tested on rounded cents: 19.999 becomes 2000 cents and prints "$20", while 61.952 becomes
    // 6195 and prints "$61.95".
    const bool whole = std::fmod(std::fabs(cents), 100.0) == 0.0;
    return QStringLiteral("$") + QString::number(cents / 100.0, 'f', whole ? 0 : 2);
}

double BillingConstantsHelper::displayMonthlyUsd(BillingPeriod period, double monthlyUsd)
{
    if (period == BillingPeriod::monthly)
        return monthlyUsd;
    // With 100 a month this gives 100 * 12 * 0.88 / 12, about 88.
    return monthlyUsd * 12.0 * kYearlyDiscountFactor / 12.0;
}

// The total charged at once: 100 a month is 100 monthly and 1056 yearly.
double BillingConstantsHelper::priceForPeriod(BillingPeriod period, double monthlyUsd)
{
    if (period == BillingPeriod::monthly)
        return monthlyUsd;
    return monthlyUsd * 12.0 * kYearlyDiscountFactor;
}

} // namespace orvane
