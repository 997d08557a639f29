#pragma once

#include <QString>

namespace orvane {

// The masking of error-log documents: the rule of SecretRedaction with the
// marker stored documents have always carried.
class ErrorLogRedaction {
public:
    static inline const QString kMask = QStringLiteral("<redacted>");

    static QString redact(const QString &text);
};

} // namespace orvane
