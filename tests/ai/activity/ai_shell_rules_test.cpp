/*
 * Checks the rules for shell tool calls at two levels. Table-driven tests call the static helpers
 * directly, feeding tool names, arguments, results and command lines, and compare the activity,
 * exit code, outcome, title or thrash class that comes back. The stream tests create a FakeClock,
 * push tool call and output events through an AiStreamHandler into a TurnSession, and read the
 * effect from the session's record. There a running event must come before the output deltas and
 * the finishing event that build on it, and time passes only through clock.advance().
 */
#include "app/ai/activity/ai_agent_thrash_helper.h"
#include "app/ai/activity/ai_stream_handler.h"
#include "app/ai/markup/ai_cursor_shell_helper.h"
#include "app/ai/markup/ai_shell_command_title_helper.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/sessions/turn_session.h"

#include "tests/ai/activity/stream_event_builders.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Each argument becomes its own list entry. The tests rely on this to tell one joined line such as
// "a && b" from two separate command lines.
QStringList shellLines(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *line : lines)
        out.append(QString::fromUtf8(line));
    return out;
}

// A null args or result pointer becomes an absent value, which is different from passing "{}", a
// present but empty object. The call id is padded with spaces on purpose: callers expect
// "cursor:c1", so trimming is checked through this helper too.
std::optional<AiCommandActivity> shellCall(const char *args, const char *result, const char *status,
                                           std::optional<qint64> durationMs = std::nullopt)
{
    return AiCursorShellHelper::activityFromToolCall(
        args ? std::optional<Json>(Json::parse(args)) : std::nullopt, QString(),
        result ? std::optional<Json>(Json::parse(result)) : std::nullopt, QStringLiteral(" c1 "),
        QStringLiteral("Shell"), QString::fromUtf8(status), durationMs);
}

} // namespace

// Names are compared without regard to case or outer spaces, as " BASH " shows. The word
// "terminal" alone does not decide: "my_terminal_tool" counts as a shell tool while
// "semantic_terminal" does not. An empty name is no shell tool.
TEST(AiShellRulesTest, ShellToolNames)
{
    const std::pair<const char *, bool> cases[] = {
        {"Shell", true},           {"run_terminal_cmd", true}, {" BASH ", true}, {"my_terminal_tool", true},
        {"semantic_terminal", false}, {"zsh", false},          {"", false},       {"run_shell_script", true},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(AiCursorShellHelper::isShellTool(QString::fromUtf8(name)), expected) << name;
    // Statuses get the same trimming and case folding. A cancelled call is not recorded, which
    // agrees with the stream test below where a cancelled event leaves the text unchanged.
    EXPECT_TRUE(AiCursorShellHelper::shouldRecordStatus(QStringLiteral(" Failed ")));
    EXPECT_FALSE(AiCursorShellHelper::shouldRecordStatus(QStringLiteral("cancelled")));
}

TEST(AiShellRulesTest, CommandsTitlesAndRecords)
{
    // The blank first entry of "commands" is dropped, not kept as an empty command, so the title
    // is derived from "npm test" and names npm.
    const auto listed = shellCall(R"({"commands": ["  ", "npm test"]})", nullptr, "running");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->commands, QStringList{QStringLiteral("npm test")});
    EXPECT_EQ(listed->id, QStringLiteral("cursor:c1"));
    EXPECT_EQ(listed->title, QStringLiteral("Run npm command"));
    EXPECT_TRUE(listed->isRunning);

    // Without arguments only the summary is left, and "command, cwd" merely lists argument names.
    // No command can be taken from it, so there is no activity at all.
    EXPECT_FALSE(AiCursorShellHelper::activityFromToolCall(std::nullopt, QStringLiteral("command, cwd"), std::nullopt,
                                                           QStringLiteral("c1"), QStringLiteral("Shell"),
                                                           QStringLiteral("running")));
    EXPECT_FALSE(shellCall(R"({"command": "ls"})", nullptr, "running", std::nullopt)->title.isEmpty());
    // A blank call id also gives no activity, even though the command is valid: the id is what
    // later updates use to find the same command again.
    EXPECT_FALSE(AiCursorShellHelper::activityFromToolCall(Json::parse(R"({"command": "ls"})"), QString(), std::nullopt,
                                                           QStringLiteral(" "), QStringLiteral("Shell"),
                                                           QStringLiteral("running")));

    // A long description is cut for the title: of 120 characters, 93 stay and one ellipsis
    // follows, which makes 94 in total.
    const QString longDescription(120, QLatin1Char('d'));
    const auto described = AiCursorShellHelper::activityFromToolCall(
        Json{{"command", "ls"}, {"description", longDescription.toStdString()}}, QString(), std::nullopt,
        QStringLiteral("c1"), QStringLiteral("Shell"), QStringLiteral("running"));
    EXPECT_EQ(described->title, QString(93, QLatin1Char('d')) + QStringLiteral("\u2026"));
    // A summary that only repeats the command as "command: ls -la" is not taken as a title. The
    // title is derived from the command instead.
    const auto fromSummary = AiCursorShellHelper::activityFromToolCall(
        Json{{"command", "ls -la"}}, QStringLiteral("command: ls -la"), std::nullopt, QStringLiteral("c1"),
        QStringLiteral("Shell"), QStringLiteral("running"));
    EXPECT_EQ(fromSummary->title, QStringLiteral("Run ls command"));

    // A running call shows no output from its result until it finishes.
    const auto running = shellCall(R"({"command": "npm test"})", R"({"stdout": "partial"})", "running");
    EXPECT_TRUE(running->outputLines.isEmpty());
}

TEST(AiShellRulesTest, ExitCodesAndOutcomes)
{
    // Both output streams are empty, so the exit code itself becomes the single output line. The
    // nonzero code also outranks the "completed" status: the activity is failed and its fence says
    // "status: error".
    const auto exited = shellCall(R"({"command": "make"})", R"({"stdout": "", "stderr": "", "exitCode": 2})", "completed");
    ASSERT_TRUE(exited);
    EXPECT_EQ(exited->outputLines, QStringList{QStringLiteral("exit code: 2")});
    EXPECT_TRUE(exited->failed);
    EXPECT_EQ(AiCursorShellHelper::exitCodeFromResult(Json::parse(R"({"exitCode": 2})")), 2);
    EXPECT_TRUE(AiCursorShellHelper::commandFenceFromActivity(*exited)->contains(QStringLiteral("status: error\n")));

    // An exit code may also stand in plain text with any letter case, or be a padded string in a
    // field spelled "exit_code".
    EXPECT_EQ(AiCursorShellHelper::exitCodeFromResult(Json("Exit Code: 137")), 137);
    EXPECT_EQ(AiCursorShellHelper::exitCodeFromResult(Json::parse(R"({"exit_code": " 4 "})")), 4);
    // A fractional number is rejected, not rounded or truncated to 1, and a result without a code
    // gives an empty optional. Reading zero here instead would turn an unknown outcome into a
    // success.
    EXPECT_EQ(AiCursorShellHelper::exitCodeFromResult(Json::parse(R"({"exitCode": 1.5})")), std::nullopt);
    EXPECT_EQ(AiCursorShellHelper::exitCodeFromResult(Json::array()), std::nullopt);
    // When the result object holds no code, the output lines are searched, and a negative code is
    // accepted there.
    EXPECT_EQ(AiCursorShellHelper::resolveExitCode(shellLines({"x", " EXIT CODE: -1 "}), Json::object()), -1);

    struct Case {
        const char *what;
        std::optional<qint64> exitCode;
        const char *status;
        QStringList lines;
        // The rows below give the order of the flags: failed, running, succeeded. At most one is
        // set in each row, and a status that is not recognised sets none.
        AiShellOutcomeFlags flags;
    };
    // The rows pin the precedence. An exit code decides first, so 0 wins over both the "error"
    // status and the "permission denied" line. Without a code, failure text in the output decides,
    // so "command not found" beats "completed". Only then does the status count. Words are matched
    // whole: "process killed" fails, but "skilled worker" leaves the call running.
    const Case cases[] = {
        {"exit 0 beats permission denied", 0, "error", shellLines({"permission denied"}), {false, false, true}},
        {"exit 1 beats success", 1, "success", {}, {true, false, false}},
        {"failure output beats status", std::nullopt, "completed", shellLines({"sh: foo: command not found"}), {true, false, false}},
        {"error: prefix", std::nullopt, "running", shellLines({"  Error: nope"}), {true, false, false}},
        {"killed word", std::nullopt, "running", shellLines({"process killed"}), {true, false, false}},
        {"skilled is no kill", std::nullopt, "running", shellLines({"skilled worker"}), {false, true, false}},
        {"running", std::nullopt, "in_progress", {}, {false, true, false}},
        {"failed status", std::nullopt, "failed", {}, {true, false, false}},
        {"completed", std::nullopt, "complete", {}, {false, false, true}},
        {"unknown status", std::nullopt, "cancelled", {}, {false, false, false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AiCursorShellHelper::shellOutcomeFlags(c.exitCode, QString::fromUtf8(c.status), c.lines), c.flags)
            << c.what;
}

TEST(AiShellRulesTest, DurationsFromResultsAndClock)
{
    FakeClock clock;
    // The time is read from the nested "value" object and rounded to whole milliseconds: 1234.6
    // becomes 1235. A negative time, as in the next check, is treated as not reported.
    const auto fromResult = shellCall(R"({"command": "ls"})", R"({"value": {"executionTime": 1234.6}})", "completed");
    EXPECT_EQ(fromResult->durationMs, 1235);
    EXPECT_EQ(shellCall(R"({"command": "ls"})", R"({"durationMs": -3})", "completed")->durationMs, std::nullopt);

    const AiStreamHandler handler;
    const Json args = Json::parse(R"({"command": "ls"})");
    const Json result = Json::parse(R"({"exitCode": 0, "value": {"executionTime": 1234.6}})");
    // Both passes carry the same reported time of 1235 ms. After a measured wait of 100 ms the
    // reported time is written, but after 900 ms the measured one is. The rule is therefore
    // neither the larger nor the smaller of the two, and both rows are needed to show it.
    for (const auto &[waitMs, expected] : {std::pair<qint64, qint64>{100, 1235}, {900, 900}}) {
        // A new session for each pass keeps the first block's duration line out of the second
        // check.
        TurnSession turn{QString()};
        handler.applyEvent(streamToolCall(QStringLiteral("Shell"), QStringLiteral("running"), QStringLiteral("c1"), args), turn);
        clock.advance(waitMs);
        handler.applyEvent(streamToolCall(QStringLiteral("Shell"), QStringLiteral("completed"), QStringLiteral("c1"), args, result),
                           turn);
        EXPECT_TRUE(turn.record().streamingLegText.contains(QStringLiteral("duration_ms: ") + QString::number(expected)
                                                            + QLatin1Char('\n')))
            << waitMs;
        // The finishing event must release the live state as well. A command left in
        // runningCommands, or a live id left set, would still look active to later events.
        EXPECT_TRUE(turn.record().runningCommands.isEmpty());
        EXPECT_FALSE(turn.record().liveShellCommandId);
    }
}

// Streams one command with assistant text between its start and its finish, to show where the
// block ends up and that no stale copy remains.
TEST(AiShellRulesTest, BlockMovesToTheEndOnEachUpdate)
{
    FakeClock clock;
    const AiStreamHandler handler;
    TurnSession turn{QString()};
    const Json args = Json::parse(R"({"command": "npm test"})");
    handler.applyEvent(streamToolCall(QStringLiteral("Shell"), QStringLiteral("running"), QStringLiteral("c1"), args), turn);
    handler.applyEvent(streamText("assistant", QStringLiteral("Meanwhile.\n")), turn);
    handler.applyEvent(streamToolCall(QStringLiteral("Shell"), QStringLiteral("success"), QStringLiteral("c1"), args,
                                      Json("all green")),
                       turn);
    // The full text is compared because position matters. The running block stood before
    // "Meanwhile." and is gone, leaving just its leading line break. The finished block follows
    // the assistant text, with the plain string result "all green" as its output line.
    EXPECT_EQ(turn.record().streamingLegText,
              QStringLiteral("\nMeanwhile.\n```orvane-command\n<!-- orvane-cursor-shell -->\nid: cursor:c1\n"
                             "title: Run npm command\nstatus: success\nrun: npm test\nall green\n```\n\n"));
    // A cancelled call leaves its block as it was.
    const QString before = turn.record().streamingLegText;
    handler.applyEvent(streamToolCall(QStringLiteral("Shell"), QStringLiteral("cancelled"), QStringLiteral("c1"), args), turn);
    EXPECT_EQ(turn.record().streamingLegText, before);
}

TEST(AiShellRulesTest, LiveOutputIsBoundedAndThrottled)
{
    FakeClock clock;
    const AiStreamHandler handler;
    TurnSession turn{QString()};
    // A delta carries text but no call id, so the handler has to assign it to the command that is
    // live at that moment.
    auto delta = [](const QString &text) { return streamText("shell_output_delta", text); };
    // No command is running yet, so this output has no owner. It is dropped and not held back for
    // the next command.
    handler.applyEvent(delta(QStringLiteral("nobody listens\n")), turn);
    EXPECT_TRUE(turn.record().streamingLegBuffer.isEmpty());
    EXPECT_TRUE(turn.record().liveShellOutput.isEmpty());

    handler.applyEvent(streamToolCall(QStringLiteral("Shell"), QStringLiteral("running"), QStringLiteral("c1"),
                                      Json::parse(R"({"command": "npm test"})")),
                       turn);
    // The pause matters: the block is not redrawn for every delta, so without enough time since
    // the last write the text checks below would see the older block.
    clock.advance(300);
    handler.applyEvent(delta(QString(7000, QLatin1Char('x'))), turn);
    // 7000 characters arrive and 6000 are kept, both in the stored output and in the block, where
    // the closing fence directly follows them.
    EXPECT_EQ(turn.record().liveShellOutput.value(QStringLiteral("c1")).size(), 6000);
    EXPECT_TRUE(turn.record().streamingLegText.contains(QString(6000, QLatin1Char('x')) + QStringLiteral("\n```")));

    QString many;
    // Each pass adds a blank line and a numbered line with trailing spaces, so the expected text
    // below also shows that blank lines vanish and line ends are trimmed.
    for (int i = 1; i <= 45; ++i)
        many += QStringLiteral("\nline %1   \n").arg(i);
    // The clock has not moved since the last redraw, so this delta is stored but not yet shown.
    handler.applyEvent(delta(many), turn);
    EXPECT_FALSE(turn.record().streamingLegText.contains(QStringLiteral("line 45")));
    clock.advance(300);
    // Once 300 ms have passed, even a bare line break triggers the redraw, and the lines held back
    // by the throttle appear with it.
    handler.applyEvent(delta(QStringLiteral("\n")), turn);
    const QString text = turn.record().streamingLegText;
    // The block shows the last 30 lines: of 45 numbered ones, 16 to 45 remain. The long row of x
    // characters is older and has dropped out too.
    EXPECT_TRUE(text.contains(QStringLiteral("status: running\nrun: npm test\nline 16\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("line 45\n```")));
    EXPECT_FALSE(text.contains(QStringLiteral("line 15\n")));
    // Live output is drawn into the block only. The stored activity keeps an empty output list
    // while the command runs, so partial text is not mistaken for a result.
    EXPECT_EQ(turn.record().runningCommands.value(QStringLiteral("c1")).outputLines, QStringList());
}

// The entries are judged together, so "curl" and its target may stand on separate lines. The port
// may differ and the path may be in capitals, but the host must be the numeric loopback form: the
// same call by host name does not match.
TEST(AiShellRulesTest, VerifyBridgeCalls)
{
    EXPECT_TRUE(AiCursorShellHelper::isVerifyBridgeCurl(shellLines({"curl -s 127.0.0.1:4782/health"})));
    EXPECT_TRUE(AiCursorShellHelper::isVerifyBridgeCurl(shellLines({"curl", "127.0.0.1:8080/VERIFY"})));
    EXPECT_FALSE(AiCursorShellHelper::isVerifyBridgeCurl(shellLines({"curl localhost:4782/verify"})));
}

TEST(AiShellRulesTest, CommandTitles)
{
    // The rows show how a title is put together. Chained commands are split, "cd" adds nothing
    // when a real command follows, and equal parts are merged, so two installs give one phrase. In
    // a pipe with grep, the search names the step. Four commands yield three phrases, joined by
    // commas and a final "and". Lines with nothing but "cd" fall back to a generic title, with a
    // count when there are several.
    const std::pair<QStringList, const char *> cases[] = {
        {shellLines({"flutter pub get && flutter test"}), "Install dependencies and Run tests"},
        {shellLines({"cd app && npm install && npm run build && git status"}),
         "Install dependencies, Run project script, and Check git status"},
        {shellLines({"npm install", "yarn install"}), "Install dependencies"},
        {shellLines({"mkdir a; rm b; cp c d; mv e f"}), "Create directory, Remove files, and Copy files"},
        {shellLines({"ls -la"}), "Run ls command"},
        {shellLines({"cd app"}), "Run shell command"},
        {shellLines({"cd a", "cd b"}), "Run 2 shell commands"},
        {shellLines({"python3 check.py shot.png"}), "Check the picture"},
        {shellLines({"python3 -c 'print(1)'"}), "Run a check"},
        {shellLines({"cat log.txt | grep ERROR"}), "Search in files"},
        {shellLines({"git commit -m x || git push"}), "Commit changes and Push to remote"},
        {{}, "Run shell command"},
    };
    for (const auto &[lines, title] : cases)
        EXPECT_EQ(AiShellCommandTitleHelper::summarize(lines), QString::fromUtf8(title)) << lines.join(" / ").toStdString();

    const QStringList build = shellLines({"npm run build -- --mode production --verbose --with-a-rather-long-flag-list"});
    // A given title is kept only when it tells the reader something. Stock phrases, lists of
    // argument names, an empty title, and the command itself, whole or cut off with an ellipsis,
    // all give way to the title derived from the command.
    const std::pair<const char *, const char *> shown[] = {
        {"Check the build output", "Check the build output"},
        {"Running command", "Run project script"},
        {"Open lib/main.dart", "Run project script"},
        {"npm run build", "Run project script"},
        {"path, cwd", "Run project script"},
        {"npm run build -- --mode produ\u2026", "Run project script"},
        {"", "Run project script"},
    };
    for (const auto &[title, expected] : shown)
        EXPECT_EQ(AiShellCommandTitleHelper::displayTitle(build, QString::fromUtf8(title)), QString::fromUtf8(expected))
            << title;
    // The cut title is taken from the command itself, so the test does not depend on counting
    // characters by hand. Its first 40 characters plus an ellipsis are still recognised as the
    // command, not as a description.
    const QStringList deploy = shellLines({"firebase deploy --only hosting --project my-app-prod --debug"});
    EXPECT_EQ(AiShellCommandTitleHelper::displayTitle(deploy, deploy.first().left(40) + QStringLiteral("\u2026")),
              QStringLiteral("Run firebase command"));
}

TEST(AiShellRulesTest, ThrashClasses)
{
    // Leading "cd" and "sudo" are skipped before a command is classed. A global install of pnpm is
    // "env_repair", while one of typescript is a plain "npm_install". A list counts as "explore"
    // only if its commands all do, so "cat" followed by "rm" is "other". A pipe is judged by its
    // first command, which is why "ls | xargs rm" still explores.
    const std::pair<QStringList, const char *> cases[] = {
        {shellLines({"  NPM Install  "}), "npm_install"},
        {shellLines({"cd app", "npm ci"}), "npm_install"},
        {shellLines({"flutter analyze"}), "dart_analyze"},
        {shellLines({"orvane web check"}), "web_check"},
        {shellLines({"flutter test"}), "build_tool"},
        {shellLines({"npm run build"}), "npm_build"},
        {shellLines({"next dev"}), "npm_dev"},
        {shellLines({"npm run lint"}), "npm_script"},
        {shellLines({"npx prisma generate"}), "npx"},
        {shellLines({"yarn"}), "npm_script"},
        {shellLines({"npm i -g pnpm"}), "env_repair"},
        {shellLines({"killall -9 node"}), "env_repair"},
        {shellLines({"lsof -ti :3000"}), "env_repair"},
        {shellLines({"npm install -g typescript"}), "npm_install"},
        {shellLines({"ls -la && git status"}), "explore"},
        {shellLines({"cat a.txt", "rm a.txt"}), "other"},
        {shellLines({"ls | xargs rm"}), "explore"},
        {shellLines({"sudo grep -r x ."}), "explore"},
        {{}, "other"},
        {shellLines({"  ", ""}), "other"},
    };
    for (const auto &[lines, expected] : cases)
        EXPECT_EQ(AiAgentThrashHelper::classifyShellCommands(lines), QString::fromUtf8(expected))
            << lines.join(" / ").toStdString();
    EXPECT_TRUE(AiAgentThrashHelper::isNpmInstallCommand(shellLines({"pnpm install"})));

    struct Thrash {
        const char *shellClass;
        int count;
        bool web;
        bool thrashing;
    };
    // Limits differ by class, and the flag changes some of them. Two env_repair runs are enough,
    // and three npm_build runs are. With the flag set, two npm_install runs thrash, but without it
    // even nine do not. Ten dart_analyze or fifty "other" runs do not count as thrashing.
    const Thrash thrash[] = {
        {"env_repair", 2, false, true}, {"npm_build", 2, true, false}, {"npm_build", 3, false, true},
        {"dart_analyze", 10, false, false}, {"npm_install", 2, true, true}, {"npm_install", 9, false, false},
        {"build_tool", 3, false, true}, {"other", 50, true, false},
    };
    for (const auto &t : thrash) {
        const QHash<QString, int> counts{{QString::fromUtf8(t.shellClass), t.count}};
        EXPECT_EQ(AiAgentThrashHelper::isThrashingShellClass(counts, t.web, QString::fromUtf8(t.shellClass)), t.thrashing)
            << t.shellClass << t.count;
    }
    // A class that is missing from the counts is treated as never run, so an empty map cannot
    // report thrashing.
    EXPECT_FALSE(AiAgentThrashHelper::isThrashingShellClass({}, true, QStringLiteral("env_repair")));
    // These two checks fix the edge of the budget: 15 still leaves room and 16 has used it up.
    EXPECT_FALSE(AiAgentThrashHelper::isShellBudgetExhausted(15));
    EXPECT_TRUE(AiAgentThrashHelper::isShellBudgetExhausted(16));
}
