/*
 * Follows the progress of a video read through its text form and back. An activity becomes a
 * "video_read: phase|name" line, upsertLine merges it into a list, the list is wrapped in a marked
 * block, and upsertSynthesizedFence puts that block into the message in place of an earlier one.
 * On the way back, activityFromLine turns a line into the label on display. Writer and reader
 * share this format, so the expected strings here have to change together with both sides.
 */
#include "app/ai/markup/ai_chat_video_read_helper.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiChatVideoReadHelperTest, OneSamplingLinePerVideo)
{
    QStringList lines;
    const auto sample = [](const char *name, int i) {
        return AiChatVideoReadHelper::activityLine({QString::fromUtf8(name), AiChatVideoReadPhase::sampling, i, 12});
    };
    // No phase is given, so the line says "reading"; the blanks around the name are trimmed,
    // otherwise the same video would count as two.
    lines = AiChatVideoReadHelper::upsertLine(lines, AiChatVideoReadHelper::activityLine({QStringLiteral(" clip.mp4 ")}));
    for (int i = 1; i <= 3; ++i)
        lines = AiChatVideoReadHelper::upsertLine(lines, sample("clip.mp4", i));
    lines = AiChatVideoReadHelper::upsertLine(lines, sample("other.mov", 1));
    lines = AiChatVideoReadHelper::upsertLine(lines, sample("other.mov", 2));
    lines = AiChatVideoReadHelper::upsertLine(lines, QStringLiteral("  "));
    // This repeats the first line of the list, which has to stay as it is, without a second entry
    // and without touching the sampling line.
    lines = AiChatVideoReadHelper::upsertLine(lines, QStringLiteral("video_read: reading|clip.mp4"));
    EXPECT_EQ(lines, (QStringList{"video_read: reading|clip.mp4", "video_read: sampling|clip.mp4|3|12",
                                  "video_read: sampling|other.mov|2|12"}));
}

TEST(AiChatVideoReadHelperTest, LinesReadBackAsLabels)
{
    struct Case {
        const char *line;
        const char *label;
    };
    // The prefix matches in either case and with or without a blank after the colon. An unknown
    // phase reads as "reading", and missing or non-numeric frame numbers become 0.
    const Case cases[] = {
        {"video_read: sampling|clip.mp4|3|12", "Reading video clip.mp4 \u00B7 frame 3 of 12"},
        {"VIDEO_READ:watching| clip.mp4 ", "Watching video clip.mp4"},
        {"video_read: reading|clip.mp4", "Reading video clip.mp4"},
        {"video_read: odd|clip.mp4", "Reading video clip.mp4"},
        {"video_read: sampling|clip.mp4|x", "Reading video clip.mp4 \u00B7 frame 0 of 0"},
    };
    for (const auto &c : cases) {
        const auto activity = AiChatVideoReadHelper::activityFromLine(QString::fromUtf8(c.line));
        ASSERT_TRUE(activity.has_value()) << c.line;
        EXPECT_EQ(activity->label, QString::fromUtf8(c.label));
        EXPECT_EQ(activity->kind, AiExploreKind::fileRead);
        EXPECT_FALSE(activity->target.has_value());
    }
    // Without a name after the bar there is nothing to label, so the line yields no activity.
    EXPECT_FALSE(AiChatVideoReadHelper::activityFromLine(QStringLiteral("video_read: reading")).has_value());
    EXPECT_FALSE(AiChatVideoReadHelper::activityFromLine(QStringLiteral("video_read: reading| ")).has_value());
    EXPECT_FALSE(AiChatVideoReadHelper::activityFromLine(QStringLiteral("explore: a")).has_value());
}

TEST(AiChatVideoReadHelperTest, NamesCutOnlyAboveFortyEight)
{
    const QString sixty = QStringLiteral("v").repeated(60);
    EXPECT_EQ(AiChatVideoReadHelper::userLabel({sixty}),
              QStringLiteral("Reading video ") + sixty.left(45) + QStringLiteral("\u2026"));
    const QString fortyEight = QStringLiteral("w").repeated(48);
    EXPECT_EQ(AiChatVideoReadHelper::userLabel({fortyEight, AiChatVideoReadPhase::watching}),
              QStringLiteral("Watching video ") + fortyEight);
    // A cut that would split an emoji moves back one unit.
    const QString emoji = QStringLiteral("a").repeated(44) + QStringLiteral("\U0001F3AC").repeated(5);
    // The text has 44 + 5 * 2 = 54 units. A cut at 45 would keep half of the first surrogate pair,
    // hence 44.
    EXPECT_EQ(AiChatVideoReadHelper::userLabel({emoji}),
              QStringLiteral("Reading video ") + emoji.left(44) + QStringLiteral("\u2026"));
}

TEST(AiChatVideoReadHelperTest, BlockWrittenInPlace)
{
    EXPECT_FALSE(AiChatVideoReadHelper::activityFenceFromLines({}).has_value());
    const QString fence = *AiChatVideoReadHelper::activityFenceFromLines({QStringLiteral("video_read: reading|a.mp4")});
    EXPECT_EQ(fence, QStringLiteral("\n```orvane-activity\n<!-- orvane-video-read -->\nvideo_read: reading|a.mp4\n```\n"));
    const QString text = AiChatVideoReadHelper::upsertSynthesizedFence(QStringLiteral("Hi"), fence);
    EXPECT_EQ(text, QStringLiteral("Hi") + fence);
    const QString next = *AiChatVideoReadHelper::activityFenceFromLines({QStringLiteral("video_read: watching|a.mp4")});
    // The line feed before the old block stays, so the new block goes in without its own leading
    // one.
    EXPECT_EQ(AiChatVideoReadHelper::upsertSynthesizedFence(text + QStringLiteral("after"), next),
              QStringLiteral("Hi\n") + next.mid(1) + QStringLiteral("after"));
    // A block without closing ticks reaches to the end of the text and is replaced whole.
    const QString unclosed = QStringLiteral("Hi\n```orvane-activity\n<!-- orvane-video-read -->\nvideo_read: reading|a");
    EXPECT_EQ(AiChatVideoReadHelper::upsertSynthesizedFence(unclosed, next), QStringLiteral("Hi\n") + next.mid(1));
}
