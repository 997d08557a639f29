#pragma once

#include "app/billing/token_transaction_record.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvane {

// The token wallet's wording of a history record of the "token" category.
class UserTokenActivityHelper {
public:
    static QString titleFor(const TokenTransactionRecord &record);
    // The relative time, then the ledger detail when the record has one.
    static QString subtitleFor(const TokenTransactionRecord &record, const QDateTime &now);
    // "just now", "5m ago", "1h ago", "3d ago", "4w ago", else "Mar 4".
    static QString formatRelativeTime(const QDateTime &time, const QDateTime &now);
    // "-2.4K" for a debit, "+500" for what came in.
    static QString signedAmountLabel(const TokenTransactionRecord &record);
    // "Charged — input 12K ..." from the note, or none.
    static std::optional<QString> ledgerDetailFor(const TokenTransactionRecord &record);
};

} // namespace orvane
