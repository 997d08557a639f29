#pragma once

#include <QString>

namespace orvane {

// The one rule that masks credentials in text about to be logged, reported or
// stored as an error document. It finds them wherever they stand: query and
// form parameters ("?token=abc", "token=abc" in a body), header lines
// ("X-Api-Key: abc", "Authorization: Basic ..."), JSON members
// ("\"sessionToken\": \"abc\"", also inside JSON strings with escaped quotes,
// and with the value on the line after the colon), command-line flags
// ("--password abc"), bearer tokens and the password of an address
// ("https://user:pw@host"). A name is a credential name when it ends in one of
// the credential words (token, key, secret, password, signature, sig,
// credential, auth ...), whether as the whole name, after a separator, as a
// camel-case part or glued to a lower-case prefix: "apikey" cannot be told
// from "monkey" without a dictionary, so both are masked. Names that only
// contain such a word ("tokenizer", "keyboard", "author") stay readable, and
// so does a whole number under a plural "tokens", which counts text tokens,
// a plural word alone before a colon in prose ("... keys: <error>"), and a
// value that already reads as a marker. Masking takes time in proportion to
// the text. Masking a harmless value is acceptable; letting a credential
// through is not.
class SecretRedaction {
public:
    // The marker of log lines.
    static inline const QString mask = QStringLiteral("REDACTED");

    static QString redact(const QString &text) { return redact(text, mask); }
    static QString redact(const QString &text, const QString &marker);

    // True for a parameter, field or header name whose value is a credential
    // (case-insensitive).
    static bool isCredentialName(QStringView name);
};

} // namespace orvane
