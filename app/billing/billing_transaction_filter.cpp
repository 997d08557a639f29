/*
 * Defines the type filters and decides which records each one accepts. Most filters are plain
 * data, a category and a type compared by matches(), but token purchases and store maintenance
 * have rules of their own that matches() picks by id. One record can satisfy several filters, so
 * displayFilterFor() settles on a single one by testing in a fixed order. The shared filters are
 * function-local statics, built on first use, so the lists can be assembled from them.
 */
#include "app/billing/billing_transaction_filter.h"

namespace orvane {

const BillingTransactionFilter &BillingTransactionFilter::all()
{
    static const BillingTransactionFilter filter{QStringLiteral("all"), QStringLiteral("All"), std::nullopt,
                                                 std::nullopt};
    return filter;
}

const BillingTransactionFilter &BillingTransactionFilter::tokenUsage()
{
    static const BillingTransactionFilter filter{QStringLiteral("token_usage"), QStringLiteral("AI token usage"),
                                                 TransactionCategory::token, TokenTransactionType::aiDebit};
    return filter;
}

const BillingTransactionFilter &BillingTransactionFilter::tokenPurchase()
{
    // Category and type stay empty because matches() recognises this filter by its id and calls
    // isTokenPurchaseRecord(). Without that branch the empty fields would accept every record.
    static const BillingTransactionFilter filter{QStringLiteral("token_purchase"), QStringLiteral("Token purchases"),
                                                 std::nullopt, std::nullopt};
    return filter;
}

const BillingTransactionFilter &BillingTransactionFilter::storeMaintenance()
{
    static const BillingTransactionFilter filter{QStringLiteral("store_maintenance"),
                                                 QStringLiteral("Store maintenance"),
                                                 TransactionCategory::storeMaintenance, std::nullopt};
    return filter;
}

BillingTransactionFilter BillingTransactionFilter::forCategory(TransactionCategory category)
{
    // The prefix keeps these ids apart from the fixed ones such as "token_usage".
    return {QStringLiteral("category_") + TransactionCategories::filterIdSuffix(category),
            TransactionCategories::label(category), category, std::nullopt};
}

const QList<BillingTransactionFilter> &BillingTransactionFilter::typeFilters()
{
    static const QList<BillingTransactionFilter> filters{
        tokenUsage(),
        tokenPurchase(),
        forCategory(TransactionCategory::hosting),
        forCategory(TransactionCategory::storage),
        forCategory(TransactionCategory::support),
        forCategory(TransactionCategory::deploy),
        storeMaintenance(),
    };
    return filters;
}

const QList<BillingTransactionFilter> &BillingTransactionFilter::sidebarFilters()
{
    static const QList<BillingTransactionFilter> filters = [] {
        QList<BillingTransactionFilter> out{all()};
        out.append(typeFilters());
        return out;
    }();
    return filters;
}

bool BillingTransactionFilter::matches(const TokenTransactionRecord &record) const
{
    if (isAll())
        return true;
    if (id == tokenPurchase().id)
        return isTokenPurchaseRecord(record);
    if (id == storeMaintenance().id)
        return isStoreMaintenanceRecord(record);
    // An empty field places no condition, so a hosting filter takes hosting records of any type.
    return (!category || *category == record.category) && (!type || *type == record.type);
}

// A credit counts whatever its amount, while adjustments and subscription records need a positive
// one: an adjustment of 50 is inbound, one of -50 is not.
bool BillingTransactionFilter::isTokenInbound(const TokenTransactionRecord &record)
{
    return record.type == TokenTransactionType::credit ||
           (record.type == TokenTransactionType::adjustment && record.amount > 0) ||
           (record.category == TransactionCategory::subscription && record.amount > 0);
}

bool BillingTransactionFilter::isTokenPurchaseRecord(const TokenTransactionRecord &record)
{
    if (!isTokenInbound(record))
        return false;
    // Inbound subscription records count as purchases unless they belong to deploy maintenance,
    // which isStoreMaintenanceRecord() claims.
    return record.category == TransactionCategory::token ||
           (record.category == TransactionCategory::subscription &&
            record.subscriptionType != SubscriptionType::deployMaintenance);
}

bool BillingTransactionFilter::isStoreMaintenanceRecord(const TokenTransactionRecord &record)
{
    // Either mark is enough, so a record filed under another category still counts when its
    // subscription type is deploy maintenance.
    return record.category == TransactionCategory::storeMaintenance ||
           record.subscriptionType == SubscriptionType::deployMaintenance;
}

BillingTransactionFilter BillingTransactionFilter::displayFilterFor(const TokenTransactionRecord &record)
{
    // The order matters where rules overlap: a hosting record with the deploy maintenance type has
    // to be caught before the category fallback. That fallback can yield a filter outside
    // typeFilters(), as for a token record that is neither inbound nor an AI debit.
    if (isTokenPurchaseRecord(record))
        return tokenPurchase();
    if (isStoreMaintenanceRecord(record))
        return storeMaintenance();
    if (record.category == TransactionCategory::token && record.type == TokenTransactionType::aiDebit)
        return tokenUsage();
    return forCategory(record.category);
}

} // namespace orvane
