/*
 * Checks how a list of AI activities becomes feed slots and then widgets. Small builders make
 * single activities, and feedSlots passes them through the feed's static grouping, so keys,
 * labels, live flags and height estimates are tested without building a widget. Other tests build
 * a real feed, let a few rounds of events run and compare its slots with the cards on show. The
 * slot key links these parts: it names the view and finds the stored open state of a group. That
 * store is shared, so the fixture empties it around each test.
 */
#include "app/ai/blocks/ai_activity_feed_widget.h"
#include "app/ai/blocks/ai_activity_tile.h"
#include "app/ai/blocks/ai_chat_viewport_lazy_column_widget.h"
#include "app/ai/blocks/ai_command_block_widget.h"
#include "app/ai/blocks/ai_cursor_task_group_widget.h"
#include "app/ai/blocks/ai_explore_group_widget.h"
#include "app/ai/blocks/ai_file_diff_block_widget.h"
#include "app/ai/blocks/ai_sealed_activity_host_widget.h"
#include "app/ai/blocks/ai_status_line_widget.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/core/after_frame.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

AiActivityItemPtr feedExplore(AiExploreKind kind, const QString &target)
{
    AiExploreActivity explore;
    explore.kind = kind;
    explore.target = target;
    explore.label = QStringLiteral("Explored ") + target;
    return AiActivityItem::ofExplore(explore);
}

AiActivityItemPtr feedRead(const QString &path) { return feedExplore(AiExploreKind::fileRead, path); }

AiActivityItemPtr feedCommand(const QString &id, bool running = false)
{
    AiCommandActivity command;
    command.id = id;
    command.title = QStringLiteral("Analyze");
    command.isRunning = running;
    return AiActivityItem::ofCommand(command);
}

AiActivityItemPtr feedFileChange(const QString &path, bool streaming = false)
{
    AiFileDiffActivity change;
    change.pathHint = path;
    // The line counts and the preview give the change something to show; a change with just a path
    // gets no slot, as the test of the empty group shows.
    change.additions = 3;
    change.deletions = 1;
    change.isStreaming = streaming;
    change.previewLines = {{AiDiffLineType::add, QStringLiteral("final items = [];"), std::nullopt, 12}};
    return AiActivityItem::ofFileDiff(change);
}

AiActivityItemPtr feedStatus(const QString &label, bool active)
{
    // The third field is the opposite of active, so a status built here has exactly one of the two
    // set.
    return AiActivityItem::ofStatus(AiStatusActivity{label, active, !active});
}

QList<AiFeedSlot> feedSlots(const AiActivityItemList &items, bool streaming, bool thinkingOpen = false,
                            const QString &messageId = QStringLiteral("m1"))
{
    // Labels are worked out from the whole list first, since telling two files of one name apart
    // takes a look at both.
    return AiActivityFeedWidget::_slotsFor(items, AiActivityFeedWidget::_fileDiffDisplayLabels(items), streaming,
                                           thinkingOpen, messageId);
}

void feedFrames()
{
    // Work done after a frame can post new events, and these can lead to more such work, so a
    // single round may not settle the layout.
    for (int i = 0; i < 3; ++i) {
        test::processEvents();
        AfterFrame::pump();
    }
}

class ActivityFeedTest : public ::testing::Test {
protected:
    // The store is a single shared instance: a group left open by one test would change the height
    // estimates of the next.
    void SetUp() override { AiWorkLogExpansionStore::instance().clear(); }
    void TearDown() override { AiWorkLogExpansionStore::instance().clear(); }
    test::FakeClock clock;
};

} // namespace

// Keys carry the run's start, its first seal id, the family and the offset of
// each stretch; only the last stretch of a run still worked on is live.
TEST_F(ActivityFeedTest, ExploreRunsBecomeFamilySlotsWithStableKeys)
{
    // In this key the run starts at item 0 and its first seal id is explore:lib/main.dart; file:0
    // is then added for the stretch of reads that begins at offset 0.
    const QString read = QStringLiteral("explore-group:0:explore:lib/main.dart");
    EXPECT_EQ(feedSlots({feedRead(QStringLiteral("lib/main.dart"))}, false).first().key, read + QStringLiteral(":file:0"));

    const QList<AiFeedSlot> mixed = feedSlots({feedRead(QStringLiteral("lib/main.dart")),
                                               feedRead(QStringLiteral("lib/app.dart")),
                                               feedExplore(AiExploreKind::task, QStringLiteral("Check the routes")),
                                               feedExplore(AiExploreKind::search, QStringLiteral("CartItem"))},
                                              true);
    // Four items give three slots, as the two neighbouring reads share one. The offsets 0, 2 and 3
    // therefore count items, not slots.
    ASSERT_EQ(mixed.size(), 3);
    EXPECT_EQ(mixed.at(0).key, read + QStringLiteral(":file:0"));
    EXPECT_EQ(mixed.at(1).key, read + QStringLiteral(":task:2"));
    EXPECT_EQ(mixed.at(2).key, read + QStringLiteral(":search:3"));
    EXPECT_EQ(mixed.at(0).explores.size(), 2);
    EXPECT_FALSE(mixed.at(0).taskGroup);
    EXPECT_TRUE(mixed.at(1).taskGroup);
    EXPECT_FALSE(mixed.at(0).live);
    EXPECT_FALSE(mixed.at(1).live);
    EXPECT_TRUE(mixed.at(2).live);
}

TEST_F(ActivityFeedTest, AnExploreRunIsLiveOnlyWhileNothingButExploresAndFileChangesFollowIt)
{
    // Five reads in a row form a single run, so these six items give two slots in the loop below.
    AiActivityItemList fiveReadsThenCommand;
    for (int i = 0; i < 5; ++i)
        fiveReadsThenCommand << feedRead(QStringLiteral("lib/f%1.dart").arg(i));
    fiveReadsThenCommand << feedCommand(QStringLiteral("cmd-1"), true);
    const AiActivityItemList threeReadsThenChange{feedRead(QStringLiteral("lib/a.dart")),
                                                 feedRead(QStringLiteral("lib/b.dart")),
                                                 feedRead(QStringLiteral("lib/c.dart")),
                                                 feedFileChange(QStringLiteral("lib/cart.dart"), true)};
    // The rows with the file change differ just in their flags: streaming with thinking closed
    // keeps the run live, and either open thinking or no streaming seals it.
    struct Case {
        const char *what;
        AiActivityItemList items;
        bool streaming;
        bool thinkingOpen;
        bool live;
    } cases[] = {
        {"a command follows", fiveReadsThenCommand, true, false, false},
        {"a file change follows", threeReadsThenChange, true, false, true},
        {"thinking is open", threeReadsThenChange, true, true, false},
        {"not streaming", threeReadsThenChange, false, false, false},
    };
    for (const Case &c : cases) {
        const QList<AiFeedSlot> slotList = feedSlots(c.items, c.streaming, c.thinkingOpen);
        ASSERT_EQ(slotList.size(), 2) << c.what;
        EXPECT_TRUE(slotList.at(0).isExplore()) << c.what;
        EXPECT_EQ(slotList.at(0).live, c.live) << c.what;
        EXPECT_FALSE(slotList.at(1).isExplore()) << c.what;
    }
    const QList<AiFeedSlot> withCommand = feedSlots(fiveReadsThenCommand, true);
    // The number after # is the item's index and not the slot's: the command is item 5 but slot 1.
    EXPECT_EQ(withCommand.at(1).key, QStringLiteral("cmd:cmd-1#5"));
    EXPECT_EQ(withCommand.at(1).extent, 88);
}

TEST_F(ActivityFeedTest, TwoFilesOfOneNameAreToldApartAndTilesHaveTheirExtents)
{
    const AiActivityItemList items{feedFileChange(QStringLiteral("lib/a/main.dart")),
                                   feedFileChange(QStringLiteral("lib/b/main.dart")),
                                   feedStatus(QStringLiteral("Verifying"), true)};
    const QList<AiFeedSlot> slotList = feedSlots(items, true);
    ASSERT_EQ(slotList.size(), 3);
    // The bare name main.dart would fit both files, so the nearest folder is put before it and the
    // common lib/ is left out.
    EXPECT_EQ(slotList.at(0).fileLabel, QStringLiteral("a/main.dart"));
    EXPECT_EQ(slotList.at(1).fileLabel, QStringLiteral("b/main.dart"));
    EXPECT_EQ(slotList.at(2).fileLabel, std::nullopt);
    EXPECT_EQ(slotList.at(0).extent, 188);
    EXPECT_EQ(slotList.at(2).extent, 24);
    EXPECT_EQ(slotList.at(2).key, QStringLiteral("status:Verifying#2"));
}

// An explore group the user opened in this reply is estimated open before it
// is measured; without a message id every group is estimated closed.
TEST_F(ActivityFeedTest, AnOpenedGroupIsEstimatedOpen)
{
    const AiActivityItemList reads{feedRead(QStringLiteral("lib/a.dart")), feedRead(QStringLiteral("lib/b.dart")),
                                   feedRead(QStringLiteral("lib/c.dart"))};
    // The key is taken from a first pass and joined with the message id, so the stored state
    // belongs to one group in one message.
    const QString key = feedSlots(reads, false).first().key;
    AiWorkLogExpansionStore::instance().setExpanded(AiWorkLogExpansionStore::blockKey(key, QStringLiteral("m1")), true);
    // A closed group is estimated at 28. Open, three reads at 36 each add 108 and the two 2s add
    // 4, which makes 140.
    EXPECT_EQ(feedSlots(reads, false).first().extent, 28 + 3 * 36 + 2 + 2);
    EXPECT_EQ(feedSlots(reads, false, false, QString()).first().extent, 28);
    // The same group key under another message finds no stored state, so opening a group in m1
    // leaves the one in m2 closed.
    EXPECT_EQ(feedSlots(reads, false, false, QStringLiteral("m2")).first().extent, 28);
}

TEST_F(ActivityFeedTest, TheFeedBuildsEachSlotAsItsCardInASealedHost)
{
    // The read and the task are both explores but of different families, so five items give five
    // slots.
    const AiActivityItemList items{feedRead(QStringLiteral("lib/a.dart")),
                                   feedExplore(AiExploreKind::task, QStringLiteral("Check the routes")),
                                   feedCommand(QStringLiteral("cmd-1")),
                                   feedFileChange(QStringLiteral("lib/cart.dart")),
                                   feedStatus(QStringLiteral("Verifying"), false)};
    QWidget parent;
    parent.resize(400, 2000);
    // The parent owns the feed and deletes it when the test ends.
    auto *feed = new AiActivityFeedWidget({items, false, false, QStringLiteral("m1"), std::nullopt}, &parent);
    feed->resize(400, 1800);
    parent.show();
    feedFrames();
    ASSERT_EQ(feed->slotList().size(), 5);
    const auto contentOf = [&](int i) {
        // The cast gives nullptr for a missing view or one of another type, so a wrong slot fails
        // an expectation below and the helper never follows a null pointer.
        auto *host = qobject_cast<AiSealedActivityHostWidget *>(feed->slotView(i));
        return host ? host->subtree() : nullptr;
    };
    EXPECT_NE(qobject_cast<AiExploreGroupWidget *>(contentOf(0)), nullptr);
    EXPECT_NE(qobject_cast<AiCursorTaskGroupWidget *>(contentOf(1)), nullptr);
    EXPECT_NE(qobject_cast<AiCommandBlockWidget *>(contentOf(2)), nullptr);
    EXPECT_NE(qobject_cast<AiFileDiffBlockWidget *>(contentOf(3)), nullptr);
    auto *status = qobject_cast<AiStatusLineWidget *>(contentOf(4));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->labelText(), QStringLiteral("Verifying"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(feed->slotView(i)->objectName(), feed->slotList().at(i).key) << i;
    // This view has already passed the cast to a sealed host, so the host itself is the tile and
    // not something placed inside one.
    EXPECT_NE(qobject_cast<AiActivityTile *>(feed->slotView(2)), nullptr);
}

TEST_F(ActivityFeedTest, AGroupWithNothingToShowIsEmpty)
{
    // A path alone is not enough: with no line counts and no preview set, the change gets no slot.
    AiFileDiffActivity stub;
    stub.pathHint = QStringLiteral("lib/empty.dart");
    for (const AiActivityItemList &items : {AiActivityItemList{}, AiActivityItemList{AiActivityItem::ofFileDiff(stub)}}) {
        // The feed is told that the reply is streaming, and even so it makes no slot and takes up
        // no height.
        AiActivityFeedWidget feed({items, true, false, QStringLiteral("m1"), std::nullopt});
        EXPECT_TRUE(feed.slotList().isEmpty()) << items.size();
        EXPECT_EQ(feed.column()->itemCount(), 0);
        EXPECT_EQ(feed.heightForWidth(400), 0);
    }
}

// While a reply streams its feed grows at the end: the slots already shown
// keep their views, a finished card its very widget; the live one is remade.
TEST_F(ActivityFeedTest, AGrowingFeedKeepsTheViewsOfItsEarlierSlots)
{
    // The list ends with a read, so that slot is live while the reply streams; the command and the
    // file change before it are already finished.
    AiActivityItemList items{feedCommand(QStringLiteral("cmd-1")), feedFileChange(QStringLiteral("lib/a.dart")),
                             feedRead(QStringLiteral("lib/b.dart"))};
    QWidget parent;
    parent.resize(400, 2000);
    auto *feed = new AiActivityFeedWidget({items, true, false, QStringLiteral("streaming"), std::nullopt}, &parent);
    feed->resize(400, 1800);
    parent.show();
    feedFrames();
    ASSERT_EQ(feed->slotList().size(), 3);
    ASSERT_TRUE(feed->slotList().at(2).live);
    // Both the view and the card inside it are remembered, because they can fare differently: slot
    // 2 keeps its view while the card in it is replaced.
    QWidget *command = feed->slotView(0);
    QWidget *commandCard = qobject_cast<AiSealedActivityHostWidget *>(command)->subtree();
    QWidget *change = feed->slotView(1);
    QWidget *changeCard = qobject_cast<AiSealedActivityHostWidget *>(change)->subtree();
    QWidget *explore = feed->slotView(2);
    QWidget *liveGroup = qobject_cast<AiSealedActivityHostWidget *>(explore)->subtree();

    // The new read joins the run that starts at item 2, so five items give four slots. The key of
    // that slot is built from the run's start and its first read, and neither changes.
    items << feedRead(QStringLiteral("lib/c.dart")) << feedCommand(QStringLiteral("cmd-2"), true);
    // Streaming stays true, so it is the command after the run that seals it, not the end of the
    // reply.
    feed->setInputs({items, true, false, QStringLiteral("streaming"), std::nullopt});
    feedFrames();
    ASSERT_EQ(feed->slotList().size(), 4);
    EXPECT_EQ(feed->slotView(0), command);
    EXPECT_EQ(qobject_cast<AiSealedActivityHostWidget *>(command)->subtree(), commandCard);
    EXPECT_EQ(feed->slotView(1), change);
    EXPECT_EQ(qobject_cast<AiSealedActivityHostWidget *>(change)->subtree(), changeCard);
    // The explore run grew and a command follows it: the same slot, sealed now
    // with its two reads.
    EXPECT_EQ(feed->slotView(2), explore);
    EXPECT_FALSE(feed->slotList().at(2).live);
    // The old group is compared by address and not read, since another card has taken its place.
    EXPECT_NE(qobject_cast<AiSealedActivityHostWidget *>(explore)->subtree(), liveGroup);
    EXPECT_EQ(feed->slotList().at(2).explores.size(), 2);
    EXPECT_NE(feed->slotView(3), nullptr);
}
