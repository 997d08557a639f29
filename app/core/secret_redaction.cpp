#include "app/core/secret_redaction.h"

#include <QRegularExpression>
#include <QStringList>

namespace orvane {

namespace {

const QStringList &secretParameterNames()
{
    static const QStringList names{
        QStringLiteral("token"),         QStringLiteral("access_token"), QStringLiteral("id_token"),
        QStringLiteral("refresh_token"), QStringLiteral("auth"),         QStringLiteral("key"),
        QStringLiteral("api_key"),       QStringLiteral("apikey"),       QStringLiteral("api_secret"),
        QStringLiteral("client_secret"), QStringLiteral("secret"),       QStringLiteral("password"),
        QStringLiteral("sig"),           QStringLiteral("signature"),    QStringLiteral("x-goog-signature"),
    };
    return names;
}

} // namespace

bool SecretRedaction::isSecretParameter(const QString &name)
{
    return secretParameterNames().contains(name, Qt::CaseInsensitive);
}

QString SecretRedaction::redact(const QString &text)
{
    if (text.isEmpty())
        return text;
    // A parameter starts after "?", "&" or ";" and its value runs to the next
    // separator, fragment, white space or quote.
    static const QRegularExpression parameter(QStringLiteral(R"(([?&;])([A-Za-z0-9_.\-]+)=([^&;#\s"'<>]*))"));
    static const QRegularExpression bearer(QStringLiteral(R"((\bBearer\s+)[A-Za-z0-9\-._~+/=]+)"),
                                           QRegularExpression::CaseInsensitiveOption);

    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = parameter.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!isSecretParameter(m.captured(2)) || m.capturedLength(3) == 0)
            continue;
        out += QStringView(text).mid(last, m.capturedStart(3) - last);
        out += mask;
        last = m.capturedEnd(3);
    }
    out += QStringView(text).mid(last);
    out.replace(bearer, QStringLiteral("\\1") + mask);
    return out;
}

} // namespace orvane
