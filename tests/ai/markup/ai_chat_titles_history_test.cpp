/*
 * Checks the short texts derived from a conversation: chat and tab titles, copied replies,
 * notices, status labels, and the shortened history passed on as context. Titles are cut at fixed
 * lengths with an ellipsis, and blank input falls back to a default name. History replaces work
 * blocks with bracketed notes, so the record of what was done remains while the block contents go.
 * Most of the helpers take a string and return a new one, and the tests concentrate on their
 * limits and on input they must hand back unchanged.
 */
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_command_status_label.h"
#include "app/ai/markup/ai_reliability_notice_helper.h"
#include "app/ai/markup/ai_response_helper.h"
#include "app/ai/markup/ai_user_facing_brand_policy.h"
#include "app/ai/markup/conversation_history_sanitizer.h"

#include "tests/ai/qstring_printer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiChatTitlesTest, TitlesTabsAndForks)
{
    // Numbering starts at 1, so index 0 is raised to 1 while 2 stays 2.
    EXPECT_EQ(AiChatDisplayHelper::defaultChatTitleForIndex(0), QStringLiteral("Conversation 1"));
    EXPECT_EQ(AiChatDisplayHelper::defaultChatTitleForIndex(2), QStringLiteral("Conversation 2"));
    for (const char *title : {"Chat 7", "Conversation 12", " ", "New chat", "New conversation"})
        EXPECT_TRUE(AiChatDisplayHelper::isDefaultChatTitle(QString::fromUtf8(title))) << title;
    // The match is case-sensitive and the number must run to the end of the title, so a name the
    // user typed is not mistaken for a default one.
    for (const char *title : {"chat 7", "Conversation 1a", "My chat"})
        EXPECT_FALSE(AiChatDisplayHelper::isDefaultChatTitle(QString::fromUtf8(title))) << title;

    EXPECT_EQ(AiChatDisplayHelper::chatTitleFromMessage(QStringLiteral("## **Fix   the** `cart`\nmore")),
              QStringLiteral("Fix the cart"));
    const QString sixty = QStringLiteral("Make the checkout page remember the last address they used ok");
    ASSERT_EQ(sixty.size(), 61);
    // The text has 61 units and the limit is 50, so the title ends in "address t" followed by the
    // ellipsis, which comes on top of the 50.
    EXPECT_EQ(AiChatDisplayHelper::chatTitleFromMessage(sixty), sixty.left(50).trimmed() + QChar(0x2026));
    // For an answer message the title comes from the reply after the arrow, not from the question
    // on the first line.
    EXPECT_EQ(AiChatDisplayHelper::chatTitleFromMessage(QStringLiteral("[Answer] Keep the cart?\n\u2192 Yes, keep it")),
              QStringLiteral("Yes, keep it"));
    // The fallback is itself one of the titles isDefaultChatTitle accepts, so a chat named this
    // way still counts as unnamed.
    EXPECT_EQ(AiChatDisplayHelper::chatTitleFromMessage(QStringLiteral("  \n ")), QStringLiteral("New conversation"));
    // A cut at a surrogate pair keeps the pair whole.
    const QString emoji = QString(49, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
    // The emoji takes units 49 and 50, so a cut at 50 would leave half of it behind. The cut moves
    // back to 49 and the emoji is dropped whole.
    const QString cut = AiChatDisplayHelper::chatTitleFromMessage(emoji);
    EXPECT_EQ(cut, QString(49, QLatin1Char('a')) + QChar(0x2026));

    const QString title41 = QString(41, QLatin1Char('t'));
    EXPECT_EQ(AiChatDisplayHelper::forkChatTitleFrom(title41),
              QStringLiteral("Fork \u00B7 ") + QString(40, QLatin1Char('t')) + QChar(0x2026));
    EXPECT_EQ(AiChatDisplayHelper::forkChatTitleFrom(QStringLiteral(" ")), QStringLiteral("Fork"));
    EXPECT_EQ(AiChatDisplayHelper::displayTabTitle(QString()), QStringLiteral("Conversation"));
    // Tabs have a tighter limit than forks: 40 units are cut to 36 plus the ellipsis, while a fork
    // title keeps 40 of its source.
    EXPECT_EQ(AiChatDisplayHelper::displayTabTitle(QString(40, QLatin1Char('x'))),
              QString(36, QLatin1Char('x')) + QChar(0x2026));
}

TEST(AiChatTitlesTest, CopyText)
{
    EXPECT_EQ(AiChatDisplayHelper::copyableAssistantText(
                  QStringLiteral("```orvane-thinking\nplan\n```\nWork.\n## User-facing summary\nThe cart is stored.")),
              QStringLiteral("The cart is stored."));
    const QString onlyWork = QStringLiteral(
        "```orvane-command\n<!-- orvane-cursor-shell -->\nid: c\nrun: ls\nexit code: 0\n```");
    // With no summary and no prose to copy, the raw reply is returned, so copying does not give an
    // empty result.
    EXPECT_EQ(AiChatDisplayHelper::copyableAssistantText(onlyWork), onlyWork);
}

TEST(ConversationHistorySanitizerTest, NotesForTheModel)
{
    EXPECT_EQ(ConversationHistorySanitizer::forContext(QStringLiteral(" \n ")), QString());
    // Without a summary heading the remaining prose is the reply, so each
    // note stands where its block stood and once more at the end.
    const struct {
        const char *reply;
        const char *context;
    } cases[] = {
        {"Done.\n```orvane-command\nrun: a\nrun: b\nrun: c\nrun: d\n```", "Done.\n[Shell: a; b; c]\n[Shell: a; b; c]"},
        {"```orvane-status\ndone: One\nactive: Two\ndone | Three\n```\nThe steps are set.",
         "[Claimed done: One; Three]\nThe steps are set.\n[Claimed done: One; Three]"},
        {"```orvane-status\nactive: Two\n```\nThe steps are set.",
         "[Claimed checklist complete]\nThe steps are set.\n[Claimed checklist complete]"},
        {"```orvane-activity\nexplore: a\nexplore: b\nexplore: c\nexplore: d\nexplore: e\nexplore: f\nexplore: g\n```\n"
         "Looked around the project.",
         "[Explored a, b, c, d, e, f]\nLooked around the project.\n[Explored a, b, c, d, e, f]"},
        {"```orvane-write path=\"lib/a.dart\"\nx\n```\n```orvane-write path=\"lib/a.dart\"\ny\n```\n"
         "## User-facing summary\nWrote the file twice.",
         "Wrote the file twice.\n[Wrote lib/a.dart]"},
        {"```orvane-file path=\"lib/b.dart\"\n<!-- orvane-cursor-file-diff -->\n{\"additions\":1}\n```\n"
         "## User-facing summary\nChanged b.",
         "Changed b.\n[Rejected legacy orvane-file lib/b.dart]"},
        {"Before the thought.\n```orvane-thinking\nsecret plan\nand the rest", "Before the thought."},
        {"```orvane-critic\nharsh words\n```\n```orvane-report\ntitle: R\n```\nKept prose only.", "Kept prose only."},
    };
    // The lists in notes are capped: four commands give three in the shell note, and seven
    // explored names give six. A path written twice is named once. With a summary heading only the
    // text under it is kept and the note follows once. Thinking, critic and report blocks leave no
    // note, and an unclosed thinking block takes the rest of the reply with it.
    for (const auto &c : cases)
        EXPECT_EQ(ConversationHistorySanitizer::forContext(QString::fromUtf8(c.reply)), QString::fromUtf8(c.context))
            << c.reply;
}

TEST(ConversationHistorySanitizerTest, LongRepliesAreShortenedAroundTheMiddle)
{
    // 7990 letters and the 10 units of the ending make exactly 8000, the longest reply that is
    // passed on whole.
    const QString whole = QString(7990, QLatin1Char('a')) + QStringLiteral(" end.zzzzz");
    ASSERT_EQ(whole.size(), 8000);
    EXPECT_TRUE(ConversationHistorySanitizer::forContext(whole).endsWith(QLatin1String("zzzzz")));
    EXPECT_FALSE(ConversationHistorySanitizer::forContext(whole).contains(QStringLiteral("\u2026")));
    const QString over = QStringLiteral("HEAD") + QString(7993, QLatin1Char('m')) + QStringLiteral("TAIL");
    ASSERT_EQ(over.size(), 8001);
    const QString shortened = ConversationHistorySanitizer::forContext(over);
    EXPECT_TRUE(shortened.startsWith(QStringLiteral("HEAD")));
    EXPECT_TRUE(shortened.contains(QStringLiteral("\n\u2026\n")));
    EXPECT_TRUE(shortened.endsWith(QStringLiteral("TAIL")));
    // One unit over the limit shortens the reply far below it: 5003 allows 5000 units of kept text
    // plus the three of the divider, a line break, an ellipsis and another line break.
    EXPECT_LE(shortened.size(), 5003);
}

TEST(AiReplyHelpersTest, ArtefactsLanguagesAndCopy)
{
    // When both are present, the fenced design block wins over the section under the Design
    // heading.
    EXPECT_EQ(AiResponseHelper::parse(QStringLiteral("## Design\nCalm.\n```orvane-design\nBlock body\n```")).designText,
              QStringLiteral("Block body"));
    EXPECT_EQ(AiResponseHelper::parse(QStringLiteral("Intro\n## Design notes\n\nFirst.\n\nSecond.\n## Next\nx")).designText,
              QStringLiteral("First.\n\nSecond."));
    EXPECT_FALSE(AiResponseHelper::parse(QStringLiteral("No artefacts")).hasArtifacts());
    EXPECT_EQ(AiResponseHelper::_languageFromPath(QStringLiteral("config/app.YML")), QStringLiteral("yaml"));
    EXPECT_EQ(AiResponseHelper::_languageFromPath(QStringLiteral("a/b.Rs")), QStringLiteral("rs"));
    // Without an extension the whole file name, in lower case, serves as the language.
    EXPECT_EQ(AiResponseHelper::_languageFromPath(QStringLiteral("Makefile")), QStringLiteral("makefile"));
    EXPECT_EQ(AiResponseHelper::fileDocIdFromPath(QStringLiteral("lib/a/b.dart")), QStringLiteral("lib__a__b.dart"));

    // Taking out the product names leaves nothing worth showing here, so a general message stands
    // in. In the next case a sentence remains, and its first letter and the space before the full
    // stop are put right.
    EXPECT_EQ(AiUserFacingBrandPolicy::sanitizeUiCopy(QStringLiteral("Cursor  Cursor agent, Webflow")),
              QStringLiteral("The assistant couldn't finish. Tap Retry to try again."));
    EXPECT_EQ(AiUserFacingBrandPolicy::sanitizeUiCopy(QStringLiteral("Cursor Agent stopped early .")),
              QStringLiteral("Stopped early."));
    EXPECT_EQ(AiUserFacingBrandPolicy::sanitizeUiCopy(QStringLiteral("  ")), QString());

    const QString retry = QStringLiteral("The connection failed. TAP RETRY.");
    // A text that already tells the user to retry, in whatever letter case, gets no second notice.
    EXPECT_EQ(AiReliabilityNoticeHelper::appendDirtyFinishNotice(retry), retry);
    EXPECT_EQ(AiReliabilityNoticeHelper::appendDirtyFinishNotice(QStringLiteral(" Done. ")),
              QStringLiteral("Done.\n\n") + AiReliabilityNoticeHelper::notice);
    const QString once = AiReliabilityNoticeHelper::appendDirtyFinishNotice(QStringLiteral("Done."));
    // Appending twice must equal appending once, so a caller may pass a reply that already carries
    // the notice.
    EXPECT_EQ(AiReliabilityNoticeHelper::appendDirtyFinishNotice(once), once);

    EXPECT_EQ(AiCommandStatusLabel::resolve(QStringLiteral("  Waiting for command approval\u2026 ")),
              QStringLiteral("Continuing\u2026"));
    // Spaces around the label are ignored for matching only; a label that is not recognised comes
    // back with its spaces intact.
    EXPECT_EQ(AiCommandStatusLabel::resolve(QStringLiteral(" Other ")), QStringLiteral(" Other "));
    EXPECT_FALSE(AiCommandStatusLabel::resolve(std::nullopt).has_value());
}
