#pragma once

#include "scrivet/highlight/highlight_engine.h"
#include "scrivet/highlight/highlight_grammar.h"

#include <QString>

#include <string_view>

namespace orvane {

// The class names the lexers give, a subset of the editor theme's names.
struct LexerClassNames {
    const QString plain;
    const QString keyword = QStringLiteral("keyword");
    const QString literal = QStringLiteral("literal");
    const QString builtIn = QStringLiteral("built_in");
    const QString type = QStringLiteral("type");
    const QString titleClass = QStringLiteral("title.class");
    const QString titleClassInherited = QStringLiteral("title.class.inherited");
    const QString titleFunction = QStringLiteral("title.function");
    const QString className = QStringLiteral("class");
    const QString string = QStringLiteral("string");
    const QString subst = QStringLiteral("subst");
    const QString number = QStringLiteral("number");
    const QString comment = QStringLiteral("comment");
    const QString meta = QStringLiteral("meta");
    const QString property = QStringLiteral("property");
    const QString attribute = QStringLiteral("attribute");
    const QString attr = QStringLiteral("attr");
    const QString variable = QStringLiteral("variable");
    const QString tag = QStringLiteral("tag");
    const QString name = QStringLiteral("name");
    const QString selectorTag = QStringLiteral("selector-tag");
    const QString selectorId = QStringLiteral("selector-id");
    const QString bullet = QStringLiteral("bullet");
    const QString symbol = QStringLiteral("symbol");
    const QString punctuation = QStringLiteral("punctuation");
    const QString op = QStringLiteral("operator");

    static const LexerClassNames &get();
};

// One pass over one line with a grammar's table. Every branch consumes at
// least one character and no position is read again after the pass has
// moved beyond it, except for short look-aheads over spaces and a single
// forward search per construct, so the work grows linearly with the line.
class HighlightLexer {
public:
    HighlightLexer(const HighlightGrammar &grammar, const QString &text);
    // Throws HighlightError if the pieces would not cover the line exactly.
    HighlightPieces run();

private:
    enum class StyleState { Selector, Property, Value };

    static bool isSpace(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r'); }
    static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
    static bool isAsciiLetter(QChar c)
    {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    }
    // Letters, "_" and optionally "$"; letters beyond ASCII count.
    static bool isWordStart(QChar c, bool dollar)
    {
        if (c.unicode() < 128)
            return isAsciiLetter(c) || c == QLatin1Char('_') || (dollar && c == QLatin1Char('$'));
        return c.isLetter();
    }

    void code();
    void codeWord(QChar previous, HighlightGrammar::Introduces &pending);
    void stylesheet();
    void markup();
    void json();
    void yaml();
    void yamlValue();

    void put(qsizetype end, const QString &className);
    bool comment();
    void string(qsizetype openPos, bool raw);

    QChar at(qsizetype i) const { return i < m_n ? m_s[i] : QChar(); }
    bool startsWith(qsizetype i, const QString &s) const;
    qsizetype indexOf(const QString &s, qsizetype from) const;
    std::u16string_view view(qsizetype start, qsizetype end) const;
    qsizetype spaceEnd(qsizetype i) const;
    qsizetype identEnd(qsizetype i, bool dollar) const;
    qsizetype numberEnd(qsizetype i) const;
    qsizetype quotedEnd(qsizetype openPos, bool escapes) const;

    const HighlightGrammar &m_grammar;
    const HighlightGrammar::Table &m_table;
    const QChar *m_s;
    qsizetype m_n;
    qsizetype m_pos = 0;
    HighlightPieces m_out;
};

} // namespace orvane
