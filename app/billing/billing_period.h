#pragma once

#include <QString>

namespace orvane {

enum class BillingPeriod { monthly, yearly };

namespace BillingPeriods {
QString toWire(BillingPeriod period);
// Lower-cased: "yearly" and "annual" are yearly; anything else monthly.
BillingPeriod fromWire(const QString &text);
// "Monthly", "Yearly".
QString label(BillingPeriod period);
} // namespace BillingPeriods

// Price texts shared by the billing and support screens.
class BillingConstantsHelper {
public:
    static constexpr double kYearlyDiscountFactor = 0.88;

    // "$" and the amount: no decimals when whole, else exactly two; no
    // grouping; a negative amount keeps its minus after the "$".
    static QString formatUsd(double amount);
    // What one month costs on the period: the amount itself monthly, the
    // discounted twelfth of a year yearly.
    static double displayMonthlyUsd(BillingPeriod period, double monthlyUsd);
    // What one period costs: twelve months less the discount yearly.
    static double priceForPeriod(BillingPeriod period, double monthlyUsd);
};

} // namespace orvane
