/*
 * Builds the document for a wallet movement and puts it into the caller's transaction. write()
 * checks the user and the id before it touches `tx`, so a StoreError leaves no record buffered.
 * Committing is up to the caller, and type, category and balances are stored as given, without
 * being checked against each other.
 */
#include "app/billing/transaction_history_writer.h"

#include "app/platform/app_constant.h"
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/backend/transaction.h"

#include <QUuid>

namespace orvane {

QVariantMap TransactionHistoryWriter::documentFor(const TransactionHistoryEntry &entry)
{
    QVariantMap document{
        {QStringLiteral("userUid"), entry.userUid},
        {QStringLiteral("type"), entry.type},
        {QStringLiteral("category"), entry.category},
        {QStringLiteral("amount"), entry.amount},
        {QStringLiteral("note"), entry.note},
        {QStringLiteral("balanceBefore"), entry.balanceBefore},
        {QStringLiteral("balanceAfter"), entry.balanceAfter},
        {QStringLiteral("createdAt"), QVariant::fromValue(FieldValue::serverTimestamp())},
    };
    // Without a model the key is left out altogether, so a reader finds it missing rather than
    // empty.
    if (entry.modelTier)
        document.insert(QStringLiteral("modelTier"), *entry.modelTier);
    return document;
}

QString TransactionHistoryWriter::write(Transaction &tx, const TransactionHistoryEntry &entry,
                                        const QString &documentId)
{
    // A record nobody can read back, or one that would land outside the
    // collection, is a fault of the caller, not something to store.
    if (entry.userUid.trimmed().isEmpty())
        throw StoreError(StoreCode::InvalidArgument, QStringLiteral("A history record needs its user"));
    if (documentId.contains(QLatin1Char('/')))
        throw StoreError(StoreCode::InvalidArgument, QStringLiteral("A history record's id names one document"));
    // A fresh id is a random UUID stripped of braces and dashes, 32 hex digits.
    const QString id =
        documentId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-')) : documentId;
    const QString path = AppConstant::transactionHistoryPath + QLatin1Char('/') + id;
    tx.set(path, documentFor(entry));
    return path;
}

} // namespace orvane
