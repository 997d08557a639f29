/*
 * Covers the logic behind the work log that needs no widget: the store of fold choices, the
 * duration texts, and the grouping of explore activities. The store tests share a singleton, so
 * their fixture clears it around each test, and they move a fake clock because entries age and are
 * dropped by age. The duration tests go from formatting single values up to choosing which time
 * stands for a whole log. The grouping tests build timelines with small helpers and compare them
 * as short lists of text.
 */
#include "app/ai/blocks/ai_explore_group_helper.h"
#include "app/ai/blocks/ai_work_log_duration_helper.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// GoogleTest builds a new fixture for each test, so the clock starts afresh, but the store
// reference leads to the same object every time. That is why it is cleared before and after.
struct ExpansionStoreTest : ::testing::Test {
    test::FakeClock clock;
    AiWorkLogExpansionStore &store = AiWorkLogExpansionStore::instance();
    void SetUp() override { store.clear(); }
    void TearDown() override { store.clear(); }
};

// Passing no value makes a thinking item without a recorded time, which is different from one that
// recorded zero.
AiChatTimelineItemPtr timedThinking(std::optional<qint64> ms)
{
    return makeTimelineItem(AiChatTimelineThinking{QStringLiteral("t"), ms, false});
}

// The target becomes part of the seal id: "a" shows up as "explore:a" in the shapes compared
// below.
AiActivityItemPtr exploreItem(AiExploreKind kind, const QString &target)
{
    AiExploreActivity explore;
    explore.kind = kind;
    explore.target = target;
    explore.label = QStringLiteral("Read ") + target;
    return AiActivityItem::ofExplore(explore);
}

AiActivityItemPtr commandItem(const QString &title)
{
    AiCommandActivity command;
    command.title = title;
    return AiActivityItem::ofCommand(command);
}

// The timeline as one line per item: "thinking", or the seal ids of a group.
QStringList timelineShape(const AiChatTimeline &timeline)
{
    QStringList shape;
    for (const AiChatTimelineItemPtr &item : timeline) {
        // Any item that is not an activities group is written as "thinking", so the shape is exact
        // only for timelines made of these two kinds.
        if (const auto *group = item->as<AiChatTimelineActivities>()) {
            QStringList ids;
            for (const AiActivityItemPtr &entry : group->items)
                ids << entry->sealId();
            shape << ids.join(QLatin1Char(','));
        } else {
            shape << QStringLiteral("thinking");
        }
    }
    return shape;
}

} // namespace

TEST_F(ExpansionStoreTest, TheOldestOfMoreThan256EntriesGoesAndARewriteKeepsItsPlace)
{
    // Writes k0 to k256, one more than the store holds. Advancing 1 ms after each write gives
    // every entry its own time, so which one is oldest is never in doubt.
    for (int i = 0; i < 257; ++i) {
        store.setExpanded(QStringLiteral("k%1").arg(i), true);
        clock.advance(1);
    }
    EXPECT_EQ(store.size(), 256);
    EXPECT_FALSE(store.expandedOrNull(QStringLiteral("k0")).has_value());
    EXPECT_TRUE(store.isExpanded(QStringLiteral("k1")));

    // k1 is rewritten, so k2 is now the oldest and goes next.
    store.setExpanded(QStringLiteral("k1"), false);
    clock.advance(1);
    // The store is full again at this point, as rewriting k1 added no entry, so one new key pushes
    // out exactly one old one.
    store.setExpanded(QStringLiteral("new"), true);
    EXPECT_EQ(store.expandedOrNull(QStringLiteral("k1")), std::optional<bool>(false));
    EXPECT_FALSE(store.expandedOrNull(QStringLiteral("k2")).has_value());
    EXPECT_EQ(store.size(), 256);
}

TEST_F(ExpansionStoreTest, ChoicesOnTheStreamingPlaceholderMoveToTheSealedReplyWithin30Minutes)
{
    // The limit is inclusive: at 1,800,000 ms, exactly 30 minutes, the choices still move, and one
    // millisecond later they do not.
    struct Case {
        qint64 ageMs;
        bool carried;
    } cases[] = {{0, true}, {1'800'000, true}, {1'800'001, false}};
    for (const Case &c : cases) {
        store.clear();
        store.setExpanded(QStringLiteral("streaming"), false);
        store.setExpanded(QStringLiteral("streaming::explore-group:0:explore:a:file:0"), true);
        // A key with nothing after the separator names no block. It must vanish without turning up
        // as "m1::".
        store.setExpanded(QStringLiteral("streaming::"), true);
        // The age runs from the writes above to the mount below, so the clock has to move between
        // them.
        clock.advance(c.ageMs);
        // Collapsed on the placeholder; a sealed reply would start collapsed anyway,
        // so the block's flag tells whether anything moved.
        EXPECT_TRUE(store.isCollapsedOnMount(QStringLiteral("m1"), false)) << c.ageMs;
        // The part after "streaming" is kept as it is and only the message id in front changes,
        // which lets a block find its choice under the new reply.
        EXPECT_EQ(store.expandedOrNull(QStringLiteral("m1::explore-group:0:explore:a:file:0")),
                  c.carried ? std::optional<bool>(true) : std::nullopt)
            << c.ageMs;
        EXPECT_EQ(store.expandedOrNull(QStringLiteral("m1")), c.carried ? std::optional<bool>(false) : std::nullopt);
        // The placeholder's entries are gone in the late case too, so the next reply cannot
        // inherit them.
        EXPECT_FALSE(store.expandedOrNull(QStringLiteral("streaming")).has_value());
        EXPECT_FALSE(store.expandedOrNull(QStringLiteral("streaming::")).has_value());
        EXPECT_FALSE(store.expandedOrNull(QStringLiteral("m1::")).has_value());
    }
}

TEST_F(ExpansionStoreTest, ASealedReplysOwnChoiceWinsOverThePlaceholdersAndDefaultsFollowStreaming)
{
    store.setExpanded(QStringLiteral("m1"), true);
    store.setExpanded(QStringLiteral("streaming"), false);
    // The reply's own stored choice is open and the placeholder's is folded; staying open shows
    // that the own choice was not overwritten.
    EXPECT_FALSE(store.isCollapsedOnMount(QStringLiteral("m1"), false));
    // The flag is the streaming state: without a stored choice a finished reply starts folded, and
    // a streaming one, like m3, starts open.
    EXPECT_TRUE(store.isCollapsedOnMount(QStringLiteral("m2"), false));
    EXPECT_FALSE(store.isCollapsedOnMount(QStringLiteral("m3"), true));
    // The placeholder itself never transfers to itself.
    store.setExpanded(QStringLiteral("streaming"), true);
    EXPECT_FALSE(store.isCollapsedOnMount(QStringLiteral("streaming"), false));
    // A blank message id gives no key at all. Otherwise blocks of different messages without an id
    // would share one entry.
    EXPECT_EQ(AiWorkLogExpansionStore::expansionStoreKey(QStringLiteral(" "), QStringLiteral("cmd:x")), std::nullopt);
    EXPECT_EQ(AiWorkLogExpansionStore::expansionStoreKey(QStringLiteral("m"), QStringLiteral("cmd:x")),
              std::optional<QString>(QStringLiteral("m::cmd:x")));
}

TEST(WorkLogDurationTest, ShortAndLongFormsAndHeaders)
{
    // The short form cuts down to whole seconds, so 59,999 ms is "59s". From an hour on it drops
    // the seconds: 3,661,000 ms is "1h 1m". Below one second there is nothing to show.
    struct Case {
        qint64 ms;
        const char *shortForm;
    } shortCases[] = {{999, ""},       {1000, "1s"},         {59'999, "59s"},       {60'000, "1m"},
                      {61'000, "1m 1s"}, {3'599'000, "59m 59s"}, {3'600'000, "1h"}, {3'661'000, "1h 1m"}};
    // A missing result is turned into an empty string, so it matches the empty text expected for
    // 999 ms.
    for (const Case &c : shortCases)
        EXPECT_EQ(AiWorkLogDurationHelper::format(c.ms).value_or(QString()), QString::fromUtf8(c.shortForm)) << c.ms;
    EXPECT_EQ(AiWorkLogDurationHelper::format(std::nullopt), std::nullopt);

    // Unlike the short form, the long one rounds to the nearest minute once past 59 seconds: 89
    // gives 1 minute and 90 gives 2. The rounding comes before the split into hours, so 3570
    // seconds, or 59.5 minutes, reads "1 hour" and not "60 minutes".
    struct LongCase {
        qint64 seconds;
        const char *text;
    } longCases[] = {{1, "1 second"},  {59, "59 seconds"}, {89, "1 minute"},       {90, "2 minutes"},
                     {3570, "1 hour"}, {5400, "1 hour 30 minutes"}, {7260, "2 hours 1 minute"}};
    for (const LongCase &c : longCases)
        EXPECT_EQ(AiWorkLogDurationHelper::_longDuration(c.seconds), QString::fromUtf8(c.text)) << c.seconds;

    // Under one second the finished header says "briefly" and the running one gives no number, so
    // neither ever shows "0 seconds".
    EXPECT_EQ(AiWorkLogDurationHelper::thoughtHeader(900), QStringLiteral("Thought briefly"));
    EXPECT_EQ(AiWorkLogDurationHelper::thoughtHeader(std::nullopt), QStringLiteral("Thought briefly"));
    EXPECT_EQ(AiWorkLogDurationHelper::thoughtHeader(1000), QStringLiteral("Thought for 1 second"));
    EXPECT_EQ(AiWorkLogDurationHelper::thoughtHeader(90'000), QStringLiteral("Thought for 2 minutes"));
    EXPECT_EQ(AiWorkLogDurationHelper::thinkingHeader(500), QStringLiteral("Thinking"));
    EXPECT_EQ(AiWorkLogDurationHelper::thinkingHeader(12'000), QStringLiteral("Thinking for 12 seconds"));

    EXPECT_EQ(AiWorkLogDurationHelper::withDuration(45'000, QStringLiteral(" 1 command ")),
              QStringLiteral("1 command · 45s"));
    EXPECT_EQ(AiWorkLogDurationHelper::withDuration(45'000, QStringLiteral("  ")), QStringLiteral("45s"));
    // With no duration to add, the label comes back untouched, spaces included; it is trimmed only
    // when a duration is joined to it.
    EXPECT_EQ(AiWorkLogDurationHelper::withDuration(400, QStringLiteral(" x ")), QStringLiteral(" x "));
}

TEST(WorkLogDurationTest, AWholeLogRunsWhileStreamingElseTakesItsStoredOrThinkingTime)
{
    test::FakeClock clock;
    const qint64 start = clock.nowMs();
    clock.advance(59'000);
    const AiChatTimeline none;
    EXPECT_EQ(AiWorkLogDurationHelper::resolve(std::nullopt, true, start, none), std::optional<qint64>(59'000));
    // The start lies 5 seconds ahead of the clock, and the negative span is raised to 0.
    EXPECT_EQ(AiWorkLogDurationHelper::resolve(std::nullopt, true, start + 5000 + 59'000, none),
              std::optional<qint64>(0));
    // While streaming only the start time counts. The stored 5000 ms is not used as a substitute
    // when the start is missing.
    EXPECT_EQ(AiWorkLogDurationHelper::resolve(5000, true, std::nullopt, none), std::nullopt);

    const AiChatTimeline thoughts{timedThinking(1500), timedThinking(std::nullopt), timedThinking(2600),
                                  timedThinking(-4)};
    // A finished log prefers its stored duration, even though thinking times are there to be added
    // up.
    EXPECT_EQ(AiWorkLogDurationHelper::resolve(3'661'000, false, start, thoughts), std::optional<qint64>(3'661'000));
    // A stored 0 counts as no duration, so the thinking times are summed: 1500 + 2600 = 4100. The
    // item without a time and the negative one add nothing; counting -4 would give 4096.
    EXPECT_EQ(AiWorkLogDurationHelper::resolve(0, false, start, thoughts), std::optional<qint64>(4100));
    EXPECT_EQ(AiWorkLogDurationHelper::format(AiWorkLogDurationHelper::resolve(0, false, start, thoughts)),
              std::optional<QString>(QStringLiteral("4s")));
    // A sum of zero is reported as no duration, so the caller has nothing to print.
    EXPECT_EQ(AiWorkLogDurationHelper::resolve(std::nullopt, false, start, {timedThinking(0)}), std::nullopt);
}

TEST(ExploreGroupHelperTest, FamiliesAndSegmentsSplitOnlyBetweenTasksAndTheRest)
{
    EXPECT_EQ(AiExploreGroupHelper::familyOf(AiExploreKind::glob), AiExploreFamily::search);
    EXPECT_EQ(AiExploreGroupHelper::familyOf(AiExploreKind::browse), AiExploreFamily::web);
    // "web" stays the same for any count, while "fetch" takes the plural "fetches".
    EXPECT_EQ(AiExploreGroupHelper::headerWord(AiExploreFamily::web, 4), QStringLiteral(" web"));
    EXPECT_EQ(AiExploreGroupHelper::headerWord(AiExploreFamily::fetch, 2), QStringLiteral(" fetches"));
    EXPECT_EQ(AiExploreGroupHelper::headerWord(AiExploreFamily::file, 1), QStringLiteral(" file"));

    const auto explore = [](AiExploreKind kind) {
        AiExploreActivity a;
        a.kind = kind;
        return a;
    };
    // A new segment starts only where tasks and other kinds meet. File read and web search stay
    // together although their families differ, then come the two tasks, then the search: sizes 2,
    // 2 and 1.
    const QList<AiExploreActivity> run{explore(AiExploreKind::fileRead), explore(AiExploreKind::webSearch),
                                       explore(AiExploreKind::task), explore(AiExploreKind::task),
                                       explore(AiExploreKind::search)};
    const QList<QList<AiExploreActivity>> segments = AiExploreGroupHelper::segmentsFor(run);
    // Has to stop the test on a wrong count, because the segments are indexed right after.
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(segments[0].size(), 2);
    EXPECT_EQ(segments[1].size(), 2);
    EXPECT_EQ(segments[2].size(), 1);
    EXPECT_TRUE(AiExploreGroupHelper::segmentsFor({}).isEmpty());
}

TEST(ExploreGroupHelperTest, ScatteredExploresGatherInTheLastGroupThatHadOne)
{
    const AiChatTimelineItemPtr thinking = timedThinking(std::nullopt);
    const AiChatTimeline timeline{
        thinking,
        makeTimelineItem(AiChatTimelineActivities{{exploreItem(AiExploreKind::fileRead, QStringLiteral("a")),
                                                   commandItem(QStringLiteral("c1"))}}),
        thinking,
        makeTimelineItem(AiChatTimelineActivities{{exploreItem(AiExploreKind::fileRead, QStringLiteral("b")),
                                                   commandItem(QStringLiteral("c2"))}}),
        makeTimelineItem(AiChatTimelineActivities{{commandItem(QStringLiteral("c3"))}}),
    };
    // "a" leaves the first group and lands ahead of "b", so the explores keep their order and
    // stand before the command. The final group holds only a command, so it is not chosen as the
    // target.
    EXPECT_EQ(timelineShape(AiExploreGroupHelper::coalesceNonTaskExplores(timeline)),
              (QStringList{"thinking", "cmd:c1", "thinking", "explore:a,explore:b,cmd:c2", "cmd:c3"}));

    // A group left with nothing goes; one explore alone changes nothing.
    const AiChatTimeline emptied{
        makeTimelineItem(AiChatTimelineActivities{{exploreItem(AiExploreKind::fileRead, QStringLiteral("a"))}}),
        thinking,
        makeTimelineItem(AiChatTimelineActivities{{exploreItem(AiExploreKind::search, QStringLiteral("b"))}}),
    };
    EXPECT_EQ(timelineShape(AiExploreGroupHelper::coalesceNonTaskExplores(emptied)),
              (QStringList{"thinking", "explore:a,explore:b"}));
    // Reuses the first item of the list above, which also shows that the earlier call left its
    // input unchanged.
    const AiChatTimeline single{emptied[0], thinking};
    EXPECT_EQ(AiExploreGroupHelper::coalesceNonTaskExplores(single), single);

    // Subagent tasks stay where they are.
    const AiChatTimeline tasks{
        makeTimelineItem(AiChatTimelineActivities{{exploreItem(AiExploreKind::task, QStringLiteral("t")),
                                                   exploreItem(AiExploreKind::fileRead, QStringLiteral("a"))}}),
        makeTimelineItem(AiChatTimelineActivities{{exploreItem(AiExploreKind::fileRead, QStringLiteral("b"))}}),
    };
    // Only the file read moves on. The task keeps the first group alive, so that group stays in
    // the timeline with a single entry.
    EXPECT_EQ(timelineShape(AiExploreGroupHelper::coalesceNonTaskExplores(tasks)),
              (QStringList{"explore:t", "explore:a,explore:b"}));
}
