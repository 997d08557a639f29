#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace orvane {

enum class SalesPeriodScope { month, year };

// One calendar month.
struct SalesMonthSelection {
    int year = 1970;
    int month = 1;

    // "2025-03": the key form of the user record's monthly volume maps.
    QString monthKey() const;
    // 00:00 UTC on the first of the month.
    QDateTime anchorUtc() const;

    friend bool operator==(const SalesMonthSelection &, const SalesMonthSelection &) = default;
};

inline size_t qHash(const SalesMonthSelection &selection, size_t seed = 0)
{
    return qHashMulti(seed, selection.year, selection.month);
}

// The period a sales view shows. The month stays set under the year scope,
// so going back to months returns to the same one.
struct SalesPeriodSelection {
    SalesPeriodScope scope = SalesPeriodScope::month;
    int year = 1970;
    int month = 1;

    SalesMonthSelection monthSelection() const { return {year, month}; }
    SalesPeriodSelection copyWith(std::optional<SalesPeriodScope> scope, std::optional<int> year = std::nullopt,
                                  std::optional<int> month = std::nullopt) const;
    bool isYear() const { return scope == SalesPeriodScope::year; }

    friend bool operator==(const SalesPeriodSelection &, const SalesPeriodSelection &) = default;
};

// A value of the shown period against the one before.
struct SalesPeriodDelta {
    double current = 0.0;
    double previous = 0.0;
    QString previousLabel;

    // None unless the previous value is above 0.
    std::optional<double> changePercent() const;
    // Changes within half a percent either way are neither up nor down.
    bool isUp() const;
    bool isDown() const;
    bool showBadge() const { return previous > 0 || current > 0; }
};

// One point of a commission chart: a UTC day (or a month's first day).
struct SalesDailyCommissionPoint {
    QDateTime day;
    double amountUsd = 0.0;

    friend bool operator==(const SalesDailyCommissionPoint &, const SalesDailyCommissionPoint &) = default;
};

} // namespace orvane
