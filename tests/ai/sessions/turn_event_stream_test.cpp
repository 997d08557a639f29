// A recorded run told as turn events, applied to a turn session: what the
// session holds afterwards is what the live row draws and the finish reads.

#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/sessions/turn_session.h"

#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Reply text carries no duration; only the thinking text in the recorded run has one.
TurnTextAppended reply(const QString &text) { return TurnTextAppended{text, TurnTextKind::reply, std::nullopt}; }

// The time may be left out where the test does not look at it, as for the task lines.
TurnActivityChanged activity(TurnActivityKind kind, const QString &key, const QString &text, qint64 at = 0)
{
    return TurnActivityChanged{kind, key, text, std::nullopt, at};
}

// The activity's id has the prefix "cursor:", while the event carries the bare call id. Later
// output and the finishing report find the command by the bare id, and the drawn block shows the
// prefixed one. A report that is no longer running counts as a success here.
TurnActivityChanged command(const QString &callId, bool running, qint64 at, std::optional<qint64> durationMs = {})
{
    AiCommandActivity shell;
    shell.id = QStringLiteral("cursor:") + callId;
    shell.title = QStringLiteral("Run the tests");
    shell.commands = {QStringLiteral("npm test")};
    shell.isRunning = running;
    shell.succeeded = !running;
    shell.durationMs = durationMs;
    return TurnActivityChanged{TurnActivityKind::command, callId, QString(), shell, at};
}

// The text before the edit goes in twice: inside the fence for the card, and as a separate field
// from which the session takes its baseline. The applied flag decides whether the path is listed
// among the applied files.
TurnFileChanged fileChanged(const QString &path, const QString &before, const QString &after, bool applied)
{
    AiFileDiffActivity card;
    card.pathHint = path;
    card.oldContent = before;
    card.newContent = after;
    card.additions = 1;
    card.deletions = 1;
    return TurnFileChanged{path, AiCursorFileDiffHelper::fileDiffFenceFromActivity(card), before, applied};
}

AiCursorUsage usageOf(qint64 input, qint64 output)
{
    AiCursorUsage usage;
    usage.inputTokens = input;
    usage.outputTokens = output;
    return usage;
}

} // namespace

TEST(TurnEventStreamTest, ARecordedRunLeavesItsTextActivityFilesUsagePhaseAndEnd)
{
    FakeClock clock;
    TurnSession turn(QStringLiteral("chat_1"));
    // Event times are offsets from the fake clock's start, so durations worked out from them are
    // exact.
    const qint64 t0 = clock.nowMs();
    const QList<TurnEvent> recorded{
        TurnRunAdvanced{QStringLiteral("agent_1"), std::nullopt, std::nullopt},
        TurnRunAdvanced{std::nullopt, QStringLiteral("run_1"), 1},
        TurnPhaseChanged{QStringLiteral("Thinking\u2026")},
        TurnTextAppended{QStringLiteral("\n```orvane-thinking\n"), TurnTextKind::thinkingOpened, std::nullopt},
        TurnTextAppended{QStringLiteral("Plan it."), TurnTextKind::thinking, 800},
        TurnTextAppended{QStringLiteral("\nduration_ms: 800```\n"), TurnTextKind::thinkingClosed, std::nullopt},
        TurnRunAdvanced{std::nullopt, std::nullopt, 5},
        reply(QStringLiteral("Reading the app.\n")),
        TurnToolCalled{QStringLiteral("# Plan\n1. Edit"), std::nullopt},
        activity(TurnActivityKind::explore, QStringLiteral("r1"), QStringLiteral("explore: src/app.ts"), t0),
        // The same call reported again lists nothing more.
        activity(TurnActivityKind::explore, QStringLiteral("r1"), QStringLiteral("explore: src/app.ts"), t0 + 100),
        activity(TurnActivityKind::explore, QStringLiteral("r2"), QStringLiteral("grep: TODO in lib"), t0 + 500),
        activity(TurnActivityKind::task, QStringLiteral("k1"), QStringLiteral("task: [running] Audit|||Working|||M")),
        activity(TurnActivityKind::task, QStringLiteral("k2"), QStringLiteral("task: [running] Docs|||Working|||M")),
        activity(TurnActivityKind::task, QStringLiteral("k1"), QStringLiteral("task: [done] Audit|||Done|||M")),
        command(QStringLiteral("c1"), true, t0),
        activity(TurnActivityKind::commandOutput, QStringLiteral("c1"), QStringLiteral("PASS a.test\n"), t0 + 400),
        fileChanged(QStringLiteral("src/app.ts"), QStringLiteral("old\n"), QStringLiteral("new\n"), true),
        // A later edit of the same file starts from the agent's own write.
        fileChanged(QStringLiteral("src/app.ts"), QStringLiteral("new\n"), QStringLiteral("newer\n"), true),
        fileChanged(QStringLiteral("src/draft.ts"), QStringLiteral("draft\n"), QStringLiteral("x\n"), false),
        TurnUsageReported{usageOf(1200, 300), 0},
        TurnUsageReported{std::nullopt, 40},
        // A report without counts keeps the last one.
        TurnUsageReported{usageOf(0, 0), 40},
        // Numbered below what was applied: the number stays.
        TurnRunAdvanced{std::nullopt, std::nullopt, 2},
        command(QStringLiteral("c1"), false, t0 + 900, 1800),
        TurnSummaryNoted{QStringLiteral("Edited the app.")},
        TurnFinished{2500},
    };
    for (const TurnEvent &event : recorded)
        turn.apply(event);

    // The text is compared in parts, because the blocks for exploring, tasks, files and the
    // command follow the opening prose.
    const QString text = turn.record().streamingLegText;
    EXPECT_TRUE(text.startsWith(QStringLiteral("\n```orvane-thinking\nPlan it.\nduration_ms: 800```\nReading the app.\n")))
        << text.toStdString();
    // That there was thinking is remembered for the whole run, while the open fence and the
    // duration belong to the block in progress. The reported 800 now lives only in the text's
    // duration line.
    EXPECT_TRUE(turn.record().sawThinking);
    EXPECT_FALSE(turn.record().thinkingFenceOpen);
    EXPECT_FALSE(turn.record().thinkingDurationMs.has_value());
    EXPECT_EQ(turn.record().liveThinkingText, QStringLiteral("Plan it."));
    EXPECT_EQ(turn.record().currentStreamText, text);

    // Lines are unique by call: r1 was reported twice and is listed once.
    EXPECT_EQ(turn.record().exploreLines,
              (QStringList{QStringLiteral("explore: src/app.ts"), QStringLiteral("grep: TODO in lib")}));
    // The 500 is the time from the first exploring report at t0 to the last at t0 + 500.
    EXPECT_TRUE(text.contains(QStringLiteral("grep: TODO in lib\nduration_ms: 500\n```"))) << text.toStdString();
    // The second report for k1 replaces its line where it stands, so Audit stays ahead of Docs
    // although it was reported last.
    EXPECT_EQ(turn.record().taskLines,
              (QStringList{QStringLiteral("task: [done] Audit|||Done|||M"),
                           QStringLiteral("task: [running] Docs|||Working|||M")}));
    // Three task reports redraw one block instead of adding a block each.
    EXPECT_EQ(text.count(QStringLiteral("<!-- orvane-cursor-tasks -->")), 1);
    // The command's block was drawn with its output while it ran and stands
    // once, finished, at the end.
    EXPECT_TRUE(turn.record().runningCommands.isEmpty());
    // Finishing a command must also release it as the live one, or later output could still be
    // drawn for it.
    EXPECT_FALSE(turn.record().liveShellCommandId.has_value());
    EXPECT_EQ(text.count(QStringLiteral("id: cursor:c1")), 1);
    // The 1800 comes from the finishing report itself; the times of the two command events lie
    // only 900 apart.
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("id: cursor:c1\ntitle: Run the tests\nstatus: success\n"
                                                       "duration_ms: 1800\nrun: npm test\n```")))
        << text.toStdString();

    // One card per file, however often it was edited.
    EXPECT_EQ(text.count(QStringLiteral("```orvane-file path=\"src/app.ts\"")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("```orvane-file path=\"src/draft.ts\"")), 1) << text.toStdString();
    // The first baseline for a path stands. The second edit started from "new", which the agent
    // had written itself, so a diff against it would hide the first edit.
    EXPECT_EQ(turn.streamBaselines().value(QStringLiteral("src/app.ts")), QStringLiteral("old\n"));
    // A file whose edit was not applied still gets a baseline, but is missing from the applied
    // paths below.
    EXPECT_EQ(turn.streamBaselines().value(QStringLiteral("src/draft.ts")), QStringLiteral("draft\n"));
    EXPECT_EQ(turn.record().streamAppliedFilePaths, QSet<QString>{QStringLiteral("src/app.ts")});

    // Fatal on failure, because the next lines read through the optional.
    ASSERT_TRUE(turn.record().pendingLegVertexUsage.has_value());
    // The counts outlive both the report without usage and the one with zeros.
    EXPECT_EQ(turn.record().pendingLegVertexUsage->inputTokens, 1200);
    EXPECT_EQ(turn.record().pendingLegVertexUsage->outputTokens, 300);
    // Token deltas add up whether or not their report brought counts: 0 + 40 + 40.
    EXPECT_EQ(turn.record().tokenDeltaTotal, 80);

    EXPECT_TRUE(turn.record().sawToolCall);
    EXPECT_EQ(turn.record().capturedPlanBody, std::optional<QString>(QStringLiteral("# Plan\n1. Edit")));
    EXPECT_EQ(turn.record().runSummaryText, std::optional<QString>(QStringLiteral("Edited the app.")));
    // The run reported 1, then 5, then 2. The number only moves forward here, so events already
    // applied are not taken as new.
    EXPECT_EQ(turn.record().lastAppliedEventSeq, 5);
    EXPECT_EQ(turn.record().agentId, std::optional<QString>(QStringLiteral("agent_1")));
    // The end of the run drops the run id but not the agent id above, which belongs to more than
    // this one run.
    EXPECT_FALSE(turn.record().runId.has_value());
    // The finishing event's 2500 milliseconds replace the earlier "Thinking" label.
    EXPECT_EQ(turn.record().cachedStreamingStatusLabel, std::optional<QString>(QStringLiteral("Finished in 2.5s")));
}

TEST(TurnEventStreamTest, LiveCommandOutputIsDrawnAtMostEveryThreeHundredMillisecondsAndOnlyForARunningCommand)
{
    FakeClock clock;
    TurnSession turn(QStringLiteral("chat_1"));
    const qint64 t0 = clock.nowMs();
    // Output for a command nobody runs changes nothing.
    turn.apply(activity(TurnActivityKind::commandOutput, QStringLiteral("c1"), QStringLiteral("early\n"), t0));
    // The early output is dropped, not saved up for a command that may start later under the same
    // id.
    EXPECT_TRUE(turn.record().liveShellOutput.isEmpty());
    EXPECT_TRUE(turn.record().streamingLegBuffer.isEmpty());

    turn.apply(command(QStringLiteral("c1"), true, t0));
    // This output is drawn at once, so t0 + 400 is the moment from which the next interval counts.
    turn.apply(activity(TurnActivityKind::commandOutput, QStringLiteral("c1"), QStringLiteral("one\n"), t0 + 400));
    EXPECT_TRUE(turn.record().streamingLegText.contains(QStringLiteral("one")))
        << turn.record().streamingLegText.toStdString();
    // Within the flush interval the output waits in the buffer.
    turn.apply(activity(TurnActivityKind::commandOutput, QStringLiteral("c1"), QStringLiteral("two\n"), t0 + 500));
    EXPECT_FALSE(turn.record().streamingLegText.contains(QStringLiteral("two")))
        << turn.record().streamingLegText.toStdString();
    // The buffer takes each piece as it comes; only the drawing is held back.
    EXPECT_EQ(turn.record().liveShellOutput.value(QStringLiteral("c1")), QStringLiteral("one\ntwo\n"));
    // 300 milliseconds after the last drawing the block is drawn again from the whole buffer, so
    // the piece that waited appears too. The limit itself already counts as due.
    turn.apply(activity(TurnActivityKind::commandOutput, QStringLiteral("c1"), QStringLiteral("three\n"), t0 + 700));
    EXPECT_TRUE(turn.record().streamingLegText.contains(QStringLiteral("one\ntwo\nthree")))
        << turn.record().streamingLegText.toStdString();
}

TEST(TurnEventStreamTest, AFailedRunEndsItsRunningCallsAndForgetsItsRunButKeepsItsText)
{
    FakeClock clock;
    TurnSession turn(QStringLiteral("chat_1"));
    turn.apply(TurnRunAdvanced{std::nullopt, QStringLiteral("run_1"), 3});
    turn.noteToolCallStatus(QStringLiteral("call_1"), QStringLiteral("running"));
    turn.apply(reply(QStringLiteral("Half an answer")));
    // Makes sure the call really runs before the failure, or the check after it would prove
    // nothing.
    ASSERT_TRUE(turn.hasRunningToolCall());

    turn.apply(TurnFailed{QStringLiteral("agent_run_failed")});

    // The call never reported an end of its own; the failure of the run ends it.
    EXPECT_FALSE(turn.hasRunningToolCall());
    EXPECT_FALSE(turn.record().runId.has_value());
    // An exact comparison: the error code is not added to the reply.
    EXPECT_EQ(turn.record().streamingLegText, QStringLiteral("Half an answer"));
    // The place in the event stream survives, although the run id is gone.
    EXPECT_EQ(turn.record().lastAppliedEventSeq, 3);
}
