#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvane {

class Transaction;

// One movement on a user's token wallet as the back end records it.
struct TransactionHistoryEntry {
    QString userUid;
    // "ai_debit", "credit" or "adjustment".
    QString type;
    // "token", "hosting", "support", ...
    QString category;
    // Tokens moved; an AI debit records its charge as a positive number.
    qint64 amount = 0;
    QString note;
    qint64 balanceBefore = 0;
    qint64 balanceAfter = 0;
    // The model an AI turn ran on.
    std::optional<QString> modelTier;
};

// Records wallet movements in "Billing/commerce/TransactionHistory". The
// record is written in the same transaction that moves the balance, so the
// history never shows a movement that did not happen nor misses one that did.
class TransactionHistoryWriter {
public:
    // The document's fields; "createdAt" is the commit time.
    static QVariantMap documentFor(const TransactionHistoryEntry &entry);

    // Buffers the record in `tx` under a fresh id, or under `documentId` when
    // the caller names the record (a checkout names it for its session).
    // Returns the document's path.
    static QString write(Transaction &tx, const TransactionHistoryEntry &entry, const QString &documentId = {});
};

} // namespace orvane
