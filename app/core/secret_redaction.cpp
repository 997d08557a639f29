#include "app/core/secret_redaction.h"

#include <array>
#include <optional>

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

// Scheme words of a header value. The first two carry one token68, which is
// all that is masked; after the others the whole value is.
constexpr std::array<QLatin1StringView, 7> redactionSchemeWords{
    QLatin1StringView("bearer"), QLatin1StringView("basic"), QLatin1StringView("digest"),
    QLatin1StringView("negotiate"), QLatin1StringView("ntlm"), QLatin1StringView("token"),
    QLatin1StringView("oauth"),
};
constexpr int redactionToken68Schemes = 2;

// Every scan below moves forward through the text and looks back or ahead
// only a bounded way, so masking takes time in proportion to the text: it
// runs over whole reply bodies of megabytes.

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

bool redactionIsLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool redactionIsDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// A word character of an address or a name (ASCII only, as in a URL).
bool redactionIsWordChar(QChar c) { return redactionIsLetter(c) || redactionIsDigit(c) || c == u'_'; }

bool redactionIsNameStart(QChar c) { return redactionIsLetter(c) || c == u'_'; }

bool redactionIsNameChar(QChar c) { return redactionIsWordChar(c) || c == u'.' || c == u'-'; }

bool redactionIsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return redactionIsDigit(c) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool redactionIsBlank(QChar c) { return c == u' ' || c == u'\t'; }

bool redactionIsQuoteChar(QChar c) { return c == u'"' || c == u'\''; }

bool redactionIsToken68Char(QChar c) { return redactionIsWordChar(c) || QStringView(u"-._~+/").contains(c); }

bool redactionStopsBareValue(QChar c)
{
    switch (c.unicode()) {
    case '&': case ';': case '#': case '"': case '\'': case '<': case '>': case ',': case '}': case ']': case ')':
        return true;
    default:
        return c.isSpace();
    }
}

bool redactionHasWordAt(const QString &text, qsizetype pos, QLatin1StringView word)
{
    return pos + word.size() <= text.size() &&
           QStringView(text).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Copies the text with some of its spans replaced by the marker; spans come
// in order and do not overlap.
class RedactionWriter {
public:
    RedactionWriter(const QString &text, const QString &marker) : m_text(text), m_marker(marker) {}

    void mask(qsizetype start, qsizetype end)
    {
        if (!m_masked)
            m_out.reserve(m_text.size());
        m_masked = true;
        m_out += QStringView(m_text).mid(m_copied, start - m_copied);
        m_out += m_marker;
        m_copied = end;
    }

    QString finish()
    {
        if (!m_masked)
            return m_text;
        m_out += QStringView(m_text).mid(m_copied);
        return m_out;
    }

private:
    const QString &m_text;
    const QString &m_marker;
    QString m_out;
    qsizetype m_copied = 0;
    bool m_masked = false;
};

// "Bearer <token>" anywhere, with or without a header name before it.
QString redactionBearerTokens(const QString &text, const QString &marker)
{
    static constexpr QLatin1StringView bearer("bearer");
    RedactionWriter writer(text, marker);
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if ((text.at(i) != u'b' && text.at(i) != u'B') || (i > 0 && redactionIsWordChar(text.at(i - 1))) ||
            !redactionHasWordAt(text, i, bearer)) {
            ++i;
            continue;
        }
        qsizetype j = i + bearer.size();
        const qsizetype blanks = j;
        while (j < size && redactionIsBlank(text.at(j)))
            ++j;
        const qsizetype start = j;
        while (j < size && redactionIsToken68Char(text.at(j)))
            ++j;
        if (start == blanks || j == start) {
            i = qMax(i + 1, start);
            continue;
        }
        while (j < size && text.at(j) == u'=')
            ++j;
        writer.mask(start, j);
        i = j;
    }
    return writer.finish();
}

bool redactionIsSchemeChar(QChar c) { return redactionIsWordChar(c) || c == u'+' || c == u'.' || c == u'-'; }

bool redactionStopsUserInfo(QChar c) { return c.isSpace() || QStringView(u"/?#@\"'<>").contains(c); }

// The password of an address: "scheme://user:<password>@host".
QString redactionAddressPasswords(const QString &text, const QString &marker)
{
    RedactionWriter writer(text, marker);
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i + 2 < size) {
        if (text.at(i) != u':' || text.at(i + 1) != u'/' || text.at(i + 2) != u'/') {
            ++i;
            continue;
        }
        // A scheme: a letter at the start of a word, then scheme characters.
        bool scheme = false;
        for (qsizetype k = i - 1; k >= 0 && redactionIsSchemeChar(text.at(k)); --k) {
            if (redactionIsLetter(text.at(k)) && (k == 0 || !redactionIsWordChar(text.at(k - 1))))
                scheme = true;
        }
        qsizetype j = i + 3;
        i = j;
        if (!scheme)
            continue;
        while (j < size && !redactionStopsUserInfo(text.at(j)) && text.at(j) != u':')
            ++j;
        if (j >= size || text.at(j) != u':')
            continue;
        const qsizetype start = ++j;
        while (j < size && !redactionStopsUserInfo(text.at(j)))
            ++j;
        if (j == start || j >= size || text.at(j) != u'@')
            continue;
        writer.mask(start, j);
        i = j + 1;
    }
    return writer.finish();
}

// A quote as it stands: plain, or escaped by a run of backslashes when the
// text is a string inside a string ("{\"token\":\"...\"}").
struct RedactionQuote {
    QChar ch;
    qsizetype depth = 0;
};

std::optional<RedactionQuote> redactionQuoteAt(const QString &text, qsizetype pos)
{
    qsizetype i = pos;
    while (i < text.size() && text.at(i) == u'\\')
        ++i;
    if (i < text.size() && redactionIsQuoteChar(text.at(i)))
        return RedactionQuote{text.at(i), i - pos};
    return std::nullopt;
}

struct RedactionSpan {
    qsizetype start = 0;
    qsizetype end = 0;
    bool quoted = false;
};

// The inside of a quoted value whose opening quote ends just before `pos`,
// up to its closing quote or the end of the line. At depth d, a quote that
// follows a run of r backslashes closes when r mod (2d + 2) is d (the last d
// escape the quote, the others are escaped backslashes of the value); other
// runs of d or more escape it, and a shorter run ends the string around it,
// and this one with it.
RedactionSpan redactionQuotedSpan(const QString &text, qsizetype pos, RedactionQuote quote)
{
    const qsizetype size = text.size();
    const qsizetype cycle = 2 * quote.depth + 2;
    // Single quotes of printed maps know no escapes.
    const bool escapes = quote.ch == u'"' || quote.depth > 0;
    qsizetype i = pos;
    while (i < size && text.at(i) != u'\n') {
        if (text.at(i) == quote.ch)
            return {pos, i, true};
        if (text.at(i) != u'\\' || !escapes) {
            ++i;
            continue;
        }
        const qsizetype run = i;
        while (i < size && text.at(i) == u'\\')
            ++i;
        if (i >= size || text.at(i) != quote.ch)
            continue;
        const qsizetype backslashes = i - run;
        if (backslashes < quote.depth)
            return {pos, run, true};
        if (backslashes % cycle == quote.depth)
            return {pos, i - quote.depth, true};
        ++i;
    }
    return {pos, i, true};
}

// The value that starts at `pos`: a quoted string, or a bare run up to the
// next separator, or, for header values, up to the end of the line. An
// object or list is no value: its members get their own turn.
RedactionSpan redactionValueSpan(const QString &text, qsizetype pos, bool toLineEnd)
{
    const qsizetype size = text.size();
    if (pos >= size)
        return {pos, pos, false};
    if (const std::optional<RedactionQuote> quote = redactionQuoteAt(text, pos))
        return redactionQuotedSpan(text, pos + quote->depth + 1, *quote);
    const QChar first = text.at(pos);
    if (first == u'{' || first == u'[')
        return {pos, pos, false};
    qsizetype i = pos;
    if (toLineEnd) {
        while (i < size && text.at(i) != u'\n' && text.at(i) != u'\r')
            ++i;
        return {pos, i, false};
    }
    while (i < size && !redactionStopsBareValue(text.at(i))) {
        if (text.at(i) != u'\\') {
            ++i;
            continue;
        }
        // An escaped quote ends the value as a plain one would.
        const qsizetype run = i;
        while (i < size && text.at(i) == u'\\')
            ++i;
        if (i < size && redactionIsQuoteChar(text.at(i)))
            return {pos, run, false};
    }
    return {pos, i, false};
}

// In a header value the scheme word stays readable ("Basic <redacted>"); the
// schemes whose credential is one token68 end there, the others run to the
// end of the value.
void redactionSkipScheme(const QString &text, RedactionSpan &span)
{
    for (std::size_t w = 0; w < redactionSchemeWords.size(); ++w) {
        const QLatin1StringView word = redactionSchemeWords[w];
        qsizetype i = span.start + word.size();
        if (i >= span.end || !redactionHasWordAt(text, span.start, word) || !redactionIsBlank(text.at(i)))
            continue;
        while (i < span.end && redactionIsBlank(text.at(i)))
            ++i;
        span.start = i;
        if (w >= redactionToken68Schemes || span.quoted)
            return;
        while (i < span.end && (redactionIsToken68Char(text.at(i)) || text.at(i) == u'='))
            ++i;
        span.end = i;
        return;
    }
}

// A value that already reads as a marker stays, whichever marker masked it,
// so a line masked for a stored document keeps its marker in the log.
bool redactionIsMarker(QStringView value, const QString &marker)
{
    return value == marker || value == SecretRedaction::mask || value == u"<redacted>";
}

// A plural credential word alone before a colon heads a list in prose
// ("... keys: " and an error), not a field holding one credential.
bool redactionIsHeading(QStringView lower)
{
    if (!lower.endsWith(u's'))
        return false;
    const QStringView singular = lower.chopped(1);
    for (QLatin1StringView word : redactionCredentialWords) {
        if (singular == word)
            return true;
    }
    for (QLatin1StringView word : redactionHeaderWords) {
        if (singular == word)
            return true;
    }
    return false;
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

// Past the separator of a name ending just before `pos` ("=", ":" or an
// encoded "=") and the blanks around it; after a colon the value may sit on
// the next line (printed JSON), an escaped line break included. None when no
// separator follows.
std::optional<qsizetype> redactionSeparatorEnd(const QString &text, qsizetype pos)
{
    const qsizetype size = text.size();
    qsizetype i = pos;
    while (i < size && redactionIsBlank(text.at(i)))
        ++i;
    if (i >= size)
        return std::nullopt;
    bool colon = false;
    if (text.at(i) == u':' || text.at(i) == u'=') {
        colon = text.at(i) == u':';
        ++i;
    } else if (redactionHasWordAt(text, i, QLatin1StringView("%3D"))) {
        i += 3;
    } else {
        return std::nullopt;
    }
    for (;;) {
        if (i < size && (colon ? text.at(i).isSpace() : redactionIsBlank(text.at(i))))
            ++i;
        else if (colon && i + 1 < size && text.at(i) == u'\\' && (text.at(i + 1) == u'n' || text.at(i + 1) == u'r'))
            i += 2;
        else
            return i;
    }
}

// A command-line flag whose name ends at `nameEnd` and starts at
// `nameStart` after one or two dashes ("--password hunter2", also as a
// printed argument list: "--password", "hunter2"). Gives where its value
// starts.
std::optional<qsizetype> redactionFlagValueStart(const QString &text, qsizetype nameStart, qsizetype nameEnd)
{
    qsizetype dashes = nameStart;
    while (dashes > 0 && nameStart - dashes < 2 && text.at(dashes - 1) == u'-')
        --dashes;
    if (dashes == nameStart)
        return std::nullopt;
    if (dashes > 0) {
        const QChar before = text.at(dashes - 1);
        if (redactionIsNameChar(before))
            return std::nullopt;
    }
    const qsizetype size = text.size();
    qsizetype i = nameEnd;
    bool apart = false;
    if (i < size && redactionIsQuoteChar(text.at(i)))
        ++i;
    if (i < size && text.at(i) == u',') {
        ++i;
        apart = true;
    }
    while (i < size && redactionIsBlank(text.at(i))) {
        ++i;
        apart = true;
    }
    if (!apart || i >= size || redactionHasWordAt(text, i, QLatin1StringView("--")))
        return std::nullopt;
    return i;
}

// A name may start where no word character precedes it, or right after an
// encoded character ("%3Ftoken%3D...").
bool redactionNameMayStart(const QString &text, qsizetype i)
{
    if (i == 0 || !redactionIsWordChar(text.at(i - 1)))
        return true;
    return i >= 3 && text.at(i - 3) == u'%' && redactionIsHexDigit(text.at(i - 2)) &&
           redactionIsHexDigit(text.at(i - 1));
}

qsizetype redactionNameEnd(const QString &text, qsizetype i)
{
    while (i < text.size() && redactionIsNameChar(text.at(i)))
        ++i;
    return i;
}

struct RedactionQuotedName {
    qsizetype start = 0;
    qsizetype end = 0;
    // Just past the closing quote.
    qsizetype closed = 0;
};

// A quoted name ("token", or \"token\" inside a string) that starts at `i`.
std::optional<RedactionQuotedName> redactionQuotedName(const QString &text, qsizetype i)
{
    const std::optional<RedactionQuote> quote = redactionQuoteAt(text, i);
    if (!quote)
        return std::nullopt;
    const qsizetype start = i + quote->depth + 1;
    if (start >= text.size() || !redactionIsNameStart(text.at(start)))
        return std::nullopt;
    const qsizetype end = redactionNameEnd(text, start);
    const std::optional<RedactionQuote> closing = redactionQuoteAt(text, end);
    if (!closing || closing->ch != quote->ch || closing->depth != quote->depth)
        return std::nullopt;
    return RedactionQuotedName{start, end, end + closing->depth + 1};
}

// Masks the values of credential names.
class RedactionNamedValues {
public:
    RedactionNamedValues(const QString &text, const QString &marker)
        : m_text(text), m_marker(marker), m_writer(text, marker)
    {
    }

    QString run()
    {
        const qsizetype size = m_text.size();
        qsizetype i = 0;
        while (i < size) {
            if (!redactionNameMayStart(m_text, i)) {
                ++i;
                continue;
            }
            const QChar c = m_text.at(i);
            if ((redactionIsQuoteChar(c) || c == u'\\') && (i == 0 || m_text.at(i - 1) != u'\\')) {
                if (const auto name = redactionQuotedName(m_text, i)) {
                    if (const auto valueStart = redactionSeparatorEnd(m_text, name->closed)) {
                        i = value(name->start, name->end, *valueStart, false);
                        continue;
                    }
                }
                ++i;
                continue;
            }
            if (!redactionIsNameStart(c)) {
                ++i;
                continue;
            }
            const qsizetype end = redactionNameEnd(m_text, i);
            if (const auto valueStart = redactionSeparatorEnd(m_text, end)) {
                i = value(i, end, *valueStart, false);
                continue;
            }
            if (const auto flagValue = redactionFlagValueStart(m_text, i, end)) {
                i = qMax(end, value(i, end, *flagValue, true));
                continue;
            }
            i = end;
        }
        return m_writer.finish();
    }

private:
    // Masks the value at `pos` when the name calls for it; gives where the
    // scan goes on.
    qsizetype value(qsizetype nameStart, qsizetype nameEnd, qsizetype pos, bool flag)
    {
        const QString lower = m_text.mid(nameStart, nameEnd - nameStart).toLower();
        const bool unquotedColon = nameEnd + 1 < m_text.size() && m_text.at(nameEnd) == u':' &&
                                   redactionIsBlank(m_text.at(nameEnd + 1));
        if (!flag && unquotedColon && redactionIsHeading(lower))
            return pos;
        RedactionSpan span;
        if (!flag && redactionIsHeaderName(lower)) {
            span = redactionValueSpan(m_text, pos, true);
            redactionSkipScheme(m_text, span);
        } else if (SecretRedaction::isCredentialName(lower)) {
            span = redactionValueSpan(m_text, pos, false);
            if (redactionIsTokenCount(lower, QStringView(m_text).mid(span.start, span.end - span.start)))
                return pos;
        } else {
            return flag ? nameEnd : pos;
        }
        if (span.end <= span.start ||
            redactionIsMarker(QStringView(m_text).mid(span.start, span.end - span.start), m_marker))
            return flag ? nameEnd : qMax(pos, span.end);
        m_writer.mask(span.start, span.end);
        return qMax(pos, span.end);
    }

    const QString &m_text;
    const QString &m_marker;
    RedactionWriter m_writer;
};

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
    QString out = redactionBearerTokens(text, marker);
    out = redactionAddressPasswords(out, marker);
    return RedactionNamedValues(out, marker).run();
}

} // namespace orvane
