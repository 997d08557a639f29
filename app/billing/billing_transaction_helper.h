#pragma once

#include "app/billing/billing_transaction_filter_selection.h"
#include "app/billing/token_transaction_record.h"
#include "app/remote/document_query.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class DocumentStore;

// Reading the wallet's history a page at a time, and the texts of its rows.
class BillingTransactionHelper {
public:
    static constexpr int pageSize = 20;

    // One page of the user's history, newest first. None at the end of the
    // history; a failed read throws its StoreError, so that callers do not
    // take a failure for the end.
    static QCoro::Task<std::optional<FirestorePageResult>> fetchPageForUser(std::shared_ptr<DocumentStore> store,
                                                                            std::optional<DocumentSnapshot> cursor,
                                                                            QString uid);
    // The readable records the selection matches, newest first; a document
    // without its timestamp is skipped with a debug line.
    static QList<TokenTransactionRecord> parseRecords(const QList<QVariantMap> &maps,
                                                      const BillingTransactionFilterSelection &selection);

    static std::optional<double> effectiveUsdAmount(const TokenTransactionRecord &record);
    // "Top-up $12.345" gives 12.34: the first "$" amount with at most two decimals.
    static std::optional<double> usdValueFromPurchaseNote(const std::optional<QString> &note);

    // Material icon names.
    static QString iconForFilter(const BillingTransactionFilter &filter);
    static QString iconFor(const TokenTransactionRecord &record);

    // A row of the activity list.
    static QString titleFor(const TokenTransactionRecord &record);
    static QString subtitleFor(const TokenTransactionRecord &record, const QDateTime &now);
    // None where the cell shows the placeholder.
    static std::optional<QString> tokenColumnLabel(const TokenTransactionRecord &record);
    static quint32 tokenColumnColor(const TokenTransactionRecord &record);
    static std::optional<QString> usdColumnLabel(const TokenTransactionRecord &record);
    static quint32 usdColumnColor(const TokenTransactionRecord &record);
};

} // namespace orvane
