/*
 * Masks product names and credentials by running regular expressions over a text and putting fixed
 * labels in place of the matches. Each pattern is built on first use and then shared by later
 * calls. Secrets go through four passes, each reading the output of the one before, and the JSON
 * variant walks a value recursively and sends its strings through those same passes.
 */
#include "app/ai/markup/ai_security_rules.h"

#include "app/ai/model/ai_text_pattern.h"

#include <QRegularExpression>
#include <QStringList>

namespace orvane {

namespace {

const AiTextPattern &securityProductNamePattern()
{
    static const AiTextPattern pattern = [] {
        static const char *const names[] = {"lantern_moths", "orvane_rezerer", "quarry_comets", "dunlo",
                                            "veltarra",      "orvane_sales",   "lantern moths", "orvane builder",
                                            "quarry comets", "orvane sales"};
        QStringList parts;
        // Escaping makes each name literal text within the joined alternation.
        for (const char *name : names)
            parts << QRegularExpression::escape(QString::fromLatin1(name));
        return AiTextPattern(parts.join(QLatin1Char('|')), AiTextPattern::CaseInsensitive);
    }();
    return pattern;
}

// Every PEM private key form (PKCS #8, RSA, EC, DSA, OPENSSH, ENCRYPTED ...)
// up to the END line of the same kind.
const AiTextPattern &securityPrivateKeyBlockPattern()
{
    // The group takes the words before "PRIVATE KEY" with their trailing blank, "RSA " for an RSA
    // key, and is empty for plain PKCS #8. The back reference then demands the same words in the
    // END line.
    static const AiTextPattern pattern(
        QStringLiteral("-----BEGIN ((?:[A-Z0-9]+ )*)PRIVATE KEY-----[\\s\\S]*?-----END \\1PRIVATE KEY-----"));
    return pattern;
}

const AiTextPattern &securityGoogleApiKeyPattern()
{
    static const AiTextPattern pattern(QStringLiteral("AIza[0-9A-Za-z_\\-]{35}"));
    return pattern;
}

// Base64 and URL-safe token alphabets both, so no tail of the token shows.
const AiTextPattern &securityBearerTokenPattern()
{
    static const AiTextPattern pattern(QStringLiteral("Bearer\\s+[A-Za-z0-9._\\-+/=~]+"),
                                       AiTextPattern::CaseInsensitive);
    return pattern;
}

// camelCase, snake_case and kebab-case names, with ":" or "=".
const AiTextPattern &securityApiKeyAssignmentPattern()
{
    // The value must be quoted and at least eight characters long, so password: "short" stays. The
    // name needs no word boundary: in authToken the match starts at "Token" and "auth" is copied
    // as ordinary text.
    static const AiTextPattern pattern(
        QStringLiteral("(api[_-]?key|secret|token|password|private[_-]?key|client[_-]?secret)\\s*[:=]\\s*"
                       "(?:'[^']{8,}'|\"[^\"]{8,}\")"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

} // namespace

QString AiSecurityRules::redactProprietaryNames(const QString &text)
{
    if (text.isEmpty())
        return text;
    return securityProductNamePattern().removeAll(text, QStringLiteral("[Orvane app]"));
}

QString AiSecurityRules::redactSecrets(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Passes may overlap: apiKey: "AIza..." first becomes apiKey: "[redacted key]", whose 14
    // quoted characters then match the assignment pattern, giving apiKey: [redacted].
    QString out = securityPrivateKeyBlockPattern().removeAll(text, QStringLiteral("[redacted secret]"));
    out = securityGoogleApiKeyPattern().removeAll(out, QStringLiteral("[redacted key]"));
    out = securityBearerTokenPattern().removeAll(out, QStringLiteral("Bearer [redacted]"));
    QString assigned;
    // End of the last match, up to which the text has been copied. The loop keeps the name as
    // written but drops the quotes and the separator: secret = "abcdefgh" becomes secret:
    // [redacted].
    qsizetype last = 0;
    auto it = securityApiKeyAssignmentPattern().globalMatch(out);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        assigned += QStringView(out).mid(last, m.capturedStart() - last);
        assigned += m.captured(1) + QStringLiteral(": [redacted]");
        last = m.capturedEnd();
    }
    // A match is never empty, so its end is above zero and zero here means there was none.
    if (last == 0)
        return out;
    assigned += QStringView(out).mid(last);
    return assigned;
}

Json AiSecurityRules::redactSecretsInValue(const Json &value)
{
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        const QString masked = redactSecrets(text);
        // An unchanged text returns the original value, so its bytes do not depend on the trip
        // through QString.
        return masked == text ? value : Json(masked.toStdString());
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json &element : value)
            out.push_back(redactSecretsInValue(element));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it)
            out[it.key()] = redactSecretsInValue(it.value());
        return out;
    }
    return value;
}

} // namespace orvane
