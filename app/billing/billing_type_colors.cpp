/*
 * Gives fixed ARGB colours for the history's records. A record is coloured through its display
 * filter, and a filter without a colour of its own through its category; amountColorFor treats
 * token records separately, by direction and type.
 */
#include "app/billing/billing_type_colors.h"

#include <cmath>

namespace orvane {

quint32 BillingTypeColors::storeMaintenanceAccent()
{
    // 0.85 * 255 is 216.75, rounded to 217 or 0xD9, which gives 0xD9F7951F. The colour constant's
    // top byte must stay 0, or the OR would mix into the alpha.
    const quint32 alpha = quint32(std::lround(0.85 * 255));
    return (alpha << 24) | 0x00F7951F;
}

quint32 BillingTypeColors::accentForCategory(TransactionCategory category)
{
    switch (category) {
    case TransactionCategory::hosting: return 0xFF56C2B8;
    case TransactionCategory::support: return 0xFFB794F6;
    case TransactionCategory::deploy: return 0xFFF7951F;
    case TransactionCategory::storeMaintenance: return storeMaintenanceAccent();
    case TransactionCategory::subscription: return 0xFF6CB6FF;
    case TransactionCategory::storage: return 0xFFF7951F;
    case TransactionCategory::token: break;
    }
    return tokenAccent;
}

quint32 BillingTypeColors::accentForFilter(const BillingTransactionFilter &filter)
{
    // Ids come before the category, which has one colour for token and could not set purchases
    // apart.
    if (filter.isAll() || filter.id == BillingTransactionFilter::tokenUsage().id)
        return tokenAccent;
    if (filter.id == BillingTransactionFilter::tokenPurchase().id)
        return purchaseAccent;
    if (filter.id == BillingTransactionFilter::storeMaintenance().id)
        return storeMaintenanceAccent();
    return filter.category ? accentForCategory(*filter.category) : tokenAccent;
}

quint32 BillingTypeColors::accentForRecord(const TokenTransactionRecord &record)
{
    return accentForFilter(BillingTransactionFilter::displayFilterFor(record));
}

quint32 BillingTypeColors::amountColorFor(const TokenTransactionRecord &record)
{
    if (record.category != TransactionCategory::token)
        return accentForRecord(record);
    if (BillingTransactionFilter::isTokenInbound(record))
        return purchaseAccent;
    // An adjustment of 0 counts as a grant; one of -5 falls through to the token accent.
    if (record.type == TokenTransactionType::adjustment && record.amount >= 0)
        return grantAccent;
    return tokenAccent;
}

} // namespace orvane
