#pragma once

#include <QString>

#include <optional>

namespace orvane {

// The outcome of one begin or debit call of token billing.
struct UserTokenBillingResult {
    bool ok = false;
    // A failed begin may be tried again after a pause; a failed debit may be
    // sent again because it never reached the back end.
    bool retryable = false;
    std::optional<qint64> balanceAfter;
    // The user-facing failure text; absent on success.
    std::optional<QString> message;
    std::optional<QString> turnId;
    // A credential of the turn: kept in memory, never logged or shown.
    std::optional<QString> runToken;
    qint64 reservedBillable = 0;
    bool stopRun = false;
    bool shortPaid = false;

    static UserTokenBillingResult nothingToCharge();
    static UserTokenBillingResult failure(const QString &message);

    friend bool operator==(const UserTokenBillingResult &, const UserTokenBillingResult &) = default;
};

} // namespace orvane
