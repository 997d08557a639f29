// A recorded agent run fed through the handler: the leg text it leaves is a
// stored format, so it is compared whole.

#include "app/ai/activity/ai_stream_handler.h"
#include "app/ai/markup/ai_activity_helper.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/ai_cursor_task_helper.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/sessions/turn_session.h"

#include "tests/ai/activity/stream_event_builders.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const char *const kGoldenLeg =
    "\n```orvane-thinking\nPlan the work. Then edit.\nduration_ms: 1200```\n"
    "\n```orvane-status\n<!-- orvane-cursor-todos -->\ndone: Plan\ndone: Build\n```\n"
    "Starting now.\n\n\n"
    "\n```orvane-activity\n<!-- orvane-cursor-explore -->\nexplore: src/app.ts:10-29\ngrep: TODO in lib\n"
    "duration_ms: 500\n```\n"
    "Prose between.\n"
    "\n```orvane-activity\n<!-- orvane-cursor-tasks -->\ntask: [running] Audit routes|||Working\u2026|||Composer\n```\n"
    "```orvane-command\n<!-- orvane-cursor-shell -->\nid: cursor:call_1\ntitle: Run the tests\nstatus: success\n"
    "duration_ms: 1800\nrun: npm test\n2 passed\n```\n\n";

} // namespace

TEST(AiStreamScriptTest, RecordedRunGivesTheGoldenLeg)
{
    FakeClock clock;
    const AiStreamHandler handler;
    TurnSession turn(QStringLiteral("chat_1"));
    turn.chooseModel(QStringLiteral("composer-1"), QStringLiteral("Composer"));
    qint64 seq = 0;
    // Takes the event by value so it can stamp a sequence number on its own copy. The agent event
    // is passed on unstamped; the other fourteen are numbered from 1, so seq ends at 14 and the
    // record must report that as last applied.
    const auto apply = [&](CursorStreamEvent event) {
        if (event.kind != CursorStreamEventKind::agent)
            event.seq = ++seq;
        return handler.applyEvent(event, turn);
    };
    const Json shellArgs = Json::parse(R"({"command": "npm test", "description": "Run the tests"})");

    auto agent = CursorStreamEvent::make(CursorStreamEventKind::agent);
    agent.agentId = QStringLiteral("agent_1");
    apply(agent);
    auto run = CursorStreamEvent::make(CursorStreamEventKind::run);
    run.runId = QStringLiteral("run_1");
    apply(run);
    apply(streamText("thinking", QStringLiteral("Plan the work.")));
    apply(streamText("thinking", QStringLiteral("Then edit.")));
    // This step has to fall between the last thinking text and the next event, since it is what
    // the thinking block's duration measures.
    clock.advance(1200);
    apply(streamToolCall(QStringLiteral("TodoWrite"), QStringLiteral("running"), QStringLiteral("todo_1"),
                         Json::parse(R"({"todos": [{"content": "Plan", "status": "in_progress"}, {"content": "Build"}]})")));
    apply(streamText("assistant", QStringLiteral("Starting now.\n")));
    apply(streamToolCall(QStringLiteral("Shell"), QStringLiteral("running"), QStringLiteral("call_1"), shellArgs));
    clock.advance(400);
    apply(streamText("shell_output_delta", QStringLiteral("PASS a.test\n")));
    // Checked mid-run because this output is gone at the end: the completed call brings its own
    // stdout, and "2 passed" replaces the streamed line. The closing fence shows that the block is
    // already complete markup while the command runs.
    EXPECT_TRUE(turn.record().streamingLegText.contains(QStringLiteral("run: npm test\nPASS a.test\n```")));
    apply(streamToolCall(QStringLiteral("read"), QStringLiteral("completed"), QStringLiteral("r1"),
                         Json::parse(R"({"path": "src/app.ts", "offset": 10, "limit": 20})")));
    clock.advance(500);
    apply(streamToolCall(QStringLiteral("grep"), QStringLiteral("completed"), QStringLiteral("g1"),
                         Json::parse(R"({"pattern": "TODO", "path": "lib"})")));
    apply(streamText("assistant", QStringLiteral("Prose between.\n")));
    apply(streamToolCall(QStringLiteral("TodoWrite"), QStringLiteral("completed"), QStringLiteral("todo_2"),
                         Json::parse(R"({"todos": [{"content": "Plan", "status": "completed"},
                                                   {"content": "Build", "status": "completed"}]})")));
    // No completion follows for this task, so its line still says running after the turn is done.
    // Its agent name is the display name given to chooseModel.
    apply(streamToolCall(QStringLiteral("Task"), QStringLiteral("running"), QStringLiteral("k1"),
                         Json::parse(R"({"description": "Audit routes"})")));
    clock.advance(900);
    // Repeats the id of the running call, so the result lands in that call's block instead of
    // opening a second one.
    apply(streamToolCall(QStringLiteral("Shell"), QStringLiteral("completed"), QStringLiteral("call_1"), shellArgs,
                         Json::parse(R"({"exitCode": 0, "stdout": "2 passed"})")));
    auto done = CursorStreamEvent::make(CursorStreamEventKind::done);
    done.runStatus = QStringLiteral("completed");
    done.result = QStringLiteral("Tests pass.");
    // The status label comes from this reported duration, 61234 ms shown as 61.2s, and not from
    // the fake clock, which has moved only 3000 ms.
    done.durationMs = 61234;
    EXPECT_EQ(apply(done), std::nullopt);

    EXPECT_EQ(turn.record().streamingLegText, QString::fromUtf8(kGoldenLeg));
    EXPECT_EQ(turn.record().currentStreamText, turn.record().streamingLegText);
    EXPECT_EQ(turn.record().cachedStreamingStatusLabel, QStringLiteral("Finished in 61.2s"));
    EXPECT_EQ(turn.record().agentId, QStringLiteral("agent_1"));
    // Finishing the run clears its id, while the agent id outlives it.
    EXPECT_FALSE(turn.record().runId);
    EXPECT_EQ(turn.record().lastAppliedEventSeq, seq);
    EXPECT_EQ(turn.record().runSummaryText, QStringLiteral("Tests pass."));
    EXPECT_TRUE(turn.record().runningCommands.isEmpty());
    // Block rewrites bypass the chunk counter: only streamed text counts.
    EXPECT_EQ(turn.record().shellMarkerCount, 0);

    // The readers of the markup take it back.
    const auto display = AiChatDisplayHelper::parse(turn.record().streamingLegText);
    // A fatal check, because first() must not be called on an empty list.
    ASSERT_EQ(display.thinkingBlocks.size(), 1);
    EXPECT_EQ(display.thinkingBlocks.first(), QStringLiteral("Plan the work. Then edit."));
    ASSERT_EQ(display.statusSteps.size(), 2);
    EXPECT_TRUE(display.statusSteps.at(0).isDone && display.statusSteps.at(1).isDone);
    const auto items = AiActivityHelper::parse(turn.record().streamingLegText, {}, {}, nullptr, false);
    QStringList kinds;
    for (const auto &item : items) {
        if (const auto &command = item->command()) {
            kinds.append(QStringLiteral("command"));
            EXPECT_EQ(command->id, QStringLiteral("cursor:call_1"));
            EXPECT_EQ(command->commands, QStringList{QStringLiteral("npm test")});
            EXPECT_EQ(command->outputLines, QStringList{QStringLiteral("2 passed")});
            EXPECT_TRUE(command->succeeded);
            EXPECT_EQ(command->durationMs, 1800);
        } else if (const auto &explore = item->explore()) {
            kinds.append(explore->label);
        }
    }
    // Items that are neither a command nor an explore, such as the task, add nothing to kinds. The
    // command has to come last, after two other entries.
    EXPECT_EQ(kinds.size(), 3) << kinds.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(kinds.value(2), QStringLiteral("command"));
    const QString text = turn.record().streamingLegText;
    // The 7 skips the newline and "task: ", leaving the payload up to the end of its line.
    const qsizetype taskAt = text.indexOf(QStringLiteral("\ntask: ")) + 7;
    const auto task = AiCursorTaskHelper::parseActivityPayload(text.mid(taskAt, text.indexOf(QLatin1Char('\n'), taskAt) - taskAt));
    ASSERT_TRUE(task);
    EXPECT_EQ(task->status, QStringLiteral("running"));
    EXPECT_EQ(task->description, QStringLiteral("Audit routes"));
    EXPECT_EQ(task->agent, QStringLiteral("Composer"));
}
