#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvane {

enum class AccountingPeriodScope { month, year, allTime };

namespace AccountingPeriodScopes {
// "month", "year", "allTime": the scope's part of the usage key.
QString name(AccountingPeriodScope scope);
} // namespace AccountingPeriodScopes

// The local-time span whose AI usage the accounting page loads.
struct AccountingPeriodBounds {
    QDateTime start;
    // Exclusive; none for all time.
    std::optional<QDateTime> end;
};

// The period the accounting page shows. The month is carried along in every
// scope, so that going back to the month scope finds it again.
struct AccountingPeriodSelection {
    AccountingPeriodScope scope = AccountingPeriodScope::month;
    int year = 1970;
    int month = 1;

    AccountingPeriodSelection copyWith(std::optional<AccountingPeriodScope> newScope = std::nullopt,
                                       std::optional<int> newYear = std::nullopt,
                                       std::optional<int> newMonth = std::nullopt) const;
    // All time starts on the first of the month two years before now.
    AccountingPeriodBounds createdAtBounds(const QDateTime &now) const;
    // March 2025 in the month scope gives "month:2025:3".
    QString usageKey() const;

    friend bool operator==(const AccountingPeriodSelection &, const AccountingPeriodSelection &) = default;
};

} // namespace orvane
