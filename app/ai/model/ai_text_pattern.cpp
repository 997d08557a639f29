#include "app/ai/model/ai_text_pattern.h"

#include "app/core/log.h"

namespace orvane {
namespace {

// ECMAScript's white space beyond PCRE2's ASCII "\s": no-break space, the
// Unicode space separators, line and paragraph separators and the BOM.
const QString kExtraSpaceChars = QStringLiteral(
    "\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");

} // namespace

QString AiTextPattern::translate(const QString &ecmaPattern, bool multiLine)
{
    QString out;
    out.reserve(ecmaPattern.size() + 32);
    bool inClass = false;
    for (qsizetype i = 0; i < ecmaPattern.size(); ++i) {
        const QChar c = ecmaPattern.at(i);
        if (c == QLatin1Char('\\') && i + 1 < ecmaPattern.size()) {
            const QChar next = ecmaPattern.at(i + 1);
            ++i;
            if (next == QLatin1Char('s')) {
                out += inClass ? QStringLiteral("\\s") + kExtraSpaceChars
                               : QStringLiteral("[\\s") + kExtraSpaceChars + QLatin1Char(']');
            } else if (next == QLatin1Char('S') && !inClass) {
                out += QStringLiteral("[^\\s") + kExtraSpaceChars + QLatin1Char(']');
            } else {
                out += c;
                out += next;
            }
            continue;
        }
        if (inClass) {
            if (c == QLatin1Char(']'))
                inClass = false;
            out += c;
            continue;
        }
        if (c == QLatin1Char('[')) {
            inClass = true;
            out += c;
            // A "]" right after "[" or "[^" is a literal member in PCRE2 but
            // an empty class in ECMAScript; the markup patterns use neither.
            continue;
        }
        if (c == QLatin1Char('$') && !multiLine) {
            out += QStringLiteral("\\z");
            continue;
        }
        out += c;
    }
    return out;
}

AiTextPattern::AiTextPattern(const QString &ecmaPattern, int flags)
{
    const bool multiLine = flags & MultiLine;
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (multiLine)
        options |= QRegularExpression::MultilineOption;
    if (flags & CaseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    _regex = QRegularExpression(translate(ecmaPattern, multiLine), options);
    if (!_regex.isValid())
        log(QStringLiteral("AiTextPattern: invalid pattern %1: %2").arg(ecmaPattern, _regex.errorString()));
    _regex.optimize();
}

QRegularExpressionMatch AiTextPattern::match(const QString &text, qsizetype from) const
{
    return _regex.match(text, from);
}

QRegularExpressionMatchIterator AiTextPattern::globalMatch(const QString &text, qsizetype from) const
{
    return _regex.globalMatch(text, from);
}

QString AiTextPattern::removeAll(const QString &text, const QString &with) const
{
    QString out;
    qsizetype last = 0;
    auto it = _regex.globalMatch(text);
    bool any = false;
    while (it.hasNext()) {
        const auto m = it.next();
        any = true;
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += with;
        last = m.capturedEnd();
    }
    if (!any)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

} // namespace orvane
