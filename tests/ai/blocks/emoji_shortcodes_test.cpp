#include "app/ai/blocks/ai_emoji_shortcodes.h"
#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

// A shortcode is a colon, a name of lowercase letters, digits, "_", "+" or
// "-", and a colon; only known names turn into their emoji, and the colon
// that closes an unknown name may open the next one.
TEST(EmojiShortcodesTest, KnownNamesBetweenColonsBecomeTheirEmoji)
{
    struct Row {
        const char *text;
        const char *expected;
    };
    const Row rows[] = {
        {":rocket:", "🚀"},
        {"go :rocket: now", "go 🚀 now"},
        {":rocket::rocket:", "🚀🚀"},
        {"::rocket:", ":🚀"},
        {":rocket", ":rocket"},
        {"rocket:", "rocket:"},
        {":ro cket:", ":ro cket:"},
        {":Rocket:", ":Rocket:"},
        {":nosuch:rocket:", ":nosuch🚀"},
        {"a:zz9:rocket:", "a:zz9🚀"},
        {":b:rocket:", "🅱️rocket:"},
        {"12:30:rocket:", "12:30🚀"},
        {":+1: :-1:", "👍 👎"},
        {":sweat_smile:", "😅"},
        {":é:rocket:", ":é🚀"},
        {"::", "::"},
        {":", ":"},
        {"", ""},
        {"no colon at all", "no colon at all"},
        {":rocket:\n:rocket :rocket:", "🚀\n:rocket 🚀"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(AiEmojiShortcodes::replaceShortcodes(QString::fromUtf8(row.text)), QString::fromUtf8(row.expected))
            << row.text;
    }
}
