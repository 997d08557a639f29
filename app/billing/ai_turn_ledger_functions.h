#pragma once

#include <QString>

namespace orvane {

// The AI-token ledger of the embedded back end: "beginAiTurn",
// "reportAiTurnUsage" and "recoverAiTurns" answered in process over the
// verified caller's own records, each in one transaction on the back end's
// handle (clients may write none of these records); and
// "adminSetUserTokenBalance", with which an administrator (by its stored
// role) sets, adds to or takes from another user's balance, never below 0.
//
// Records: the balance is the user record's "tokenBalance"; each billed turn
// is "Users/<uid>/AiTurns/<turnId>" (its run token stored only as a SHA-256
// hash); the holds of the open turns are kept together in
// "Users/<uid>/AiTurnLedger/open" so that one read inside a transaction sees
// them all.
class AiTurnLedgerFunctions {
public:
    static void install();

    static QString turnPath(const QString &uid, const QString &turnId);
    static QString holdsPath(const QString &uid);
};

} // namespace orvane
