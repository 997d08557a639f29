#include "app/ai/markup/ai_activity_helper.h"
#include "app/ai/markup/ai_ask_bridge_helper.h"
#include "app/ai/markup/ai_cursor_explore_helper.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/markup/ai_cursor_shell_helper.h"
#include "app/ai/markup/ai_cursor_todo_status_helper.h"

#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Smallest card that yields a block: one added line with number 1 and a path. A blank path yields
// no block, which a later test relies on.
AiFileDiffActivity writerCard(const QString &path)
{
    AiFileDiffActivity card;
    card.pathHint = path;
    card.additions = 1;
    card.previewLines = {{AiDiffLineType::add, QStringLiteral("x"), std::nullopt, 1}};
    return card;
}

} // namespace

TEST(AiBlockWritersTest, CommandBlockReadsBackAndMovesToTheEnd)
{
    AiCommandActivity command;
    command.id = QStringLiteral("cursor:7");
    command.title = QStringLiteral("Run tests");
    command.commands = {QStringLiteral("flutter test")};
    // The leading blanks must survive the round trip, and the exit code line contradicts the
    // succeeded flag set below on purpose.
    command.outputLines = {QStringLiteral("  all passed"), QStringLiteral("exit code: 2")};
    command.succeeded = true;
    command.durationMs = 1500;
    const auto block = AiCursorShellHelper::commandFenceFromActivity(command);
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->contains(QStringLiteral("\nstatus: error\n"))); // the exit code outranks the flag
    EXPECT_TRUE(block->endsWith(QStringLiteral("```\n\n")));
    EXPECT_FALSE(AiCursorShellHelper::commandFenceFromActivity(AiCommandActivity{}));

    // The reply holds no block with this id yet, so the first upsert just adds one. Prose is then
    // put behind it so that the second upsert has something to move the block past.
    const QString reply = AiCursorShellHelper::upsertSynthesizedFence(command.id, QStringLiteral("Intro\n"), *block)
        + QStringLiteral("Later prose\n");
    const QString rewritten = AiCursorShellHelper::upsertSynthesizedFence(command.id, reply, *block);
    // The old block goes with the line break after its backticks; the empty
    // line the writer puts after a block stays.
    EXPECT_EQ(rewritten, QStringLiteral("Intro\n\nLater prose\n") + *block);

    // Parsing must find a single item; a second one would mean that the old block was left in the
    // text.
    const auto items = AiActivityHelper::parse(rewritten, {}, {}, nullptr, false);
    ASSERT_EQ(items.size(), 1);
    const auto &read = *items.first()->command();
    EXPECT_EQ(read.title, QStringLiteral("Run tests"));
    EXPECT_EQ(read.commands, command.commands);
    EXPECT_EQ(read.outputLines, command.outputLines);
    EXPECT_TRUE(read.failed);
    EXPECT_EQ(read.durationMs, 1500);
}

TEST(AiBlockWritersTest, FileDiffPayloadCapsAndRoundTrip)
{
    AiFileDiffActivity card = writerCard(QStringLiteral("lib/a.dart"));
    // Together with the line from writerCard this makes 100 preview lines, of which 64 are read
    // back. Their text is three backticks, which would end the fence early if written raw, so the
    // payload must escape them and the reader must restore them.
    for (int i = 2; i <= 100; ++i)
        card.previewLines.append({AiDiffLineType::add, QStringLiteral("```"), std::nullopt, i});
    // Longer than the payload allows: 16384 of the 20000 characters are read back.
    card.diffString = QStringLiteral("+").repeated(20000);
    card.newContent = QStringLiteral("n").repeated(3000);
    card.oldContent = QStringLiteral("old");
    card.isStreaming = true;
    const QString payload = AiCursorFileDiffHelper::encodePayload(card);
    // While streaming, the 3000-character newContent is left out but the three-character
    // oldContent is written. Once the card is finished, oldContent is left out as well.
    EXPECT_FALSE(payload.contains(QStringLiteral("```")));
    EXPECT_FALSE(payload.contains(QStringLiteral("newContent")));
    EXPECT_TRUE(payload.contains(QStringLiteral("\"oldContent\":\"old\"")));
    // Fixes the order of the leading keys, so a change of JSON type that sorts keys differently
    // fails here.
    EXPECT_TRUE(payload.startsWith(QStringLiteral("{\"additions\":1,\"deletions\":0,\"isNewFile\":false,"
                                                  "\"isStreaming\":true,\"remainingLineCount\":0,\"hunkCount\":0,")));
    const auto read = AiCursorFileDiffHelper::activityFromFenceBody(payload, {}, {}, false, QStringLiteral("lib/a.dart"));
    // Must be an ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->previewLines.size(), 64);
    EXPECT_EQ(read->previewLines.at(1).text, QStringLiteral("```"));
    EXPECT_EQ(read->diffString->size(), 16384);

    card.isStreaming = false;
    const QString finished = AiCursorFileDiffHelper::encodePayload(card);
    EXPECT_FALSE(finished.contains(QStringLiteral("oldContent")));
    EXPECT_FALSE(AiCursorFileDiffHelper::fileDiffFenceFromActivity(writerCard(QStringLiteral("  "))));
}

TEST(AiBlockWritersTest, FileDiffUpsertReplacesOnlyTheSystemBlockOfTheSameFile)
{
    // Dereferences without a check, so it may be called only with a path that is not blank.
    const auto blockOf = [](const QString &path) {
        return *AiCursorFileDiffHelper::fileDiffFenceFromActivity(writerCard(path));
    };
    const QString quoted = QStringLiteral("lib/say \"hi\".dart");
    EXPECT_TRUE(blockOf(quoted).contains(QStringLiteral("path=\"lib/say \\\"hi\\\".dart\"")));

    // Blocks of two other files stand before; the absolute path of the same
    // file is replaced in place and one line break after it is consumed.
    const QString reply = blockOf(QStringLiteral("lib/b.dart")) + blockOf(quoted)
        + blockOf(QStringLiteral("/home/u/projects/x/lib/a.dart")) + QStringLiteral("\nAfter.");
    // The new block names the file by its relative path, while the block in the reply uses an
    // absolute one; both must be taken for the same file.
    const QString next = blockOf(QStringLiteral("lib/a.dart"));
    const QString replaced = AiCursorFileDiffHelper::upsertSynthesizedFence(reply, next, QStringLiteral("lib/a.dart"));
    EXPECT_EQ(replaced, blockOf(QStringLiteral("lib/b.dart")) + blockOf(quoted) + next + QStringLiteral("\nAfter."));
    // The quoted path is recognised under its unescaped form.
    EXPECT_EQ(AiCursorFileDiffHelper::upsertSynthesizedFence(reply, blockOf(quoted), quoted), reply);

    // A block cut off in mid-payload has no closing backticks, so everything from its opener to
    // the end of the text is replaced. The expected text omits the first character of the new
    // block, as "Intro" already ends with a line break.
    const QString cutOff = QStringLiteral("Intro\n```orvane-file path=\"lib/a.dart\"\n<!-- orvane-cursor-file-diff -->\n{\"add");
    EXPECT_EQ(AiCursorFileDiffHelper::upsertSynthesizedFence(cutOff, next, QStringLiteral("lib/a.dart")),
              QStringLiteral("Intro\n") + next.mid(1));
    // The path matches but the marker comment is missing, so this block is not treated as the
    // system's own: it stays, and the new one is appended.
    const QString typed = QStringLiteral("```orvane-file path=\"lib/a.dart\"\n{}\n```\n");
    EXPECT_EQ(AiCursorFileDiffHelper::upsertSynthesizedFence(typed, next, QStringLiteral("lib/a.dart")), typed + next);
}

TEST(AiBlockWritersTest, TodoExploreAndQuestionBlocks)
{
    // Covers each way an entry is handled: two known statuses, a missing status that becomes
    // pending, and an empty content and a plain string that are both skipped.
    const Json args = Json::parse(R"({"todos":[{"content":"Plan","status":"completed"},
        {"content":"Build","status":"in_progress"},{"content":"Test"},{"content":""},"junk"]})");
    EXPECT_EQ(AiCursorTodoStatusHelper::statusLinesFromToolArgs(args),
              (QStringList{QStringLiteral("done: Plan"), QStringLiteral("active: Build"), QStringLiteral("pending: Test")}));
    EXPECT_FALSE(AiCursorTodoStatusHelper::statusFenceFromToolArgs(Json::parse(R"({"todos":[]})")));
    const QString status = *AiCursorTodoStatusHelper::statusFenceFromToolArgs(args);
    // Writing the same block again must leave the text identical, with "B" still behind it;
    // otherwise repeated updates would shift the block or pile up blank lines.
    const QString withStatus = AiCursorTodoStatusHelper::upsertSynthesizedFence(QStringLiteral("A"), status)
        + QStringLiteral("B");
    EXPECT_EQ(AiCursorTodoStatusHelper::upsertSynthesizedFence(withStatus, status), withStatus);

    EXPECT_FALSE(AiCursorExploreHelper::activityFenceFromLines({}));
    const QString explore = *AiCursorExploreHelper::activityFenceFromLines({QStringLiteral("explore: lib/a.dart")});
    EXPECT_EQ(AiActivityHelper::parse(explore, {}, {}, nullptr, false).size(), 1);

    AiQuestionPrompt question{QStringLiteral("db"), QStringLiteral("Which database?"),
                              {{QStringLiteral("pg"), QStringLiteral("Postgres"), QStringLiteral(" "), true},
                               {QStringLiteral("sq"), QStringLiteral("SQLite"), QStringLiteral("small ```x"), false}},
                              true, false};
    EXPECT_EQ(AiAskBridgeHelper::fence(question),
              QStringLiteral("```orvane-question\n{\n  \"id\": \"db\",\n  \"prompt\": \"Which database?\",\n"
                             "  \"options\": [\n    {\n      \"id\": \"pg\",\n      \"label\": \"Postgres\",\n"
                             "      \"recommended\": true\n    },\n    {\n      \"id\": \"sq\",\n"
                             "      \"label\": \"SQLite\",\n      \"description\": \"small \\u0060\\u0060\\u0060x\"\n"
                             "    }\n  ],\n  \"allowCustom\": true,\n  \"multiSelect\": false\n}\n```"));
    // The answer is trimmed, and the second question has no entry in the answers, so it does not
    // appear in the prompt.
    EXPECT_EQ(AiAskBridgeHelper::combinedUserAnswerPrompt({{QStringLiteral("db"), QStringLiteral(" Postgres ")}},
                                                         {question, AiQuestionPrompt{QStringLiteral("x"), QStringLiteral("Skip?")}}),
              QStringLiteral("[Answer] Which database?\n\u2192 Postgres"));
    EXPECT_EQ(AiAskBridgeHelper::answerKey(QStringLiteral("m1"), QStringLiteral("db")), QStringLiteral("m1:db"));
}
