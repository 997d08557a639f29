#pragma once

#include "app/billing/billing_transaction_filter.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace orvane {

// One point of a chart: a day or a month, from its first instant.
struct AccountingTimeBucket {
    QDateTime start;
    double total = 0;
};

// One activity type's chart and table row for a period.
struct AccountingTypeSeries {
    BillingTransactionFilter filter;
    QList<double> values;
    QList<QDateTime> dates;
    double total = 0;
    int count = 0;
    // Tokens, not dollars.
    bool isTokenUsage = false;
    int newCount = 0;
    int renewalCount = 0;

    // Only when every payment of the series was told new or renewal.
    bool hasNewRenewBreakdown() const;
};

// One calendar month of the revenue history.
struct MonthlyAccountingSummary {
    QString monthKey;
    // In the order of the table's types.
    QList<QPair<BillingTransactionFilter, double>> amountsByFilter;
    double totalUsd = 0;
    int paymentCount = 0;

    double amountFor(const BillingTransactionFilter &filter) const;
};

} // namespace orvane
