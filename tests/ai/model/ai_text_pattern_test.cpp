#include "app/ai/model/ai_text_pattern.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiTextPatternTest, KeepsEcmaScriptMeaning)
{
    // "$" is the very end of the text, not the place before a final line feed.
    EXPECT_FALSE(AiTextPattern(QStringLiteral("end$")).isMatch(QStringLiteral("the end\n")));
    EXPECT_TRUE(AiTextPattern(QStringLiteral("end$")).isMatch(QStringLiteral("the end")));
    EXPECT_TRUE(AiTextPattern(QStringLiteral("end$"), AiTextPattern::MultiLine).isMatch(QStringLiteral("end\nx")));
    // "\s" takes Unicode spaces, "\w" stays ASCII.
    EXPECT_TRUE(AiTextPattern(QStringLiteral("^a\\sb$")).isMatch(QStringLiteral("a\u00A0b")));
    EXPECT_TRUE(AiTextPattern(QStringLiteral("^[\\s\\S]+$")).isMatch(QStringLiteral("\u2028x\n")));
    EXPECT_FALSE(AiTextPattern(QStringLiteral("^\\S$")).isMatch(QStringLiteral("\u3000")));
    EXPECT_FALSE(AiTextPattern(QStringLiteral("^\\w$")).isMatch(QStringLiteral("\u00E9")));
    // A "$" inside a class or escaped stays a dollar sign.
    EXPECT_TRUE(AiTextPattern(QStringLiteral("^[$]\\$")).isMatch(QStringLiteral("$$")));
    EXPECT_TRUE(AiTextPattern(QStringLiteral("abc"), AiTextPattern::CaseInsensitive).isMatch(QStringLiteral("ABC")));
    EXPECT_EQ(AiTextPattern(QStringLiteral("b+")).removeAll(QStringLiteral("abbcb"), QStringLiteral("-")),
              QStringLiteral("a-c-"));
}

// A lone surrogate anywhere made PCRE2 refuse the whole text, so nothing
// matched: matches, replacements and splits now see the rest of the text
// and keep the surrogate itself where it stood.
TEST(AiTextPatternTest, ATextWithALoneSurrogateStillMatchesAndKeepsItsUnits)
{
    const QString lone = QString(QChar(char16_t(0xD83D)));
    const QString text = QStringLiteral("a b") + lone + QStringLiteral(" c , d");
    const AiTextPattern blank(QStringLiteral("\\s"));
    EXPECT_TRUE(blank.isMatch(lone + QStringLiteral(" ")));
    EXPECT_EQ(blank.match(text).capturedStart(), 1);
    EXPECT_EQ(blank.removeAll(text, QStringLiteral("_")), QStringLiteral("a_b") + lone + QStringLiteral("_c_,_d"));
    EXPECT_EQ(blank.split(text), (QStringList{QStringLiteral("a"), QStringLiteral("b") + lone, QStringLiteral("c"),
                                              QStringLiteral(","), QStringLiteral("d")}));
    EXPECT_EQ(AiTextPattern(QStringLiteral("\\s*,\\s*")).split(QStringLiteral(", a,,b"), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    const AiTextPattern beforePunct(QStringLiteral("(\\S)\\s+([,.])"));
    EXPECT_EQ(beforePunct.replace(text, QStringLiteral("\\1\\2")), QStringLiteral("a b") + lone + QStringLiteral(" c, d"));
    EXPECT_EQ(beforePunct.replace(QStringLiteral("b") + lone + QStringLiteral(" ."), QStringLiteral("[\\1\\2\\0]")),
              QStringLiteral("b[") + lone + QStringLiteral(".") + lone + QStringLiteral(" .]"));
    // A valid pair is no lone surrogate: the text is matched as it is.
    EXPECT_EQ(AiTextPattern::matchable(QStringLiteral("x\U0001F600")), QStringLiteral("x\U0001F600"));
    EXPECT_EQ(AiTextPattern::matchable(QStringLiteral("x") + lone), QStringLiteral("x\uFFFD"));
}

namespace {

struct LiteralCase {
    const char *pattern;
    int flags;
    const char *text;
};

// Each pattern gives the answers of the plain expression it translates to.
template <size_t N>
void expectTheExpressionsOwnAnswers(const LiteralCase (&cases)[N])
{
    for (const LiteralCase &c : cases) {
        const AiTextPattern pattern(QString::fromUtf8(c.pattern), c.flags);
        const QString text = QString::fromUtf8(c.text);
        QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
        if (c.flags & AiTextPattern::MultiLine)
            options |= QRegularExpression::MultilineOption;
        if (c.flags & AiTextPattern::CaseInsensitive)
            options |= QRegularExpression::CaseInsensitiveOption;
        const QRegularExpression plain(
            AiTextPattern::translate(QString::fromUtf8(c.pattern), c.flags & AiTextPattern::MultiLine), options);
        SCOPED_TRACE(c.pattern);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pattern.isMatch(text), plain.match(text).hasMatch());
        EXPECT_EQ(pattern.removeAll(text, QStringLiteral("_")), QString(text).replace(plain, QStringLiteral("_")));
    }
}

} // namespace

// Patterns anchored on a literal skip texts that do not start with it; the
// answers must stay those of the expression itself, where the literal is
// only partly required or not at the start of every branch.
TEST(AiTextPatternTest, AnchoredLiteralsGiveTheExpressionsOwnAnswers)
{
    const LiteralCase cases[] = {
        {"^duration_ms:\\s*(\\d+)$", AiTextPattern::CaseInsensitive, "DURATION_MS: 12"},
        {"^duration_ms:\\s*(\\d+)$", AiTextPattern::CaseInsensitive, " duration_ms: 12"},
        {"^title:", AiTextPattern::None, "Title: x"},
        {"^colou?r", AiTextPattern::None, "colr"},
        {"^ab*c", AiTextPattern::None, "ac"},
        {"^ab{0,2}c", AiTextPattern::None, "ac"},
        {"^abc|xyz", AiTextPattern::None, "the xyz"},
        {"^(?:abc|xyz)", AiTextPattern::None, "xyz"},
        {"^abc", AiTextPattern::MultiLine, "x\nabc"},
        {"^semantic(?:_search)?:", AiTextPattern::CaseInsensitive, "Semantic_Search: a"},
        {"^\\[x\\]", AiTextPattern::None, "[x]"},
        // A leading group of branches: the text must start with one
        // branch's literal, unless the group may be skipped or repeated.
        {"^(active|done|pending)\\s*[:|]\\s*(.+)$", AiTextPattern::CaseInsensitive, "DONE: x"},
        {"^(active|done|pending)\\s*[:|]\\s*(.+)$", AiTextPattern::CaseInsensitive, "skipped: x"},
        {"^(?:Use .{0,2}(?:title|done)|File edits)", AiTextPattern::CaseInsensitive, "use `title"},
        {"^(?:Use .{0,2}(?:title|done)|File edits)", AiTextPattern::None, "Files"},
        {"^(?:ab|cd)?x", AiTextPattern::None, "x"},
        {"^(?:ab|cd)*x", AiTextPattern::None, "x"},
        {"^(?:ab|cd)+x", AiTextPattern::None, "cdabx"},
        {"^(?:ab|cd){0,1}x", AiTextPattern::None, "x"},
        {"^(?:ab|c*d)x", AiTextPattern::None, "dx"},
        {"^(?:abc?|d)x", AiTextPattern::None, "abx"},
        {"^(?:a\\)|b)x", AiTextPattern::None, "a)x"},
        {"^(?:a[|)]b|c)x", AiTextPattern::None, "a)bx"},
        {"^(?:a(?:b|c)|d)", AiTextPattern::None, "ac"},
        {"^(?=ab|cd)c", AiTextPattern::None, "cd"},
        {"^(?<n>ab|cd)", AiTextPattern::None, "cd"},
        {"^(?i:ab|cd)", AiTextPattern::None, "CD"},
        {"^(ab|cd)|zz", AiTextPattern::None, "the zz"},
        // The first unit is compared before the whole prefix: ignoring case,
        // a first unit outside ASCII may still fold onto the prefix's.
        {"^kind:", AiTextPattern::CaseInsensitive, "\u212Aind: x"},
        {"^status:", AiTextPattern::CaseInsensitive, "\u017Ftatus: x"},
        {"^title:", AiTextPattern::CaseInsensitive, "TITLE: x"},
        {"^title:", AiTextPattern::None, "tItle: x"},
        {"^(?:done|kept)", AiTextPattern::CaseInsensitive, "\u212AEPT"},
        {"^abc", AiTextPattern::None, ""},
    };
    expectTheExpressionsOwnAnswers(cases);
}

// A pattern not anchored on "^" skips texts that lack the literal it opens
// with anywhere: the literal must be whole, ignoring case where the pattern
// does, and no part of it made optional or a branch of its own.
TEST(AiTextPatternTest, OpeningLiteralsGiveTheExpressionsOwnAnswers)
{
    const LiteralCase cases[] = {
        {"exit code:\\s*(-?\\d+)", AiTextPattern::CaseInsensitive, "Done. EXIT CODE: 3"},
        {"exit code:\\s*(-?\\d+)", AiTextPattern::CaseInsensitive, "exit  code: 3"},
        {"\\bweb check\\b", AiTextPattern::CaseInsensitive, "run Web Check now"},
        {"\\bweb check\\b", AiTextPattern::CaseInsensitive, "webcheck"},
        {"\\bor\\s+web check\\b", AiTextPattern::CaseInsensitive, "a OR web check"},
        {"kind:", AiTextPattern::CaseInsensitive, "the \u212Aind: x"},
        {"status", AiTextPattern::CaseInsensitive, "new \u017Ftatus"},
        {"Title", AiTextPattern::None, "the title"},
        {"colou?r", AiTextPattern::None, "a colr"},
        {"ab*c", AiTextPattern::None, "the ac"},
        {"ab{0,2}c", AiTextPattern::None, "ac"},
        {"abc|xyz", AiTextPattern::None, "the xyz"},
        {"ab(?:c|d)", AiTextPattern::None, "abd"},
        {"abc", AiTextPattern::MultiLine, "x\nabc"},
        {"^abc", AiTextPattern::MultiLine, "x\nabc"},
        {"abc", AiTextPattern::None, "ab"},
        {"abc", AiTextPattern::None, ""},
        {"a-b", AiTextPattern::None, "a-b"},
    };
    expectTheExpressionsOwnAnswers(cases);
}
