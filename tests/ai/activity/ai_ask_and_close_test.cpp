/*
 * Checks the text passed between the agent and the user at a turn's decision points: questions put
 * to the user, the answers sent back, and the closing summary of a reply. Questions are read from
 * tool payloads, written as a fenced block and read again by the chat display parser, so writer
 * and reader have to agree on the format. The helpers under test are called as static functions on
 * values built inside each test.
 */
#include "app/ai/markup/ai_ask_bridge_helper.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_cursor_what_changed_helper.h"

#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

// Covers the payload shapes that yield a question and the id that is generated when none is given.
TEST(AiAskBridgeTest, ReadsQuestionsFromPayloads)
{
    // The name is trimmed and compared without case, but it must match as a whole, so a longer
    // name with the same start is refused.
    EXPECT_TRUE(AiAskBridgeHelper::isAskTool(QStringLiteral(" ORVANE_ASK ")));
    EXPECT_FALSE(AiAskBridgeHelper::isAskTool(QStringLiteral("orvane_ask_user")));

    // The raw string needs its own delimiter because the text contains a parenthesis followed by a
    // quote after "recommended", which would end a plain raw literal. That suffix is taken off the
    // label and kept as a flag.
    const auto wrapped = AiAskBridgeHelper::promptFromJson(Json::parse(
        R"j({"arguments": {"id": "db", "prompt": "Which database?", "options": ["Postgres (recommended)", "SQLite"]}})j"));
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->id, QStringLiteral("db"));
    ASSERT_EQ(wrapped->options.size(), 2);
    EXPECT_TRUE(wrapped->options.first().recommended);
    EXPECT_EQ(wrapped->options.first().label, QStringLiteral("Postgres"));

    // The nested input is consulted only if the outer object is not a question itself; here both
    // are, and the outer one wins.
    const auto direct = AiAskBridgeHelper::promptFromJson(Json::parse(
        R"({"id": "outer", "prompt": "Outer?", "options": ["A"], "input": {"id": "inner", "prompt": "Inner?", "options": ["B"]}})"));
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->id, QStringLiteral("outer"));

    // The id is the prompt in lower case, with other characters collapsed into underscores and
    // none left at the ends. A prompt without letters or digits falls back to "ask". The third
    // prompt is cut at 40 characters, just before the underscore that would follow "going".
    const std::pair<const char *, const char *> slugs[] = {
        {"Which database should we use?", "which_database_should_we_use"},
        {"?!...", "ask"},
        {"A very long question that keeps on going and going forever", "a_very_long_question_that_keeps_on_going"},
    };
    for (const auto &[prompt, id] : slugs) {
        // A blank id counts as missing, which is what triggers the slug.
        const auto question = AiAskBridgeHelper::promptFromJson(
            Json{{"id", " "}, {"prompt", prompt}, {"options", Json::array({"Yes"})}});
        ASSERT_TRUE(question) << prompt;
        EXPECT_EQ(question->id, QString::fromUtf8(id));
    }
    EXPECT_EQ(QStringLiteral("a_very_long_question_that_keeps_on_going").size(), 40);
    // A question without options is rejected, as is a payload that is not an object, but an object
    // encoded as a string is decoded.
    EXPECT_FALSE(AiAskBridgeHelper::promptFromJson(Json::parse(R"({"prompt": "No options?", "options": []})")));
    EXPECT_FALSE(AiAskBridgeHelper::promptFromJson(Json(12)));
    EXPECT_TRUE(AiAskBridgeHelper::promptFromJson(Json(R"({"id": "t", "prompt": "Text?", "options": ["x"]})")));
}

// Writes a question to its fenced form and reads it back through the display parser, using text
// that could break the fence.
TEST(AiAskBridgeTest, QuestionBlockRoundTripsThroughTheReader)
{
    AiQuestionPrompt question;
    question.id = QStringLiteral("q1");
    question.prompt = QStringLiteral("Keep the ```legacy``` `api` module?");
    // The blank description and the false recommended flag are both expected to be left out of the
    // written block.
    question.options = {{QStringLiteral("yes"), QStringLiteral("Yes"), QStringLiteral("  "), true},
                        {QStringLiteral("no"), QStringLiteral("No `drop` it"), QStringLiteral("Removes it"), false}};
    const QString block = AiAskBridgeHelper::fence(question);
    EXPECT_EQ(block,
              QStringLiteral("```orvane-question\n{\n  \"id\": \"q1\",\n  \"prompt\": \"Keep the \\u0060\\u0060\\u0060legacy"
                             "\\u0060\\u0060\\u0060 \\u0060api\\u0060 module?\",\n  \"options\": [\n    {\n      \"id\": \"yes\",\n"
                             "      \"label\": \"Yes\",\n      \"recommended\": true\n    },\n    {\n      \"id\": \"no\",\n"
                             "      \"label\": \"No \\u0060drop\\u0060 it\",\n      \"description\": \"Removes it\"\n    }\n  ],\n"
                             "  \"allowCustom\": true,\n  \"multiSelect\": false\n}\n```"));
    const auto display = AiChatDisplayHelper::parse(QStringLiteral("Before.\n\n") + block + QStringLiteral("\nAfter."));
    ASSERT_EQ(display.questions.size(), 1);
    EXPECT_EQ(display.questions.first().prompt, question.prompt);
    EXPECT_EQ(display.questions.first().options.at(1).label, QStringLiteral("No `drop` it"));
    // The id is trimmed and found in the spaced layout of the block as well as in compact JSON,
    // but q must not match inside q1.
    EXPECT_TRUE(AiAskBridgeHelper::streamAlreadyHasQuestion(QStringLiteral(" q1 "), block));
    EXPECT_TRUE(AiAskBridgeHelper::streamAlreadyHasQuestion(QStringLiteral("q1"), QStringLiteral("{\"id\":\"q1\"}")));
    EXPECT_FALSE(AiAskBridgeHelper::streamAlreadyHasQuestion(QStringLiteral("q"), block));
}

// Answers are keyed by message and question id. While a reply streams, "streaming" takes the place
// of the message id and is rebound later.
TEST(AiAskBridgeTest, AnswersAndTheirMessage)
{
    const QHash<QString, QString> answers{{QStringLiteral("streaming:q1"), QStringLiteral("from placeholder")},
                                          {QStringLiteral("streaming:q2"), QStringLiteral("two")},
                                          {QStringLiteral("m1:q1"), QStringLiteral("already real")}};
    // Rebinding adds copies under the real id and keeps the placeholders. An answer already stored
    // under m1:q1 is not overwritten, so only m1:q2 is new and three entries become four.
    const auto rebound = AiAskBridgeHelper::rebindStreamingAnswers(answers, QStringLiteral("m1"));
    EXPECT_EQ(rebound.value(QStringLiteral("m1:q1")), QStringLiteral("already real"));
    EXPECT_EQ(rebound.value(QStringLiteral("m1:q2")), QStringLiteral("two"));
    EXPECT_EQ(rebound.value(QStringLiteral("streaming:q1")), QStringLiteral("from placeholder"));
    EXPECT_EQ(rebound.size(), 4);
    EXPECT_EQ(AiAskBridgeHelper::answerKey(QStringLiteral("m1"), QStringLiteral("q1")), QStringLiteral("m1:q1"));

    AiQuestionPrompt first;
    first.id = QStringLiteral("q1");
    first.prompt = QStringLiteral("Which color?");
    AiQuestionPrompt second = first;
    second.id = QStringLiteral("q2");
    second.prompt = QStringLiteral("Which font?");
    // Answers are trimmed, and a blank one drops its question from the message entirely, leaving
    // no empty entry or trailing separator.
    EXPECT_EQ(AiAskBridgeHelper::combinedUserAnswerPrompt({{QStringLiteral("q1"), QStringLiteral(" Blue ")},
                                                           {QStringLiteral("q2"), QStringLiteral("  ")}},
                                                          {first, second}),
              QStringLiteral("[Answer] Which color?\n\u2192 Blue"));
    EXPECT_EQ(AiAskBridgeHelper::combinedUserAnswerPrompt({{QStringLiteral("q1"), QStringLiteral("Blue")},
                                                           {QStringLiteral("q2"), QStringLiteral("Inter")}},
                                                          {first, second}),
              QStringLiteral("[Answer] Which color?\n\u2192 Blue\n\n[Answer] Which font?\n\u2192 Inter"));
    EXPECT_EQ(AiAskBridgeHelper::combinedUserAnswerPrompt({}, {first}), QString());
}

// Decides when the agent's own summary is appended to the reply and when it adds nothing.
TEST(AiReplyCloseTest, FallbacksAndTheAgentsSummary)
{
    // Heading and case are ignored, but the sentence must be all there is: with further text after
    // it, the summary counts as real.
    EXPECT_TRUE(AiCursorWhatChangedHelper::isSyntheticFallback(
        QStringLiteral("## User-facing summary\nI Searched The Project but did not apply the change yet.")));
    EXPECT_FALSE(AiCursorWhatChangedHelper::isSyntheticFallback(
        QStringLiteral("## User-facing summary\nI searched the project but did not apply the change yet. Then more.")));

    const QString reply = QStringLiteral("  Here is the change.  ");
    // The reply is trimmed before the summary follows as its own paragraph. Passing true as the
    // second argument leaves the summary off.
    EXPECT_EQ(AiCursorWhatChangedHelper::responseWithModelClose(QStringLiteral("Added a login screen."), false, reply),
              QStringLiteral("Here is the change.\n\nAdded a login screen."));
    EXPECT_EQ(AiCursorWhatChangedHelper::responseWithModelClose(QStringLiteral("Added a login screen."), true, reply),
              QStringLiteral("Here is the change."));
    // The reply already contains the sentence in different case, so appending it would say the
    // same thing twice.
    EXPECT_EQ(AiCursorWhatChangedHelper::responseWithModelClose(QStringLiteral("added A LOGIN screen."), false,
                                                                QStringLiteral("I Added a login screen. Done.")),
              QStringLiteral("I Added a login screen. Done."));
    // With a blank reply the summary stands alone, without a leading paragraph break.
    EXPECT_EQ(AiCursorWhatChangedHelper::responseWithModelClose(QStringLiteral("Added tests."), false, QStringLiteral("  ")),
              QStringLiteral("Added tests."));
    // Analyzer diagnostics are not a summary for the user, and neither is the stock "did not
    // finish" sentence below; both leave the reply as it was.
    EXPECT_EQ(AiCursorWhatChangedHelper::responseWithModelClose(
                  QStringLiteral("error \u2022 lib/a.dart:1:2 \u2022 Undefined name \u2022 undefined_identifier\n3 issues found."),
                  false, reply),
              QStringLiteral("Here is the change."));
    EXPECT_EQ(AiCursorWhatChangedHelper::responseWithModelClose(
                  QStringLiteral("I worked on this but did not finish the change yet."), false, reply),
              QStringLiteral("Here is the change."));
    EXPECT_EQ(AiCursorWhatChangedHelper::usableNativeSummary(std::nullopt), QString());
}
