#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace orvane {

// The pieces every OAuth sign-in of the program shares (the accounts' Google
// sign-in, the Firebase tools' sign-in, Figma): verifiers, challenges, states
// and session ids from the system's secure random source, the state check,
// and form bodies.
class PkceHelper {
public:
    // 128 characters of the unreserved alphabet, every one equally likely.
    static QString createCodeVerifier();
    // 32 random bytes as 64 lower-case hexadecimal digits.
    static QString hexCodeVerifier();
    // S256: SHA-256 of the verifier's UTF-8 bytes, URL-safe Base64 without "=".
    static QString codeChallengeS256(const QString &verifier);
    // 24 random bytes, URL-safe Base64 (32 characters).
    static QString randomState();
    // A version 4 UUID from the secure source, hyphenated or without hyphens.
    static QString randomUuid(bool withHyphens = true);
    // Compares without stopping at the first difference, so the time taken
    // does not tell how much of a guessed state was right.
    static bool sameState(const QString &expected, const QString &given);
    // application/x-www-form-urlencoded: spaces become "+", every other
    // character but the unreserved ones is percent-encoded ("+", "/", "=").
    static QByteArray formEncode(const QList<QPair<QString, QString>> &fields);
};

} // namespace orvane
