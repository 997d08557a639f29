#pragma once

#include "app/billing/billing_transaction_filter.h"

#include <QSet>
#include <QString>

namespace orvane {

// The activity list's type choice: the ids of the selected type filters
// ("all" is never one of them). A value; every change makes a new one.
class BillingTransactionFilterSelection {
public:
    BillingTransactionFilterSelection() = default;
    explicit BillingTransactionFilterSelection(QSet<QString> ids) : m_ids(std::move(ids)) {}

    static BillingTransactionFilterSelection allTypes();

    const QSet<QString> &ids() const { return m_ids; }
    bool isEmpty() const { return m_ids.isEmpty(); }
    bool isAllTypesSelected() const;
    bool isSelected(const BillingTransactionFilter &filter) const;
    // "all" switches between every type and none; a type filter flips.
    BillingTransactionFilterSelection toggleType(const BillingTransactionFilter &filter) const;
    bool matches(const TokenTransactionRecord &record) const;

    friend bool operator==(const BillingTransactionFilterSelection &a, const BillingTransactionFilterSelection &b)
    {
        return a.m_ids == b.m_ids;
    }

private:
    QSet<QString> m_ids;
};

} // namespace orvane
