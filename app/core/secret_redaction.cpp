#include "app/core/secret_redaction.h"

#include <QRegularExpression>

#include <array>

namespace orvane {

namespace {

// A name ending in one of these words, alone or plural, names a credential.
constexpr std::array<QLatin1StringView, 11> redactionCredentialWords{
    QLatin1StringView("token"),     QLatin1StringView("key"),       QLatin1StringView("secret"),
    QLatin1StringView("password"),  QLatin1StringView("passwd"),    QLatin1StringView("passphrase"),
    QLatin1StringView("signature"), QLatin1StringView("sig"),       QLatin1StringView("credential"),
    QLatin1StringView("auth"),      QLatin1StringView("jwt"),
};

// Headers whose whole value is the credential, scheme word aside.
constexpr std::array<QLatin1StringView, 2> redactionHeaderWords{
    QLatin1StringView("authorization"),
    QLatin1StringView("cookie"),
};

bool redactionEndsInWord(QStringView lower, QLatin1StringView word)
{
    if (lower.endsWith(word))
        return true;
    return lower.endsWith(u's') && lower.chopped(1).endsWith(word);
}

bool redactionIsHeaderName(QStringView lower)
{
    for (QLatin1StringView word : redactionHeaderWords) {
        if (redactionEndsInWord(lower, word))
            return true;
    }
    return false;
}

struct RedactionSpan {
    qsizetype start = 0;
    qsizetype end = 0;
    bool quoted = false;
};

bool redactionStopsBareValue(QChar c)
{
    switch (c.unicode()) {
    case '&': case ';': case '#': case '"': case '\'': case '<': case '>': case ',': case '}': case ']': case ')':
        return true;
    default:
        return c.isSpace();
    }
}

// The value that starts at `pos`: a quoted string (escapes skipped), or a
// bare run up to the next separator, or, for header values, up to the end of
// the line. An object or list is no value: its members get their own turn.
RedactionSpan redactionValueSpan(const QString &text, qsizetype pos, bool toLineEnd)
{
    const qsizetype size = text.size();
    if (pos >= size)
        return {pos, pos, false};
    const QChar first = text.at(pos);
    if (first == u'"' || first == u'\'') {
        qsizetype i = pos + 1;
        while (i < size && text.at(i) != first && text.at(i) != u'\n') {
            if (text.at(i) == u'\\' && first == u'"')
                ++i;
            ++i;
        }
        return {pos + 1, qMin(i, size), true};
    }
    if (first == u'{' || first == u'[')
        return {pos, pos, false};
    qsizetype i = pos;
    if (toLineEnd) {
        while (i < size && text.at(i) != u'\n' && text.at(i) != u'\r')
            ++i;
    } else {
        while (i < size && !redactionStopsBareValue(text.at(i)))
            ++i;
    }
    return {pos, i, false};
}

// In a header value the scheme word stays readable ("Basic <redacted>"); the
// schemes whose credential is one token68 end there, the others run to the
// end of the value.
void redactionSkipScheme(const QString &text, RedactionSpan &span)
{
    static const QRegularExpression scheme(
        QStringLiteral(R"(\G(?:(Bearer|Basic)|Digest|Negotiate|NTLM|Token|OAuth)[ \t]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = scheme.match(text, span.start);
    if (!m.hasMatch() || m.capturedEnd(0) > span.end)
        return;
    span.start = m.capturedEnd(0);
    if (m.capturedLength(1) == 0 || span.quoted)
        return;
    qsizetype i = span.start;
    while (i < span.end && (text.at(i).isLetterOrNumber() || QStringView(u"-._~+/=").contains(text.at(i))))
        ++i;
    span.end = i;
}

bool redactionIsTokenCount(QStringView lower, QStringView value)
{
    if (!lower.endsWith(u"tokens") || value.isEmpty())
        return false;
    for (QChar c : value) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

QString redactionReplaceGroup(const QString &text, const QRegularExpression &pattern, int group, const QString &marker)
{
    QString out;
    qsizetype copied = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(copied, m.capturedStart(group) - copied);
        out += marker;
        copied = m.capturedEnd(group);
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

QString redactionNamedValues(const QString &text, const QString &marker)
{
    // A name (quoted or not) and its separator: "=", ":" or an encoded "=".
    // A name may follow an encoded character ("%3Ftoken%3D...").
    static const QRegularExpression named(
        QStringLiteral(R"((?:(?<![A-Za-z0-9_])|(?<=%[0-9A-Fa-f]{2}))(["']?)([A-Za-z_][A-Za-z0-9_.\-]*)\1)"
                       R"([ \t]*(?:[:=]|%3[Dd])[ \t]*)"));
    QString out;
    qsizetype copied = 0;
    qsizetype pos = 0;
    for (;;) {
        const QRegularExpressionMatch m = named.match(text, pos);
        if (!m.hasMatch())
            break;
        pos = m.capturedEnd(0);
        const QString lower = m.captured(2).toLower();
        RedactionSpan span;
        if (redactionIsHeaderName(lower)) {
            span = redactionValueSpan(text, pos, true);
            redactionSkipScheme(text, span);
        } else if (SecretRedaction::isCredentialName(lower)) {
            span = redactionValueSpan(text, pos, false);
            if (redactionIsTokenCount(lower, QStringView(text).mid(span.start, span.end - span.start)))
                continue;
        } else {
            continue;
        }
        if (span.end <= span.start)
            continue;
        out += QStringView(text).mid(copied, span.start - copied);
        out += marker;
        copied = span.end;
        pos = qMax(pos, span.end);
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

bool SecretRedaction::isCredentialName(QStringView name)
{
    const QString lower = name.toString().toLower();
    for (QLatin1StringView word : redactionCredentialWords) {
        if (redactionEndsInWord(lower, word))
            return true;
    }
    return redactionIsHeaderName(lower);
}

QString SecretRedaction::redact(const QString &text, const QString &marker)
{
    if (text.isEmpty())
        return text;
    // A bearer token is one anywhere, with or without a header name before it.
    static const QRegularExpression bearer(QStringLiteral(R"(\bBearer[ \t]+([A-Za-z0-9\-._~+/]+=*))"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression userInfo(
        QStringLiteral(R"(\b[A-Za-z][A-Za-z0-9+.\-]*://[^\s/?#@:"'<>]*:([^\s/?#@"'<>]+)@)"));
    QString out = redactionReplaceGroup(text, bearer, 1, marker);
    out = redactionReplaceGroup(out, userInfo, 1, marker);
    return redactionNamedValues(out, marker);
}

} // namespace orvane
