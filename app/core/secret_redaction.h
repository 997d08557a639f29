#pragma once

#include <QString>

namespace orvane {

// Masks credentials inside text that is about to be logged or reported:
// the values of credential query parameters ("token", "key", "api_secret",
// "access_token", ...) wherever an address appears in the text, and bearer
// tokens ("Bearer <token>"). Everything else is left as it was, so log lines
// still show which address or host was involved.
class SecretRedaction {
public:
    static inline const QString mask = QStringLiteral("REDACTED");

    static QString redact(const QString &text);

    // True for a query parameter name whose value is a credential
    // (case-insensitive).
    static bool isSecretParameter(const QString &name);
};

} // namespace orvane
