#include "app/ai/model/ai_composer_mention_formatter.h"
#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

using F = AiComposerMentionFormatter;
using C = AiComposerSlashCategory;

QString u(const char *text) { return QString::fromUtf8(text); }

} // namespace

TEST(AiComposerMentionTokensTest, WritesTokensQuotingBodiesWithAnyWhitespace)
{
    struct Case {
        QString body;
        QString at;
        QString slash;
    };
    const std::vector<Case> cases{
        {u("lib/main.dart"), u("@lib/main.dart"), u("/lib/main.dart")},
        {u("my notes.md"), u("@\"my notes.md\""), u("/\"my notes.md\"")},
        {u("/index.html"), u("@/index.html"), u("/index.html")},
        // No-break space and line separator count as whitespace.
        {u("a\u00a0b"), u("@\"a\u00a0b\""), u("/\"a\u00a0b\"")},
        {u("a\u2028b"), u("@\"a\u2028b\""), u("/\"a\u2028b\"")},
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
    const std::vector<Case> cases{
        {u("@main.dart"), true, C::files},
        {u("@lib/"), true, C::folders},
        {u("@\"my folder/\""), true, C::folders},
        {u("@Shop:lib/a.dart"), true, C::otherProjects},
        {u("/this-project"), true, C::project},
        {u("/active-file"), true, C::project},
        {u("/lib/view/home_view.dart"), true, C::pages},
        {u("@main"), false, C::files},
        {u("/help"), false, C::pages},
        {u("@"), false, C::files},
        {u("@\"x"), true, C::files},
        {u("main.dart"), false, C::commands},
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
    EXPECT_EQ(F::tokensIn(u("see @lib/a.dart and /index.html")),
              (QList<T>{{4, 15, u("@lib/a.dart")}, {20, 31, u("/index.html")}}));
    EXPECT_TRUE(F::tokensIn(u("(@main.dart)")).isEmpty());
    EXPECT_TRUE(F::tokensIn(u("@main and /help")).isEmpty());
    // An unclosed quote ends the token at the next whitespace.
    EXPECT_EQ(F::tokensIn(u("@\"my file")), (QList<T>{{0, 4, u("@\"my")}}));
    // Whitespace between trigger and quote stays part of the token.
    EXPECT_EQ(F::tokensIn(u("x @ \"a b\" y")), (QList<T>{{2, 9, u("@ \"a b\"")}}));
    // An emoji is two UTF-16 units: the offsets after it move by two.
    EXPECT_EQ(F::tokensIn(u("\U0001F600 @a.dart")), (QList<T>{{3, 10, u("@a.dart")}}));
    // A token overlapping the exclusion range is skipped, one touching it is not.
    const QString two = u("@a.dart @b.dart");
    EXPECT_EQ(F::tokensIn(two, AiComposerTextRange{8, 10}), (QList<T>{{0, 7, u("@a.dart")}}));
    EXPECT_EQ(F::tokensIn(two, AiComposerTextRange{7, 8}).size(), 2);
}

TEST(AiComposerMentionTokensTest, ReadsBodiesAndAttachmentTokens)
{
    EXPECT_EQ(F::bodyFromMentionToken(u("")), u(""));
    EXPECT_EQ(F::bodyFromMentionToken(u("@\"my notes.md\"")), u("my notes.md"));
    EXPECT_EQ(F::bodyFromMentionToken(u("@  \"a b\"")), u("a b"));
    EXPECT_EQ(F::bodyFromMentionToken(u("@\"")), u("\""));
    EXPECT_EQ(F::bodyFromMentionToken(u("/index.html")), u("index.html"));
    EXPECT_TRUE(F::isAttachmentToken(u("@screen.png")));
    EXPECT_FALSE(F::isAttachmentToken(u("@lib/screen.png")));
    EXPECT_FALSE(F::isAttachmentToken(u("/screen.png")));
}

TEST(AiComposerMentionTokensTest, DetectsTheTriggerAtTheCaret)
{
    using Tr = AiComposerSlashTrigger;
    EXPECT_EQ(Tr::detect(4, u("@lib")), (Tr{u("@"), 0, 4, u("lib")}));
    EXPECT_EQ(Tr::detect(5, u("@lib ")), std::nullopt);
    EXPECT_EQ(Tr::detect(5, u("see /")), (Tr{u("/"), 4, 5, u("")}));
    EXPECT_EQ(Tr::detect(2, u("a@b")), std::nullopt);
    // A caret outside the text gives no trigger.
    EXPECT_EQ(Tr::detect(-1, u("@lib")), std::nullopt);
    EXPECT_EQ(Tr::detect(5, u("@lib")), std::nullopt);
    // Right before an existing token the token does not block detection.
    EXPECT_EQ(Tr::detect(1, u("@ @main.dart"), true), (Tr{u("@"), 0, 1, u("")}));
    // Right after a committed token: only a moved caret ignores it.
    EXPECT_EQ(Tr::detect(10, u("@main.dart"), true), std::nullopt);
    EXPECT_EQ(Tr::detect(10, u("@main.dart"), false), (Tr{u("@"), 0, 10, u("main.dart")}));
    EXPECT_TRUE(Tr::cursorTouchesCommittedToken(10, u("@main.dart")));
    EXPECT_FALSE(Tr::cursorTouchesCommittedToken(0, u("@main.dart")));

    OrvaneTextController controller(u("x @lib/v"));
    controller.setSelection(TextSelection::collapsed(8));
    EXPECT_EQ(Tr::detectFromController(controller, false), (Tr{u("@"), 2, 8, u("lib/v")}));
}

TEST(AiComposerMentionTokensTest, AppendsAndStripsAttachmentTokens)
{
    const QString once = F::appendAttachmentToken(u("screen.png"), u("look at @scr"));
    EXPECT_EQ(once, u("look at @screen.png "));
    EXPECT_EQ(F::appendAttachmentToken(u("screen.png"), once), once);
    EXPECT_EQ(F::appendAttachmentToken(u("a b.png"), u("")), u("@\"a b.png\" "));
    EXPECT_EQ(F::appendAttachmentToken(u("a.png"), u("hi  \n")), u("hi @a.png "));
    // A spaced quote is compacted before the search for the token.
    EXPECT_EQ(F::appendAttachmentToken(u("a b.png"), u("x @ \"a b.png\"")), u("x @\"a b.png\""));

    EXPECT_EQ(F::stripAttachmentTokens({u("a.png"), u("  "), u("my shot.png")},
                                       u(" see @a.png and @ \"my shot.png\" here @a.png")),
              u("see and here"));
    EXPECT_EQ(F::stripAttachmentToken(u("a.png"), u("x\t\t@a.png y")), u("x y"));
}

TEST(AiComposerMentionTokensTest, CompactsAndNormalizesKnownPaths)
{
    EXPECT_EQ(F::compactMentionText(u("a @  \"x y\" b/ \"z\"")), u("a @\"x y\" b/\"z\""));
    const QString text = u("open `lib/my screens/home view.dart` and @home view.dart or /my notes.md, @lib/a.dart");
    const QString out = F::normalizeKnownPaths({u("my notes.md")},
                                               {u("lib\\my screens\\home view.dart"), u("home view.dart"),
                                                u("lib/a.dart")},
                                               text);
    // "/my notes.md," is followed by a comma, not whitespace: left alone.
    EXPECT_EQ(out, u("open @\"lib/my screens/home view.dart\" and @\"home view.dart\" or /my notes.md, @lib/a.dart"));
    // Bare tokens are rewritten only when whitespace or the end follows them.
    EXPECT_EQ(F::normalizeKnownPaths({u("my notes.md")}, {}, u("see @my notes.md")), u("see @\"my notes.md\""));
    EXPECT_EQ(F::normalizeKnownPaths({u("my notes.md")}, {}, u("/my notes.md here")), u("/\"my notes.md\" here"));
    // The longer path is rewritten first; its suffix is not rewritten inside it.
    EXPECT_EQ(F::normalizeKnownPaths({}, {u("a b.dart"), u("lib/x a b.dart")}, u("`lib/x a b.dart` `a b.dart`")),
              u("@\"lib/x a b.dart\" @\"a b.dart\""));
    EXPECT_EQ(F::normalizeKnownPaths({}, {u("lib/x.dart")}, u("`lib/x.dart`")), u("`lib/x.dart`"));
    EXPECT_EQ(F::normalizeKnownPaths({u("a b")}, {}, u("")), u(""));
}
