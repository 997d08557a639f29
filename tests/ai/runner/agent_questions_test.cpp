/*
 * Checks when a tool call puts a question into a chat's live text as an orvane-question block, and
 * when it must leave that text alone. Tests build a message event, hand it to the cursor stream
 * inside one chat's turn and read that chat's text back; some also parse the text the way the
 * chat's display does. Questions come by two routes: the arguments of an orvane_ask call that is
 * still running, or an orvaneQuestion entry in the result of a finished call. The fixture keeps
 * two chats, so text landing in the wrong one shows up. The last test calls the gate that
 * remembers shown questions directly, without the fixture.
 */
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/runner/ai_assistant_cursor_stream.h"
#include "app/firebase/connect/firebase_agent_prompt_gate_helper.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/assistant_fixture.h"

#include <QUuid>

using namespace orvane;
using namespace orvane::test;

namespace {

// The call id is built from the status, so a running and a completed event made here carry
// different ids, "call-running" and "call-completed". Events with the same status share one id.
CursorStreamEvent questionsCall(const QString &tool, const QString &status, std::optional<Json> args,
                                std::optional<Json> result = std::nullopt)
{
    CursorStreamEvent event = CursorStreamEvent::make(CursorStreamEventKind::message);
    event.messageType = QStringLiteral("tool_call");
    event.toolName = tool;
    event.toolCallId = QStringLiteral("call-") + status;
    event.toolStatus = status;
    event.toolArgs = std::move(args);
    event.toolResult = std::move(result);
    return event;
}

Json questionsJson(const char *text) { return Json::parse(text); }

// The shown-question set lives for the process: every test asks in chats of
// its own.
QString questionsFreshChat() { return QStringLiteral("qa-") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The chat on screen is streaming while the question arrives for the other one. Code that wrote to
// the selected chat instead of the event's own would therefore fill `other` and leave `asking`
// empty.
class AgentQuestionsTest : public AssistantFixture {
public:
    AgentQuestionsTest()
    {
        other = questionsFreshChat();
        asking = questionsFreshChat();
        assistant().core().ensureTurnSession(other)->setStreaming(true);
        selectChat(assistant(), other);
        assistant().core().ensureTurnSession(asking);
    }

    // The cast is to a reference, so a fixture with another kind of runner throws std::bad_cast
    // here instead of passing a null on.
    AiAssistantCursorStream &runner() { return dynamic_cast<AiAssistantCursorStream &>(assistant().turnRunner()); }

    // Runs the tracking step synchronously in the given chat's turn, so the reference captures
    // stay valid and a test can read the text right after the call.
    void apply(const QString &chatId, const CursorStreamEvent &event)
    {
        assistant().core()._runWithTurnSync(chatId,
                                            [&](const TurnScope &scope) { runner()._trackCursorToolCall(scope, event); });
    }

    // Materializes the streaming text before reading the record. Comparing the result with
    // QString() accepts a null and an empty string alike.
    QString liveText(const QString &chatId)
    {
        std::shared_ptr<TurnSession> turn = assistant().core().ensureTurnSession(chatId);
        turn->materializeStreamingLegText();
        return turn->record().currentStreamText;
    }

    QString other;
    QString asking;
};

} // namespace

TEST_F(AgentQuestionsTest, AnAskCallInjectsOneOrderedFenceFromItsRunningEventIntoItsOwnChat)
{
    // Nested under "input", without an id: the slug of the prompt is its id.
    const Json args = questionsJson(R"({"input": {"multiSelect": false, "prompt": "Three word question?",
        "options": [{"label": "Alpha", "id": "a", "description": " "}, {"id": "b", "label": "Beta",
        "recommended": true, "description": "The `fast` one"}]}})");
    // The padded, mixed-case tool name must still match orvane_ask. The completed event that
    // follows carries the same arguments and must not add a second block.
    apply(asking, questionsCall(QStringLiteral(" Orvane_Ask "), QStringLiteral("running"), args));
    apply(asking, questionsCall(QStringLiteral("orvane_ask"), QStringLiteral("completed"), args));

    const QString expected = QStringLiteral(
        "\n\n```orvane-question\n"
        "{\n"
        "  \"id\": \"three_word_question\",\n"
        "  \"prompt\": \"Three word question?\",\n"
        "  \"options\": [\n"
        "    {\n"
        "      \"id\": \"a\",\n"
        "      \"label\": \"Alpha\"\n"
        "    },\n"
        "    {\n"
        "      \"id\": \"b\",\n"
        "      \"label\": \"Beta\",\n"
        "      \"description\": \"The \\u0060fast\\u0060 one\",\n"
        "      \"recommended\": true\n"
        "    }\n"
        "  ],\n"
        "  \"allowCustom\": true,\n"
        "  \"multiSelect\": false\n"
        "}\n"
        "```\n");
    EXPECT_EQ(liveText(asking), expected);
    // The other chat streams and is on screen; nothing of the question is its.
    EXPECT_EQ(liveText(other), QString());
    // Reading the block back undoes the escape, so the user sees real backticks. The size is
    // asserted first because first() needs a non-empty list.
    const QList<AiQuestionPrompt> parsed = AiChatDisplayHelper::questionsForUi(liveText(asking), nullptr);
    ASSERT_EQ(parsed.size(), 1);
    EXPECT_EQ(parsed.first().options.at(1).description, QStringLiteral("The `fast` one"));
}

TEST_F(AgentQuestionsTest, AskCallsThatAreFinishedAtOnceOrCarryNoQuestionInjectNothing)
{
    // A question that is valid in itself, so the rows using it can only be turned down for their
    // tool name or status.
    const Json good = questionsJson(R"({"id": "q", "prompt": "Pick", "options": [{"id": "a", "label": "A"}]})");
    const struct {
        const char *name;
        QString tool;
        QString status;
        std::optional<Json> args;
    } cases[] = {
        {"first event already completed", QStringLiteral("orvane_ask"), QStringLiteral("completed"), good},
        {"failed", QStringLiteral("orvane_ask"), QStringLiteral(" Failed "), good},
        {"another tool", QStringLiteral("orvane_asks"), QStringLiteral("running"), good},
        {"arguments that are no JSON", QStringLiteral("orvane_ask"), QStringLiteral("running"), Json("{not json")},
        {"a list", QStringLiteral("orvane_ask"), QStringLiteral("running"), Json::array({1, 2})},
        {"no arguments", QStringLiteral("orvane_ask"), QStringLiteral("running"), std::nullopt},
        {"no prompt", QStringLiteral("orvane_ask"), QStringLiteral("running"),
         questionsJson(R"({"options": [{"id": "a", "label": "A"}]})")},
    };
    // The rows share one chat, so text injected by one would also fail those after it. The call
    // after the loop asks the same question "q" there and must succeed, which shows that the
    // refused rows did not use it up.
    for (const auto &c : cases) {
        apply(asking, questionsCall(c.tool, c.status, c.args));
        EXPECT_EQ(liveText(asking), QString()) << c.name;
    }
    // Arguments given as JSON text are read like a map.
    apply(asking, questionsCall(QStringLiteral("orvane_ask"), QStringLiteral("in_progress"), Json(good.dump())));
    EXPECT_EQ(liveText(asking).count(QStringLiteral("```orvane-question")), 1);
}

TEST_F(AgentQuestionsTest, AToolResultQuestionIsWrittenAsItCameOncePerChatAndNeverWithoutId)
{
    // Keys are deliberately out of order, with the extras "zeta" and "alpha", to show that a
    // question from a result keeps its own layout, unlike one from an ask call.
    const Json question = questionsJson(R"({"prompt": "Where should ``` Firestore live?", "id": "firestore_region",
        "zeta": 1, "options": [{"label": "Europe", "id": "eu"}], "alpha": {"b": 2, "a": 1}})");
    Json result = Json::object();
    result["text"] = "Need a region.";
    result["orvaneQuestion"] = question;
    apply(asking, questionsCall(QStringLiteral("firebase_provision"), QStringLiteral("running"), std::nullopt, result));
    EXPECT_EQ(liveText(asking), QString()) << "a running call is not asked from";

    apply(asking, questionsCall(QStringLiteral("firebase_provision"), QStringLiteral("completed"), std::nullopt, result));
    const QString expected = QStringLiteral(
        "\n\n```orvane-question\n"
        "{\n"
        "  \"prompt\": \"Where should \\u0060\\u0060\\u0060 Firestore live?\",\n"
        "  \"id\": \"firestore_region\",\n"
        "  \"zeta\": 1,\n"
        "  \"options\": [\n"
        "    {\n"
        "      \"label\": \"Europe\",\n"
        "      \"id\": \"eu\"\n"
        "    }\n"
        "  ],\n"
        "  \"alpha\": {\n"
        "    \"b\": 2,\n"
        "    \"a\": 1\n"
        "  }\n"
        "}\n"
        "```\n");
    EXPECT_EQ(liveText(asking), expected);
    // The three backticks did not end the block: the card reads the question whole.
    const QList<AiQuestionPrompt> parsed = AiChatDisplayHelper::questionsForUi(liveText(asking), nullptr);
    ASSERT_EQ(parsed.size(), 1);
    EXPECT_EQ(parsed.first().prompt, QStringLiteral("Where should ``` Firestore live?"));

    // Returned again in a later turn of the same chat: not asked again.
    std::shared_ptr<TurnSession> next = assistant().core().ensureTurnSession(asking);
    // Empties the text so that the next check sees only what the repeated result adds. The memory
    // of shown questions is not part of this text and outlives the reset.
    next->replaceLegText(QString());
    apply(asking, questionsCall(QStringLiteral("other_tool"), QStringLiteral("success"), std::nullopt, result));
    EXPECT_EQ(liveText(asking), QString());

    // Another chat is asked it; nested under "result" as JSON text.
    Json nested = Json::object();
    // dump() turns the object into a string, so the question has to be parsed out again. Matching
    // the same expected text shows that the key order survives this.
    nested["result"] = Json({{"orvaneQuestion", question}}).dump();
    apply(other, questionsCall(QStringLiteral("tool"), QStringLiteral("completed"), std::nullopt, nested));
    EXPECT_EQ(liveText(other), expected);
}

TEST_F(AgentQuestionsTest, ToolResultsWithoutAUsableQuestionAskNothing)
{
    // Each result lacks a usable question in its own way; "a text" holds the key's name as a plain
    // string, not as an object.
    const struct {
        const char *name;
        std::optional<Json> result;
    } cases[] = {
        {"no result", std::nullopt},
        {"a text", Json("orvaneQuestion")},
        {"a question without id",
         questionsJson(R"({"orvaneQuestion": {"prompt": "Where?", "options": [{"id": "eu", "label": "EU"}]}})")},
        {"a blank id", questionsJson(R"({"orvaneQuestion": {"id": "  ", "prompt": "Where?"}})")},
        {"a question that is a list", questionsJson(R"({"orvaneQuestion": [1, 2]})")},
        {"output that is no JSON", questionsJson(R"({"output": "{\"orvaneQuestion\": "})")},
    };
    for (const auto &c : cases) {
        apply(asking, questionsCall(QStringLiteral("tool"), QStringLiteral("completed"), std::nullopt, c.result));
        EXPECT_EQ(liveText(asking), QString()) << c.name;
    }
    // Found under "structuredContent" and under "output".
    for (const char *text : {R"({"structuredContent": {"orvaneQuestion": {"id": "s1", "prompt": "P"}}})",
                             R"({"output": {"orvaneQuestion": {"id": "s2", "prompt": "P"}}})"}) {
        // Calls the lookup directly, with no chat involved. Finding "prompt" at the top level
        // shows that it returns the question itself and not the object around it.
        const std::optional<Json> found = AiAssistantCursorStream::_orvaneQuestionFromToolResult(questionsJson(text));
        ASSERT_TRUE(found) << text;
        EXPECT_TRUE(found->contains("prompt")) << text;
    }
}

TEST(FirebaseAgentPromptGateTest, MarksEachTrimmedPairOnce)
{
    const QString chat = questionsFreshChat();
    EXPECT_TRUE(FirebaseAgentPromptGateHelper::markQuestionShown(chat, QStringLiteral("q")));
    // Both parts are trimmed before the lookup, so " q " in the padded chat id is the pair already
    // marked above. False also answers a blank question id or an empty chat id, as the last two
    // checks show.
    EXPECT_FALSE(FirebaseAgentPromptGateHelper::markQuestionShown(QStringLiteral(" ") + chat, QStringLiteral(" q ")));
    EXPECT_TRUE(FirebaseAgentPromptGateHelper::markQuestionShown(chat, QStringLiteral("q2")));
    EXPECT_FALSE(FirebaseAgentPromptGateHelper::markQuestionShown(chat, QStringLiteral("  ")));
    EXPECT_FALSE(FirebaseAgentPromptGateHelper::markQuestionShown(QString(), QStringLiteral("q")));
}
