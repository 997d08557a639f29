/*
 * Parses whole replies into the chat display and compares the result, mostly through a text dump
 * that makes two displays comparable as strings. Fixture replies are checked against golden files
 * on disk, and the smaller tests cover blank text, open thinking blocks and the file change cache.
 * Many texts are parsed both as streaming and as finished, because an unclosed block counts as
 * open only while the reply is still arriving.
 */
#include "app/ai/markup/ai_chat_display_helper.h"

#include "tests/ai/markup/display_dump.h"
#include "tests/ai/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The macro must expand to a string literal, since it is joined with the literal after it at
// compile time. It points into the source tree, so updated dumps land next to the fixtures.
QString fixtureDir()
{
    return QStringLiteral(ORVANE_TESTS_SOURCE_DIR "/ai/markup/display_fixtures");
}

QString readText(const QString &path)
{
    // Opened without text mode, so line endings are compared as stored. A golden file that cannot
    // be opened reads as empty and fails the comparison, because a dump has at least its headings.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The four parses of a reply, each dumped under its own heading.
QString dumpAllParses(const QString &reply)
{
    QString out;
    // The loop order is part of the golden format: finished full, finished process log only, then
    // the same two for streaming. Changing it makes every dump differ.
    for (const bool streaming : {false, true}) {
        for (const bool processLogOnly : {false, true}) {
            AiChatDisplayHelper::ParseOptions options;
            options.isStreaming = streaming;
            options.processLogOnly = processLogOnly;
            out += QStringLiteral("== %1, %2\n")
                       .arg(streaming ? QStringLiteral("streaming") : QStringLiteral("finished"),
                            processLogOnly ? QStringLiteral("process log only") : QStringLiteral("full"));
            out += displaydump::dump(AiChatDisplayHelper::parse(reply, options));
        }
    }
    return out;
}

} // namespace

// Each fixture reply parsed finished and streaming, full and process-log-only,
// equals its golden dump. ORVANE_UPDATE_GOLDEN=1 rewrites the dumps after a
// deliberate change; the diff is then read before it is committed.
TEST(AiChatDisplayParseTest, FixtureRepliesMatchTheirGoldenDumps)
{
    const QDir dir(fixtureDir());
    const QStringList replies = dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    // Without this check a wrong directory would give an empty list, and the test would pass
    // without comparing anything.
    ASSERT_GE(replies.size(), 5);
    // An unset or non-numeric variable reads as 0, so the normal run compares.
    const bool update = qEnvironmentVariableIntValue("ORVANE_UPDATE_GOLDEN") == 1;
    for (const QString &name : replies) {
        const QString actual = dumpAllParses(readText(dir.filePath(name)));
        // completeBaseName drops only the last suffix, so "a.b.md" is paired with "a.b.golden".
        const QString goldenPath = dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".golden"));
        if (update) {
            // In update mode the dump is written and not compared, so such a run says nothing
            // about correctness. A file that cannot be opened ends the test and leaves the later
            // dumps as they were.
            QFile file(goldenPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(actual.toUtf8());
            continue;
        }
        EXPECT_EQ(actual, readText(goldenPath)) << name.toStdString();
    }
}

TEST(AiChatDisplayParseTest, BlankTextGivesTheEmptyDisplay)
{
    AiChatDisplayHelper::ParseOptions streaming;
    streaming.isStreaming = true;
    // Blanks, a line break and a tab count as no text, but the empty display must still carry the
    // streaming flag it was asked for.
    const auto display = AiChatDisplayHelper::parse(QStringLiteral(" \n\t "), streaming);
    EXPECT_EQ(displaydump::dump(display), displaydump::dump(ParsedAiChatDisplay::empty(true)));
    EXPECT_FALSE(AiChatDisplayHelper::parse(QString()).isStreaming);
}

TEST(AiChatDisplayParseTest, ThinkingOpenerStatesWhileStreaming)
{
    AiChatDisplayHelper::ParseOptions streaming;
    streaming.isStreaming = true;
    // The opener counts as open even before its line break has arrived, and with trailing blanks.
    // In the fourth case the opener of a command block ends the thinking block although no closing
    // line was written.
    const struct {
        const char *text;
        bool open;
        const char *openText;
    } cases[] = {
        {"Prose\n```orvane-thinking", true, ""},
        {"Prose\n```thinking  \n", true, ""},
        {"```orvane-thinking\nI am still thinking about it.", true, "I am still thinking about it."},
        {"```orvane-thinking\nplan\n```orvane-command\nrun: ls\n", false, ""},
        {"```thinking\n```\nafter", false, ""},
        {"```orvane-thinking\ndone thinking.\n```\nProse.", false, ""},
    };
    for (const auto &c : cases) {
        const auto display = AiChatDisplayHelper::parse(QString::fromUtf8(c.text), streaming);
        EXPECT_EQ(display.isThinkingOpen, c.open) << c.text;
        EXPECT_EQ(display.openThinking, QString::fromUtf8(c.openText)) << c.text;
        // The same texts parsed with default options, thus as finished, must report nothing open,
        // even where the closing backticks are missing.
        EXPECT_FALSE(AiChatDisplayHelper::parse(QString::fromUtf8(c.text)).isThinkingOpen) << c.text;
    }
    EXPECT_TRUE(AiChatDisplayHelper::parse(QStringLiteral("```thinking\n```\nafter")).thinkingBlocks.isEmpty());
}

TEST(AiChatDisplayParseTest, ManyUnclosedThinkingOpenersFinish)
{
    // Each round adds 24 characters, 2.4 million in all. A parser that searched on to the end of
    // the text from each opener would need over a hundred billion steps.
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("```orvane-thinking\nstep ");
    AiChatDisplayHelper::ParseOptions streaming;
    streaming.isStreaming = true;
    const auto display = AiChatDisplayHelper::parse(text, streaming);
    // Each opener's backticks close the block before it; the last one stays open.
    EXPECT_TRUE(display.isThinkingOpen);
    EXPECT_EQ(display.openThinking, QStringLiteral("step"));
    EXPECT_FALSE(AiChatDisplayHelper::parse(text).isThinkingOpen);
}

TEST(AiChatDisplayParseTest, FileChangesComeFromTheCallersCache)
{
    const QString reply = QStringLiteral(
        "```orvane-file path=\"lib/a.dart\"\n<!-- orvane-cursor-file-diff -->\n"
        "{\"additions\":1,\"deletions\":0,\"previewLines\":[{\"t\":\"add\",\"text\":\"x\",\"n\":1}],"
        "\"newContent\":\"x\\n\"}\n```\n## User-facing summary\nAdded x to the file.");
    AiFileDiffCache cache;
    AiChatDisplayHelper::ParseOptions options;
    // The options hold only a pointer, so the cache must outlive the parses that use it.
    options.fileDiffCache = &cache;
    const auto first = AiChatDisplayHelper::parse(reply, options);
    // Stops the test before first() is called on an empty list, which is not allowed.
    ASSERT_EQ(first.activities.size(), 1);
    EXPECT_FALSE(cache.isEmpty());
    const auto second = AiChatDisplayHelper::parse(reply, options);
    ASSERT_EQ(second.activities.size(), 1);
    // The cache hands out the very change the first parse built, in the
    // work log and in the timeline alike.
    EXPECT_EQ(first.activities.first(), second.activities.first());
    ASSERT_EQ(second.timeline.size(), 1);
    EXPECT_EQ(second.timeline.first()->as<AiChatTimelineActivities>()->items.first(), second.activities.first());
    EXPECT_EQ(second.summaryText, QStringLiteral("Added x to the file."));
    // The reply has its own summary section, so turning the fallback off must not change the
    // display. The dump is compared here, not the identity of the items.
    options.includeDeliveryFallback = false;
    EXPECT_EQ(displaydump::dump(AiChatDisplayHelper::parse(reply, options)), displaydump::dump(second));
}
