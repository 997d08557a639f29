/*
 * Checks how logged run entries become stream events. A polled batch is filtered by sequence
 * number, and a single entry is parsed by its event name and, for messages, by the type in its
 * payload. Values of another JSON type are often converted, and unusable ones are left out rather
 * than failing the parse. An entry with nothing to show gives no event at all, which differs from
 * an event with empty fields.
 */
#include "app/workspace/cursor_stream_parser.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

QList<qint64> seqsOf(const QList<CursorStreamEvent> &events)
{
    QList<qint64> seqs;
    // A missing number shows up as -1, so it cannot pass unnoticed in a comparison.
    for (const auto &e : events)
        seqs << e.seq.value_or(-1);
    return seqs;
}

std::optional<CursorStreamEvent> message(const Json &payload)
{
    // The fixed 4 is the entry's sequence number, which these message tests do not look at.
    return CursorStreamParser::parseLoggedEvent("message", payload, 4);
}

} // namespace

TEST(RunEventsTest, BatchesKeepOnlyNewMapEntriesInOrder)
{
    const Json events = Json::parse(R"([
        {"seq":3,"event":"agent","payload":{"agentId":"a"}},
        {"seq":5,"event":"run","payload":{"runId":"r"}},
        "not a map",
        {"seq":"7","event":"run","payload":{"runId":"r7","_orvaneSeq":7}},
        {"seq":8,"event":"heartbeat","payload":{}},
        {"seq":9.8,"event":"agent","payload":"not a map"},
        {"event":"agent","payload":{}}
    ])");
    // With 5 as the mark, 3 and 5 itself are dropped, the text "7" counts as 7 and 9.8 is cut to
    // 9. The heartbeat is left out although 8 is new, as are the entry that is no map and the one
    // without a number.
    const auto parsed = eventsFromPollPayload(5, events);
    EXPECT_EQ(seqsOf(parsed), (QList<qint64>{7, 9}));
    EXPECT_EQ(parsed[0].runId, QString("r7"));
    // A payload that is no map costs the event its fields, not its place in the batch.
    EXPECT_EQ(parsed[1].agentId, std::nullopt);
    EXPECT_TRUE(eventsFromPollPayload(0, Json::object()).isEmpty());

    struct Case {
        Json afterSeq;
        QList<qint64> seqs;
    };
    // The mark 6.9 is cut to 6, so 7 still counts as new; rounding up would lose it. Unlike an
    // entry's own number, a mark given as text is not read: "6" acts like a missing mark and lets
    // 3 and 5 through.
    const Case cases[] = {{Json(6.9), {7, 9}}, {Json("6"), {3, 5, 7, 9}}, {Json(), {3, 5, 7, 9}}};
    for (const Case &c : cases)
        EXPECT_EQ(seqsOf(parseWorkspacePollEvents(Json{{"afterSeq", c.afterSeq}, {"events", events}})), c.seqs)
            << c.afterSeq.dump();
}

TEST(RunEventsTest, DoneAndErrorEntriesCarryTheirOutcome)
{
    const auto failed = CursorStreamParser::parseLoggedEvent("error", Json::object(), 0);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, CursorStreamEventKind::error);
    EXPECT_EQ(failed->errorMessage, QString("agent_run_failed"));
    // Sequence number 0 is reported as none.
    EXPECT_EQ(failed->seq, std::nullopt);

    const auto billed =
        CursorStreamParser::parseLoggedEvent("error", Json{{"message", "quota"}, {"code", 7}, {"balanceAfter", "120"}}, 11);
    // Conversion goes both ways: the numeric code becomes text, and the balance given as text
    // becomes a number.
    EXPECT_EQ(billed->errorCode, QString("7"));
    EXPECT_EQ(billed->balanceAfter, 120);
    EXPECT_EQ(billed->seq, 11);

    // An error given as plain text is trimmed and becomes the message, with no code. The duration
    // 12.7 is cut to 12.
    const auto text = CursorStreamParser::parseLoggedEvent(
        "done", Json::parse(R"({"runId":"r","status":"finished","error":"  boom  ","durationMs":12.7,"balanceAfter":5})"),
        12);
    EXPECT_EQ(text->errorMessage, QString("boom"));
    EXPECT_EQ(text->errorCode, std::nullopt);
    EXPECT_EQ(text->runStatus, QString("finished"));
    EXPECT_EQ(text->durationMs, 12);
    EXPECT_EQ(text->balanceAfter, 5);
    EXPECT_EQ(text->seq, 12);

    // An error given as a map supplies code and message separately, and a blank message counts as
    // none.
    const auto coded =
        CursorStreamParser::parseDonePayload(Json::parse(R"({"error":{"code":429,"message":" "},"usage":{"input_tokens":3}})"));
    EXPECT_EQ(coded.errorCode, QString("429"));
    EXPECT_EQ(coded.errorMessage, std::nullopt);
    ASSERT_TRUE(coded.usage);
    EXPECT_EQ(coded.usage->inputTokens, 3);
}

TEST(RunEventsTest, MessagesMapByType)
{
    const auto assistant = message(Json::parse(
        R"({"type":"assistant","message":{"content":[{"type":"text","text":"a"},{"type":"image"},{"type":"text","text":"b"}]}})"));
    // Text parts are joined with nothing between them, and the image part is skipped.
    EXPECT_EQ(assistant->text, QString("ab"));
    EXPECT_EQ(assistant->messageType, QString("assistant"));
    // A message of the wrong shape still gives an event, only without text.
    EXPECT_EQ(message(Json{{"type", "assistant"}, {"message", "x"}})->text, std::nullopt);

    struct Silent {
        const char *label;
        Json payload;
    };
    const Silent silent[] = {
        {"no tokens", Json{{"type", "token_delta"}, {"tokens", 0}}},
        {"blank shell output", Json{{"type", "shell_output_delta"}, {"text", ""}}},
        {"usage not a map", Json{{"type", "usage"}, {"usage", 5}}},
        {"empty summary", Json{{"type", "summary"}}},
    };
    for (const Silent &s : silent)
        EXPECT_FALSE(message(s.payload)) << s.label;

    EXPECT_EQ(message(Json{{"type", "token_delta"}, {"tokens", "3"}})->tokenDelta, 3);
    const auto shell = message(Json{{"type", "shell_output_delta"}, {"text", "ok\n"}, {"stream", "stderr"}});
    // Shell output keeps its line break, whereas the user's text further down is trimmed.
    EXPECT_EQ(shell->text, QString("ok\n"));
    EXPECT_EQ(shell->outputStream, QString("stderr"));
    EXPECT_EQ(message(Json{{"type", "system"}, {"tools", {"read", 2}}})->tools, QStringList({"read", "2"}));
    EXPECT_EQ(message(Json{{"type", "transport"}, {"text", "t"}})->text, QString("t"));
    EXPECT_EQ(message(Json{{"type", "request"}, {"request_id", "q"}})->requestId, QString("q"));
    const auto user = message(Json::parse(R"({"type":"user","message":{"content":[{"type":"text","text":"  hi "}]}})"));
    EXPECT_EQ(user->text, QString("hi"));
    const auto unknown = message(Json::object());
    // A payload without a type is passed on with an empty type, not swallowed like the silent ones
    // above.
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->messageType, QString(""));
}

TEST(RunEventsTest, ToolCallsShowAOneLineSummary)
{
    const QString hundred(100, QLatin1Char('x'));
    struct Case {
        const char *label;
        Json args;
        std::optional<QString> summary;
    };
    // A lone argument is shown with its key, its value cut to 77 characters plus the ellipsis.
    // Among several, a path key wins over "command" and keeps its last two parts:
    // "/home/u/proj/lib/main.dart" gives "lib/main.dart". "command" is shown without its key, and
    // several keys that are not recognised give nothing.
    const Case cases[] = {
        {"single long value", Json{{"query", hundred.toStdString()}},
         QString("query: ") + QString(77, QLatin1Char('x')) + QString("…")},
        {"path key among others", Json{{"command", "ls"}, {"file_path", "/home/u/proj/lib/main.dart"}},
         QString("file_path: lib/main.dart")},
        {"no path key", Json{{"command", "flutter test"}, {"cwd", "x"}}, QString("flutter test")},
        {"nothing to show", Json{{"a", 1}, {"b", 2}}, std::nullopt},
        {"empty map", Json::object(), std::nullopt},
        {"blank single value", Json{{"x", ""}}, std::nullopt},
        {"absolute path text", Json("/srv/work/app/pubspec.yaml"), QString("app/pubspec.yaml")},
        {"number", Json(42), QString("42")},
        {"no arguments", Json(), std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CursorStreamParser::summarizeToolArgs(c.args), c.summary) << c.label;
    }
    const auto call = message(Json::parse(
        R"({"type":"tool_call","tool_call":{"name":"edit"},"status":"done","call_id":"c1","args":{"path":"a.dart"},"result":{"ok":true}})"));
    // The name sits inside "tool_call", while status, id, arguments and result are read from the
    // level above.
    EXPECT_EQ(call->toolName, QString("edit"));
    EXPECT_EQ(call->toolStatus, QString("done"));
    EXPECT_EQ(call->toolCallId, QString("c1"));
    EXPECT_EQ(call->toolArgsSummary, QString("path: a.dart"));
    EXPECT_EQ(call->toolResult, (Json{{"ok", true}}));
}

TEST(RunEventsTest, TheClientsSequenceMarkIsDropped)
{
    const Json payload{{"runId", "r"}, {"_orvaneSeq", 4}};
    EXPECT_EQ(CursorStreamParser::withoutOrvaneSeq(payload), (Json{{"runId", "r"}}));
    // A payload without the mark comes back unchanged.
    EXPECT_EQ(CursorStreamParser::withoutOrvaneSeq(Json{{"a", 1}}), (Json{{"a", 1}}));
}
