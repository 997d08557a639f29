/*
 * Checks how mention tokens are written, recognised, found at the caret and rewritten in composer
 * text. A token is a trigger, @ or /, followed by a body that is put in double quotes when it
 * contains whitespace. The writers, the scanner, the body reader and the trigger detection have to
 * agree on that form, because text produced by one is read by the others. Positions are QString
 * indexes with an exclusive end.
 */
#include "app/ai/model/ai_composer_mention_formatter.h"
#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

using F = AiComposerMentionFormatter;
using C = AiComposerSlashCategory;

// Some literals hold a no-break space, a line separator or an emoji. Read as Latin-1, their UTF-8
// bytes would turn into several characters each and shift the expected offsets.
QString tokensUtf8(const char *text) { return QString::fromUtf8(text); }

} // namespace

TEST(AiComposerMentionTokensTest, WritesTokensQuotingBodiesWithAnyWhitespace)
{
    struct Case {
        QString body;
        QString at;
        QString slash;
    };
    // Only the slash form absorbs a leading slash: "/index.html" stays as it is there but becomes
    // "@/index.html" in the @ form.
    const std::vector<Case> cases{
        {tokensUtf8("lib/main.dart"), tokensUtf8("@lib/main.dart"), tokensUtf8("/lib/main.dart")},
        {tokensUtf8("my notes.md"), tokensUtf8("@\"my notes.md\""), tokensUtf8("/\"my notes.md\"")},
        {tokensUtf8("/index.html"), tokensUtf8("@/index.html"), tokensUtf8("/index.html")},
        // No-break space and line separator count as whitespace.
        {tokensUtf8("a\u00a0b"), tokensUtf8("@\"a\u00a0b\""), tokensUtf8("/\"a\u00a0b\"")},
        {tokensUtf8("a\u2028b"), tokensUtf8("@\"a\u2028b\""), tokensUtf8("/\"a\u2028b\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(F::atTokenFor(c.body), c.at);
        EXPECT_EQ(F::slashTokenFor(c.body), c.slash);
    }
}

TEST(AiComposerMentionTokensTest, CommittedTokensAndCategories)
{
    struct Case {
        QString token;
        bool committed;
        C category;
    };
    // A file extension, a trailing slash, an opening quote or a fixed alias such as /this-project
    // commits a token; "@main" and "/help" have none of these. The quote need not be closed. A
    // category is returned for uncommitted input too: a bare "@" gives files, and text without a
    // trigger gives commands. A trailing slash means a folder even inside quotes.
    const std::vector<Case> cases{
        {tokensUtf8("@main.dart"), true, C::files},
        {tokensUtf8("@lib/"), true, C::folders},
        {tokensUtf8("@\"my folder/\""), true, C::folders},
        {tokensUtf8("@Shop:lib/a.dart"), true, C::otherProjects},
        {tokensUtf8("/this-project"), true, C::project},
        {tokensUtf8("/active-file"), true, C::project},
        {tokensUtf8("/lib/view/home_view.dart"), true, C::pages},
        {tokensUtf8("@main"), false, C::files},
        {tokensUtf8("/help"), false, C::pages},
        {tokensUtf8("@"), false, C::files},
        {tokensUtf8("@\"x"), true, C::files},
        {tokensUtf8("main.dart"), false, C::commands},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.token.toStdString());
        EXPECT_EQ(F::looksLikeCommittedMentionToken(c.token), c.committed);
        EXPECT_EQ(F::categoryForToken(c.token), c.category);
    }
}

TEST(AiComposerMentionTokensTest, FindsTokensOnlyAtTheStartOrAfterWhitespace)
{
    using T = AiComposerMentionToken;
    // Each expected token is start, end and text: "@lib/a.dart" starts at 4, is 11 units long and
    // so ends at 15.
    EXPECT_EQ(F::tokensIn(tokensUtf8("see @lib/a.dart and /index.html")),
              (QList<T>{{4, 15, tokensUtf8("@lib/a.dart")}, {20, 31, tokensUtf8("/index.html")}}));
    EXPECT_TRUE(F::tokensIn(tokensUtf8("(@main.dart)")).isEmpty());
    // Both words are well placed, but neither is committed, so the scan passes over them.
    EXPECT_TRUE(F::tokensIn(tokensUtf8("@main and /help")).isEmpty());
    // An unclosed quote ends the token at the next whitespace.
    EXPECT_EQ(F::tokensIn(tokensUtf8("@\"my file")), (QList<T>{{0, 4, tokensUtf8("@\"my")}}));
    // Whitespace between trigger and quote stays part of the token.
    EXPECT_EQ(F::tokensIn(tokensUtf8("x @ \"a b\" y")), (QList<T>{{2, 9, tokensUtf8("@ \"a b\"")}}));
    // An emoji is two UTF-16 units: the offsets after it move by two.
    EXPECT_EQ(F::tokensIn(tokensUtf8("\U0001F600 @a.dart")), (QList<T>{{3, 10, tokensUtf8("@a.dart")}}));
    // A token overlapping the exclusion range is skipped, one touching it is not.
    const QString two = tokensUtf8("@a.dart @b.dart");
    // "@b.dart" covers 8 to 15, so the range 8 to 10 cuts into it, while 7 to 8 covers just the
    // space between the two tokens.
    EXPECT_EQ(F::tokensIn(two, AiComposerTextRange{8, 10}), (QList<T>{{0, 7, tokensUtf8("@a.dart")}}));
    EXPECT_EQ(F::tokensIn(two, AiComposerTextRange{7, 8}).size(), 2);
}

TEST(AiComposerMentionTokensTest, ReadsBodiesAndAttachmentTokens)
{
    EXPECT_EQ(F::bodyFromMentionToken(tokensUtf8("")), tokensUtf8(""));
    EXPECT_EQ(F::bodyFromMentionToken(tokensUtf8("@\"my notes.md\"")), tokensUtf8("my notes.md"));
    EXPECT_EQ(F::bodyFromMentionToken(tokensUtf8("@  \"a b\"")), tokensUtf8("a b"));
    // A quote with no partner is not a delimiter, so it is returned as the body.
    EXPECT_EQ(F::bodyFromMentionToken(tokensUtf8("@\"")), tokensUtf8("\""));
    // The trigger slash is removed, so reading a slash token does not give back a body that itself
    // began with a slash.
    EXPECT_EQ(F::bodyFromMentionToken(tokensUtf8("/index.html")), tokensUtf8("index.html"));
    // An attachment is written as @ and a bare file name. A folder in the path or a slash trigger
    // rules it out.
    EXPECT_TRUE(F::isAttachmentToken(tokensUtf8("@screen.png")));
    EXPECT_FALSE(F::isAttachmentToken(tokensUtf8("@lib/screen.png")));
    EXPECT_FALSE(F::isAttachmentToken(tokensUtf8("/screen.png")));
}

TEST(AiComposerMentionTokensTest, DetectsTheTriggerAtTheCaret)
{
    using Tr = AiComposerSlashTrigger;
    // The expected trigger holds the character, its start, the caret as the end and the text
    // between them as the query.
    EXPECT_EQ(Tr::detect(4, tokensUtf8("@lib")), (Tr{tokensUtf8("@"), 0, 4, tokensUtf8("lib")}));
    EXPECT_EQ(Tr::detect(5, tokensUtf8("@lib ")), std::nullopt);
    EXPECT_EQ(Tr::detect(5, tokensUtf8("see /")), (Tr{tokensUtf8("/"), 4, 5, tokensUtf8("")}));
    // An @ in the middle of a word does not open a trigger; it needs the start of the text or
    // whitespace before it.
    EXPECT_EQ(Tr::detect(2, tokensUtf8("a@b")), std::nullopt);
    // A caret outside the text gives no trigger.
    EXPECT_EQ(Tr::detect(-1, tokensUtf8("@lib")), std::nullopt);
    EXPECT_EQ(Tr::detect(5, tokensUtf8("@lib")), std::nullopt);
    // Right before an existing token the token does not block detection.
    EXPECT_EQ(Tr::detect(1, tokensUtf8("@ @main.dart"), true), (Tr{tokensUtf8("@"), 0, 1, tokensUtf8("")}));
    // Right after a committed token: only a moved caret ignores it.
    EXPECT_EQ(Tr::detect(10, tokensUtf8("@main.dart"), true), std::nullopt);
    EXPECT_EQ(Tr::detect(10, tokensUtf8("@main.dart"), false), (Tr{tokensUtf8("@"), 0, 10, tokensUtf8("main.dart")}));
    // The caret touches the token at its end, 10, but not at its start, 0.
    EXPECT_TRUE(Tr::cursorTouchesCommittedToken(10, tokensUtf8("@main.dart")));
    EXPECT_FALSE(Tr::cursorTouchesCommittedToken(0, tokensUtf8("@main.dart")));

    OrvaneTextController controller(tokensUtf8("x @lib/v"));
    // The caret at 8 is the end of the text, so the query runs from after the @ at 2 up to
    // "lib/v".
    controller.setSelection(TextSelection::collapsed(8));
    EXPECT_EQ(Tr::detectFromController(controller, false), (Tr{tokensUtf8("@"), 2, 8, tokensUtf8("lib/v")}));
}

TEST(AiComposerMentionTokensTest, AppendsAndStripsAttachmentTokens)
{
    // The unfinished "@scr" at the end is replaced, not kept beside the new token, and a trailing
    // space is added so typing can go on.
    const QString once = F::appendAttachmentToken(tokensUtf8("screen.png"), tokensUtf8("look at @scr"));
    EXPECT_EQ(once, tokensUtf8("look at @screen.png "));
    // A token that is already present is not added again, so repeating the call changes nothing.
    EXPECT_EQ(F::appendAttachmentToken(tokensUtf8("screen.png"), once), once);
    EXPECT_EQ(F::appendAttachmentToken(tokensUtf8("a b.png"), tokensUtf8("")), tokensUtf8("@\"a b.png\" "));
    // Whitespace at the end, line breaks included, shrinks to one space before the token.
    EXPECT_EQ(F::appendAttachmentToken(tokensUtf8("a.png"), tokensUtf8("hi  \n")), tokensUtf8("hi @a.png "));
    // A spaced quote is compacted before the search for the token.
    EXPECT_EQ(F::appendAttachmentToken(tokensUtf8("a b.png"), tokensUtf8("x @ \"a b.png\"")), tokensUtf8("x @\"a b.png\""));

    // Each occurrence is removed, also the one with a space before its quote, and the blank name
    // is skipped. The gaps left behind are closed and the ends trimmed, which leaves "see and
    // here".
    EXPECT_EQ(F::stripAttachmentTokens({tokensUtf8("a.png"), tokensUtf8("  "), tokensUtf8("my shot.png")},
                                       tokensUtf8(" see @a.png and @ \"my shot.png\" here @a.png")),
              tokensUtf8("see and here"));
    EXPECT_EQ(F::stripAttachmentToken(tokensUtf8("a.png"), tokensUtf8("x\t\t@a.png y")), tokensUtf8("x y"));
}

TEST(AiComposerMentionTokensTest, CompactsAndNormalizesKnownPaths)
{
    // The gap between a trigger and a quote is closed even where the slash ends a word, as in "b/
    // "z"".
    EXPECT_EQ(F::compactMentionText(tokensUtf8("a @  \"x y\" b/ \"z\"")), tokensUtf8("a @\"x y\" b/\"z\""));
    const QString text = tokensUtf8("open `lib/my screens/home view.dart` and @home view.dart or /my notes.md, @lib/a.dart");
    // The known path is given with backslashes but matches the text with forward slashes, and its
    // backticks give way to a quoted @ token. "@lib/a.dart" contains no whitespace, so it needs no
    // quotes.
    const QString out = F::normalizeKnownPaths({tokensUtf8("my notes.md")},
                                               {tokensUtf8("lib\\my screens\\home view.dart"), tokensUtf8("home view.dart"),
                                                tokensUtf8("lib/a.dart")},
                                               text);
    // "/my notes.md," is followed by a comma, not whitespace: left alone.
    EXPECT_EQ(out, tokensUtf8("open @\"lib/my screens/home view.dart\" and @\"home view.dart\" or /my notes.md, @lib/a.dart"));
    // Bare tokens are rewritten only when whitespace or the end follows them.
    EXPECT_EQ(F::normalizeKnownPaths({tokensUtf8("my notes.md")}, {}, tokensUtf8("see @my notes.md")), tokensUtf8("see @\"my notes.md\""));
    // The trigger already in the text is kept: a slash token stays a slash token and only gains
    // quotes.
    EXPECT_EQ(F::normalizeKnownPaths({tokensUtf8("my notes.md")}, {}, tokensUtf8("/my notes.md here")), tokensUtf8("/\"my notes.md\" here"));
    // The longer path is rewritten first; its suffix is not rewritten inside it.
    EXPECT_EQ(F::normalizeKnownPaths({}, {tokensUtf8("a b.dart"), tokensUtf8("lib/x a b.dart")}, tokensUtf8("`lib/x a b.dart` `a b.dart`")),
              tokensUtf8("@\"lib/x a b.dart\" @\"a b.dart\""));
    // A path without whitespace can be read without quotes, so its backticks are left in place.
    EXPECT_EQ(F::normalizeKnownPaths({}, {tokensUtf8("lib/x.dart")}, tokensUtf8("`lib/x.dart`")), tokensUtf8("`lib/x.dart`"));
    EXPECT_EQ(F::normalizeKnownPaths({tokensUtf8("a b")}, {}, tokensUtf8("")), tokensUtf8(""));
}
