/*
 * Keeps a set of selected type filter ids and tests records against it. toggleType() leaves the
 * current selection untouched and returns the changed one.
 */
#include "app/billing/billing_transaction_filter_selection.h"

namespace orvane {

BillingTransactionFilterSelection BillingTransactionFilterSelection::allTypes()
{
    QSet<QString> ids;
    for (const BillingTransactionFilter &filter : BillingTransactionFilter::typeFilters())
        ids.insert(filter.id);
    return BillingTransactionFilterSelection(ids);
}

bool BillingTransactionFilterSelection::isAllTypesSelected() const
{
    // Compares counts alone, which is sound as long as the set holds nothing but type filter ids.
    return m_ids.size() >= BillingTransactionFilter::typeFilters().size();
}

bool BillingTransactionFilterSelection::isSelected(const BillingTransactionFilter &filter) const
{
    return filter.isAll() ? isAllTypesSelected() : m_ids.contains(filter.id);
}

BillingTransactionFilterSelection BillingTransactionFilterSelection::toggleType(
    const BillingTransactionFilter &filter) const
{
    if (filter.isAll())
        return isAllTypesSelected() ? BillingTransactionFilterSelection() : allTypes();
    QSet<QString> ids = m_ids;
    // remove() reports whether the id was there, so one call both deselects and tells when to
    // select instead.
    if (!ids.remove(filter.id))
        ids.insert(filter.id);
    return BillingTransactionFilterSelection(ids);
}

bool BillingTransactionFilterSelection::matches(const TokenTransactionRecord &record) const
{
    // More than a shortcut: records that no type filter accepts get through here, and disappear
    // once a single type is deselected.
    if (isAllTypesSelected())
        return true;
    if (isEmpty())
        return false;
    for (const BillingTransactionFilter &filter : BillingTransactionFilter::typeFilters()) {
        if (m_ids.contains(filter.id) && filter.matches(record))
            return true;
    }
    return false;
}

} // namespace orvane
