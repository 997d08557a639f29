/*
 * Masks credentials in error-log texts through SecretRedaction, using this log's own marker.
 */
#include "app/remote/error_log_redaction.h"

#include "app/core/secret_redaction.h"

namespace orvane {

QString ErrorLogRedaction::redact(const QString &text)
{
    return SecretRedaction::redact(text, kMask);
}

} // namespace orvane
