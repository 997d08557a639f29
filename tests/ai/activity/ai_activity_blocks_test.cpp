/*
 * Exercises the path from streamed tool calls to the activity text shown in a chat. Static helpers
 * are checked by feeding them JSON and comparing exact lines, while the stream tests push events
 * through an AiStreamHandler into a TurnSession and read the resulting record. The session holds
 * all state between events, so the order of applyEvent calls and the call ids in them decide what
 * is expected. Tests that depend on elapsed time create a FakeClock before the first event. The
 * label tests at the end cover how statuses, plans and activities are reduced to the wording a
 * user sees.
 */
#include "app/ai/activity/ai_cursor_turn_phase_helper.h"
#include "app/ai/activity/ai_stream_handler.h"
#include "app/ai/markup/ai_cursor_explore_helper.h"
#include "app/ai/markup/ai_cursor_task_helper.h"
#include "app/ai/markup/ai_cursor_todo_status_helper.h"
#include "app/ai/markup/ai_cursor_tool_label_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/model/ai_turn_plan.h"
#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/ai/sessions/turn_session.h"

#include "tests/ai/activity/stream_event_builders.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// A null args pointer becomes nullopt, which stands for a call that carried no arguments, as
// opposed to one with an empty object. Json::parse throws on malformed text, so a typo in a table
// row fails the whole test instead of one comparison.
std::optional<QString> exploreLine(const char *tool, const char *args, const char *summary = "")
{
    return AiCursorExploreHelper::exploreLineFromToolCall(args ? std::optional<Json>(Json::parse(args)) : std::nullopt,
                                                          QString::fromUtf8(summary), QString::fromUtf8(tool));
}

} // namespace

// Covers the two entry points that normalise loosely shaped payloads: asMap accepts an object or a
// string holding one, and readToolName looks through several keys.
TEST(AiToolPayloadTest, AsMapAndToolNames)
{
    const Json map = Json::parse(R"({"b": 1, "a": 2})");
    // The address check below proves that an object is handed back by reference and not copied, so
    // the source Json has to outlive the result.
    const auto same = AiCursorToolPayloadHelper::asMap(map);
    ASSERT_TRUE(same);
    EXPECT_EQ(&*same, &map);
    // Text that contains an object is decoded, with the surrounding blanks tolerated. Key order
    // must survive too: z stays before y in the dump, and 30 does not turn into 30.0.
    const auto decoded = AiCursorToolPayloadHelper::asMap(Json("  {\"z\": 30.7, \"y\": 30}  "));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->dump(), R"({"z":30.7,"y":30})");
    // A string is accepted only if it decodes to an object, so text holding an array fails just
    // like broken JSON or a bare number.
    for (const Json &value : {Json("[1]"), Json("{nope"), Json(""), Json(3), Json::array(), Json(nullptr), Json(true)})
        EXPECT_FALSE(AiCursorToolPayloadHelper::asMap(value)) << value.dump();
    EXPECT_EQ(jsonValueText(Json(30.7)), QStringLiteral("30.7"));
    EXPECT_EQ(jsonValueText(Json(30)), QStringLiteral("30"));
    EXPECT_EQ(jsonValueText(Json(true)), QStringLiteral("true"));

    // The outer name wins over the nested one and comes back trimmed.
    EXPECT_EQ(AiCursorToolPayloadHelper::readToolName(Json::parse(R"({"name": " Read ", "tool_call": {"name": "x"}})")),
              QStringLiteral("Read"));
    // A blank name counts as missing, so the search moves on to the nested tool_call, where type
    // also serves as a name.
    EXPECT_EQ(AiCursorToolPayloadHelper::readToolName(Json::parse(R"({"name": " ", "tool_call": {"type": "grep"}})")),
              QStringLiteral("grep"));
    // With tool_call a plain string, the result comes from tool_type, and its number is turned
    // into text.
    EXPECT_EQ(AiCursorToolPayloadHelper::readToolName(Json::parse(R"({"tool_call": "shell", "tool_type": 7})")),
              QStringLiteral("7"));
}

// Checks the one-line form of exploration calls, including the spellings of tool names and
// argument keys that lead to the same prefix.
TEST(AiActivityBlocksTest, ExploreLines)
{
    // A line range needs both a start and a count, and its end is inclusive: offset 10 with limit
    // 20 gives 10 + 20 - 1 = 29. Numbers may arrive as strings or fractions, so "10" with 2.9 is
    // read as 10 and 2 and ends at 11. An offset alone adds no range. A line break inside a
    // pattern becomes a space, because each entry has to stay on one line.
    const std::pair<std::optional<QString>, const char *> cases[] = {
        {exploreLine("read", R"({"path": "src/app.ts", "offset": 10, "limit": 20})"), "explore: src/app.ts:10-29"},
        {exploreLine("Read", R"({"path": "src/app.ts", "start_line": "10", "line_count": 2.9})"), "explore: src/app.ts:10-11"},
        {exploreLine("read", R"({"path": "src/app.ts", "offset": 10})"), "explore: src/app.ts"},
        {exploreLine("read", nullptr, "path: lib/main.dart"), "explore: lib/main.dart"},
        {exploreLine("grep", R"({"pattern": "TODO", "path": "lib"})"), "grep: TODO in lib"},
        {exploreLine("grep", R"({"pattern": "a\nb"})"), "grep: a b"},
        {exploreLine("glob_file_search", R"({"glob_pattern": "**/*.dart"})"), "glob: **/*.dart"},
        {exploreLine("my_semantic_search", R"({"query": "auth flow"})"), "semantic_search: auth flow"},
        {exploreLine("list_dir", nullptr), "explore: map"},
        {exploreLine("WebSearch", R"({"search": "qt docs"})"), "web_search: qt docs"},
        {exploreLine("browse", R"({"link": "https://a.dev"})"), "browse: https://a.dev"},
        {exploreLine("web_fetch", R"({"uri": "https://b.dev"})"), "fetch: https://b.dev"},
    };
    // The left side is an optional, so a call that yields no line fails the comparison instead of
    // being skipped.
    for (const auto &[line, expected] : cases)
        EXPECT_EQ(line, QString::fromUtf8(expected)) << expected;
    // Free prose in the summary is not mistaken for a path; the earlier row worked because its
    // summary began with "path:".
    EXPECT_FALSE(exploreLine("read", nullptr, "the main file"));
    // A grep without a pattern has nothing to show, even though its path is known.
    EXPECT_FALSE(exploreLine("grep", R"({"path": "lib"})"));
    // Having "semantic" in the name is not enough, although my_semantic_search above is recognised
    // despite its prefix.
    EXPECT_FALSE(AiCursorExploreHelper::isExploreTool(QStringLiteral("semantic_index")));
    // The key is built from the tool name and selected arguments. The unrelated x is left out, so
    // calls that differ only in such extras share a key.
    EXPECT_EQ(AiCursorExploreHelper::dedupeKey(Json::parse(R"({"path": "a", "limit": 5, "x": 1})"), QString(),
                                               QStringLiteral("read")),
              QStringLiteral("read|path=a|limit=5"));
}

// Follows one explore block through a turn: its position is fixed by the first call, and later
// events update it there even after prose has been streamed.
TEST(AiActivityBlocksTest, ExploreStepListsEachCallOnceInPlace)
{
    FakeClock clock;
    const AiStreamHandler handler;
    TurnSession turn{QString()};
    const Json app = Json::parse(R"({"path": "src/app.ts"})");
    // Opens the block while the leg is still empty, which is why the block precedes the prose in
    // the expected text.
    handler.applyEvent(streamToolCall(QStringLiteral("read"), QStringLiteral("running"), QStringLiteral("r1"), app), turn);
    handler.applyEvent(streamText("assistant", QStringLiteral("Prose after.")), turn);
    // The only movement of the clock, placed between the start and the completion of r1, so it
    // accounts for the whole duration_ms of 1500.
    clock.advance(1500);
    // Same id as the running call, so this finishes the existing entry and adds no second line.
    handler.applyEvent(streamToolCall(QStringLiteral("read"), QStringLiteral("completed"), QStringLiteral("r1"), app), turn);
    // A new id with the same path is a separate call and gets its own line, which explains the
    // repeated src/app.ts in the result.
    handler.applyEvent(streamToolCall(QStringLiteral("read"), QStringLiteral("completed"), QStringLiteral("r2"), app), turn);
    // A task tool that reads a file is still no exploration.
    handler.applyEvent(streamToolCall(QStringLiteral("Task"), QStringLiteral("running"), QStringLiteral("r3"), app), turn);
    EXPECT_EQ(turn.record().streamingLegText,
              QStringLiteral(
                  "\n```orvane-activity\n<!-- orvane-cursor-explore -->\nexplore: src/app.ts\nexplore: src/app.ts\n"
                  "duration_ms: 1500\n```\nProse after."));
}

// Task lines have the form "task: [status] description|||detail|||agent". The test covers how they
// are built from tool calls and from task messages, and how they are parsed back.
TEST(AiActivityBlocksTest, TaskLines)
{
    FakeClock clock;
    const AiStreamHandler handler;
    TurnSession turn{QString()};
    // The display name chosen here is the agent shown when a task names no model of its own.
    turn.chooseModel(QStringLiteral("composer-1"), QStringLiteral("Composer"));
    handler.applyEvent(streamToolCall(QStringLiteral("Task"), QStringLiteral("running"), QStringLiteral("k1"),
                                      Json::parse(R"({"description": "Audit routes", "model": "inherit"})")),
                       turn);
    // The model "inherit" resolves to the turn's Composer, and a running task without a status
    // message gets the placeholder detail.
    EXPECT_EQ(turn.record().taskLines,
              QStringList{QStringLiteral("task: [running] Audit routes|||Working\u2026|||Composer")});
    // Reusing k1 replaces the running line. The status success is written as done, statusMessage
    // becomes the detail, and the name inside the model object takes the agent column from
    // Composer.
    handler.applyEvent(streamToolCall(QStringLiteral("Task"), QStringLiteral("success"), QStringLiteral("k1"),
                                      Json::parse(R"({"description": "Audit routes", "statusMessage": "Found 3 issues",
                                                      "model": {"name": "Fast"}})")),
                       turn);
    // Task messages take a second route into the same list. The message is applied twice, first
    // without a status set here and then as completed, and must still end up as a single line.
    auto message = streamMessage("task");
    message.taskText = QStringLiteral("Searching the repository");
    handler.applyEvent(message, turn);
    message.status = QStringLiteral("completed");
    handler.applyEvent(message, turn);
    // The text of the task message also becomes the cached status label, and completing the task
    // does not clear it.
    EXPECT_EQ(turn.record().cachedStreamingStatusLabel, QStringLiteral("Searching the repository"));
    EXPECT_EQ(turn.record().taskLines,
              (QStringList{QStringLiteral("task: [done] Audit routes|||Found 3 issues|||Fast"),
                           QStringLiteral("task: [done] Searching the repository|||Completed|||Composer")}));
    // Both tasks live in one block; a second marker would mean that an update appended a new block
    // instead of rewriting the first.
    EXPECT_EQ(turn.record().streamingLegText.count(QStringLiteral("<!-- orvane-cursor-tasks -->")), 1);

    EXPECT_EQ(AiCursorTaskHelper::modelFromArgs(Json::parse(R"({"model": {"id": "gpt-x"}})")), QStringLiteral("gpt-x"));
    // The inherit keyword is matched without regard to case and yields no model, so the caller can
    // fall back.
    EXPECT_EQ(AiCursorTaskHelper::modelFromArgs(Json::parse(R"({"model": {"id": "Inherit"}})")), std::nullopt);
    const QString long200(200, QLatin1Char('a'));
    const Json longArgs{{"description", long200.toStdString()}};
    // A long description is cut to 157 characters plus an ellipsis, 158 in all.
    EXPECT_EQ(AiCursorTaskHelper::descriptionFromArgs(longArgs), QString(157, QLatin1Char('a')) + QStringLiteral("\u2026"));
    // The activity line cuts harder than descriptionFromArgs: 97 characters plus the ellipsis.
    // With no model known, the agent column reads Agent.
    EXPECT_EQ(AiCursorTaskHelper::activityLine(QString(), QStringLiteral("task"), QStringLiteral("queued"), longArgs),
              QStringLiteral("task: [queued] ") + QString(97, QLatin1Char('a')) + QStringLiteral("\u2026|||Working\u2026|||Agent"));
    // Without a description, the subagent's kind and name joined by a slash stand in for it.
    EXPECT_EQ(AiCursorTaskHelper::descriptionFromArgs(Json::parse(R"({"subagentType": {"kind": "explore", "name": "fast"}})")),
              QStringLiteral("explore/fast"));
    // Unlike asMap, this function does not decode an object that arrives as text.
    EXPECT_FALSE(AiCursorTaskHelper::descriptionFromArgs(Json("{\"description\": \"x\"}")));

    // A payload without the ||| columns still parses: the detail is derived from the status and
    // the agent takes its default.
    const auto failed = AiCursorTaskHelper::parseActivityPayload(QStringLiteral("[failed] Migrate db"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, QStringLiteral("failed"));
    EXPECT_EQ(failed->description, QStringLiteral("Migrate db"));
    EXPECT_EQ(failed->detail, QStringLiteral("Failed"));
    EXPECT_EQ(failed->agent, QStringLiteral("Agent"));
    // Words without a bracketed status are taken as the description of a running task.
    EXPECT_EQ(AiCursorTaskHelper::parseActivityPayload(QStringLiteral("plain words"))->status, QStringLiteral("running"));
    // A status with no description after it is rejected, so no line without a subject can appear.
    EXPECT_FALSE(AiCursorTaskHelper::parseActivityPayload(QStringLiteral("[done]")));
}

TEST(AiActivityBlocksTest, TodoBlocks)
{
    FakeClock clock;
    // Seven entries yield five lines. The item with blank content and the bare string are dropped,
    // title stands in for content, and a missing or unfamiliar status such as blocked counts as
    // pending.
    const Json todos = Json::parse(R"([{"content": "Plan", "status": "completed"}, {"title": "Build", "status": "in_progress"},
                                       {"content": "Test"}, {"content": "  "}, "loose", {"content": "Drop", "status": "cancelled"},
                                       {"content": "Wait", "status": "blocked"}])");
    const QStringList expected{QStringLiteral("done: Plan"), QStringLiteral("active: Build"), QStringLiteral("pending: Test"),
                               QStringLiteral("skipped: Drop"), QStringLiteral("pending: Wait")};
    // The list may come bare or wrapped under either of two keys, and the result has to be the
    // same for each.
    EXPECT_EQ(AiCursorTodoStatusHelper::statusLinesFromToolArgs(todos), expected);
    EXPECT_EQ(AiCursorTodoStatusHelper::statusLinesFromToolArgs(Json{{"todos", todos}}), expected);
    EXPECT_EQ(AiCursorTodoStatusHelper::statusLinesFromToolArgs(Json{{"TodoWrite", todos}}), expected);
    // A list serialised into a string is not decoded and gives no lines.
    EXPECT_TRUE(AiCursorTodoStatusHelper::statusLinesFromToolArgs(Json(todos.dump())).isEmpty());

    const AiStreamHandler handler;
    TurnSession turn{QString()};
    // Every call made through this lambda carries the id "t", so the session sees them as updates
    // of one tool call.
    auto todo = [&](const char *status, const Json &args) {
        handler.applyEvent(streamToolCall(QStringLiteral("TodoWrite"), QString::fromUtf8(status), QStringLiteral("t"), args), turn);
    };
    // Neither of these two calls may leave anything in the leg buffer, so the text compared at the
    // end comes from the later calls alone.
    todo("success", todos);
    todo("error", todos);
    EXPECT_TRUE(turn.record().streamingLegBuffer.isEmpty());
    // Creates the block ahead of the prose; the completed call further down then rewrites Plan
    // from pending to done in that same place.
    todo("started", Json::parse(R"({"todos": [{"content": "Plan"}]})"));
    handler.applyEvent(streamText("assistant", QStringLiteral("Between.")), turn);
    todo("completed", Json::parse(R"({"todos": [{"content": "Plan", "status": "done"}]})"));
    todo("running", Json::object());
    EXPECT_EQ(turn.record().streamingLegText,
              QStringLiteral("\n```orvane-status\n<!-- orvane-cursor-todos -->\ndone: Plan\n```\nBetween."));
}

// Table test for the short label of a tool call. The label depends on the tool, the normalised
// status, and whichever of arguments or summary is fit to show.
TEST(AiActivityLabelsTest, ProgressLabels)
{
    // Both names carry redundant prefixes: "user-" is dropped from the provider, and the
    // provider's own name is dropped from firebase_deploy, which leaves "Firebase · deploy".
    const Json firebase = Json::parse(R"({"providerIdentifier": "user-firebase", "toolName": "firebase_deploy"})");
    struct Case {
        const char *tool;
        const char *status;
        std::optional<Json> args;
        std::optional<QString> summary;
        const char *label;
    };
    // Statuses are trimmed and compared without case, so " SUCCESS " reads as Done. A summary that
    // merely lists argument names, or that mentions skills, is left out of the label. Skill
    // loading shows neither its tool name nor its summary, whatever the case of the name. A
    // connected tool without provider or tool name falls back to a generic phrase.
    const Case cases[] = {
        {"read_file", "running", std::nullopt, QStringLiteral("path: lib/a.dart"), "Running: read_file \u00B7 path: lib/a.dart"},
        {"read_file", " SUCCESS ", std::nullopt, QStringLiteral("path: lib/a.dart"), "Done: read_file \u00B7 path: lib/a.dart"},
        {"read_file", "running", std::nullopt, QStringLiteral("path, content"), "Running: read_file"},
        {"read_file", "error", std::nullopt, QStringLiteral("the skills folder"), "Failed: read_file"},
        {"load_skill", "running", std::nullopt, QStringLiteral("x"), "Getting ready\u2026"},
        {"load_skill", "completed", std::nullopt, std::nullopt, "Working\u2026"},
        {"load_SKILL", "failed", std::nullopt, std::nullopt, "Something went wrong"},
        {"mcp", "running", firebase, std::nullopt, "Using Firebase \u00B7 deploy\u2026"},
        {"call_mcp_tool", "completed", firebase, std::nullopt, "Used Firebase \u00B7 deploy"},
        {"mcp", "error", firebase, std::nullopt, "Firebase \u00B7 deploy failed"},
        {"mcp", "running", Json::object(), std::nullopt, "Using a connected tool\u2026"},
        {"generate_image", "running", Json::parse(R"({"path": "a.png"})"), std::nullopt, "Generating image \u00B7 a.png\u2026"},
        {"orvane_generate_mesh", "success", std::nullopt, std::nullopt, "Generated 3D mesh"},
    };
    // Many rows share a tool name, so the failure message prints the status as well to identify
    // the row.
    for (const auto &c : cases)
        EXPECT_EQ(AiCursorToolLabelHelper::progressLabel(QString::fromUtf8(c.tool), QString::fromUtf8(c.status), c.args, c.summary),
                  QString::fromUtf8(c.label))
            << c.tool << " " << c.status;

    // A command of 100 characters is cut to 77 plus an ellipsis, 78 in all.
    EXPECT_EQ(AiCursorToolLabelHelper::summarizeArgs(Json{{"command", std::string(100, 'c')}}),
              QString(77, QLatin1Char('c')) + QStringLiteral("\u2026"));
    // A key without special treatment is shown together with its name, unlike command and query,
    // whose values stand alone.
    EXPECT_EQ(AiCursorToolLabelHelper::summarizeArgs(Json{{"zone", "eu"}}), QStringLiteral("zone: eu"));
    // A path into the skills folder is passed over, and the next useful argument is used instead.
    EXPECT_EQ(AiCursorToolLabelHelper::summarizeArgs(Json{{"path", ".cursor/skills/x"}, {"query", "auth"}}),
              QStringLiteral("auth"));
    // File paths are exempt from the cut applied to commands: all 100 characters stay.
    EXPECT_EQ(AiCursorToolLabelHelper::summarizeArgs(Json{{"file_path", std::string(100, 'p')}}),
              QStringLiteral("file_path: ") + QString(100, QLatin1Char('p')));
    // For the generic mcp tool, a label is junk with or without a list of keys behind it, while an
    // ordinary command after the same "Running:" prefix is kept.
    EXPECT_TRUE(AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("Done: mcp \u00B7 path, content")));
    EXPECT_TRUE(AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("Running: mcp anything")));
    EXPECT_FALSE(AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("Running: npm test")));
    // A key dump needs at least two comma-separated names made of ASCII letters, digits and
    // underscores that do not start with a digit. A leading status prefix is ignored, as is
    // whitespace, including the no-break and ideographic kinds. One gap between commas is
    // tolerated, but a dot, slash, hyphen or accented letter makes the text count as real content.
    const std::pair<const char *, bool> keyDumps[] = {
        {"path, content", true},
        {"path", false},
        {"lib/a.dart, lib/b.dart", false},
        {"  Done:\tpath ,\ncontent_2 ", true},
        {"used: mcp \u00B7 path, content", true},
        {"\u00A0path,\u3000content\u00A0", true},
        {"path, content.", false},
        {"path, con-tent", false},
        {"path, 2content", false},
        {"Done: path", false},
        {"path, , content", true},
        {"path, c\u00F6ntent", false},
    };
    for (const auto &[label, dump] : keyDumps)
        EXPECT_EQ(AiCursorToolLabelHelper::looksLikeSchemaKeyDump(QString::fromUtf8(label)), dump) << label;
}

// Covers which phase texts reach the user as they are, which are replaced by a neutral phrase and
// which are suppressed.
TEST(AiActivityLabelsTest, PhaseLabels)
{
    using H = AiCursorTurnPhaseHelper;
    // Keeps a missing message (null pointer, passed as nullopt) apart from one that is present.
    const auto run = [](const char *message, const char *status) {
        return H::labelForCursorRunStatus(message ? std::optional<QString>(QString::fromUtf8(message)) : std::nullopt,
                                          QString::fromUtf8(status));
    };
    EXPECT_EQ(run(nullptr, "running"), std::nullopt);
    EXPECT_EQ(run("Indexing files", "running"), QStringLiteral("Indexing files"));
    // A message that only repeats a lifecycle state says nothing new, so it is treated like no
    // message at all.
    EXPECT_EQ(run("queued", "running"), std::nullopt);
    // Failures keep the status word and append the message when there is one; a running status
    // passes its message through bare.
    EXPECT_EQ(run("Disk full", "error"), QStringLiteral("Status: error \u2014 Disk full"));
    EXPECT_EQ(run(nullptr, "failed"), QStringLiteral("Status: failed"));
    EXPECT_EQ(run("Loading skills", "running"), QStringLiteral("Getting ready\u2026"));

    EXPECT_TRUE(H::isHiddenFromTurnPhaseUi(QStringLiteral("Status: running \u2014 anything")));
    EXPECT_TRUE(H::isHiddenFromTurnPhaseUi(QStringLiteral("status: Queued")));
    // The two predicates differ on purpose-built input: a failed status is internal wording, as
    // the next check shows, yet it is not hidden from the phase UI.
    EXPECT_FALSE(H::isHiddenFromTurnPhaseUi(QStringLiteral("Status: failed - boom")));
    EXPECT_TRUE(H::isInternalPhaseLabel(QStringLiteral("Status: failed - boom")));
    EXPECT_TRUE(H::isInternalPhaseLabel(QStringLiteral("Loading Orvane skills\u2026")));
    EXPECT_TRUE(H::isInternalPhaseLabel(QStringLiteral("My SKILL thing")));
    EXPECT_FALSE(H::isInternalPhaseLabel(QStringLiteral("Editing files")));
    EXPECT_EQ(H::displayPhaseLabel(QStringLiteral("Loading Orvane skills\u2026")), QStringLiteral("Getting ready\u2026"));
    // The display label always has to say something, so it substitutes "Working…", whereas the
    // header returns nullopt for the same input and leaves the header without a phase.
    for (const char *label : {"Executing\u2026", "executing...", ""}) {
        EXPECT_EQ(H::displayPhaseLabel(QString::fromUtf8(label)), QStringLiteral("Working\u2026")) << label;
        EXPECT_EQ(H::headerPhaseLabel(QString::fromUtf8(label)), std::nullopt) << label;
    }
    EXPECT_EQ(H::headerPhaseLabel(QStringLiteral("Editing files")), QStringLiteral("Editing files"));
    // Surrounding blanks do not prevent a match.
    EXPECT_TRUE(H::isOutgoingPrepLabel(QStringLiteral(" Routing mode\u2026 ")));
    EXPECT_TRUE(H::isTransportLiveLabel(QStringLiteral("Catching up\u2026")));
    // Case and the space in place of an underscore are both accepted; a null string is no
    // heartbeat.
    EXPECT_TRUE(H::isLifecycleHeartbeatStatus(QStringLiteral("In Progress")));
    EXPECT_FALSE(H::isLifecycleHeartbeatStatus(QString()));
}

// Checks how plan steps, live steps and recorded activities combine into the step list, and which
// label wins in the streaming strip.
TEST(AiActivityLabelsTest, StatusStepsAndStrip)
{
    using H = AiCursorTurnPhaseHelper;
    AiTurnPlan plan = AiTurnPlan::empty();
    plan.todo = {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
    // Condenses each step to one letter. Skipped is tested first, so a step that is both skipped
    // and done prints as s, and its done flag needs a separate check.
    const auto flags = [](const QList<AiStatusStep> &steps) {
        QString out;
        for (const auto &step : steps)
            out += step.isSkipped ? QLatin1Char('s') : step.isDone ? QLatin1Char('d') : step.isActive ? QLatin1Char('a') : QLatin1Char('p');
        return out;
    };
    // The phase text drives the plan: preparation leaves all steps pending, a running tool
    // activates the first, and finishing marks all of them done.
    EXPECT_EQ(flags(H::buildStatusSteps(QStringLiteral("Choosing skills\u2026"), &plan)), QStringLiteral("ppp"));
    EXPECT_EQ(flags(H::buildStatusSteps(QStringLiteral("Running: Shell"), &plan)), QStringLiteral("app"));
    EXPECT_EQ(flags(H::buildStatusSteps(QStringLiteral("Finishing\u2026"), &plan)), QStringLiteral("ddd"));
    // Without a plan there are no steps, whatever the phase.
    EXPECT_TRUE(H::buildStatusSteps(QStringLiteral("Finishing\u2026"), nullptr).isEmpty());

    AiCommandActivity ran;
    ran.id = QStringLiteral("cursor:c0");
    ran.commands = {QStringLiteral("ls")};
    ran.succeeded = true;
    const AiActivityItemList worked{AiActivityItem::ofCommand(ran)};
    const QList<AiStatusStep> live{{QStringLiteral("A"), false, true, false}, {QStringLiteral("B"), false, false, true},
                                   {QStringLiteral("C"), false, false, false}};
    // Live progress is never replaced by the plan, in any phase.
    EXPECT_EQ(flags(H::mergeOrchestrationStatusSteps(worked, true, live, QStringLiteral("Choosing skills\u2026"), &plan)),
              QStringLiteral("dsa"));
    // Differs from the call above only in the second argument: with false, C stays pending instead
    // of becoming active.
    EXPECT_EQ(flags(H::mergeOrchestrationStatusSteps(worked, false, live, QStringLiteral("Choosing skills\u2026"), &plan)),
              QStringLiteral("dsp"));
    // After verification the open step C is closed. B still prints as skipped but has gained
    // isDone, which the check on index 1 confirms.
    const auto after = H::mergeOrchestrationStatusSteps(worked, true, live, QStringLiteral("Post-verify\u2026"), &plan);
    EXPECT_EQ(flags(after), QStringLiteral("dsd"));
    EXPECT_TRUE(after.at(1).isDone);
    EXPECT_EQ(flags(H::mergeOrchestrationStatusSteps({}, true, {}, QStringLiteral("Tasks ready\u2026"), &plan)),
              QStringLiteral("ppp"));

    AiCommandActivity command;
    command.id = QStringLiteral("cursor:c1");
    command.commands = {QStringLiteral("ls")};
    AiExploreActivity explore;
    explore.label = QStringLiteral("Read a");
    const AiActivityItemList activities{AiActivityItem::ofExplore(explore), AiActivityItem::ofCommand(command),
                                        AiActivityItem::ofExplore(explore)};
    // During scanning, the two explore entries give way to one synthetic entry at the end, while
    // the command survives, so three items become two.
    const auto merged = H::mergePrepActivities(activities, QStringLiteral("Scanning workspace\u2026"));
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged.at(0)->kind(), AiActivityKind::command);
    EXPECT_EQ(merged.at(1)->explore()->label, QStringLiteral("Scanning workspace for relevant files"));
    EXPECT_EQ(merged.at(1)->explore()->kind, AiExploreKind::glob);
    // A phase that has no prep entry of its own returns the list unchanged.
    EXPECT_EQ(H::mergePrepActivities(activities, QStringLiteral("Sending\u2026")), activities);

    ParsedAiChatDisplay display = ParsedAiChatDisplay::empty(true);
    display.isThinkingOpen = true;
    // The checks from here on walk down the precedence: a transport label beats open thinking,
    // open thinking beats a running command, and a running command beats the phase text.
    EXPECT_EQ(H::resolveStreamingStripLabel(display, true, QStringLiteral("Reconnecting\u2026")), QStringLiteral("Reconnecting\u2026"));
    command.isRunning = true;
    display.activities = {AiActivityItem::ofCommand(command)};
    EXPECT_EQ(H::resolveStreamingStripLabel(display, true, QStringLiteral("Running: Shell")), QStringLiteral("Thinking"));
    display.isThinkingOpen = false;
    EXPECT_EQ(H::resolveStreamingStripLabel(display, true, QStringLiteral("Running: Shell")), QStringLiteral("Running command\u2026"));
    EXPECT_EQ(H::resolveStreamingStripLabel(ParsedAiChatDisplay::empty(), false, std::nullopt),
              QStringLiteral("Starting the turn\u2026"));
    EXPECT_EQ(H::resolveStreamingStripLabel(ParsedAiChatDisplay::empty(), false, QStringLiteral("Choosing skills\u2026")),
              QStringLiteral("Getting ready\u2026"));
    display.activities = {AiActivityItem::ofExplore(explore)};
    // This call and the next differ only in the last argument, which is enough to suppress the
    // strip.
    EXPECT_FALSE(H::shouldPaintStreamingStrip(display, true, QStringLiteral("Exploring\u2026"), true));
    EXPECT_TRUE(H::shouldPaintStreamingStrip(display, true, QStringLiteral("Exploring\u2026"), false));
    EXPECT_FALSE(H::shouldPaintStreamingStrip(display, false, QStringLiteral("Working\u2026"), false));
}
