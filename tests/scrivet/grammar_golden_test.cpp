/*
 * Runs the lexer grammars through the highlight engine and checks the pieces each line is cut
 * into. Recorded lines must give exactly the recorded pieces, while random and very long lines
 * only have to be covered without gaps by pieces of known classes. Both kinds share
 * lexGoldenLine() to get the pieces and expectPiecesCoverLine() to check them. The table of
 * grammars drives the tests, so a grammar added there also needs recorded lines.
 */
#include "scrivet/highlight/highlight_grammar.h"
#include "scrivet/highlight/lexer_highlight_engine.h"

#include <QElapsedTimer>
#include <QSet>

#include <gtest/gtest.h>

#include <random>

namespace orvane {
namespace {

// Pieces written out as "[class|text]", unclassed text as it is.
QString piecesGoldenForm(const QString &text, const HighlightPieces &pieces)
{
    QString out;
    for (const HighlightPiece &piece : pieces) {
        const QString part = text.mid(piece.start, piece.length);
        out += piece.className.isEmpty() ? part : QLatin1Char('[') + piece.className + QLatin1Char('|') + part + QLatin1Char(']');
    }
    return out;
}

// The editor theme's class names: every class a grammar gives must be one.
const QSet<QString> &highlightThemeClassNames()
{
    // Built on the first call and then shared, since it is looked up for every piece that has a
    // class.
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char *n : {"root", "subst", "keyword", "meta-keyword", "variable.language", "tag", "built_in", "type",
                              "selector-tag", "literal", "title", "title.class", "title.class.inherited", "class",
                              "title.function", "function", "name", "section", "bullet", "selector-id", "string",
                              "regexp", "number", "comment", "doctag", "meta", "annotation", "params", "parameter",
                              "attr", "attribute", "variable", "property", "symbol", "punctuation", "operator"})
            s.insert(QString::fromLatin1(n));
        return s;
    }();
    return names;
}

// Holds the function that makes the grammar and not the grammar itself, so the table needs no
// grammar to be built before a test asks for it.
struct LexerGrammarUnderTest {
    const char *name;
    std::shared_ptr<const HighlightGrammar> (*grammar)();
};

const LexerGrammarUnderTest kLexerGrammarsUnderTest[] = {
    {"dart", &HighlightGrammar::dart}, {"javascript", &HighlightGrammar::javascript},
    {"typescript", &HighlightGrammar::typescript}, {"css", &HighlightGrammar::css},
    {"xml", &HighlightGrammar::xml}, {"json", &HighlightGrammar::json}, {"yaml", &HighlightGrammar::yaml},
};

HighlightPieces lexGoldenLine(const LexerGrammarUnderTest &g, const QString &text)
{
    // A new engine for each line, so nothing can carry over from one line to the next. The
    // language name only has to match between the two calls.
    LexerHighlightEngine engine;
    engine.registerLanguage(QStringLiteral("g"), g.grammar());
    return engine.highlight(QStringLiteral("g"), text);
}

// The assertions return from this function only, not from the test that called it. A caller that
// wants to stop has to ask for a fatal failure itself.
void expectPiecesCoverLine(const QString &text, const HighlightPieces &pieces)
{
    // Where the next piece has to start. A gap or an overlap fails at once, and a missing tail
    // shows in the final comparison with the text's length. An empty line passes with no pieces at
    // all.
    qsizetype at = 0;
    for (const HighlightPiece &piece : pieces) {
        ASSERT_EQ(piece.start, at) << text.toStdString();
        ASSERT_GT(piece.length, 0) << text.toStdString();
        ASSERT_TRUE(piece.className.isEmpty() || highlightThemeClassNames().contains(piece.className))
            << piece.className.toStdString();
        // A piece never splits a surrogate pair.
        ASSERT_FALSE(text[piece.start].isLowSurrogate()) << text.toStdString();
        at += piece.length;
    }
    ASSERT_EQ(at, text.size()) << text.toStdString();
}

// The line is UTF-8 text, and golden is the form that piecesGoldenForm() writes.
struct LexerGoldenLine {
    const char *grammar;
    const char *line;
    const char *golden;
};

const LexerGoldenLine kLexerGoldenLines[] = {
#include "tests/scrivet/grammar_golden_lines.inc"
};

TEST(GrammarGoldenTest, LinesHighlightAsRecorded)
{
    for (const LexerGoldenLine &golden : kLexerGoldenLines) {
        const auto grammar = std::find_if(std::begin(kLexerGrammarsUnderTest), std::end(kLexerGrammarsUnderTest),
                                          [&](const LexerGrammarUnderTest &g) { return qstrcmp(g.name, golden.grammar) == 0; });
        // Has to come before the entry is used: a grammar name that is not in the table ends the
        // test here instead of reading past its end.
        ASSERT_NE(grammar, std::end(kLexerGrammarsUnderTest)) << golden.grammar;
        const QString line = QString::fromUtf8(golden.line);
        const HighlightPieces pieces = lexGoldenLine(*grammar, line);
        expectPiecesCoverLine(line, pieces);
        EXPECT_EQ(piecesGoldenForm(line, pieces).toStdString(), golden.golden) << golden.grammar << ": " << golden.line;
    }
}

TEST(GrammarGoldenTest, EveryGrammarHasGoldenLines)
{
    for (const LexerGrammarUnderTest &g : kLexerGrammarsUnderTest) {
        const auto lines = std::count_if(std::begin(kLexerGoldenLines), std::end(kLexerGoldenLines),
                                         [&](const LexerGoldenLine &l) { return qstrcmp(l.grammar, g.name) == 0; });
        // Guards against a grammar being added to the table without recorded lines, which the test
        // above would not notice because it walks the lines and not the grammars.
        EXPECT_GE(lines, 6) << g.name;
    }
}

TEST(GrammarGoldenTest, RandomLinesAreCoveredByPiecesOfThemeClasses)
{
    // Characters every grammar treats specially, plus text that is not ASCII.
    const QString alphabet = QStringLiteral("abcXYZ019_$@#:;,.{}[]()<>/*-+=!&|?~%'\"`\\ \t\n") +
                             QString::fromUtf8("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    std::mt19937 rng(7);
    for (const LexerGrammarUnderTest &g : kLexerGrammarsUnderTest) {
        for (int n = 0; n < 400; ++n) {
            QString line;
            const int length = int(rng() % 60);
            for (int i = 0; i < length; ++i) {
                // Picks a UTF-16 unit, not a character. A high surrogate brings its partner along
                // and a low one adds nothing, so no line holds half a pair, though it may come out
                // shorter than the length drawn.
                const qsizetype at = qsizetype(rng() % quint32(alphabet.size()));
                if (alphabet[at].isHighSurrogate())
                    line += alphabet.mid(at, 2);
                else if (!alphabet[at].isLowSurrogate())
                    line += alphabet[at];
            }
            expectPiecesCoverLine(line, lexGoldenLine(g, line));
            // Stops at the first bad line; otherwise one broken rule could report up to 400 lines
            // for each grammar.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// Address-checked builds run this loop about five times slower; the limit
// only has to tell linear from quadratic.
#ifdef __SANITIZE_ADDRESS__
constexpr qint64 kPathologicalLimitMs = 100000;
#else
// One limit for the whole test, that is for all 12 seeds in each of the 7 grammars, 84 long lines
// together.
constexpr qint64 kPathologicalLimitMs = 20000;
#endif

TEST(GrammarGoldenTest, PathologicalLinesTakeLinearTime)
{
    // A lexer that rescans from each position (an unclosed comment or
    // string searched for again at every character) needs hours for these.
    const int repeat = 100000;
    const QStringList seeds = {QStringLiteral("/*"), QStringLiteral("\""), QStringLiteral("'${"),
                               QStringLiteral("<a "), QStringLiteral("&#"), QStringLiteral("a: "),
                               QStringLiteral("x."), QStringLiteral("- "), QStringLiteral("{["),
                               QStringLiteral("url("), QStringLiteral("<!"), QStringLiteral("\\")};
    QElapsedTimer timer;
    timer.start();
    for (const LexerGrammarUnderTest &g : kLexerGrammarsUnderTest) {
        for (const QString &seed : seeds)
            expectPiecesCoverLine(seed.repeated(repeat), lexGoldenLine(g, seed.repeated(repeat)));
    }
    // Measured once everything has run, so a slow lexer is reported at the end and not
    // interrupted. The time also includes the coverage checks.
    EXPECT_LT(timer.elapsed(), kPathologicalLimitMs);
}

TEST(GrammarGoldenTest, UnknownLanguagesFail)
{
    LexerHighlightEngine engine;
    // Nothing was registered with this engine. Even the name of an existing grammar is unknown to
    // it, since languages come only from registerLanguage().
    EXPECT_THROW(engine.highlight(QStringLiteral("dart"), QStringLiteral("x")), HighlightError);
}

} // namespace
} // namespace orvane
