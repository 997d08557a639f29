/*
 * Follows file edits through the stream handler: one session receives a sequence of edit, write
 * and read calls, and each step checks the blocks in the leg buffer, the stored baselines and the
 * set of applied paths. The steps share that session, so their order matters: later counts include
 * blocks written earlier, and the line count of the second call depends on the old text that the
 * first one stored.
 */
#include "app/ai/activity/ai_stream_handler.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/ai/sessions/turn_session.h"

#include "tests/ai/activity/stream_event_builders.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::FakeClock;
using namespace orvane::test;

TEST(AiStreamHandlerFileDiffTest, EditCallsWriteOneBlockPerFileAndKeepTheFirstBaseline)
{
    FakeClock clock;
    const AiStreamHandler handler;
    TurnSession turn{QString()};
    // This file gets its baseline before any event, so the failing write further down can show
    // that a stored baseline survives a call without old text.
    turn.storeStreamBaselines({{QStringLiteral("lib/b.dart"), QStringLiteral("b before")}});

    // A running write with the old text in its arguments: the block is
    // written and the old text becomes the file's baseline.
    handler.applyEvent(streamToolCall(QStringLiteral("edit"), QStringLiteral("running"), QStringLiteral("c1"),
                                      Json{{"path", "lib/a.dart"}, {"oldText", "one"}, {"newText", "one\ntwo"}}),
                       turn);
    EXPECT_EQ(turn.streamBaselines().value(QStringLiteral("lib/a.dart")), QStringLiteral("one"));
    // Writing a block and applying a path are separate steps: a call that is still running has its
    // card but does not yet count as a change to the file.
    EXPECT_TRUE(turn.record().streamAppliedFilePaths.isEmpty());
    EXPECT_EQ(turn.record().streamingLegBuffer.count(QStringLiteral("<!-- orvane-cursor-file-diff -->")), 1);

    // The finished call replaces that block in place; a later old text does
    // not move the baseline.
    handler.applyEvent(streamToolCall(QStringLiteral("edit"), QStringLiteral("completed"), QStringLiteral("c1"),
                                      Json{{"path", "lib/a.dart"}, {"newText", "one\ntwo\nthree"}}),
                       turn);
    EXPECT_EQ(turn.record().streamingLegBuffer.count(QStringLiteral("<!-- orvane-cursor-file-diff -->")), 1);
    EXPECT_EQ(turn.streamBaselines().value(QStringLiteral("lib/a.dart")), QStringLiteral("one"));
    EXPECT_TRUE(turn.record().streamAppliedFilePaths.contains(QStringLiteral("lib/a.dart")));
    // The diff runs from the baseline "one" to "one\ntwo\nthree", hence two added lines. Measured
    // from the running call's new text it would be only one.
    EXPECT_TRUE(turn.record().streamingLegBuffer.contains(QStringLiteral("\"additions\":2")));

    // An error call's card is written, but its path is not applied.
    handler.applyEvent(streamToolCall(QStringLiteral("write"), QStringLiteral("error"), QStringLiteral("c2"),
                                      Json{{"path", "lib/b.dart"}, {"contents", "b after"}}),
                       turn);
    EXPECT_TRUE(turn.record().streamingLegBuffer.contains(QStringLiteral("path=\"lib/b.dart\"")));
    EXPECT_FALSE(turn.record().streamAppliedFilePaths.contains(QStringLiteral("lib/b.dart")));
    EXPECT_EQ(turn.streamBaselines().value(QStringLiteral("lib/b.dart")), QStringLiteral("b before"));

    // Other tools and statuses write no file block.
    handler.applyEvent(streamToolCall(QStringLiteral("read"), QStringLiteral("completed"), QStringLiteral("c3"),
                                      Json{{"path", "lib/c.dart"}, {"contents", "x"}}),
                       turn);
    handler.applyEvent(streamToolCall(QStringLiteral("edit"), QStringLiteral("cancelled"), QStringLiteral("c4"),
                                      Json{{"path", "lib/c.dart"}, {"contents", "x"}}),
                       turn);
    EXPECT_FALSE(turn.record().streamingLegBuffer.contains(QStringLiteral("path=\"lib/c.dart\"")));
    // The final count covers the whole sequence: one block for lib/a.dart, rewritten once, and one
    // for lib/b.dart.
    EXPECT_EQ(turn.record().streamingLegBuffer.count(QStringLiteral("<!-- orvane-cursor-file-diff -->")), 2);
}
