/*
 * Cuts one line of text into consecutive pieces, each with a class name, using a scanning loop
 * picked by the grammar's shape. A loop looks at the character under m_pos, asks a const helper
 * where that token ends and hands the end to put, the one place that records a piece and moves the
 * cursor. Pieces therefore come out in order and without gaps, and reaching the end of the line is
 * all that run has to check. No state is carried from one line to the next: an object is built for
 * one text and gives its pieces once.
 */
#include "scrivet/highlight/highlight_lexer.h"

#include <QStringView>

namespace orvane {

namespace {

bool lexerIsHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

const QString kLexerCodeOperators = QStringLiteral("+-*/%=<>!&|^~?:");
const QString kLexerCodePunctuation = QStringLiteral("(){}[];,.");
const QString kLexerJsonPunctuation = QStringLiteral("{}[],:");

} // namespace

const LexerClassNames &LexerClassNames::get()
{
    static const LexerClassNames names;
    return names;
}

// The lexer keeps references to the grammar and its table and a bare pointer into text, so both
// must outlive it and text must stay unchanged while it runs.
HighlightLexer::HighlightLexer(const HighlightGrammar &grammar, const QString &text)
    : m_grammar(grammar), m_table(grammar.table()), m_s(text.constData()), m_n(text.size())
{
}

HighlightPieces HighlightLexer::run()
{
    switch (m_table.shape) {
    case HighlightGrammar::Shape::Code: code(); break;
    case HighlightGrammar::Shape::Stylesheet: stylesheet(); break;
    case HighlightGrammar::Shape::Markup: markup(); break;
    case HighlightGrammar::Shape::Json: json(); break;
    case HighlightGrammar::Shape::Yaml: yaml(); break;
    }
    // An empty line passes with no pieces, since both sides are 0.
    if (m_pos != m_n)
        throw HighlightError("the " + m_grammar.name().toStdString() + " grammar stopped before the line's end");
    return std::move(m_out);
}

// Takes the text from m_pos up to but not including end. An end at or before m_pos records
// nothing, so callers may pass a stretch that turns out empty; one past the line is cut to m_n.
void HighlightLexer::put(qsizetype end, const QString &className)
{
    end = qMin(end, m_n);
    if (end <= m_pos)
        return;
    // A piece that touches the last one and has the same class lengthens it. For "==" at 3 the
    // first call appends {3, 1} and the second makes it {3, 2}, so callers can emit operators one
    // character at a time.
    if (!m_out.isEmpty()) {
        HighlightPiece &last = m_out.last();
        if (last.className == className && last.start + last.length == m_pos) {
            last.length += end - m_pos;
            m_pos = end;
            return;
        }
    }
    m_out.append({m_pos, end - m_pos, className});
    m_pos = end;
}

bool HighlightLexer::startsWith(qsizetype i, const QString &s) const
{
    // An empty marker never matches. Otherwise a grammar with no line comment would have any
    // position read as the start of one.
    return !s.isEmpty() && i + s.size() <= m_n && QStringView(m_s + i, s.size()) == s;
}

qsizetype HighlightLexer::indexOf(const QString &s, qsizetype from) const
{
    return QStringView(m_s, m_n).indexOf(s, from);
}

// The view points into the line without copying, so it is valid only as long as the text is.
std::u16string_view HighlightLexer::view(qsizetype start, qsizetype end) const
{
    return {reinterpret_cast<const char16_t *>(m_s + start), size_t(end - start)};
}

qsizetype HighlightLexer::spaceEnd(qsizetype i) const
{
    while (i < m_n && isSpace(m_s[i]))
        ++i;
    return i;
}

// Digits are accepted from the first character on, so callers test isWordStart before they rely on
// this.
qsizetype HighlightLexer::identEnd(qsizetype i, bool dollar) const
{
    while (i < m_n && (isWordStart(m_s[i], dollar) || isDigit(m_s[i])))
        ++i;
    return i;
}

// Expects a digit at i, or a dot with a digit after it. In "1_000.5e-3" the digits end at 5, the
// fraction at 7 and the exponent at 10. A dot or an "e" counts only with digits behind it, so
// "1..2" and "2em" both end at 1.
qsizetype HighlightLexer::numberEnd(qsizetype i) const
{
    auto digits = [&](qsizetype j, bool hex) {
        while (j < m_n && ((hex ? lexerIsHex(m_s[j]) : isDigit(m_s[j])) || m_s[j] == QLatin1Char('_')))
            ++j;
        return j;
    };
    if (at(i) == QLatin1Char('0') && (at(i + 1) == QLatin1Char('x') || at(i + 1) == QLatin1Char('X')) &&
        lexerIsHex(at(i + 2)))
        i = digits(i + 2, true);
    else {
        i = digits(i, false);
        if (at(i) == QLatin1Char('.') && isDigit(at(i + 1)))
            i = digits(i + 1, false);
        const QChar e = at(i);
        if (e == QLatin1Char('e') || e == QLatin1Char('E')) {
            const QChar sign = at(i + 1);
            if (isDigit(sign))
                i = digits(i + 1, false);
            else if ((sign == QLatin1Char('+') || sign == QLatin1Char('-')) && isDigit(at(i + 2)))
                i = digits(i + 2, false);
        }
    }
    // BigInt literals.
    if (m_table.shape == HighlightGrammar::Shape::Code && at(i) == QLatin1Char('n'))
        ++i;
    return i;
}

// Returns the position after the closing quote, or m_n when the quote stays open. In YAML's
// 'it''s' the quote at 3 is followed by another, so both are skipped and the result is 7.
qsizetype HighlightLexer::quotedEnd(qsizetype openPos, bool escapes) const
{
    const QChar quote = m_s[openPos];
    for (qsizetype i = openPos + 1; i < m_n; ++i) {
        if (escapes && m_s[i] == QLatin1Char('\\'))
            ++i;
        else if (m_s[i] == quote && m_table.shape == HighlightGrammar::Shape::Yaml && quote == QLatin1Char('\'') &&
                 at(i + 1) == quote)
            ++i; // YAML doubles a quote inside single quotes
        else if (m_s[i] == quote)
            return i + 1;
    }
    return m_n;
}

// Returns false with the cursor unmoved when no comment starts here, which lets callers go on to
// try other tokens.
bool HighlightLexer::comment()
{
    const LexerClassNames &k = LexerClassNames::get();
    if (startsWith(m_pos, m_table.lineComment)) {
        put(m_n, k.comment);
        return true;
    }
    if (startsWith(m_pos, m_table.blockOpen)) {
        // The search starts behind the opening marker, so none of its characters can also serve as
        // part of the closing one.
        const qsizetype close = indexOf(m_table.blockClose, m_pos + m_table.blockOpen.size());
        put(close < 0 ? m_n : close + m_table.blockClose.size(), k.comment);
        return true;
    }
    return false;
}

// A string from m_pos (which may hold a raw prefix) whose quote is at
// openPos; interpolations become their own pieces. An unclosed string runs
// to the line's end, since the next line is not seen.
void HighlightLexer::string(qsizetype openPos, bool raw)
{
    const LexerClassNames &k = LexerClassNames::get();
    const QChar quote = m_s[openPos];
    qsizetype i = openPos + 1;
    bool triple = false;
    // Two more quotes right after the first open a triple-quoted string. An empty "" has just one
    // more and is closed by the loop below.
    if (m_table.tripleQuotes && at(i) == quote && at(i + 1) == quote) {
        triple = true;
        i += 2;
    }
    const bool interpolates =
        !raw && (m_table.dollarInterpolation || (m_table.templateInterpolation && quote == QLatin1Char('`')));
    while (i < m_n) {
        const QChar c = m_s[i];
        if (c == QLatin1Char('\\') && !raw) {
            // The escaped character is skipped with its backslash, so \$ opens no substitution and
            // \" does not close the string. After a final backslash i passes m_n, which merely
            // ends the loop.
            i += 2;
        } else if (c == quote) {
            if (!triple || (at(i + 1) == quote && at(i + 2) == quote)) {
                put(i + (triple ? 3 : 1), k.string);
                return;
            }
            ++i;
        } else if (interpolates && c == QLatin1Char('$') && at(i + 1) == QLatin1Char('{')) {
            put(i, k.string);
            qsizetype j = i + 2;
            int depth = 1;
            // Counting braces lets ${f({a})} end at its own brace: depth goes 1, 2, 1, 0. The loop
            // steps j once more before it tests depth, so j lies after that brace, or at m_n if it
            // is missing.
            for (; j < m_n && depth > 0; ++j) {
                if (m_s[j] == QLatin1Char('{'))
                    ++depth;
                else if (m_s[j] == QLatin1Char('}'))
                    --depth;
            }
            put(j, k.subst);
            i = j;
        } else if (interpolates && m_table.dollarInterpolation && c == QLatin1Char('$') &&
                   isWordStart(at(i + 1), false)) {
            put(i, k.string);
            i = identEnd(i + 1, false);
            put(i, k.subst);
        } else {
            ++i;
        }
    }
    put(m_n, k.string);
}

void HighlightLexer::code()
{
    const LexerClassNames &k = LexerClassNames::get();
    // Carries what the last word announced to the word after it. Spaces leave it alone; any other
    // token that is not a word clears it.
    auto pending = HighlightGrammar::Introduces::Nothing;
    QChar previous; // last character of the last piece that was not space
    while (m_pos < m_n) {
        const QChar c = m_s[m_pos];
        if (isSpace(c)) {
            put(spaceEnd(m_pos), k.plain);
            continue;
        }
        if (isWordStart(c, m_table.dollarInIdentifiers)) {
            codeWord(previous, pending);
        } else {
            pending = HighlightGrammar::Introduces::Nothing;
            // The branch is empty because comment() has already consumed the text. It must be
            // tried before the operators, which include the slash.
            if (comment()) {
            } else if (m_table.quotes.contains(c)) {
                string(m_pos, false);
            } else if (isDigit(c) || (c == QLatin1Char('.') && isDigit(at(m_pos + 1)))) {
                // Numbers are tried before punctuation, so ".5" is not split into a dot and a 5.
                put(numberEnd(m_pos), k.number);
            } else if (m_table.annotations && c == QLatin1Char('@') && isWordStart(at(m_pos + 1), false)) {
                qsizetype end = identEnd(m_pos + 1, false);
                while (at(end) == QLatin1Char('.') && isWordStart(at(end + 1), false))
                    end = identEnd(end + 1, false);
                put(end, k.meta);
            } else if (kLexerCodeOperators.contains(c)) {
                put(m_pos + 1, k.op);
            } else if (kLexerCodePunctuation.contains(c)) {
                put(m_pos + 1, k.punctuation);
            } else {
                put(m_pos + 1, k.plain);
            }
        }
        // Reached only for tokens that are not space, so the name in "a . b" still sees the dot
        // before it.
        previous = m_s[m_pos - 1];
    }
}

// Classes a word by the first rule that fits: raw string prefix, the grammar's own words, what the
// word before announced, then its spelling and surroundings. A word that fits none becomes plain.
void HighlightLexer::codeWord(QChar previous, HighlightGrammar::Introduces &pending)
{
    using Introduces = HighlightGrammar::Introduces;
    const LexerClassNames &k = LexerClassNames::get();
    const qsizetype end = identEnd(m_pos, m_table.dollarInIdentifiers);
    if (m_table.rawStringPrefix && end == m_pos + 1 && m_s[m_pos] == QLatin1Char('r') &&
        m_table.quotes.contains(at(end))) {
        pending = Introduces::Nothing;
        string(end, true);
        return;
    }
    const std::u16string_view word = view(m_pos, end);
    // The old value must be read before the next line replaces it, as this word may itself
    // announce the following one.
    const Introduces introducedBy = pending;
    pending = m_grammar.introduces(word);
    const QString *cls = m_grammar.classOf(word);
    if (cls) {
    } else if (introducedBy == Introduces::Class) {
        cls = &k.titleClass;
    } else if (introducedBy == Introduces::InheritedClass) {
        cls = &k.titleClassInherited;
    } else if (introducedBy == Introduces::Function) {
        cls = &k.titleFunction;
    } else {
        // A call outranks a member, so size is a function in "a.size()" and a property in
        // "a.size". hasLower separates "Foo" from "MAX_SIZE", while a single capital such as "T"
        // still counts as a type.
        const bool called = at(spaceEnd(end)) == QLatin1Char('(');
        const QChar first = m_s[m_pos];
        bool hasLower = false;
        for (const char16_t ch : word)
            hasLower = hasLower || QChar(ch).isLower();
        if (called)
            cls = &k.titleFunction;
        else if (previous == QLatin1Char('.'))
            cls = &k.property;
        // Capitalised names are types; SCREAMING_CASE ones are constants.
        else if (m_table.capitalisedTypes && first.isUpper() && (hasLower || word.size() == 1))
            cls = &k.titleClass;
    }
    put(end, cls ? *cls : k.plain);
}

void HighlightLexer::json()
{
    const LexerClassNames &k = LexerClassNames::get();
    while (m_pos < m_n) {
        const QChar c = m_s[m_pos];
        if (isSpace(c)) {
            put(spaceEnd(m_pos), k.plain);
        } else if (comment()) {
        } else if (c == QLatin1Char('"')) {
            const qsizetype end = quotedEnd(m_pos, true);
            // A string followed by a colon, with or without spaces between them, is a key.
            put(end, at(spaceEnd(end)) == QLatin1Char(':') ? k.attr : k.string);
        } else if (isDigit(c) || (c == QLatin1Char('-') && isDigit(at(m_pos + 1)))) {
            // The sign is stepped over for numberEnd but stays in the piece, which starts at
            // m_pos: "-12" at 0 gives end 3 and length 3.
            put(numberEnd(c == QLatin1Char('-') ? m_pos + 1 : m_pos), k.number);
        } else if (isWordStart(c, false)) {
            const qsizetype end = identEnd(m_pos, false);
            const QString *cls = m_grammar.classOf(view(m_pos, end));
            put(end, cls ? *cls : k.plain);
        } else {
            put(m_pos + 1, kLexerJsonPunctuation.contains(c) ? k.punctuation : k.plain);
        }
    }
}

} // namespace orvane
