#pragma once

#include "app/billing/token_transaction_record.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace orvane {

// A date group of the activity list: its label and its records in order.
struct BillingTransactionGroup {
    QString label;
    QList<TokenTransactionRecord> records;
};

class BillingTransactionGrouper {
public:
    // Groups in the order their first record comes (the list is newest first).
    static QList<BillingTransactionGroup> groupByDate(const QList<TokenTransactionRecord> &records,
                                                      const QDateTime &now);

private:
    // "Today", "Yesterday", "This week", "This month", else "MMMM yyyy".
    static QString _labelFor(const QDateTime &date, const QDateTime &now);
};

} // namespace orvane
