#pragma once

#include <QString>

namespace orvane {

// Masks credentials that error texts tend to carry: the values of query or
// form parameters named like a token, key, secret, password or signature
// ("?token=abc&api_secret=xyz"), bearer tokens ("Bearer eyJ...") and basic
// credentials after "Authorization:". The names stay, so a report still says
// which parameter was involved.
class ErrorLogRedaction {
public:
    static inline const QString kMask = QStringLiteral("<redacted>");

    static QString redact(const QString &text);
};

} // namespace orvane
