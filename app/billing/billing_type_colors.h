#pragma once

#include "app/billing/billing_transaction_filter.h"

#include <QtGlobal>

namespace orvane {

// Accent colours (32-bit ARGB) of the history's types and categories.
class BillingTypeColors {
public:
    static constexpr quint32 tokenAccent = 0xFFFBB03A;
    static constexpr quint32 purchaseAccent = 0xFF6CB6FF;
    static constexpr quint32 grantAccent = 0xFF3FB950;
    // 0xFFF7951F at 85 % opacity.
    static quint32 storeMaintenanceAccent();

    static quint32 accentForCategory(TransactionCategory category);
    static quint32 accentForFilter(const BillingTransactionFilter &filter);
    static quint32 accentForRecord(const TokenTransactionRecord &record);
    // The colour of a record's token amount.
    static quint32 amountColorFor(const TokenTransactionRecord &record);
};

} // namespace orvane
