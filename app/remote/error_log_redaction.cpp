#include "app/remote/error_log_redaction.h"

#include <QRegularExpression>

namespace orvane {

QString ErrorLogRedaction::redact(const QString &text)
{
    // A parameter whose name ends in one of the credential words, followed by
    // its value up to the next separator.
    static const QRegularExpression parameter(
        QStringLiteral(R"((\b[A-Za-z0-9_.\-]*(?:token|key|secret|password|passwd|signature|sig|credential)s?)=)"
                       R"([^&\s#"'<>;,]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scheme(QStringLiteral(R"(\b(Bearer|Authorization:\s*Basic)\s+[A-Za-z0-9._~+/\-]+=*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    result.replace(parameter, QStringLiteral("\\1=") + kMask);
    result.replace(scheme, QStringLiteral("\\1 ") + kMask);
    return result;
}

} // namespace orvane
