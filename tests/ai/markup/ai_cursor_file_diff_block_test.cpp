/*
 * Exercises the route of a file change from a tool call to a card, from the card to a marked block
 * in the chat message, and from that block back to a card. The edit path rules decide which tools,
 * statuses and paths count; the diff helper then builds cards, writes them as one line of JSON
 * between a marker line and closing ticks, and reads them again. Finished cards can leave their
 * full texts out of the block, so reading needs the current files and the baselines beside the
 * payload.
 */
#include "app/ai/markup/ai_cursor_edit_paths_helper.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"

#include "tests/ai/numbered_lines.h"
#include "tests/ai/qstring_printer.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::numberedLines;

namespace {

// The payload line of a block: between the marker line and the closing ticks.
QString payloadOf(const QString &block)
{
    // A block starts with a line feed, so section 0 is empty, 1 holds the opening ticks with the
    // path, 2 the marker and 3 the payload. This works because JSON escapes line feeds inside its
    // strings, which keeps the payload on one line.
    return block.section(QLatin1Char('\n'), 3, 3);
}

Json payloadJson(const QString &block)
{
    return Json::parse(payloadOf(block).toStdString());
}

} // namespace

TEST(AiCursorFileDiffBlockTest, WritesTheGoldenBlockAndReadsItBack)
{
    AiFileDiffActivity card;
    card.pathHint = QStringLiteral("  lib/a.dart ");
    card.additions = 1;
    card.deletions = 1;
    // A removed line has just an old number and an added line just a new one. The three ticks in
    // the text would end the block early if they were written as they are.
    card.previewLines = {{AiDiffLineType::remove, QStringLiteral("old"), 3, std::nullopt},
                         {AiDiffLineType::add, QStringLiteral("new ```"), std::nullopt, 3}};
    card.hunkCount = 1;
    card.diffString = QStringLiteral("@@ -3 +3 @@\n-old\n+new ```");
    card.oldContent = QStringLiteral("a\nold");
    card.newContent = QStringLiteral("a\nnew ```");

    // Ticks are swapped for a placeholder both in the preview and in the diff text, and the path
    // is trimmed. The absent line number is left out of a preview line instead of being written as
    // null.
    const QString golden = QStringLiteral(
        "\n```orvane-file path=\"lib/a.dart\"\n<!-- orvane-cursor-file-diff -->\n"
        "{\"additions\":1,\"deletions\":1,\"isNewFile\":false,\"isStreaming\":false,\"remainingLineCount\":0,"
        "\"hunkCount\":1,\"previewLines\":[{\"t\":\"remove\",\"text\":\"old\",\"o\":3},"
        "{\"t\":\"add\",\"text\":\"new \u2039orvane-fence-ticks\u203A\",\"n\":3}],"
        "\"diffString\":\"@@ -3 +3 @@\\n-old\\n+new \u2039orvane-fence-ticks\u203A\"}\n```\n");
    const auto block = AiCursorFileDiffHelper::fileDiffFenceFromActivity(card);
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, golden);

    // A finished card carries neither text: the reader takes them from the
    // files it knows.
    const AiFileContents existing{{QStringLiteral("/work/p/lib/a.dart"), QStringLiteral("a\nnew ```")}};
    // The two maps use different spellings of the path, absolute for the current file and relative
    // for the baseline. Both have to be found for the hint lib/a.dart.
    const AiFileContents baselines{{QStringLiteral("lib/a.dart"), QStringLiteral("a\nold")}};
    const auto read =
        AiCursorFileDiffHelper::activityFromFenceBody(payloadOf(golden), existing, baselines, false, QStringLiteral("lib/a.dart"));
    ASSERT_TRUE(read);
    // Apart from the trimmed path the card survives the round trip unchanged, which includes the
    // real ticks put back in place of the placeholder.
    AiFileDiffActivity expected = card;
    expected.pathHint = QStringLiteral("lib/a.dart");
    EXPECT_EQ(*read, expected);

    // A path of blanks names no file, so no block is written.
    card.pathHint = QStringLiteral("   ");
    EXPECT_FALSE(AiCursorFileDiffHelper::fileDiffFenceFromActivity(card));
}

TEST(AiCursorFileDiffBlockTest, PayloadCaps)
{
    // The preview and the diff text are over their caps, and of the two file texts the new one is
    // too long while the old one is short, so one card shows both outcomes.
    AiFileDiffActivity card;
    card.pathHint = QStringLiteral("lib/a.dart");
    for (int i = 1; i <= 100; ++i)
        card.previewLines.append({AiDiffLineType::add, QStringLiteral("x"), std::nullopt, i});
    card.diffString = QString(20000, QLatin1Char('d'));
    card.isStreaming = true;
    card.newContent = QString(3000, QLatin1Char('n'));
    card.oldContent = QStringLiteral("short old text");
    Json payload = payloadJson(*AiCursorFileDiffHelper::fileDiffFenceFromActivity(card));
    // Lists and diff text are cut to their caps, but a file text over its cap is left out whole:
    // half a text would be taken for the complete file and give a wrong diff.
    EXPECT_EQ(payload["previewLines"].size(), 64u);
    EXPECT_EQ(payload["diffString"].get<std::string>().size(), 16384u);
    EXPECT_FALSE(payload.contains("newContent"));
    EXPECT_EQ(payload["oldContent"], "short old text");

    // Both texts are short now, so it is the finished state and not their length that keeps them
    // out of the payload.
    card.isStreaming = false;
    card.newContent = QStringLiteral("short new text");
    payload = payloadJson(*AiCursorFileDiffHelper::fileDiffFenceFromActivity(card));
    EXPECT_FALSE(payload.contains("newContent"));
    EXPECT_FALSE(payload.contains("oldContent"));
}

// A finished write that left the file as it was keeps its text, so that the
// log still shows its card; read back, that card counts no change, where the
// text alone would read as a whole new file.
TEST(AiCursorFileDiffBlockTest, AFinishedWriteThatChangedNothingReadsBackAsNoChange)
{
    AiFileDiffActivity card;
    card.pathHint = QStringLiteral("login.css");
    // The card has text but no counts, preview lines or diff text. Dropping the text, as for other
    // finished cards, would leave nothing to show.
    card.newContent = QStringLiteral(".login {\n  gap: 12px;\n}\n");
    const QString block = *AiCursorFileDiffHelper::fileDiffFenceFromActivity(card);
    const auto read =
        AiCursorFileDiffHelper::activityFromFenceBody(payloadOf(block), {}, {}, false, QStringLiteral("login.css"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->newContent, card.newContent);
    // The text has three lines, so taking it for a new file would give three additions and set
    // isNewFile. The card that was read has to carry enough to prevent that when the counts are
    // filled in.
    const AiFileDiffActivity shown = AiCursorFileDiffHelper::ensureDiffCounts(*read);
    EXPECT_EQ(shown.additions, 0);
    EXPECT_EQ(shown.deletions, 0);
    EXPECT_TRUE(shown.previewLines.isEmpty());
    EXPECT_FALSE(shown.isNewFile);
}

TEST(AiCursorFileDiffBlockTest, ReadingBadPayloadsNeverThrows)
{
    const QString path = QStringLiteral("lib/a.dart");
    // Not an object, not editable, not synchronised: no card.
    EXPECT_FALSE(AiCursorFileDiffHelper::activityFromFenceBody(QStringLiteral("[1,2]"), {}, {}, false, path));
    EXPECT_FALSE(AiCursorFileDiffHelper::activityFromFenceBody(QStringLiteral("{broken"), {}, {}, false, path));
    EXPECT_FALSE(AiCursorFileDiffHelper::activityFromFenceBody(QStringLiteral("{}"), {}, {}, false, QStringLiteral("lib/")));
    EXPECT_FALSE(
        AiCursorFileDiffHelper::activityFromFenceBody(QStringLiteral("{}"), {}, {}, false, QStringLiteral(".dart_tool/x.json")));

    // Numbers as texts are read; "true" as text is not a flag.
    const auto texts = AiCursorFileDiffHelper::activityFromFenceBody(
        QStringLiteral("{\"additions\":\"4\",\"deletions\":\"x\",\"isStreaming\":\"true\",\"previewLines\":7,"
                       "\"diffString\":\"@@ -1 +1 @@\\n-a\\n+b\"}"),
        {}, {}, false, path);
    // "4" converts to 4, while "x" is no number and falls back to 0 without costing the whole
    // card.
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->additions, 4);
    EXPECT_EQ(texts->deletions, 0);
    EXPECT_FALSE(texts->isStreaming);
    ASSERT_EQ(texts->previewLines.size(), 2); // from the diff text, since previewLines is not a list
    EXPECT_EQ(texts->hunkCount, 1);
    // The same text flag is sent again, but the fourth argument now says the block is still open,
    // and that alone makes the card a streaming one.
    const auto open = AiCursorFileDiffHelper::activityFromFenceBody(QStringLiteral("{\"isStreaming\":\"true\"}"), {},
                                                                    {}, true, path);
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->isStreaming);

    const auto notNew = AiCursorFileDiffHelper::activityFromFenceBody(
        QStringLiteral("{\"isNewFile\":true,\"isStreaming\":true,\"oldContent\":\"before\",\"newContent\":\"after\"}"),
        {}, {}, false, path);
    // Known old text outweighs the isNewFile flag in the payload: a file with "before" in it was
    // there already.
    ASSERT_TRUE(notNew);
    EXPECT_FALSE(notNew->isNewFile);
}

TEST(AiCursorFileDiffBlockTest, EditableFilePaths)
{
    // What counts is the last part of the path: it needs an extension or has to be a dotfile. A
    // folder, a bare name such as Makefile, or a name ending in a dot does not qualify.
    for (const char *ok : {"lib/main.dart", ".env", "a/b/.gitignore", "/src/x.ts"})
        EXPECT_TRUE(AiCursorEditPathsHelper::isEditableFilePath(QString::fromUtf8(ok))) << ok;
    for (const char *no : {"Makefile", "lib/", "src/(auth)", "lib/a.", "", "."})
        EXPECT_FALSE(AiCursorEditPathsHelper::isEditableFilePath(QString::fromUtf8(no))) << no;
}

TEST(AiCursorFileDiffBlockTest, UpsertReplacesOnlyTheSystemBlockOfTheSameFile)
{
    AiFileDiffActivity card;
    card.pathHint = QStringLiteral("lib/a.dart");
    card.additions = 2;
    // Cards for the same file get different addition counts in this test, so that an old block and
    // its replacement differ as text and a skipped replacement shows up.
    const QString block = *AiCursorFileDiffHelper::fileDiffFenceFromActivity(card);

    // The absolute path ends in /lib/a.dart and so names the same file as the relative hint. The
    // block for lib/b.dart stands before it, so taking the first marked block found would replace
    // the wrong one.
    AiFileDiffActivity absolute = card;
    absolute.pathHint = QStringLiteral("/home/u/projects/x/lib/a.dart");
    absolute.additions = 1;
    AiFileDiffActivity other = card;
    other.pathHint = QStringLiteral("lib/b.dart");
    const QString otherBlock = *AiCursorFileDiffHelper::fileDiffFenceFromActivity(other);
    const QString message = QStringLiteral("Intro") + otherBlock + QStringLiteral("mid")
        + *AiCursorFileDiffHelper::fileDiffFenceFromActivity(absolute) + QStringLiteral("tail");
    // Replaced in place; exactly one line feed after the old closing ticks
    // goes with it.
    EXPECT_EQ(AiCursorFileDiffHelper::upsertSynthesizedFence(message, block, card.pathHint),
              QStringLiteral("Intro") + otherBlock + QStringLiteral("mid") + block + QStringLiteral("tail"));

    // A block the model typed (no marker line) stays; the new one is appended.
    const QString typed = QStringLiteral("See:\n```orvane-file path=\"lib/a.dart\"\n{}\n```\n");
    // The path alone is not enough to claim a block. Without the marker line the text belongs to
    // the message and has to stay untouched.
    EXPECT_EQ(AiCursorFileDiffHelper::upsertSynthesizedFence(typed, block, card.pathHint), typed + block);

    // An earlier block cut off mid-stream loses its tail.
    const QString cut = QStringLiteral("Before\n```orvane-file path=\"lib/a.dart\"\n<!-- orvane-cursor-file-diff -->\n{\"additions\":1");
    // The line feed after "Before" is kept and the block's own leading one is dropped, so no blank
    // line builds up as a stream is updated again and again.
    EXPECT_EQ(AiCursorFileDiffHelper::upsertSynthesizedFence(cut, block, card.pathHint),
              QStringLiteral("Before\n") + block.mid(1));

    // A path with a double quote is escaped and found again.
    AiFileDiffActivity quoted = card;
    quoted.pathHint = QStringLiteral("lib/say \"hi\".dart");
    // The quotes are escaped in the block, but the search is given the plain path. Both sides have
    // to use the same escaping, or each update would append another block.
    const QString quotedBlock = *AiCursorFileDiffHelper::fileDiffFenceFromActivity(quoted);
    EXPECT_TRUE(quotedBlock.contains(QStringLiteral("path=\"lib/say \\\"hi\\\".dart\"")));
    quoted.additions = 7;
    const QString newer = *AiCursorFileDiffHelper::fileDiffFenceFromActivity(quoted);
    EXPECT_EQ(AiCursorFileDiffHelper::upsertSynthesizedFence(QStringLiteral("x") + quotedBlock, newer, quoted.pathHint),
              QStringLiteral("x") + newer);
}

TEST(AiCursorFileDiffToolCallTest, ToolAndStatusTests)
{
    // Blanks and letter case do not matter, and a known name inside a longer one is enough, as in
    // MyStrReplaceTool. Deleting a file does not count as editing it.
    for (const char *tool : {"StrReplace", "MyStrReplaceTool", " write ", "apply_patch", "search_replace"})
        EXPECT_TRUE(AiCursorEditPathsHelper::isFileEditTool(QString::fromUtf8(tool))) << tool;
    for (const char *tool : {"read", "grep", "delete_file", ""})
        EXPECT_FALSE(AiCursorEditPathsHelper::isFileEditTool(QString::fromUtf8(tool))) << tool;
    EXPECT_FALSE(AiCursorEditPathsHelper::isFileEditTool(std::nullopt));
    // Recording and tracking are separate questions: a completed call is recorded, a running one
    // is not yet, while an edit in progress is already tracked.
    EXPECT_TRUE(AiCursorEditPathsHelper::shouldRecordToolStatus(QStringLiteral(" Completed ")));
    EXPECT_FALSE(AiCursorEditPathsHelper::shouldRecordToolStatus(QStringLiteral("running")));
    EXPECT_TRUE(AiCursorEditPathsHelper::shouldTrackEditedFileStatus(QStringLiteral("in_progress")));
    EXPECT_FALSE(AiCursorEditPathsHelper::shouldTrackEditedFileStatus(QStringLiteral("error")));
}

TEST(AiCursorFileDiffToolCallTest, PathsFromToolCall)
{
    const QString edit = QStringLiteral("edit");
    // Both keys name one file once the leading slash is gone, so the list has one entry.
    EXPECT_EQ(AiCursorEditPathsHelper::pathsFromToolCall(
                  Json{{"path", "lib/a.dart"}, {"file_path", "/lib/a.dart"}}, std::nullopt, edit),
              QStringList{QStringLiteral("lib/a.dart")});
    // Arguments as JSON text, lists and edit maps; folders, extensionless
    // names and route groups are dropped.
    const Json args = Json(std::string(R"json({"paths":["lib/", "Makefile", "src/(auth)", "lib\\b.dart"],)json"
                                       R"json("edits":[{"path":"lib/c.dart"}, 3],"edit":{"path":"lib/d.dart"}})json"));
    // The JSON string holds lib\b.dart, whose backslash becomes a slash. The bare 3 among the
    // edits is skipped, and the result follows the order paths, edits, edit.
    EXPECT_EQ(AiCursorEditPathsHelper::pathsFromToolCall(args, std::nullopt, edit),
              (QStringList{QStringLiteral("lib/b.dart"), QStringLiteral("lib/c.dart"), QStringLiteral("lib/d.dart")}));
    // An error result with a top-level path still names it; without value or
    // path only the arguments count.
    EXPECT_EQ(AiCursorEditPathsHelper::pathsFromToolCall(Json{{"path", "lib/a.dart"}},
                                                         Json{{"status", "error"}, {"path", "lib/e.dart"}}, edit),
              (QStringList{QStringLiteral("lib/a.dart"), QStringLiteral("lib/e.dart")}));
    EXPECT_EQ(AiCursorEditPathsHelper::pathsFromToolCall(Json{{"path", "lib/a.dart"}}, Json{{"status", "error"}}, edit),
              QStringList{QStringLiteral("lib/a.dart")});
    // The tool is a gate for the whole call: a read yields no paths even though its arguments name
    // an editable file.
    EXPECT_TRUE(AiCursorEditPathsHelper::pathsFromToolCall(Json{{"path", "lib/a.dart"}}, std::nullopt,
                                                           QStringLiteral("read"))
                    .isEmpty());
}

TEST(AiCursorFileDiffToolCallTest, CardsFromToolCalls)
{
    const QString write = QStringLiteral("write");
    // A running write of a new three-line file: streaming, new, three adds.
    const auto running = AiCursorFileDiffHelper::activitiesFromToolCall(
        Json{{"path", "lib/new.dart"}, {"contents", "a\nb\nc"}}, {}, std::nullopt, write, QStringLiteral("running"));
    // No baseline is given for the path, so the three lines of "contents" count as additions to a
    // file that did not exist.
    ASSERT_EQ(running.size(), 1);
    EXPECT_TRUE(running.at(0).isStreaming);
    EXPECT_TRUE(running.at(0).isNewFile);
    EXPECT_EQ(running.at(0).additions, 3);
    ASSERT_EQ(running.at(0).previewLines.size(), 3);
    EXPECT_EQ(running.at(0).previewLines.at(2).type, AiDiffLineType::add);

    // Reported counts without a baseline that the text cannot explain stay.
    const auto reported = AiCursorFileDiffHelper::activitiesFromToolCall(
        Json{{"path", "lib/a.dart"}},
        {}, Json{{"status", "success"}, {"value", {{"linesAdded", 5}, {"linesRemoved", 2}, {"fileContentAfterWrite", numberedLines(300).toStdString()}}}},
        QStringLiteral("edit"), QStringLiteral("completed"));
    // Without a baseline the 300 lines of the result would read as 300 additions, which
    // contradicts the 5 reported. The reported numbers win, and no preview is built from a text
    // that does not fit them.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported.at(0).additions, 5);
    EXPECT_EQ(reported.at(0).deletions, 2);
    EXPECT_TRUE(reported.at(0).previewLines.isEmpty());

    // With a baseline the engine supplies the preview.
    const AiFileContents baselines{{QStringLiteral("lib/a.dart"), numberedLines(10)}};
    QString after = numberedLines(10);
    after.replace(QStringLiteral("line 4"), QStringLiteral("changed 4"));
    const auto withBaseline = AiCursorFileDiffHelper::activitiesFromToolCall(
        Json{{"path", "lib/a.dart"}, {"newText", after.toStdString()}}, baselines, std::nullopt,
        QStringLiteral("StrReplace"), QStringLiteral("completed"));
    ASSERT_EQ(withBaseline.size(), 1);
    EXPECT_EQ(withBaseline.at(0).additions, 1);
    EXPECT_EQ(withBaseline.at(0).deletions, 1);
    // The old text comes from the baseline map, since the call itself carries just the text after
    // the edit.
    EXPECT_EQ(withBaseline.at(0).oldContent, numberedLines(10));
    EXPECT_FALSE(withBaseline.at(0).isNewFile);

    // A diff text is cut to 16,384 characters before it is read.
    QString longDiff = QStringLiteral("@@ -1 +1 @@\n");
    // The header and each added line are 12 characters long, so the cut at 16,384 keeps the
    // header, 1,364 whole lines and the four characters "+add" of the next.
    while (longDiff.size() < 40000)
        longDiff += QStringLiteral("+added line\n");
    const auto fromDiff = AiCursorFileDiffHelper::activitiesFromToolCall(
        Json{{"path", "lib/a.dart"}}, {}, Json{{"diffString", longDiff.toStdString()}, {"linesAdded", "7"}},
        QStringLiteral("edit"), QStringLiteral("success"));
    ASSERT_EQ(fromDiff.size(), 1);
    EXPECT_EQ(fromDiff.at(0).diffString->size(), 16384);
    EXPECT_EQ(fromDiff.at(0).previewLines.size(), 64);
    // The count reported as the text "7" wins over the many added lines in the diff. The remaining
    // count below is worked out from the cut text, not from the full one.
    EXPECT_EQ(fromDiff.at(0).additions, 7);
    EXPECT_EQ(fromDiff.at(0).remainingLineCount,
              AiCursorFileDiffHelper::remainingChangedLinesInDiffString(longDiff.left(16384), 64));

    // Paths outside the synchronised copy get no card; a call neither running
    // nor finished with nothing to show gets none either.
    EXPECT_TRUE(AiCursorFileDiffHelper::activitiesFromToolCall(Json{{"path", ".dart_tool/x.json"}, {"contents", "x"}}, {},
                                                               std::nullopt, write, QStringLiteral("completed"))
                    .isEmpty());
    EXPECT_TRUE(AiCursorFileDiffHelper::activitiesFromToolCall(Json{{"path", "lib/a.dart"}}, {}, std::nullopt, write,
                                                               QStringLiteral("error"))
                    .isEmpty());
    // Arguments that are a number and a result that is no JSON object must give an empty list, not
    // an exception.
    EXPECT_TRUE(AiCursorFileDiffHelper::activitiesFromToolCall(Json(42), {}, Json("not json"), write,
                                                               QStringLiteral("completed"))
                    .isEmpty());
}
