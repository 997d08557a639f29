#include "app/ai/model/ai_text_pattern.h"

#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ecma_white_space.h"
#include "app/core/log.h"

namespace orvane {

QString AiTextPattern::translate(const QString &ecmaPattern, bool multiLine)
{
    // ECMAScript's white space beyond PCRE2's ASCII "\s".
    static const QString kExtraSpaceChars = EcmaWhiteSpace::patternClassExtra();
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

namespace {

// The bars that part the branches of the group whose content starts at
// `from` (the whole pattern from 0), and the offset of the ")" that closes
// the group, or -1 when it runs to the end.
struct GroupScan {
    QList<qsizetype> bars;
    qsizetype close = -1;
};

GroupScan scanGroup(const QString &pattern, qsizetype from)
{
    GroupScan scan;
    int depth = 0;
    bool inClass = false;
    for (qsizetype i = from; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (inClass) {
            inClass = c != QLatin1Char(']');
        } else if (c == QLatin1Char('[')) {
            inClass = true;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (depth == 0) {
                scan.close = i;
                return scan;
            }
            --depth;
        } else if (c == QLatin1Char('|') && depth == 0) {
            scan.bars.append(i);
        }
    }
    return scan;
}

// Where the pattern has an alternative at its top level, a "^" starts one
// branch only.
bool hasTopLevelAlternative(const QString &pattern)
{
    return !scanGroup(pattern, 0).bars.isEmpty();
}

// The ASCII literal right after a leading "^", less a last character a
// quantifier makes optional.
QString anchoredLiteral(const QString &pattern)
{
    if (!pattern.startsWith(QLatin1Char('^')) || hasTopLevelAlternative(pattern))
        return QString();
    static const QLatin1String kSpecial("\\.*+?()[]{}|^$");
    QString out;
    for (qsizetype i = 1; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c.unicode() >= 128 || c.unicode() < 32 || kSpecial.contains(c))
            break;
        out += c;
    }
    const qsizetype end = 1 + out.size();
    if (!out.isEmpty() && end < pattern.size()) {
        const QChar next = pattern.at(end);
        if (next == QLatin1Char('?') || next == QLatin1Char('*') || next == QLatin1Char('+')
            || next == QLatin1Char('{'))
            out.chop(1);
    }
    return out;
}

// The ASCII literals one of which must start a text that a pattern opening
// on a group of branches ("^(?:abc|xyz)...", "^(abc|xyz)...") matches: each
// branch's own anchored literal. None when a branch has no literal, or the
// group may be skipped or repeated.
QStringList groupLiterals(const QString &pattern)
{
    qsizetype i = 1;
    if (i >= pattern.size() || pattern.at(i) != QLatin1Char('('))
        return {};
    ++i;
    if (i < pattern.size() && pattern.at(i) == QLatin1Char('?')) {
        if (i + 1 >= pattern.size() || pattern.at(i + 1) != QLatin1Char(':'))
            return {};
        i += 2;
    }
    const GroupScan scan = scanGroup(pattern, i);
    if (scan.close < 0)
        return {};
    QStringList branches;
    qsizetype branchStart = i;
    for (const qsizetype bar : scan.bars) {
        branches.append(pattern.mid(branchStart, bar - branchStart));
        branchStart = bar + 1;
    }
    branches.append(pattern.mid(branchStart, scan.close - branchStart));
    i = scan.close;
    if (i + 1 < pattern.size()) {
        const QChar after = pattern.at(i + 1);
        if (after == QLatin1Char('?') || after == QLatin1Char('*') || after == QLatin1Char('+')
            || after == QLatin1Char('{'))
            return {};
    }
    QStringList literals;
    for (const QString &branch : branches) {
        const QString literal = anchoredLiteral(QLatin1Char('^') + branch);
        if (literal.isEmpty())
            return {};
        literals.append(literal);
    }
    return literals;
}

} // namespace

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
    if (!multiLine && ecmaPattern.startsWith(QLatin1Char('^')) && !hasTopLevelAlternative(ecmaPattern)) {
        const QString literal = anchoredLiteral(ecmaPattern);
        _anchoredPrefixes = literal.isEmpty() ? groupLiterals(ecmaPattern) : QStringList{literal};
        _prefixCase = (flags & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    } else {
        // Elsewhere a match still holds the literal the pattern opens with;
        // a leading word boundary takes no units.
        const qsizetype start = ecmaPattern.startsWith(QLatin1String("\\b")) ? 2 : 0;
        const QString literal = anchoredLiteral(QLatin1Char('^') + ecmaPattern.mid(start));
        if (literal.size() >= 2) {
            _requiredLiteral = ((flags & CaseInsensitive) ? literal.toLower() : literal).toLatin1();
            _prefixCase = (flags & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        }
    }
}

bool AiTextPattern::mayMatch(const QString &text) const
{
    if (!_requiredLiteral.isEmpty()) {
        const QLatin1String literal(_requiredLiteral);
        return _prefixCase == Qt::CaseInsensitive ? AiTextFind::containsIgnoringCase(text, literal)
                                                  : AiTextFind::contains(text, literal);
    }
    if (_anchoredPrefixes.isEmpty())
        return true;
    if (text.isEmpty())
        return false;
    // The prefixes are ASCII: a text's first unit in ASCII that is not the
    // prefix's own (lowered on both sides when case is ignored) rules the
    // prefix out without the full comparison, which folds every unit. A
    // first unit outside ASCII may fold onto an ASCII letter, so it is
    // compared in full.
    const auto lowered = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    const char16_t first = text.front().unicode();
    const bool caseless = _prefixCase == Qt::CaseInsensitive;
    for (const QString &prefix : _anchoredPrefixes) {
        const char16_t lead = prefix.front().unicode();
        if (caseless ? (first < 128 && lowered(first) != lowered(lead)) : first != lead)
            continue;
        if (text.startsWith(prefix, _prefixCase))
            return true;
    }
    return false;
}

namespace {

// Whether any unit is half of a surrogate pair. Most subjects have none.
// Whole blocks of a fixed length are tested without a branch per unit, in a
// loop the compiler turns into vector instructions; the validity check
// walks unit by unit.
bool holdsSurrogate(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    constexpr qsizetype kBlock = 64;
    qsizetype i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        // Lanes of the unit's own width: a wider mark would be widened
        // lane by lane before it is merged.
        char16_t any = 0;
        for (qsizetype j = 0; j < kBlock; ++j)
            any |= char16_t((units[i + j] & 0xF800) ^ 0xD800) == 0 ? char16_t(0xFFFF) : char16_t(0);
        if (any)
            return true;
    }
    for (; i < n; ++i) {
        if ((units[i] & 0xF800u) == 0xD800u)
            return true;
    }
    return false;
}

} // namespace

QString AiTextPattern::matchable(const QString &text)
{
    if (!holdsSurrogate(text) || QStringView(text).isValidUtf16())
        return text;
    QString copy = text;
    const qsizetype n = copy.size();
    QChar *units = copy.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (units[i].isHighSurrogate() && i + 1 < n && units[i + 1].isLowSurrogate())
            ++i;
        else if (units[i].isSurrogate())
            units[i] = QChar::ReplacementCharacter;
    }
    return copy;
}

QRegularExpressionMatch AiTextPattern::match(const QString &text, qsizetype from) const
{
    // A match made empty allocates; one shared empty answer serves every
    // text told apart by its start.
    static const QRegularExpressionMatch kNoMatch;
    if (!mayMatch(text))
        return kNoMatch;
    return _regex.match(matchable(text), from, QRegularExpression::NormalMatch,
                        QRegularExpression::DontCheckSubjectStringMatchOption);
}

QRegularExpressionMatchIterator AiTextPattern::globalMatch(const QString &text, qsizetype from) const
{
    // An empty subject holds no match of a pattern that needs a literal.
    if (!mayMatch(text))
        return _regex.globalMatch(QString());
    return _regex.globalMatch(matchable(text), from, QRegularExpression::NormalMatch,
                              QRegularExpression::DontCheckSubjectStringMatchOption);
}

QString AiTextPattern::rewrite(const QString &text,
                              const std::function<void(QString &, const QRegularExpressionMatch &)> &put) const
{
    QString out;
    qsizetype last = 0;
    auto it = globalMatch(text);
    bool any = false;
    while (it.hasNext()) {
        const auto m = it.next();
        any = true;
        out += QStringView(text).mid(last, m.capturedStart() - last);
        put(out, m);
        last = m.capturedEnd();
    }
    if (!any)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

QString AiTextPattern::removeAll(const QString &text, const QString &with) const
{
    return rewrite(text, [&with](QString &out, const QRegularExpressionMatch &) { out += with; });
}

QString AiTextPattern::replace(const QString &text, const QString &with) const
{
    return rewrite(text, [&text, &with](QString &out, const QRegularExpressionMatch &m) {
        for (qsizetype i = 0; i < with.size(); ++i) {
            const QChar c = with.at(i);
            if (c != QLatin1Char('\\') || i + 1 >= with.size() || !with.at(i + 1).isDigit()) {
                out += c;
                continue;
            }
            // "\N" and, where the group exists, "\NN", as QString::replace.
            int group = with.at(++i).digitValue();
            if (i + 1 < with.size() && with.at(i + 1).isDigit()) {
                const int two = group * 10 + with.at(i + 1).digitValue();
                if (two <= m.lastCapturedIndex()) {
                    group = two;
                    ++i;
                }
            }
            // The text's own units: captures come from the copy.
            if (m.capturedStart(group) >= 0)
                out += QStringView(text).mid(m.capturedStart(group), m.capturedLength(group));
        }
    });
}

QStringList AiTextPattern::split(const QString &text, Qt::SplitBehavior behavior) const
{
    QStringList parts;
    qsizetype last = 0;
    auto it = globalMatch(text);
    const auto add = [&](qsizetype from, qsizetype to) {
        if (to > from || !behavior.testFlag(Qt::SkipEmptyParts))
            parts.append(text.mid(from, to - from));
    };
    while (it.hasNext()) {
        const auto m = it.next();
        add(last, m.capturedStart());
        last = m.capturedEnd();
    }
    add(last, text.size());
    return parts;
}

} // namespace orvane
