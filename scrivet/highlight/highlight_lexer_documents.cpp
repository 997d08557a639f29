// The lexer's shapes for style sheets, markup and YAML, whose lines are read
// by position in the line rather than by word lists.

#include "scrivet/highlight/highlight_lexer.h"

#include <QStringView>

namespace orvane {

namespace {

bool lexerIsAsciiAlnum(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}
// Names in style sheets and markup: letters, digits, "-", "_" (and for
// markup ":" and "."); non-ASCII letters count.
bool lexerIsNameChar(QChar c, bool markup)
{
    return lexerIsAsciiAlnum(c) || c == QLatin1Char('-') || c == QLatin1Char('_') ||
           (markup && (c == QLatin1Char(':') || c == QLatin1Char('.'))) || (c.unicode() >= 128 && c.isLetter());
}

const QString kLexerStyleOperators = QStringLiteral("*>+~&=/");
const QString kLexerStylePunctuation = QStringLiteral("(),;[]");
const QString kLexerYamlFlow = QStringLiteral(",[]{}");
// First characters that rule out an unquoted key. A dash is absent because "-a: 1" has the plain
// key "-a"; real bullets are consumed before this list is consulted.
const QString kLexerYamlNotPlainKey = QStringLiteral("[]{}&*!|>'\"%@`#,");

} // namespace

// Walks a small state machine: "{" leads to Property, ":" to Value, ";" from Value back to
// Property and "}" to Selector. The state decides what a character means, so "#a" is an id among
// selectors and a number elsewhere.
void HighlightLexer::stylesheet()
{
    const LexerClassNames &k = LexerClassNames::get();
    auto nameEnd = [&](qsizetype i) {
        while (i < m_n && lexerIsNameChar(m_s[i], false))
            ++i;
        return i;
    };
    // A line alone does not say whether it sits inside a rule's braces: one
    // that opens a block or lists selectors is read as selectors, one that
    // starts like "name:" as a declaration.
    const QStringView line(m_s, m_n);
    const qsizetype first = spaceEnd(0);
    const QStringView trimmed = line.trimmed();
    // For "color: red;" this holds and the line starts in Property. "a:hover {" fails on the brace
    // and "a:hover," on the trailing comma, so both start in Selector, where the colon opens a
    // pseudo-class.
    const bool declaration = !line.contains(QLatin1Char('{')) && line.contains(QLatin1Char(':')) &&
                             !trimmed.endsWith(QLatin1Char(',')) &&
                             (isWordStart(at(first), false) || at(first) == QLatin1Char('-') ||
                              at(first) == QLatin1Char('$') || at(first) == QLatin1Char('@'));
    StyleState state = declaration ? StyleState::Property : StyleState::Selector;
    auto putStyleSymbol = [&] {
        const QChar c = m_s[m_pos];
        put(m_pos + 1, kLexerStyleOperators.contains(c) ? k.op : kLexerStylePunctuation.contains(c) ? k.punctuation : k.plain);
    };
    bool inBrackets = false;
    while (m_pos < m_n) {
        const QChar c = m_s[m_pos];
        const QChar next = at(m_pos + 1);
        if (isSpace(c)) {
            put(spaceEnd(m_pos), k.plain);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            comment();
        } else if (c == QLatin1Char('/') && next == QLatin1Char('/') && state != StyleState::Value) {
            comment();
        } else if (m_table.quotes.contains(c)) {
            put(quotedEnd(m_pos, true), k.string);
        } else if (c == QLatin1Char('{')) {
            put(m_pos + 1, k.punctuation);
            state = StyleState::Property;
        } else if (c == QLatin1Char('}')) {
            put(m_pos + 1, k.punctuation);
            // No nesting depth is kept, so whatever follows a closing brace on the line is read as
            // selectors.
            state = StyleState::Selector;
        } else if (c == QLatin1Char(';')) {
            put(m_pos + 1, k.punctuation);
            if (state == StyleState::Value)
                state = StyleState::Property;
        } else if ((c == QLatin1Char('@') || c == QLatin1Char('$')) && isWordStart(next, false)) {
            const qsizetype end = nameEnd(m_pos + 1);
            // The name is looked up without its "@". One the grammar does not know becomes a
            // variable, like a "$" name, and leaves the state as it is.
            const QString *cls = c == QLatin1Char('@') ? m_grammar.classOf(view(m_pos + 1, end)) : nullptr;
            put(end, cls ? *cls : k.variable);
            // An at-rule's prelude reads like a value: "(max-width: 600px)".
            if (cls)
                state = StyleState::Value;
        } else if (c == QLatin1Char('!') && isWordStart(next, false)) {
            put(nameEnd(m_pos + 1), k.meta);
        } else if (isDigit(c) || (c == QLatin1Char('.') && isDigit(next)) ||
                   (c == QLatin1Char('-') && state == StyleState::Value && (isDigit(next) || next == QLatin1Char('.')))) {
            // The unit joins the number. For "-1.5em" numberEnd is given 1 and stops at 4, as the
            // "e" has no digits behind it, and the loop then takes "em" to reach 6.
            qsizetype end = numberEnd(c == QLatin1Char('-') ? m_pos + 1 : m_pos);
            while (end < m_n && (isWordStart(m_s[end], false) || m_s[end] == QLatin1Char('%')))
                ++end;
            put(end, k.number);
        } else if (state == StyleState::Selector) {
            if (c == QLatin1Char('#') && lexerIsNameChar(next, false)) {
                put(nameEnd(m_pos + 1), k.selectorId);
            } else if (c == QLatin1Char('.') && lexerIsNameChar(next, false)) {
                put(nameEnd(m_pos + 1), k.className);
            } else if (c == QLatin1Char(':')) {
                // One or two colons and the name form a single piece, so "::before" is not split.
                qsizetype end = m_pos + 1;
                if (at(end) == QLatin1Char(':'))
                    ++end;
                put(nameEnd(end), k.meta);
            } else if (isWordStart(c, false) || (c == QLatin1Char('-') && isWordStart(next, false))) {
                // In "input[type]" the first name is a selector tag and the second, read while
                // inBrackets is set, an attr.
                put(nameEnd(m_pos), inBrackets ? k.attr : k.selectorTag);
            } else {
                if (c == QLatin1Char('['))
                    inBrackets = true;
                else if (c == QLatin1Char(']'))
                    inBrackets = false;
                putStyleSymbol();
            }
        } else if (c == QLatin1Char(':')) {
            put(m_pos + 1, k.punctuation);
            // Reached only in Property or Value, since selectors take their colons above. A
            // further colon inside a value changes nothing.
            state = StyleState::Value;
        } else if (isWordStart(c, false) || c == QLatin1Char('-')) {
            const qsizetype end = nameEnd(m_pos);
            if (state == StyleState::Property) {
                put(end, k.attribute);
            } else if (at(end) != QLatin1Char('(')) {
                put(end, k.plain);
            } else if (view(m_pos, end) == u"url") {
                // A url's body is text even unquoted: "//" inside is no comment.
                put(end, k.titleFunction);
                put(m_pos + 1, k.punctuation);
                // The closing parenthesis is left to the main loop, which makes it punctuation.
                // Without one, the rest of the line is the url.
                const qsizetype close = indexOf(QStringLiteral(")"), m_pos);
                put(close < 0 ? m_n : close, k.string);
            } else {
                put(end, k.titleFunction);
            }
        } else if (c == QLatin1Char('#') && lexerIsAsciiAlnum(next)) {
            // Selectors have dealt with "#" already, so here it starts a colour such as "#fff".
            put(nameEnd(m_pos + 1), k.number);
        } else {
            putStyleSymbol();
        }
    }
}

// Alternates between text and tag. A line starts outside a tag, and inTag becomes true only once a
// "<" or "</" with a name behind it has been seen on this line.
void HighlightLexer::markup()
{
    const LexerClassNames &k = LexerClassNames::get();
    auto nameEnd = [&](qsizetype i) {
        while (i < m_n && lexerIsNameChar(m_s[i], true))
            ++i;
        return i;
    };
    // Gives the position after the first close found at or beyond from, or m_n when there is none.
    auto through = [&](const QString &close, qsizetype from) {
        const qsizetype found = indexOf(close, from);
        return found < 0 ? m_n : found + close.size();
    };
    bool inTag = false;
    bool afterEquals = false; // an attribute's value follows
    while (m_pos < m_n) {
        const QChar c = m_s[m_pos];
        const QChar next = at(m_pos + 1);
        if (inTag) {
            if (isSpace(c)) {
                put(spaceEnd(m_pos), k.plain);
                // Leaving afterEquals untouched lets the value in "a = b" be recognised across the
                // space.
                continue;
            }
            if (c == QLatin1Char('>') || (c == QLatin1Char('/') && next == QLatin1Char('>'))) {
                put(m_pos + (c == QLatin1Char('>') ? 1 : 2), k.tag);
                inTag = false;
            } else if (m_table.quotes.contains(c)) {
                // A backslash is an ordinary character in an attribute value, so escapes are off.
                put(quotedEnd(m_pos, false), k.string);
            } else if (afterEquals) {
                // An unquoted value ends at a space, ">" or "/>". Any other slash belongs to it,
                // so "href=a/b>" gives the value "a/b".
                qsizetype end = m_pos + 1;
                while (end < m_n && !isSpace(m_s[end]) && m_s[end] != QLatin1Char('>') &&
                       !(m_s[end] == QLatin1Char('/') && at(end + 1) == QLatin1Char('>')))
                    ++end;
                put(end, k.string);
            } else if (isWordStart(c, false)) {
                put(nameEnd(m_pos), k.attr);
            } else {
                put(m_pos + 1, k.plain);
            }
            // The "=" itself normally goes through the plain branch and raises the flag here; the
            // value after it lowers the flag again.
            afterEquals = c == QLatin1Char('=');
        } else if (startsWith(m_pos, m_table.blockOpen)) {
            // Block comments and CDATA sections are tested before the general "<!" case, which
            // would end a construct starting with those characters at the first ">" inside it.
            comment();
        } else if (startsWith(m_pos, QStringLiteral("<![CDATA["))) {
            // The opening marker is 9 characters long, so the search starts right behind it.
            put(through(QStringLiteral("]]>"), m_pos + 9), k.string);
        } else if (c == QLatin1Char('<') && (next == QLatin1Char('?') || next == QLatin1Char('!'))) {
            put(through(QStringLiteral(">"), m_pos + 2), k.meta);
        } else if (c == QLatin1Char('<') &&
                   (isWordStart(next, false) || (next == QLatin1Char('/') && isWordStart(at(m_pos + 2), false)))) {
            put(m_pos + (next == QLatin1Char('/') ? 2 : 1), k.tag);
            // put has already moved m_pos past the "<" or "</", so this piece starts at the name.
            put(nameEnd(m_pos), k.name);
            inTag = true;
        } else if (c == QLatin1Char('&')) {
            qsizetype end = m_pos + 1;
            if (at(end) == QLatin1Char('#'))
                ++end;
            // At most 33 characters after the "&" are accepted, which bounds the look-ahead when
            // no ";" follows.
            while (end < m_n && end - m_pos < 34 && lexerIsAsciiAlnum(m_s[end]))
                ++end;
            const bool entity = end > m_pos + 1 && at(end) == QLatin1Char(';');
            // For "&amp;" at 0 the name ends at 4, where the ";" is, and all five characters
            // become a symbol. Failing that, only the "&" is taken and what follows is read
            // afresh.
            put(entity ? end + 1 : m_pos + 1, entity ? k.symbol : k.plain);
        } else {
            // Starting one further on makes a "<" that opens nothing, as in "a < b", part of the
            // text.
            qsizetype end = m_pos + 1;
            while (end < m_n && m_s[end] != QLatin1Char('<') && m_s[end] != QLatin1Char('&'))
                ++end;
            put(end, k.plain);
        }
    }
}

// Consumes what position decides first: directive, document marker, indentation, bullets and key.
// The remainder goes to yamlValue.
void HighlightLexer::yaml()
{
    const LexerClassNames &k = LexerClassNames::get();
    const bool atColumnZero = m_n > 0 && !isSpace(m_s[0]);
    if (atColumnZero && m_s[0] == QLatin1Char('%')) {
        put(m_n, k.meta);
        return;
    }
    // The three characters need a space or the line's end after them, so "----" is no marker.
    if (atColumnZero && (startsWith(0, QStringLiteral("---")) || startsWith(0, QStringLiteral("..."))) &&
        (m_n == 3 || isSpace(at(3)))) {
        put(3, k.meta);
        yamlValue();
        return;
    }
    put(spaceEnd(m_pos), k.plain);
    // Several lists may open on one line: "- - a" gives two bullets. "-1" gives none, as no space
    // follows the dash.
    while (at(m_pos) == QLatin1Char('-') && (m_pos + 1 == m_n || isSpace(at(m_pos + 1)))) {
        put(m_pos + 1, k.bullet);
        put(spaceEnd(m_pos), k.plain);
    }
    if (m_pos >= m_n)
        return;
    // A key ends at the first ":" followed by a space or the line's end.
    qsizetype keyEnd = -1;
    qsizetype colon = -1;
    const QChar first = m_s[m_pos];
    if (first == QLatin1Char('"') || first == QLatin1Char('\'')) {
        keyEnd = quotedEnd(m_pos, first == QLatin1Char('"'));
        // This is just a candidate. The character there may be something else, or lie at m_n when
        // the quote is never closed, so it is tested again below.
        colon = spaceEnd(keyEnd);
    } else if (!kLexerYamlNotPlainKey.contains(first)) {
        for (qsizetype i = m_pos; i < m_n; ++i) {
            // Reading i - 1 is valid here: a "#" in first place is ruled out by the list above, so
            // i is greater than m_pos.
            if (m_s[i] == QLatin1Char('#') && isSpace(m_s[i - 1]))
                break;
            // A colon inside a word does not count, so in "10:30: x" the key is "10:30".
            if (m_s[i] == QLatin1Char(':') && (i + 1 == m_n || isSpace(m_s[i + 1]))) {
                colon = i;
                keyEnd = i;
                while (isSpace(m_s[keyEnd - 1]))
                    --keyEnd;
                break;
            }
        }
    }
    if (colon >= 0 && at(colon) == QLatin1Char(':') && (colon + 1 == m_n || isSpace(at(colon + 1)))) {
        put(keyEnd, k.attr);
        // Covers spaces between key and colon: "key : v" has keyEnd 3 and colon 4. In "key: v"
        // both are 3 and the call records nothing.
        put(colon, k.plain);
        put(colon + 1, k.punctuation);
    }
    // With no key found the cursor still stands behind the indentation and bullets, so all of
    // "item" in "- item" is read as a value.
    yamlValue();
}

void HighlightLexer::yamlValue()
{
    const LexerClassNames &k = LexerClassNames::get();
    // Counts the brackets open on this line. Above zero, commas, brackets and a colon before a
    // space end a plain scalar; at zero they are part of it, so "a, b" is one scalar.
    int flowDepth = 0;
    bool firstToken = true;
    while (m_pos < m_n) {
        const QChar c = m_s[m_pos];
        const QChar next = at(m_pos + 1);
        // Tells a comment from a "#" inside a token: "a #b" holds a comment, "a#b" does not.
        const bool afterSpace = m_pos == 0 || isSpace(m_s[m_pos - 1]);
        if (isSpace(c)) {
            put(spaceEnd(m_pos), k.plain);
            continue;
        }
        if (c == QLatin1Char('#') && afterSpace) {
            put(m_n, k.comment);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            put(quotedEnd(m_pos, c == QLatin1Char('"')), k.string);
        } else if ((c == QLatin1Char('&') || c == QLatin1Char('*') || c == QLatin1Char('!')) && !next.isNull() &&
                   !isSpace(next)) {
            // Anchors, aliases and tags run to a space, and within brackets also to a flow
            // indicator, so "[*a, b]" gives "*a" without the comma.
            qsizetype end = m_pos + 1;
            while (end < m_n && !isSpace(m_s[end]) && !(flowDepth > 0 && kLexerYamlFlow.contains(m_s[end])))
                ++end;
            put(end, c == QLatin1Char('!') ? k.type : k.variable);
        } else if (firstToken && (c == QLatin1Char('|') || c == QLatin1Char('>'))) {
            // A block scalar's header may carry signs and digits, as in "|2-". Only the first
            // token can be one.
            qsizetype end = m_pos + 1;
            while (end < m_n && (m_s[end] == QLatin1Char('+') || m_s[end] == QLatin1Char('-') || isDigit(m_s[end])))
                ++end;
            put(end, k.punctuation);
        } else if (kLexerYamlFlow.contains(c)) {
            // A closing bracket with no opener on this line leaves the depth at 0 and never makes
            // it negative.
            if (c == QLatin1Char('[') || c == QLatin1Char('{'))
                ++flowDepth;
            else if (c != QLatin1Char(','))
                flowDepth = qMax(0, flowDepth - 1);
            put(m_pos + 1, k.punctuation);
        } else if (flowDepth > 0 && c == QLatin1Char(':') && (next.isNull() || isSpace(next))) {
            put(m_pos + 1, k.punctuation);
        } else {
            // A plain scalar runs to a comment, or in a flow collection to
            // the next indicator.
            qsizetype end = m_pos + 1;
            while (end < m_n) {
                const QChar e = m_s[end];
                if (e == QLatin1Char('#') && isSpace(m_s[end - 1]))
                    break;
                if (flowDepth > 0 &&
                    (kLexerYamlFlow.contains(e) || (e == QLatin1Char(':') && (end + 1 == m_n || isSpace(m_s[end + 1])))))
                    break;
                ++end;
            }
            // Trailing spaces are given back to the main loop, so the tests below see the bare
            // scalar. The character at m_pos is not a space, which stops this loop in time.
            while (isSpace(m_s[end - 1]))
                --end;
            const std::u16string_view scalar = view(m_pos, end);
            const qsizetype digitsFrom = (c == QLatin1Char('-') || c == QLatin1Char('+')) ? m_pos + 1 : m_pos;
            // The whole scalar must be numeric. "-5" at 0 has digitsFrom 1 and numberEnd 2, which
            // is its end; "1.2.3" stops at 3 of 5 and stays plain.
            const bool number = (isDigit(at(digitsFrom)) ||
                                 (at(digitsFrom) == QLatin1Char('.') && isDigit(at(digitsFrom + 1)))) &&
                                numberEnd(digitsFrom) == end;
            const QString *cls = m_grammar.classOf(scalar);
            // A word known to the grammar wins over the number test.
            put(end, cls ? *cls : number ? k.number : k.plain);
        }
        // Spaces continue the loop above, so they do not use up the first token.
        firstToken = false;
    }
}

} // namespace orvane
