#pragma once

#include "app/billing/token_transaction_record.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvane {

// One type choice of the activity list's sidebar.
struct BillingTransactionFilter {
    QString id;
    QString label;
    std::optional<TransactionCategory> category;
    std::optional<TokenTransactionType> type;

    static const BillingTransactionFilter &all();
    static const BillingTransactionFilter &tokenUsage();
    static const BillingTransactionFilter &tokenPurchase();
    static const BillingTransactionFilter &storeMaintenance();
    static BillingTransactionFilter forCategory(TransactionCategory category);
    // The seven type filters in sidebar order; "all" is none of them.
    static const QList<BillingTransactionFilter> &typeFilters();
    // "all", then the seven type filters.
    static const QList<BillingTransactionFilter> &sidebarFilters();

    bool isAll() const { return id == QLatin1String("all"); }
    bool matches(const TokenTransactionRecord &record) const;

    static bool isTokenInbound(const TokenTransactionRecord &record);
    static bool isTokenPurchaseRecord(const TokenTransactionRecord &record);
    static bool isStoreMaintenanceRecord(const TokenTransactionRecord &record);
    // The one filter a single record is shown under.
    static BillingTransactionFilter displayFilterFor(const TokenTransactionRecord &record);

    friend bool operator==(const BillingTransactionFilter &a, const BillingTransactionFilter &b) { return a.id == b.id; }
};

} // namespace orvane
