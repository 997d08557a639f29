/*
 * Drives AiStreamHandler with hand-built stream events and checks what a turn's record holds
 * afterwards. Each event goes through applyEvent, which updates the TurnSession and returns a
 * failure text when the run has failed. The tests cover repeated sequence numbers, run ends,
 * thinking blocks, status labels, tool blocks and captured plans. Several of them parse the
 * written text again with the display helpers, so writer and reader have to agree on the block
 * format. The handler is shared, while the state of a run lives in the session, so independent
 * cases start with a new one.
 */
#include "app/ai/activity/ai_stream_handler.h"
#include "app/ai/markup/ai_activity_helper.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_cursor_task_helper.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/model/cursor_stream_event.h"
#include "app/ai/sessions/turn_session.h"
#include "app/workspace/ai_cursor_delivery_helper.h"

#include "tests/ai/activity/stream_event_builders.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// One constant handler can serve all tests because applyEvent keeps its progress in the session
// passed to it. The stop rules are the exception: they are installed for the handler type and have
// to be put back by a test that changes them.
const AiStreamHandler kHandler;

// The sequence number is optional, because an event without one is treated differently from an
// event with an old one.
CursorStreamEvent runEvent(const char *runId, std::optional<qint64> seq)
{
    auto event = CursorStreamEvent::make(CursorStreamEventKind::run);
    event.runId = QString::fromUtf8(runId);
    event.seq = seq;
    return event;
}

// Ends a run with a good status and no result text. Tests add a result when they need one.
CursorStreamEvent doneEvent()
{
    auto event = CursorStreamEvent::make(CursorStreamEventKind::done);
    event.runStatus = QStringLiteral("completed");
    return event;
}

} // namespace

TEST(AiStreamHandlerTest, SequenceRuleDropsOnlyRepeats)
{
    FakeClock clock;
    struct Case {
        const char *what;
        std::optional<qint64> seq;
        bool applied;
        qint64 afterSeq;
    };
    // All rows start from 7 as the last applied number. Only a positive number at or below it
    // marks a repeat, so 7 and 3 are dropped and 8 is applied and stored. Zero and a missing
    // number both mean unnumbered: the text is applied and the mark stays at 7, since moving it to
    // 0 would let old events in again.
    const Case cases[] = {
        {"same seq is a repeat", 7, false, 7},
        {"next seq applies", 8, true, 8},
        {"seq 0 applies, keeps afterSeq", 0, true, 7},
        {"no seq applies, keeps afterSeq", std::nullopt, true, 7},
        {"older seq is a repeat", 3, false, 7},
    };
    for (const auto &c : cases) {
        TurnSession turn{QString()};
        turn.apply(TurnRunAdvanced{.seq = 7});
        auto event = streamText("assistant", QStringLiteral("Hello"));
        event.seq = c.seq;
        // A dropped repeat and an applied event both return no failure, so the return value cannot
        // tell them apart. The text and the stored number are checked for that.
        EXPECT_FALSE(kHandler.applyEvent(event, turn)) << c.what;
        EXPECT_EQ(turn.record().streamingLegText, c.applied ? QStringLiteral("Hello") : QString()) << c.what;
        EXPECT_EQ(turn.record().lastAppliedEventSeq, c.afterSeq) << c.what;
    }

    // A replayed run event still names the run; agent events never move the
    // sequence.
    TurnSession turn{QString()};
    turn.apply(TurnRunAdvanced{.seq = 7});
    // Number 5 is behind 7, yet the trimmed run id is still taken over. The stored number stays at
    // 7, so a replay cannot move it backwards.
    kHandler.applyEvent(runEvent(" run_2 ", 5), turn);
    EXPECT_EQ(turn.record().runId, QStringLiteral("run_2"));
    EXPECT_EQ(turn.record().lastAppliedEventSeq, 7);
    kHandler.applyEvent(runEvent("run_3", 9), turn);
    EXPECT_EQ(turn.record().lastAppliedEventSeq, 9);
    auto agent = CursorStreamEvent::make(CursorStreamEventKind::agent);
    agent.agentId = QStringLiteral("agent_1");
    // Storing this 40 would make the run's own events from 10 to 40 look like repeats and lose
    // them.
    agent.seq = 40;
    kHandler.applyEvent(agent, turn);
    EXPECT_EQ(turn.record().agentId, QStringLiteral("agent_1"));
    EXPECT_EQ(turn.record().lastAppliedEventSeq, 9);
}

TEST(AiStreamHandlerTest, RunEndsAndFailureTexts)
{
    FakeClock clock;
    struct Case {
        const char *what;
        std::optional<QString> runStatus;
        std::optional<QString> code;
        std::optional<QString> message;
        std::optional<QString> result;
        std::optional<QString> failure;
    };
    // The failure text is chosen in order: the error message, then the result, then a generic text
    // with the status in brackets if there is one. Chosen texts are trimmed, so " quota " comes
    // back as "quota". An error code makes even a "finished" run fail, but the code itself does
    // not appear in the text.
    const Case cases[] = {
        {"completed", QStringLiteral("completed"), {}, {}, {}, std::nullopt},
        {"cancelled", QStringLiteral("cancelled"), {}, {}, {}, QStringLiteral("agent_run_failed (cancelled)")},
        {"expired with result", QStringLiteral(" EXPIRED "), {}, {}, QStringLiteral(" quota "), QStringLiteral("quota")},
        {"code only", QStringLiteral("finished"), QStringLiteral("E42"), {}, {}, QStringLiteral("agent_run_failed (finished)")},
        {"code without status", {}, QStringLiteral("E42"), {}, {}, QStringLiteral("agent_run_failed")},
        {"message wins", QStringLiteral("error"), {}, QStringLiteral(" boom "), QStringLiteral("r"), QStringLiteral("boom")},
    };
    for (const auto &c : cases) {
        TurnSession turn{QString()};
        // The run id is set first so that its removal at the end can be seen. Otherwise the check
        // below would pass on a session that never had one.
        turn.apply(TurnRunAdvanced{.runId = QStringLiteral("run_1")});
        auto event = CursorStreamEvent::make(CursorStreamEventKind::done);
        event.runStatus = c.runStatus;
        event.errorCode = c.code;
        event.errorMessage = c.message;
        event.result = c.result;
        // The same duration is given in every row. Only the successful one turns it into a label,
        // where 61234 ms is shown as 61.2 seconds.
        event.durationMs = 61234;
        EXPECT_EQ(kHandler.applyEvent(event, turn), c.failure) << c.what;
        EXPECT_FALSE(turn.record().runId) << c.what;
        if (c.failure) {
            EXPECT_FALSE(turn.record().cachedStreamingStatusLabel) << c.what;
        } else {
            EXPECT_EQ(turn.record().cachedStreamingStatusLabel, QStringLiteral("Finished in 61.2s")) << c.what;
        }
    }

    // An error event without a message fails plainly and writes nothing.
    TurnSession turn{QString()};
    turn.apply(TurnRunAdvanced{.runId = QStringLiteral("run_1")});
    EXPECT_EQ(kHandler.applyEvent(CursorStreamEvent::make(CursorStreamEventKind::error), turn),
              QStringLiteral("agent_run_failed"));
    EXPECT_FALSE(turn.record().runId);
    EXPECT_EQ(turn.record().streamingLegBuffer, QString());

    // The worker dying is explained in the reply, once; the rules the other
    // tests run with are put back after.
    const AiStreamHandler::AgentStopRules before = AiStreamHandler::installedAgentStopRules();
    AiStreamHandler::installAgentStopRules({&AiCursorDeliveryHelper::isAgentProcessDeath,
                                            &AiCursorDeliveryHelper::userMessageFor});
    // The two events have different numbers, so the second is not dropped as a repeat. The single
    // explanation in the text must therefore come from the handler noticing that it was already
    // written.
    for (qint64 seq : {1, 2}) {
        auto error = CursorStreamEvent::make(CursorStreamEventKind::error);
        error.errorMessage = QStringLiteral("agent_worker_exited");
        error.seq = seq;
        // The explanation goes to the reply only. The caller still gets the raw failure text, and
        // gets it both times.
        EXPECT_EQ(kHandler.applyEvent(error, turn), QStringLiteral("agent_worker_exited"));
    }
    AiStreamHandler::installAgentStopRules(before);
    EXPECT_EQ(turn.record().streamingLegText,
              QStringLiteral("\n\nThe assistant stopped unexpectedly. Tap Retry to continue in this chat.\n"));
}

// Covers the three fates of a final result: dropped when the reply already says it, kept as a
// summary when it adds something, or used as the reply when nothing was streamed.
TEST(AiStreamHandlerTest, DoneResultBecomesSummaryOrReply)
{
    FakeClock clock;
    TurnSession streamed{QString()};
    kHandler.applyEvent(streamText("assistant", QStringLiteral("I added the login screen.")), streamed);
    auto done = doneEvent();
    // Differs from the streamed sentence only in capitals and the missing full stop, which is not
    // enough to count as new text.
    done.result = QStringLiteral("I ADDED the login screen");
    kHandler.applyEvent(done, streamed);
    EXPECT_FALSE(streamed.record().runSummaryText);

    TurnSession quoted{QString()};
    kHandler.applyEvent(streamText("assistant", QStringLiteral("Working on it.")), quoted);
    done.result = QStringLiteral(" Added tests. ");
    kHandler.applyEvent(done, quoted);
    EXPECT_EQ(quoted.record().runSummaryText, QStringLiteral("Added tests."));

    TurnSession empty{QString()};
    // The same event is applied again to a session without any text. The trimmed result becomes
    // the reply, and the summary stays empty so that the sentence is not shown twice.
    kHandler.applyEvent(done, empty);
    EXPECT_EQ(empty.record().streamingLegText, QStringLiteral("Added tests."));
    EXPECT_FALSE(empty.record().runSummaryText);
}

TEST(AiStreamHandlerTest, ThinkingBlockAndDurations)
{
    FakeClock clock;
    TurnSession turn{QString()};
    kHandler.applyEvent(streamText("thinking", QStringLiteral("Plan the work.")), turn);
    // The status message arrives in the middle of a thought. It changes the label but must not
    // close the block, so the two thinking texts are joined with a space into one.
    auto status = streamMessage("status");
    status.status = QStringLiteral("running");
    status.text = QStringLiteral("Reading files");
    kHandler.applyEvent(status, turn);
    kHandler.applyEvent(streamText("thinking", QStringLiteral("Then edit.")), turn);
    EXPECT_TRUE(turn.record().thinkingFenceOpen);
    EXPECT_EQ(turn.record().liveThinkingText, QStringLiteral("Plan the work. Then edit."));
    EXPECT_EQ(turn.record().cachedStreamingStatusLabel, QStringLiteral("Reading files"));
    // The thought itself contains fences, one of them with four backticks. Left as they are, they
    // would end the block early and spill the rest of the thought into the reply.
    kHandler.applyEvent(streamText("thinking", QStringLiteral("Sample:\n```dart\nvoid main() {}\n````")), turn);
    clock.advance(100);
    // A tool call closes the open thought, and the 100 ms on the clock become its duration line.
    // The call has no id here, which does not keep it from closing the block.
    kHandler.applyEvent(streamToolCall(QStringLiteral("Read"), QStringLiteral("running"), QString()), turn);
    EXPECT_FALSE(turn.record().thinkingFenceOpen);
    EXPECT_TRUE(turn.record().sawThinking);
    const QString text = turn.record().streamingLegText;
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n```orvane-thinking\nPlan the work. Then edit.")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nduration_ms: 100```\n"))) << text.toStdString();
    // Only the opening and closing fences of the block itself may remain. The ones inside the
    // thought are written with middle dots instead.
    EXPECT_EQ(text.count(QStringLiteral("```")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\u00B7\u00B7\u00B7dart"))) << text.toStdString();

    // Reading the text back must give a single block that starts with the joined sentences, which
    // confirms that the inner fences no longer split it.
    const auto display = AiChatDisplayHelper::parse(text);
    ASSERT_EQ(display.thinkingBlocks.size(), 1);
    EXPECT_TRUE(display.thinkingBlocks.first().startsWith(QStringLiteral("Plan the work. Then edit.")));

    struct Case {
        qint64 openMs;
        std::optional<qint64> reported;
        std::optional<qint64> written;
    };
    // A reported time is not taken blindly. After 3000 ms on the clock a report of 4000 is used,
    // but one of 6000 is not and 3000 is written. After 100 ms a report of 900 is accepted. With
    // no report the clock counts, and if it has not moved either, the duration line is left out,
    // not written as zero.
    const Case cases[] = {
        {3000, 4000, 4000}, {3000, 6000, 3000}, {100, std::nullopt, 100}, {100, 900, 900}, {0, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        TurnSession t{QString()};
        auto thinking = streamText("thinking", QStringLiteral("Hmm."));
        thinking.thinkingDurationMs = c.reported;
        kHandler.applyEvent(thinking, t);
        clock.advance(c.openMs);
        // Assistant text also closes the thought, which is when the duration is settled. The clock
        // therefore has to be advanced before this event.
        kHandler.applyEvent(streamText("assistant", QStringLiteral("Done.")), t);
        const QString expected = QStringLiteral("\n```orvane-thinking\nHmm.")
            + (c.written ? QStringLiteral("\nduration_ms: ") + QString::number(*c.written) : QString())
            + QStringLiteral("```\nDone.");
        EXPECT_EQ(t.record().streamingLegText, expected) << c.openMs;
    }
}

TEST(AiStreamHandlerTest, LabelsOfMessagesAndToolCalls)
{
    FakeClock clock;
    TurnSession turn{QString()};
    auto system = streamMessage("system");
    // The label counts entries, not distinct names: twelve equal names still give 12.
    system.tools = QStringList(12, QStringLiteral("tool"));
    kHandler.applyEvent(system, turn);
    EXPECT_EQ(turn.record().cachedStreamingStatusLabel, QStringLiteral("Tools: 12"));
    // A system message without tools has nothing to report and must leave the earlier label in
    // place.
    kHandler.applyEvent(streamMessage("system"), turn);
    EXPECT_EQ(turn.record().cachedStreamingStatusLabel, QStringLiteral("Tools: 12"));

    // The odd capitals show that the tool name is matched without regard to case. For a task the
    // label is built from the argument summary, not from the name.
    auto task = streamToolCall(QStringLiteral("SubTASK"), QStringLiteral("running"), QStringLiteral("t1"));
    task.toolArgsSummary = QStringLiteral("Refactor login");
    kHandler.applyEvent(task, turn);
    EXPECT_EQ(turn.record().cachedStreamingStatusLabel, QStringLiteral("Task: Refactor login"));

    // Here the summary is ignored and the label names the tool, unlike the task call above.
    auto todo = streamToolCall(QStringLiteral("TodoWrite"), QStringLiteral("running"), QStringLiteral("t2"));
    todo.toolArgsSummary = QStringLiteral("todos: plan");
    kHandler.applyEvent(todo, turn);
    EXPECT_EQ(turn.record().cachedStreamingStatusLabel, QStringLiteral("Running: TodoWrite"));
    EXPECT_TRUE(turn.record().sawToolCall);

    // A task message without text clears the label, whereas the empty system message above left it
    // alone.
    kHandler.applyEvent(streamMessage("task"), turn);
    EXPECT_FALSE(turn.record().cachedStreamingStatusLabel);

    auto transport = streamText("transport", QStringLiteral(" Reconnecting\u2026 "));
    kHandler.applyEvent(transport, turn);
    EXPECT_EQ(turn.record().cachedStreamingStatusLabel, QStringLiteral("Reconnecting\u2026"));

    auto tokens = streamMessage("token_delta");
    tokens.tokenDelta = 5;
    kHandler.applyEvent(tokens, turn);
    // A negative delta is ignored, not subtracted: the total stays 5 and does not fall to 2.
    tokens.tokenDelta = -3;
    kHandler.applyEvent(tokens, turn);
    EXPECT_EQ(turn.record().tokenDeltaTotal, 5);

    // A blank summary counts as none. Storing it would make an empty summary look like a real one.
    kHandler.applyEvent(streamText("summary", QStringLiteral("  ")), turn);
    EXPECT_FALSE(turn.record().runSummaryText);
    kHandler.applyEvent(streamText("summary", QStringLiteral(" All done. ")), turn);
    EXPECT_EQ(turn.record().runSummaryText, QStringLiteral("All done."));
}

// Whatever shape an event arrives in, no rule throws and the leg stays a
// well-formed sequence of closed blocks.
TEST(AiStreamHandlerTest, MalformedEventsKeepTheLegWellFormed)
{
    FakeClock clock;
    std::vector<CursorStreamEvent> events;
    // The list mixes missing names, numbers where objects belong, text that is not JSON, arrays
    // with mixed entries and null values. The first two "c1" events belong together: the call
    // starts with a bare number as its arguments and finishes with broken text.
    events.push_back(streamMessage("tool_call"));
    events.push_back(streamToolCall(QStringLiteral("Shell"), QStringLiteral("running"), QStringLiteral("c1"), Json(42)));
    events.push_back(streamToolCall(QStringLiteral("Shell"), QStringLiteral("completed"), QStringLiteral("c1"),
                                    Json("{not json"), Json::array({1, 2})));
    events.push_back(streamToolCall(QStringLiteral("Shell"), QStringLiteral("completed"), QStringLiteral("c2"),
                                    Json::parse(R"({"command": 17})"), Json::parse(R"({"exitCode": "x", "value": [1]})")));
    // The whole to-do list arrives as text that holds a JSON array. The next event has a real
    // array, but with entries that are not objects or have numbers in their fields.
    events.push_back(streamToolCall(QStringLiteral("TodoWrite"), QStringLiteral("running"), QString(),
                                    Json("[{\"content\":\"a\"}]")));
    events.push_back(streamToolCall(QStringLiteral("TodoWrite"), QStringLiteral("running"), QString(),
                                    Json::parse(R"({"todos": [null, 3, {"content": 12, "status": 5}]})")));
    events.push_back(streamToolCall(QStringLiteral("read"), QStringLiteral("running"), QString(),
                                    Json::parse(R"({"path": {"x": 1}, "offset": "ten", "limit": null})")));
    events.push_back(streamToolCall(QStringLiteral("grep"), QStringLiteral("running"), QString(), Json(true)));
    events.push_back(streamToolCall(QStringLiteral("Task"), QStringLiteral("running"), QString(),
                                    Json::parse(R"({"description": ["a"], "model": {"id": 7}})")));
    events.push_back(streamToolCall(QString(), QString(), QString(), Json(nullptr), Json(nullptr)));
    auto numbersAsText = streamMessage("thinking");
    numbersAsText.thinkingDurationMs = -5;
    events.push_back(numbersAsText);
    events.push_back(streamMessage("shell_output_delta"));
    events.push_back(streamMessage("no_such_type"));
    auto done = CursorStreamEvent::make(CursorStreamEventKind::done);
    done.durationMs = -1;
    events.push_back(done);

    // All events go into one session, so whatever a bad event leaves behind also meets the events
    // after it.
    TurnSession turn{QString()};
    for (const auto &event : events)
        EXPECT_NO_THROW(kHandler.applyEvent(event, turn));
    const QString text = turn.record().streamingLegBuffer;
    // An odd number of fences would mean that some block was left open and swallows the text after
    // it.
    EXPECT_EQ(text.count(QStringLiteral("```")) % 2, 0) << text.toStdString();
    // The closing event reports a duration of -1, which must not turn into a "Finished" label.
    EXPECT_FALSE(turn.record().cachedStreamingStatusLabel
                 && turn.record().cachedStreamingStatusLabel->startsWith(QStringLiteral("Finished")));
    // The text is also read back: a command item without any command would be an empty card, so no
    // malformed shell call may leave one.
    for (const auto &item : AiActivityHelper::parse(text, {}, {}, nullptr, false)) {
        if (const auto &command = item->command()) {
            EXPECT_FALSE(command->commands.isEmpty());
        }
    }
}

// Rewriting a command's block must not touch the block of another command
// whose id merely starts the same.
TEST(AiStreamHandlerTest, CommandIdsThatSharePrefixesKeepSeparateBlocks)
{
    FakeClock clock;
    TurnSession turn{QString()};
    const Json first = Json::parse(R"({"command": "npm test"})");
    const Json second = Json::parse(R"({"command": "npm run lint"})");
    // The longer id is written first, so a search for "call_1" without its line end would reach
    // this block before the right one.
    kHandler.applyEvent(streamToolCall(QStringLiteral("Shell"), QStringLiteral("running"), QStringLiteral("call_10"), second), turn);
    kHandler.applyEvent(streamToolCall(QStringLiteral("Shell"), QStringLiteral("running"), QStringLiteral("call_1"), first), turn);
    // Finishing call_1 removes its running block and writes a new one. A loose match would remove
    // the block of call_10 instead, and the count of two below would no longer show one block for
    // each command.
    kHandler.applyEvent(streamToolCall(QStringLiteral("Shell"), QStringLiteral("completed"), QStringLiteral("call_1"), first,
                                       Json::parse(R"({"exitCode": 0, "stdout": "ok"})")),
                        turn);
    const QString text = turn.record().streamingLegText;
    EXPECT_EQ(text.count(QStringLiteral("<!-- orvane-cursor-shell -->")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("id: cursor:call_10\n")));
    // The line break in the search text is what separates the two ids, as "id: cursor:call_1" is
    // also the start of the other line. The untouched block comes first and the rewritten one
    // after it.
    EXPECT_LT(text.indexOf(QStringLiteral("id: cursor:call_10\n")), text.indexOf(QStringLiteral("id: cursor:call_1\n")));
}

// Agent text with backticks and line breaks lands in line-based blocks and
// reads back whole.
TEST(AiStreamHandlerTest, FieldTextCannotBreakTheBlocks)
{
    FakeClock clock;
    TurnSession turn{QString()};
    // The command has three lines, one of which opens a fence, and the description has a line
    // break. Both are fields that the block format writes line by line.
    const Json args = Json::parse(R"({"command": "cat <<'EOF' > a.md\n```js\nEOF", "description": "Write\nnotes"})");
    // The result has no exit code field. The last line of its output supplies the code 3, so the
    // call counts as failed although its status is "completed".
    kHandler.applyEvent(streamToolCall(QStringLiteral("Shell"), QStringLiteral("completed"), QStringLiteral("c1"), args,
                                       Json::parse(R"({"stdout": "printed ``` ticks\nexit code: 3"})")),
                        turn);
    kHandler.applyEvent(streamToolCall(QStringLiteral("TodoWrite"), QStringLiteral("running"), QStringLiteral("t1"),
                                       Json::parse(R"({"todos": [{"content": "Fix ```x```\nthen y", "status": "completed"}]})")),
                        turn);
    kHandler.applyEvent(streamToolCall(QStringLiteral("Task"), QStringLiteral("running"), QStringLiteral("k1"),
                                       Json::parse(R"({"description": "Audit\n```routes```"})")),
                        turn);
    // Plain text after the three tool calls shows that their blocks are closed and the reply goes
    // on behind them.
    kHandler.applyEvent(streamText("assistant", QStringLiteral("After.")), turn);
    const QString text = turn.record().streamingLegText;
    EXPECT_TRUE(text.endsWith(QStringLiteral("After."))) << text.toStdString();

    const auto items = AiActivityHelper::parse(text, {}, {}, nullptr, false);
    std::optional<AiCommandActivity> command;
    for (const auto &item : items) {
        if (item->command())
            command = item->command();
    }
    ASSERT_TRUE(command);
    // The line breaks split the command into three entries, and the backticks come back as middle
    // dots. The replacement is permanent: reading the block does not restore them.
    EXPECT_EQ(command->commands, (QStringList{QStringLiteral("cat <<'EOF' > a.md"), QStringLiteral("\u00B7\u00B7\u00B7js"),
                                              QStringLiteral("EOF")}));
    EXPECT_EQ(command->outputLines, (QStringList{QStringLiteral("printed \u00B7\u00B7\u00B7 ticks"), QStringLiteral("exit code: 3")}));
    EXPECT_TRUE(command->failed);
    // A title has to fit on one line, so the break in the description becomes a space.
    EXPECT_EQ(command->title, QStringLiteral("Write notes"));
    EXPECT_TRUE(text.contains(QStringLiteral("status: error\n")));

    const auto display = AiChatDisplayHelper::parse(text);
    ASSERT_EQ(display.statusSteps.size(), 1);
    // The to-do text gets both treatments at once: dots for the backticks and a space for the line
    // break. Its "completed" status is read back as a finished step.
    EXPECT_EQ(display.statusSteps.first().label, QStringLiteral("Fix \u00B7\u00B7\u00B7x\u00B7\u00B7\u00B7 then y"));
    EXPECT_TRUE(display.statusSteps.first().isDone);
    const qsizetype taskAt = text.indexOf(QStringLiteral("task: "));
    ASSERT_GE(taskAt, 0);
    // Cuts the payload out of its line: 6 is the length of "task: ", and the length runs up to the
    // next line break. This only works because the writer keeps the whole payload on one line, so
    // a raw break in the description would cut it short.
    const QString taskLine = text.mid(taskAt + 6, text.indexOf(QLatin1Char('\n'), taskAt) - taskAt - 6);
    const auto task = AiCursorTaskHelper::parseActivityPayload(taskLine);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->description, QStringLiteral("Audit \u00B7\u00B7\u00B7routes\u00B7\u00B7\u00B7"));
}

// Plan bodies and mode switches asked for through tool calls are kept for
// after the turn; later calls without them leave them as they are.
TEST(AiStreamHandlerTest, ToolCallsCapturePlansAndModeSwitches)
{
    FakeClock clock;
    TurnSession turn{QString()};
    kHandler.applyEvent(streamToolCall(QStringLiteral("CreatePlan"), QStringLiteral("completed"), QStringLiteral("p1"),
                                       Json::parse(R"({"plan": "1. Add the screen"})")),
                        turn);
    // The mode name is normalised before it is stored: "Plan_Mode" becomes "plan".
    kHandler.applyEvent(streamToolCall(QStringLiteral("SwitchMode"), QStringLiteral("completed"), QStringLiteral("s1"),
                                       Json::parse(R"({"target_mode_id": "Plan_Mode"})")),
                        turn);
    // This second plan call has empty arguments. It must not replace the body captured from the
    // first with nothing.
    kHandler.applyEvent(streamToolCall(QStringLiteral("CreatePlan"), QStringLiteral("completed"), QStringLiteral("p2"),
                                       Json::object()),
                        turn);
    EXPECT_EQ(turn.record().capturedPlanBody, QStringLiteral("1. Add the screen"));
    EXPECT_EQ(turn.record().pendingModeSwitch, QStringLiteral("plan"));
}
