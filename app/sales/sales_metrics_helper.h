#pragma once

#include "app/account/user_model.h"
#include "app/sales/sales_period.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// The commission arithmetic of the sales pages over the figures the back end
// keeps in the signed-in user's record. Amounts are taken to the cent (x ×
// 100, rounded half away from zero, ÷ 100) at exactly the steps named, so the
// pages agree with the back end's own totals.
class SalesMetricsHelper {
public:
    static constexpr double commissionPoolRate = 0.05;

    static double toCent(double amount);

    // Month values.
    static double monthPurchaseVolumeUsd(const SalesMonthSelection &month, const UserModel &user);
    static double monthTeamOverrideVolumeUsd(const SalesMonthSelection &month, const UserModel &user);
    static double personalCommissionRate(const UserModel &user);
    static QString personalCommissionRateLabel(const UserModel &user);
    static double monthCommissionUsd(const SalesMonthSelection &month, const UserModel &user);
    static double monthTeamOverrideCommissionUsd(const SalesMonthSelection &month, const UserModel &user);
    static double monthTotalCommissionUsd(const SalesMonthSelection &month, const UserModel &user);

    // Period values: a month's, or over the twelve months of a year.
    static double periodPurchaseVolumeUsd(const SalesPeriodSelection &period, const UserModel &user);
    static double periodTotalCommissionUsd(const SalesPeriodSelection &period, const UserModel &user);
    static double periodTeamOverrideCommissionUsd(const SalesPeriodSelection &period, const UserModel &user);
    static double periodPersonalCommissionUsd(const SalesPeriodSelection &period, const UserModel &user);

    // Chart series.
    static QList<SalesDailyCommissionPoint> dailyCommissionSeries(const SalesMonthSelection &month,
                                                                  const UserModel &user);
    static QList<SalesDailyCommissionPoint> dailyTeamOverrideCommissionSeries(const SalesMonthSelection &month,
                                                                              const UserModel &user);
    static QList<SalesDailyCommissionPoint> dailyTotalCommissionSeries(const SalesMonthSelection &month,
                                                                       const UserModel &user);
    static QList<SalesDailyCommissionPoint> periodTotalCommissionSeries(const SalesPeriodSelection &period,
                                                                        const UserModel &user);
    static bool hasDailyBreakdown(const SalesMonthSelection &month, const UserModel &user);
    static bool periodHasDailyBreakdown(const SalesPeriodSelection &period, const UserModel &user);
    static QString utcDayKey(const QDate &date);
    static int countPositiveValues(const QList<double> &values);

    // Months, years and default selections.
    static SalesMonthSelection defaultMonth();
    static std::optional<QDateTime> _parseMonthKey(const QString &text);
    static QList<QDate> availableMonths(const UserModel &user);
    static QList<int> availableYears(const UserModel &user);
    static SalesMonthSelection defaultMonthSelection(const UserModel &user);
    static SalesPeriodSelection defaultPeriodSelection(const UserModel &user);
    static QDate resolveMonthAnchor(const QList<QDate> &dates, const SalesMonthSelection &month);

    // Labels and comparison.
    static QString monthLabel(const SalesMonthSelection &month);
    static QString periodLabel(const SalesPeriodSelection &period);
    static QString formatSignedPercent(double percent);
    static SalesPeriodSelection previousPeriod(const SalesPeriodSelection &period);
    static SalesPeriodDelta periodCommissionDelta(const SalesPeriodSelection &period, const UserModel &user);
    static SalesPeriodDelta periodVolumeDelta(const SalesPeriodSelection &period, const UserModel &user);

    // A manager's override on one of its representatives.
    static int managerOverridePercentForRep(int repPercent);
    static double managerOverrideCommissionOnRepVolume(int repPercent, double volumeUsd);
};

} // namespace orvane
