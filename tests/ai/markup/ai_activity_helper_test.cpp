/*
 * Feeds hand-written assistant replies to the activity parser and compares the entries that come
 * back. A reply is prose mixed with fenced blocks, each recognised by its tag together with a
 * marker comment on the next line. Small builders produce explore, command and file blocks, and a
 * wrapper parses the text either as finished or as still streaming, which decides whether a block
 * without a closing fence counts. Single explore lines are also classified on their own, and one
 * test covers the path, task and label helpers next to the parser.
 */
#include "app/ai/markup/ai_activity_helper.h"
#include "app/ai/markup/ai_cursor_edit_paths_helper.h"
#include "app/ai/markup/ai_cursor_task_helper.h"
#include "app/ai/markup/ai_cursor_tool_label_helper.h"
#include "app/ai/model/ai_text_pattern.h"

#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The text begins with a newline, so the fence sits one character after whatever precedes the
// block. With closed set to false the closing fence is left off, as in a reply that is still
// arriving.
QString exploreBlock(const QString &lines, bool closed = true)
{
    return QStringLiteral("\n```orvane-activity\n<!-- orvane-cursor-explore -->\n") + lines
        + (closed ? QStringLiteral("\n```\n") : QString());
}

// Unlike the explore builder this adds no leading newline, so a block placed after text that lacks
// a line break has its fence in the middle of a line.
QString commandBlock(const QString &lines, bool closed = true)
{
    return QStringLiteral("```orvane-command\n<!-- orvane-cursor-shell -->\n") + lines
        + (closed ? QStringLiteral("\n```\n\n") : QString());
}

// The payload goes in unchecked, which lets tests pass broken JSON. The block is always closed; an
// open one has to be written by hand.
QString fileBlock(const QString &path, const QString &payload)
{
    return QStringLiteral("\n```orvane-file path=\"") + path + QStringLiteral("\"\n<!-- orvane-cursor-file-diff -->\n")
        + payload + QStringLiteral("\n```\n");
}

// Leaves both sets of file contents empty; the test that needs them calls AiActivityHelper::parse
// itself.
QList<AiActivityPositionedMatch> parse(const QString &text, bool streaming = false, AiFileDiffCache *cache = nullptr)
{
    return AiActivityHelper::parsePositioned(text, {}, {}, cache, streaming);
}

} // namespace

TEST(AiActivityHelperTest, ExploreLines)
{
    struct Case {
        const char *line;
        const char *label;
        AiExploreKind kind;
    };
    // Both range spellings, :10-20 and #L10-20, end up as L10-20, and a leading slash is dropped.
    // Staged attachments and symbols show only the file name. Browsing shows just the host, while
    // a fetch value that is no URL is shown as it stands.
    const Case cases[] = {
        {"explore: lib/main.dart:10-20", "Read lib/main.dart L10-20", AiExploreKind::fileRead},
        {"explore: /lib/main.dart#L10-20", "Read lib/main.dart L10-20", AiExploreKind::fileRead},
        {"explore: .orvane/staged-attachments/clip.mp4", "Read video clip.mp4", AiExploreKind::fileRead},
        {"READ: .orvane/staged-attachments/notes.txt", "Read notes.txt", AiExploreKind::fileRead},
        {"explore: map lib", "Project map", AiExploreKind::structureMap},
        {"explore: symbols lib/src/a.dart", "Symbols a.dart", AiExploreKind::structureMap},
        {"explore: wiring", "Wiring", AiExploreKind::structureMap},
        {"grep: TODO in lib", "Grepped TODO in lib", AiExploreKind::search},
        {"glob: **/*.dart", "Globbed **/*.dart", AiExploreKind::glob},
        {"semantic_search: where is auth", "Semantic search where is auth", AiExploreKind::semanticSearch},
        {"web_search: qt regex", "Searched web \u2014 qt regex", AiExploreKind::webSearch},
        {"browse: https://example.com/a/b", "Browsed \u2014 example.com", AiExploreKind::browse},
        {"fetch: not a url", "Fetched page \u2014 not a url", AiExploreKind::fetch},
        {"task: [DONE] Write tests|||All green|||", "Task [done] \u2014 Write tests", AiExploreKind::task},
        {"generate_image: hero.png | a sunset", "Generate image \u2014 hero.png", AiExploreKind::generateImage},
        // Keys in any case, letters outside ASCII that fold onto the key's,
        // the script's white space after the colon, and values beyond the
        // first plane or with a carriage return inside.
        {"GREP:\u00A0\u00A0TODO in lib", "Grepped TODO in lib", AiExploreKind::search},
        {"web_\u017Fearch: qt regex", "Searched web \u2014 qt regex", AiExploreKind::webSearch},
        {"grep:\uFEFF caf\u00E9 \U0001F600 in lib", "Grepped caf\u00E9 \U0001F600 in lib", AiExploreKind::search},
        {"glob: a\rb", "Globbed a\rb", AiExploreKind::glob},
    };
    for (const auto &c : cases) {
        // The literals hold characters outside ASCII, so they are decoded as UTF-8 explicitly.
        const auto activity = AiActivityHelper::classifyExploreLine(QString::fromUtf8(c.line));
        ASSERT_TRUE(activity.has_value()) << c.line;
        EXPECT_EQ(activity->label, QString::fromUtf8(c.label)) << c.line;
        EXPECT_EQ(activity->kind, c.kind) << c.line;
    }
    const auto ranged = AiActivityHelper::classifyExploreLine(QStringLiteral("explore: /lib/main.dart#L10-20"));
    // The target carries neither the slash nor the range; the line numbers are kept apart as
    // integers.
    EXPECT_EQ(ranged->target, QStringLiteral("lib/main.dart"));
    EXPECT_EQ(ranged->lineStart, 10);
    EXPECT_EQ(ranged->lineEnd, 20);
    const auto grep = AiActivityHelper::classifyExploreLine(QStringLiteral("grep: TODO in lib"));
    // The search text is split at the word in: the label keeps the whole phrase and the detail
    // holds only the place searched.
    EXPECT_EQ(grep->detail, QStringLiteral("lib"));
    const auto task = AiActivityHelper::classifyExploreLine(QStringLiteral("task: [DONE] Write tests|||All green|||"));
    // Three bars separate the fields of a task. Here the last field is empty, and the agent then
    // falls back to the name Agent.
    EXPECT_EQ(task->taskDetail, QStringLiteral("All green"));
    EXPECT_EQ(task->taskAgent, QStringLiteral("Agent"));

    // Refused are internal files outside the staged attachments, an image missing either its name
    // or its description, paths that climb out through dots, the .env file, a key with a blank
    // value and text without a key.
    for (const char *none : {"explore: .orvane/stack-meta.json", "generate_image: hero.png", "generate_image: | a sunset",
                             "explore: ../../etc/passwd", "explore: lib/../../secret.dart", "explore: .env",
                             "web_search:   ", "plain prose"}) {
        EXPECT_FALSE(AiActivityHelper::classifyExploreLine(QString::fromUtf8(none)).has_value()) << none;
    }
    // A range number too large for an integer counts as absent.
    const auto huge = AiActivityHelper::classifyExploreLine(QStringLiteral("explore: lib/a.dart:99999999999999999999-2"));
    ASSERT_TRUE(huge.has_value());
    EXPECT_FALSE(huge->lineStart.has_value());
    // Without a start the readable end of 2 is not shown either, but the suffix is still cut from
    // the path.
    EXPECT_EQ(huge->label, QStringLiteral("Read lib/a.dart"));
}

TEST(AiActivityHelperTest, ExploreBlocksAndDuration)
{
    EXPECT_TRUE(parse(QStringLiteral("Just prose, no markers.")).isEmpty());
    AiFileDiffCache cache;
    // Blank text yields nothing even while streaming, and must leave no entry in the cache.
    EXPECT_TRUE(parse(QStringLiteral("  \n "), true, &cache).isEmpty());
    EXPECT_TRUE(cache.isEmpty());

    // Seven lines give six entries: five explore lines and the done line. The duration line makes
    // no entry of its own but supplies a value to another.
    const QString text = QStringLiteral("Intro") + exploreBlock(QStringLiteral(
        "explore: lib/a.dart\nexplore: lib/b.dart\nglob: *.dart\ngrep: x\nweb_search: y\ndone: Checked files\n"
        "duration_ms: 1200"));
    const auto matches = parse(text);
    ASSERT_EQ(matches.size(), 6);
    // All entries of a block share the offset of its fence: Intro takes 0 to 4, the newline 5, so
    // the fence is at 6.
    for (const auto &match : matches)
        EXPECT_EQ(match.start, 6);
    // The block's time is attached to its first entry only; putting it on all five would make 1200
    // ms look like 6000 in a sum.
    EXPECT_EQ(matches[0].item->explore()->durationMs, 1200);
    for (int i = 1; i < 5; ++i)
        EXPECT_FALSE(matches[i].item->explore()->durationMs.has_value());
    EXPECT_EQ(matches[5].item->kind(), AiActivityKind::status);
    EXPECT_TRUE(matches[5].item->status()->isDone);

    const QString open = QStringLiteral("Intro") + exploreBlock(QStringLiteral("explore: lib/a.dart\nglob: *.dart"), false);
    // An unclosed block is read only while streaming. In a finished reply the same text gives no
    // entries.
    EXPECT_EQ(parse(open, true).size(), 2);
    EXPECT_TRUE(parse(open, false).isEmpty());
    // A block without the marker, or with the task marker, is not read.
    EXPECT_TRUE(parse(QStringLiteral("```orvane-activity\n<!-- orvane-cursor-tasks -->\nexplore: lib/a.dart\n```")).isEmpty());
    EXPECT_TRUE(parse(QStringLiteral("```orvane-activity\nexplore: lib/a.dart\n```")).isEmpty());
}

// Blocks of one reply repeat lines; each block still gets entries of its
// own, timed by its own duration.
TEST(AiActivityHelperTest, RepeatedLinesGiveEachBlockItsOwnEntries)
{
    const QString lines = QStringLiteral("grep: Cart in lib\nbrowse: https://pub.dev/x\nexplore: lib/a.dart:1-9");
    // The third block has no duration line, which shows that the 9 of the block before it does not
    // carry over.
    const QString text = exploreBlock(lines + QStringLiteral("\nduration_ms: 5"))
        + exploreBlock(lines + QStringLiteral("\nduration_ms: 9")) + exploreBlock(lines);
    const auto matches = parse(text);
    // A lone block supplies the expected labels and kinds, so they need not be spelled out again.
    const auto alone = parse(exploreBlock(lines));
    ASSERT_EQ(alone.size(), 3);
    ASSERT_EQ(matches.size(), 9);
    // Three entries per block put the durations at index 0 and 3. Index 6 opens the untimed block
    // and stays empty.
    const std::optional<qint64> durations[] = {5, std::nullopt, std::nullopt, 9, std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const auto entry = matches[i].item->explore();
        ASSERT_TRUE(entry.has_value()) << i;
        // The remainder picks the matching line of the lone block: entry 7 is compared with entry
        // 1, the browse line.
        EXPECT_EQ(entry->label, alone[i % 3].item->explore()->label) << i;
        EXPECT_EQ(entry->kind, alone[i % 3].item->explore()->kind) << i;
        EXPECT_EQ(entry->durationMs, durations[i]) << i;
        // This compares pointers, not contents, over all 36 pairs. Reusing one entry for equal
        // lines would therefore fail even though the labels agree.
        for (qsizetype j = 0; j < i; ++j)
            EXPECT_NE(matches[i].item, matches[j].item) << i << ' ' << j;
    }
}

// Each kind of block is read as if alone: closing ticks may open a block of
// another kind, and the explore and video markers share one tag.
TEST(AiActivityHelperTest, BlocksOfEachKindAreReadOnTheirOwn)
{
    const QString video = QStringLiteral("```orvane-activity\n<!-- orvane-video-read -->\n"
                                         "video_read: sampling|demo.mp4|3|12\n```\n");
    // The explore block has no closing fence of its own. The ticks before orvane-command end it
    // and open the command block as well, so a scanner that consumed them once would lose the
    // command.
    const QString text = QStringLiteral("```orvane-activity\n<!-- orvane-cursor-explore -->\nexplore: lib/a.dart\n"
                                        "```orvane-command\n<!-- orvane-cursor-shell -->\nid: c1\nrun: dart analyze\n```\n")
        + video + exploreBlock(QStringLiteral("explore: lib/b.dart"));
    const auto matches = parse(text);
    ASSERT_EQ(matches.size(), 4);
    // Results come in order of position across all kinds. The activity tag occurs three times, so
    // the last block has to be searched from the end, which also skips the newline its builder
    // puts first.
    const qsizetype starts[] = {0, text.indexOf(QStringLiteral("```orvane-command")), text.indexOf(video),
                                text.lastIndexOf(QStringLiteral("```orvane-activity"))};
    // The video block is reported as an explore entry; it has no kind of its own.
    const AiActivityKind kinds[] = {AiActivityKind::explore, AiActivityKind::command, AiActivityKind::explore,
                                    AiActivityKind::explore};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(matches[i].start, starts[i]) << i;
        EXPECT_EQ(matches[i].item->kind(), kinds[i]) << i;
    }
}

TEST(AiActivityHelperTest, CommandBlocks)
{
    // Returns a copy because the matches end with the lambda. For any count other than one it
    // returns a command built from the word none, so the callers never index an empty list.
    const auto only = [](const QString &text, bool streaming) {
        const auto matches = parse(text, streaming);
        return matches.size() == 1 ? *matches.first().item->command() : AiCommandActivity{QStringLiteral("none")};
    };
    // A non-zero exit code overrides the stated status: success with exit code 2 counts as failed.
    const QString failed = commandBlock(QStringLiteral("id: c1\nstatus: success\nrun: flutter test\nexit code: 2"));
    EXPECT_TRUE(only(failed, false).failed);
    EXPECT_FALSE(only(failed, false).succeeded);

    // A command can be running only while the reply streams. Once the reply is finished, the same
    // block no longer counts as running.
    const QString running = commandBlock(QStringLiteral("id: c1\nstatus: running\nrun: npm start"));
    EXPECT_TRUE(only(running, true).isRunning);
    EXPECT_FALSE(only(running, false).isRunning);
    const QString success = commandBlock(QStringLiteral("id: c1\nstatus: success\nrun: npm test"));
    EXPECT_FALSE(only(success, true).isRunning);
    EXPECT_TRUE(only(success, true).succeeded);

    // An id and a title do not make a command; without something that was run the block is
    // ignored.
    EXPECT_TRUE(parse(commandBlock(QStringLiteral("id: c1\ntitle: Build"))).isEmpty());

    // Blocks with the same id describe one command, and the last one replaces the first: position
    // and command both come from the second block, and the two command lists are not joined.
    const QString twice = QStringLiteral("A\n") + commandBlock(QStringLiteral("id: c1\nrun: one"))
        + QStringLiteral("B\n") + commandBlock(QStringLiteral("id: c1\nrun: two"));
    const auto matches = parse(twice);
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches.first().start, twice.lastIndexOf(QStringLiteral("```orvane-command")));
    EXPECT_EQ(matches.first().item->command()->commands, QStringList{QStringLiteral("two")});

    const auto parsed = only(commandBlock(QStringLiteral(
                                 "id: c9\ntitle: Old\ntitle: Build app\nduration_ms: 99999999999999999999\n"
                                 "$ flutter build  \n   indented out   \nstatus: odd words here\n"
                                 "Use title: and explore: lines\nlater line")),
                             false);
    // A repeated key takes its last value, so Build app wins over Old.
    EXPECT_EQ(parsed.title, QStringLiteral("Build app"));
    EXPECT_EQ(parsed.id, QStringLiteral("c9"));
    // Twenty nines exceed what a 64-bit integer holds (about 9.2e18), so the duration is absent
    // rather than wrapped or clamped.
    EXPECT_FALSE(parsed.durationMs.has_value());
    // The dollar prompt and trailing blanks are removed while leading indentation stays. A status
    // value that is no known word falls through to the output, and the two lines after it are left
    // out.
    EXPECT_EQ(parsed.outputLines, (QStringList{"flutter build", "   indented out", "status: odd words here"}));

    // Keys in any case with the script's white space after their colon.
    const auto spaced = only(commandBlock(QStringLiteral("ID:\u00A0c7\nTITLE:\u3000Build\nRun:\tdart analyze")),
                             false);
    EXPECT_EQ(spaced.id, QStringLiteral("c7"));
    EXPECT_EQ(spaced.title, QStringLiteral("Build"));
    EXPECT_EQ(spaced.commands, QStringList{QStringLiteral("dart analyze")});
}

TEST(AiActivityHelperTest, DurationLinesAreReadAsTheirExpressionReadsThem)
{
    // This expression is the reference: each line's expected result comes from matching it, so the
    // parser has to agree with the pattern and not with a list kept by hand.
    const AiTextPattern expression(QStringLiteral("^duration_ms:\\s*(\\d+)$"), AiTextPattern::CaseInsensitive);
    // The anchors decide several cases: 12x and 1 2 fail because the digits must run to the end,
    // and a leading x fails at the start. Others probe letter case, kinds of white space, digits
    // outside ASCII and a lone surrogate.
    const QString lines[] = {
        QStringLiteral("duration_ms: 840"),         QStringLiteral("DURATION_MS:840"),
        QStringLiteral("Duration_Ms:\u00A0\u3000 12"), QStringLiteral("duration_ms:\t7"),
        QStringLiteral("duration_m\u017F: 5"),       QStringLiteral("duration_ms: 12x"),
        QStringLiteral("duration_ms:"),             QStringLiteral("duration_ms: 1 2"),
        QStringLiteral("duration_ms: \u0661\u0662"),  QStringLiteral("duration_ms: 5") + QChar(0xD800),
        QStringLiteral("xduration_ms: 5"),          QStringLiteral("duration_ms 5"),
        QStringLiteral("duration_ms:\u200B5"),      QStringLiteral("duration_ms:\uFEFF5"),
    };
    for (const QString &line : lines) {
        SCOPED_TRACE(line.toStdString());
        // Every line is tried in a command block here and in an explore block below, so both
        // readers must treat durations alike.
        const auto matches = parse(commandBlock(QStringLiteral("id: c1\nrun: x\n") + line));
        ASSERT_EQ(matches.size(), 1);
        const auto &command = *matches.first().item->command();
        const auto m = expression.match(line);
        if (m.hasMatch()) {
            EXPECT_EQ(command.durationMs, m.captured(1).toLongLong());
            // A line accepted as a duration is consumed and must not turn up in the output as
            // well.
            EXPECT_TRUE(command.outputLines.isEmpty());
        } else {
            EXPECT_FALSE(command.durationMs.has_value());
        }
        const auto read = parse(exploreBlock(QStringLiteral("grep: x\n") + line));
        ASSERT_FALSE(read.isEmpty());
        // The grep entry comes first and so carries the block's duration. Comparing optionals
        // covers the absent case in the same check.
        EXPECT_EQ(read.first().item->explore()->durationMs,
                  m.hasMatch() ? std::optional<qint64>(m.captured(1).toLongLong()) : std::nullopt);
    }
}

TEST(AiActivityHelperTest, StreamingCommandKeepsItsOwnOutput)
{
    // Two command blocks and prose while streaming: each closed block keeps
    // exactly its own lines; the closing backticks and later text are never
    // read into the first one.
    const QString text = commandBlock(QStringLiteral("id: a\nstatus: success\nrun: make\nbuilt")) +
                         commandBlock(QStringLiteral("id: b\nstatus: running\nrun: serve\nlistening")) +
                         QStringLiteral("Now the prose goes on.\ntitle: not a title\n");
    const auto matches = parse(text, true);
    ASSERT_EQ(matches.size(), 2);
    const auto first = *matches[0].item->command();
    EXPECT_EQ(first.outputLines, QStringList{QStringLiteral("built")});
    // With no title line of its own the block gets this default, even after success. The title
    // line in the prose lies outside any fence and must not replace it.
    EXPECT_EQ(first.title, QStringLiteral("Running command"));
    EXPECT_TRUE(first.succeeded);
    EXPECT_FALSE(first.isRunning);
    const auto second = *matches[1].item->command();
    EXPECT_EQ(second.outputLines, QStringList{QStringLiteral("listening")});
    // A closed fence does not end the command: status running still holds while the reply streams.
    EXPECT_TRUE(second.isRunning);

    const QString open = text + commandBlock(QStringLiteral("id: c\nrun: tail\nline 1"), false);
    const auto withOpen = parse(open, true);
    ASSERT_EQ(withOpen.size(), 3);
    // The open block has no status line at all; being unclosed in a streaming reply is enough to
    // make it running.
    EXPECT_TRUE(withOpen[2].item->command()->isRunning);
    EXPECT_EQ(withOpen[2].item->command()->outputLines, QStringList{QStringLiteral("line 1")});
    // Once the reply is finished the unclosed third block is dropped and the two closed ones
    // remain.
    EXPECT_EQ(parse(open, false).size(), 2);
}

TEST(AiActivityHelperTest, FileDiffBlocks)
{
    const QString payload = QStringLiteral("{\"additions\":2,\"deletions\":1,\"previewLines\":[{\"t\":\"add\",\"text\":\"a\",\"n\":1}],"
                                           "\"isStreaming\":\"true\"}");
    // Six blocks leave one entry. The second names the same path once its slash is dropped, and
    // the first block's counts stand, the reverse of commands, where the last wins. The others
    // fail on an internal path, a path that climbs out, text that is no JSON and 100000 nested
    // braces, which must end as a parse failure and not as runaway recursion.
    const QString text = fileBlock(QStringLiteral("lib/a.dart"), payload)
        + fileBlock(QStringLiteral("/lib/a.dart"), QStringLiteral("{\"additions\":9}"))
        + fileBlock(QStringLiteral(".orvane/x.json"), payload) + fileBlock(QStringLiteral("lib/../../x.dart"), payload)
        + fileBlock(QStringLiteral("lib/b.dart"), QStringLiteral("not json"))
        + fileBlock(QStringLiteral("lib/c.dart"), QStringLiteral("{").repeated(100000));
    AiFileDiffCache cache;
    const auto matches = parse(text, false, &cache);
    ASSERT_EQ(matches.size(), 1);
    const auto &change = *matches.first().item->fileDiff();
    EXPECT_EQ(change.pathHint, QStringLiteral("lib/a.dart"));
    EXPECT_EQ(change.additions, 2);
    // The payload says it is streaming, but a closed block in a finished reply is not. Below, an
    // open block is streaming without its payload saying so.
    EXPECT_FALSE(change.isStreaming);
    // A second parse hands back the very same item from the cache.
    const auto again = parse(text, false, &cache);
    // The raw pointers are compared, since an equal but newly built item would not show that the
    // cache was used.
    EXPECT_EQ(again.first().item.get(), matches.first().item.get());

    const QString openText = QStringLiteral("```orvane-file path=\"lib/d.dart\"\n<!-- orvane-cursor-file-diff -->\n{\"additions\":1}");
    const auto open = parse(openText, true);
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open.first().item->fileDiff()->isStreaming);
    EXPECT_TRUE(parse(openText, false).isEmpty());

    // An empty JSON object is enough for an entry. The new content is found although its key has
    // app/ in front of the block's path; the old content matches exactly.
    const auto withFiles = AiActivityHelper::parse(fileBlock(QStringLiteral("lib/e.dart"), QStringLiteral("{}")),
                                                   {{QStringLiteral("app/lib/e.dart"), QStringLiteral("new")}},
                                                   {{QStringLiteral("lib/e.dart"), QStringLiteral("old")}}, nullptr, false);
    ASSERT_EQ(withFiles.size(), 1);
    EXPECT_EQ(withFiles.first()->fileDiff()->newContent, QStringLiteral("new"));
    EXPECT_EQ(withFiles.first()->fileDiff()->oldContent, QStringLiteral("old"));
}

// No time limit is checked. A scan that went over the rest of the text again at every opener would
// show as a very long run.
TEST(AiActivityHelperTest, PathologicalInputsFinish)
{
    // Each opener closes at the next opener's backticks: half of them form
    // closed blocks of one explore line each.
    const QString openers = exploreBlock(QStringLiteral("explore: lib/a.dart"), false).repeated(100000);
    EXPECT_EQ(parse(openers, true).size(), 50000);
    // Here the next opener's ticks directly follow run: x on the same line and still close the
    // block, so 20000 openers pair up into 10000. None has an id, so the rule for repeated ids
    // does not merge them.
    const QString commands = commandBlock(QStringLiteral("run: x"), false).repeated(20000);
    EXPECT_EQ(parse(commands, true).size(), 10000);
}

TEST(AiNeighbourRulesTest, EditablePathsTasksAndJunkLabels)
{
    // The last part of a path needs a dot with something after it. That admits .env and
    // .gitignore, and refuses a name without a dot, a trailing slash, a trailing dot and the empty
    // string.
    for (const char *ok : {"lib/main.dart", ".env", "a/b/.gitignore"})
        EXPECT_TRUE(AiCursorEditPathsHelper::isEditableFilePath(QString::fromUtf8(ok))) << ok;
    for (const char *no : {"Makefile", "lib/", "src/(auth)", "a/name.", ""})
        EXPECT_FALSE(AiCursorEditPathsHelper::isEditableFilePath(QString::fromUtf8(no))) << no;

    // Without a status in brackets the task counts as running and gets a matching detail text.
    const auto bare = AiCursorTaskHelper::parseActivityPayload(QStringLiteral(" Explore the repo "));
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->status, QStringLiteral("running"));
    EXPECT_EQ(bare->detail, QStringLiteral("Working\u2026"));
    const auto failed = AiCursorTaskHelper::parseActivityPayload(QStringLiteral("[Failed] Build"));
    // A payload with no detail of its own takes one from its status.
    EXPECT_EQ(failed->detail, QStringLiteral("Failed"));
    // A detail cannot stand in for the title: with nothing between the status and the bars there
    // is no task.
    EXPECT_FALSE(AiCursorTaskHelper::parseActivityPayload(QStringLiteral("[done] |||x")).has_value());

    // Labels that merely list argument names or mention mcp plumbing are junk, whatever status
    // word comes first.
    EXPECT_TRUE(AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("Done: path, content, mode")));
    EXPECT_TRUE(AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("running: mcp server")));
    EXPECT_TRUE(AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("call mcp toolName x")));
    EXPECT_FALSE(AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("Checked files")));
    // A blank label is not classed as junk, so this check does not double as a test for emptiness.
    EXPECT_FALSE(AiCursorToolLabelHelper::isJunkProgressLabel(QStringLiteral("  ")));
}

TEST(AiActivityHelperTest, PayloadCountsReadForgivingly)
{
    // Out-of-range and non-finite numbers count as absent; nothing converts
    // them to an integer unchecked.
    const QString text = fileBlock(QStringLiteral("lib/n.dart"),
                                   QStringLiteral("{\"additions\":1e300,\"deletions\":\"7\",\"hunkCount\":-2.9,"
                                                  "\"remainingLineCount\":\"x\",\"previewLines\":[{\"t\":\"add\","
                                                  "\"text\":\"a\",\"n\":-1e19}]}"));
    const auto items = AiActivityHelper::parse(text, {}, {}, nullptr, false);
    ASSERT_EQ(items.size(), 1);
    const auto &change = *items.first()->fileDiff();
    EXPECT_EQ(change.additions, 0);
    // A number written as a string is accepted, while text that is no number, as in
    // remainingLineCount, leaves the count at 0.
    EXPECT_EQ(change.deletions, 7);
    // The fraction is cut off toward zero: -2.9 becomes -2, where rounding down would give -3.
    // Negative values are kept.
    EXPECT_EQ(change.hunkCount, -2);
    EXPECT_EQ(change.remainingLineCount, 0);
    ASSERT_EQ(change.previewLines.size(), 1);
    // The preview line survives its unusable number. -1e19 lies below the 64-bit minimum of about
    // -9.2e18, and the line number is left empty instead of falling to 0 as the counts do.
    EXPECT_FALSE(change.previewLines.first().newLine.has_value());
}
