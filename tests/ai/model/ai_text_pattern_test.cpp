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
