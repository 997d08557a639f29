#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class Transaction;

// The embedded back end's starting balance: a user record that has never
// held a "tokenBalance" is granted the setting embeddedStartingTokenBalance,
// once. The back end's ledger functions apply it inside their own
// transactions; the account's balance read applies it on its own.
//
// What the back end decided for a uid outlives its user record, which the
// user may delete and write again: "UserStanding/<uid>" (no client reads or
// writes it) keeps that the starting balance was granted, the last balance
// the back end wrote and the ban, and a record written again gets them back.
class EmbeddedTokenGrant {
public:
    static QString standingPath(const QString &uid);
    // The balance to write when `userRecord` has none yet; none otherwise.
    // A uid granted once before gets back the balance the standing kept.
    static std::optional<qint64> grantFor(const QVariantMap &userRecord, const QVariantMap &standing);
    // Writes a grant with the transaction's other writes: the balance, the
    // standing's mark, and the ban the standing keeps.
    static void writeGrant(Transaction &tx, const QString &uid, qint64 grant, const QVariantMap &standing);
    // Every balance the back end writes, into the record and the standing
    // alike; a written balance also settles the grant.
    static void writeBalance(Transaction &tx, const QString &uid, qint64 balance);
    // The record's balance as the ledger reads it (0 when unreadable).
    static qint64 balanceOf(const QVariantMap &userRecord);
    // Grants the starting balance to an existing record that lacks one, in
    // one transaction on the back end's handle. True when it granted; a
    // failure is logged and answers false.
    static QCoro::Task<bool> ensureGranted(QString uid);
    // Whether this installation's ledger is the embedded one (no hosted back
    // end and no endpoint for the ledger functions).
    static bool ledgerIsEmbedded();
};

} // namespace orvane
