#include "app/ai/blocks/ai_activity_feed_widget.h"
#include "app/ai/blocks/ai_agent_activity_log_widget.h"
#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"
#include "app/ai/blocks/ai_chat_viewport_lazy_column_widget.h"
#include "app/ai/blocks/ai_block_header_widget.h"
#include "app/ai/blocks/ai_collapsible_activity_log_widget.h"
#include "app/ai/blocks/ai_commentary_block_widget.h"
#include "app/ai/blocks/ai_message_block_factory.h"
#include "app/ai/blocks/ai_sealed_activity_host_widget.h"
#include "app/ai/blocks/ai_tap_row_widget.h"
#include "app/ai/blocks/ai_thinking_block_widget.h"
#include "app/ai/blocks/ai_timeline_segment.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_surface_notifier.h"
#include "app/ai/model/parsed_ai_chat_display.h"
#include "app/ai/sessions/turn_session.h"
#include "app/core/after_frame.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/keyboard_typing.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

AiChatTimelineItemPtr logThinking(const QString &text, std::optional<qint64> ms, bool open = false)
{
    return makeTimelineItem(AiChatTimelineThinking{text, ms, open});
}

AiChatTimelineItemPtr logGroup(const AiActivityItemList &items) { return makeTimelineItem(AiChatTimelineActivities{items}); }

AiChatTimelineItemPtr logCommentary(const QString &text, bool live = false)
{
    return makeTimelineItem(AiChatTimelineCommentary{text, live});
}

AiActivityItemPtr logRead(const QString &path)
{
    AiExploreActivity explore;
    explore.kind = AiExploreKind::fileRead;
    explore.target = path;
    explore.label = QStringLiteral("Read ") + path;
    return AiActivityItem::ofExplore(explore);
}

AiActivityItemPtr logCommand(const QString &id, bool running)
{
    AiCommandActivity command;
    command.id = id;
    command.isRunning = running;
    command.succeeded = !running;
    return AiActivityItem::ofCommand(command);
}

AiWorkLogBlockInput logInput(const QString &messageId, bool streaming, AiChatTimeline timeline = {})
{
    AiWorkLogBlockInput input;
    input.messageId = messageId;
    input.isStreaming = streaming;
    input.timeline = std::move(timeline);
    return input;
}

QList<AiChatTimelineKind> logKinds(const AiChatTimeline &timeline)
{
    QList<AiChatTimelineKind> kinds;
    for (const AiChatTimelineItemPtr &item : timeline)
        kinds << item->kind();
    return kinds;
}

void logFrames()
{
    for (int i = 0; i < 3; ++i) {
        test::processEvents();
        AfterFrame::pump();
    }
}

// A timeline view shown in a window tall enough for all its segments, its
// first frames drawn.
struct ShownLog {
    QWidget parent;
    AiAgentActivityLogWidget *log;

    explicit ShownLog(const AiWorkLogBlockInput &input)
    {
        parent.resize(400, 3000);
        log = new AiAgentActivityLogWidget(input, &parent);
        log->resize(400, 2800);
        parent.show();
        logFrames();
    }
};

// Counts the user layout changes that reach it, as the transcript list does.
class LogLayoutChangeCatcher : public QWidget {
public:
    int changes = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == AiChatUserLayoutChangeNotification::eventType()) {
            ++changes;
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
};

class WorkLogViewTest : public ::testing::Test {
protected:
    void SetUp() override { AiWorkLogExpansionStore::instance().clear(); }
    void TearDown() override { AiWorkLogExpansionStore::instance().clear(); }
    test::FakeClock clock;
};

} // namespace

TEST_F(WorkLogViewTest, TheHeaderOfAStreamingLogCountsUpEverySecond)
{
    AiWorkLogBlockInput input = logInput(QStringLiteral("streaming"), true);
    input.streamStartedAt = clock.nowMs() - 59'000;
    AiCollapsibleActivityLogWidget log(input, nullptr);
    EXPECT_EQ(log.headerText(), QStringLiteral("Show work log · 59s"));
    EXPECT_TRUE(log.isTicking());
    clock.advance(1000);
    EXPECT_EQ(log.headerText(), QStringLiteral("Show work log · 1m"));
    clock.advance(1000);
    EXPECT_EQ(log.headerText(), QStringLiteral("Show work log · 1m 1s"));

    // Sealed: the stored duration, and the clock stops.
    input.isStreaming = false;
    input.durationMs = 61'500;
    input.headerLabel = QStringLiteral("1 command");
    log.setInput(input, nullptr);
    EXPECT_FALSE(log.isTicking());
    EXPECT_EQ(log.headerText(), QStringLiteral("1 command · 1m 1s"));

    // Without a start time a streaming log shows no duration and runs no clock.
    AiCollapsibleActivityLogWidget unknown(logInput(QStringLiteral("streaming"), true), nullptr);
    EXPECT_EQ(unknown.headerText(), QStringLiteral("Show work log"));
    EXPECT_FALSE(unknown.isTicking());
}

TEST_F(WorkLogViewTest, AFinishedLogShowsItsStoredOrThinkingDuration)
{
    struct Case {
        const char *what;
        QString label;
        std::optional<qint64> durationMs;
        AiChatTimeline timeline;
        QString header;
    } cases[] = {
        {"stored hours", QStringLiteral("2 thoughts · 1 command"), 3'661'000, {},
         QStringLiteral("2 thoughts · 1 command · 1h 1m")},
        {"thinking only", QStringLiteral("  "), std::nullopt,
         {logThinking(QStringLiteral("a"), 1500), logThinking(QStringLiteral("b"), 2600)},
         QStringLiteral("Show work log · 4s")},
        {"nothing known", QStringLiteral("1 file change"), 0, {}, QStringLiteral("1 file change")},
    };
    for (const Case &c : cases) {
        AiWorkLogBlockInput input = logInput(QStringLiteral("a1"), false, c.timeline);
        input.headerLabel = c.label;
        input.durationMs = c.durationMs;
        AiCollapsibleActivityLogWidget log(input, nullptr);
        EXPECT_EQ(log.headerText(), c.header) << c.what;
    }
}

TEST_F(WorkLogViewTest, AStreamingLogStartsOpenAndAFinishedOneClosed)
{
    auto *trailing = new QWidget;
    trailing->setObjectName(QStringLiteral("summary"));
    AiCollapsibleActivityLogWidget finished(logInput(QStringLiteral("a1"), false, {logThinking(QStringLiteral("x"), 2000)}),
                                            trailing);
    EXPECT_TRUE(finished.isCollapsed());
    EXPECT_EQ(finished.timeline(), nullptr);
    EXPECT_EQ(finished.header()->chevron(), AiBlockHeaderWidget::Chevron::right);
    // The trailing view stands under the log, open or closed.
    EXPECT_EQ(finished.trailing(), trailing);
    EXPECT_EQ(trailing->parentWidget(), &finished);

    AiCollapsibleActivityLogWidget streaming(logInput(QStringLiteral("streaming"), true, {logThinking(QStringLiteral("x"), 2000)}),
                                             nullptr);
    EXPECT_FALSE(streaming.isCollapsed());
    ASSERT_NE(streaming.timeline(), nullptr);
    EXPECT_EQ(streaming.header()->chevron(), AiBlockHeaderWidget::Chevron::down);
}

// A tap on the header opens or closes the log, remembers the choice under the
// message and tells the transcript the user changed the layout.
TEST_F(WorkLogViewTest, ATapOnTheHeaderTogglesTheLogAndTellsTheTranscript)
{
    LogLayoutChangeCatcher list;
    auto *log = new AiCollapsibleActivityLogWidget(logInput(QStringLiteral("a1"), false, {logThinking(QStringLiteral("x"), 2000)}),
                                                  nullptr, &list);
    list.resize(400, 600);
    log->resize(400, 400);
    list.show();
    QTest::mouseClick(log->header(), Qt::LeftButton);
    EXPECT_FALSE(log->isCollapsed());
    EXPECT_NE(log->timeline(), nullptr);
    EXPECT_EQ(AiWorkLogExpansionStore::instance().expandedOrNull(QStringLiteral("a1")), true);
    EXPECT_EQ(list.changes, 1);
    QTest::mouseClick(log->header(), Qt::LeftButton);
    EXPECT_TRUE(log->isCollapsed());
    EXPECT_EQ(log->timeline(), nullptr);
    EXPECT_EQ(AiWorkLogExpansionStore::instance().expandedOrNull(QStringLiteral("a1")), false);
    EXPECT_EQ(list.changes, 2);
}

// The header is reached with Tab and acts on Space or Return, as a button.
TEST_F(WorkLogViewTest, TheHeaderIsReachedWithTabAndOpensTheLogOnSpaceOrReturn)
{
    LogLayoutChangeCatcher window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("Before"), &window);
    column->addWidget(before);
    auto *log = new AiCollapsibleActivityLogWidget(logInput(QStringLiteral("a1"), false, {logThinking(QStringLiteral("x"), 2000)}),
                                                  nullptr, &window);
    column->addWidget(log);
    window.resize(400, 600);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    test::pressOnKeyboard(window.windowHandle(), Qt::Key_Tab);
    ASSERT_TRUE(log->header()->hasFocus());
    test::pressOnKeyboard(window.windowHandle(), Qt::Key_Space);
    EXPECT_FALSE(log->isCollapsed());
    test::pressOnKeyboard(window.windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(log->isCollapsed());
    EXPECT_EQ(window.changes, 2);
}

// A header measures its title with what its font leaves to the widget's (the
// letter spacing): measured without it, the painted title was cut short.
TEST_F(WorkLogViewTest, AHeaderIsWideEnoughForItsTitleAsPainted)
{
    QWidget parent;
    QFont spaced = parent.font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    parent.setFont(spaced);
    AiBlockHeaderWidget::Look look;
    look.titleFont = QFont(parent.font().family());
    look.titleFont.setPixelSize(12);
    auto *header = new AiBlockHeaderWidget(look, &parent);
    const QString title = QStringLiteral("Thought for 1 second");
    header->setTitle(title);
    const QFont painted = look.titleFont.resolve(spaced);
    EXPECT_GE(header->sizeHint().width(), QFontMetrics(painted).horizontalAdvance(title));
    header->resize(header->sizeHint());
    EXPECT_EQ(header->shownTitle(), title);
}

// What the user chose on the streaming placeholder (the log re-opened after
// closing it, an explore group opened) holds for the sealed reply when the
// choice is at most 30 minutes old; an older one gives way to the defaults.
TEST_F(WorkLogViewTest, ChoicesOnThePlaceholderCarryOverToTheSealedReplyWithin30Minutes)
{
    const AiActivityItemList reads{logRead(QStringLiteral("lib/main.dart")), logRead(QStringLiteral("lib/app.dart"))};
    const AiChatTimeline timeline{logThinking(QStringLiteral("Look around"), 2000), logGroup(reads)};
    const QString slotKey = QStringLiteral("explore-group:0:explore:lib/main.dart:file:0");
    struct Case {
        qint64 ageMs;
        bool carried;
    } cases[] = {{10 * 60'000, true}, {30 * 60'000, true}, {30 * 60'000 + 1000, false}};
    for (const Case &c : cases) {
        AiWorkLogExpansionStore::instance().clear();
        AiCollapsibleActivityLogWidget placeholder(logInput(QStringLiteral("streaming"), true, timeline), nullptr);
        ASSERT_FALSE(placeholder.isCollapsed());
        QTest::mouseClick(placeholder.header(), Qt::LeftButton);
        QTest::mouseClick(placeholder.header(), Qt::LeftButton);
        ASSERT_FALSE(placeholder.isCollapsed());
        // The explore group stores its own toggle under its block key.
        AiWorkLogExpansionStore::instance().setExpanded(
            AiWorkLogExpansionStore::blockKey(slotKey, QStringLiteral("streaming")), true);
        clock.advance(c.ageMs);

        AiCollapsibleActivityLogWidget sealed(logInput(QStringLiteral("a1"), false, timeline), nullptr);
        EXPECT_EQ(sealed.isCollapsed(), !c.carried) << c.ageMs;
        EXPECT_EQ(AiWorkLogExpansionStore::instance().isExpanded(AiWorkLogExpansionStore::blockKey(slotKey, QStringLiteral("a1"))),
                  c.carried)
            << c.ageMs;
        if (c.carried) {
            // The sealed reply's feed reads the group as open.
            ASSERT_NE(sealed.timeline(), nullptr);
            AiTimelineSegment *segment = sealed.timeline()->segmentAt(1);
            ASSERT_NE(segment, nullptr);
            ASSERT_NE(segment->feed(), nullptr);
            EXPECT_EQ(segment->feed()->slotList().first().key, slotKey);
            EXPECT_EQ(segment->feed()->slotList().first().extent, 28 + 2 * 36 + 1 + 2);
        }
    }
}

// The live row's log is handed the sealed reply in place: its state is
// worked out again for the reply's own id.
TEST_F(WorkLogViewTest, ALogUpdatedWithTheSealedReplyIdStartsOverFromItsChoices)
{
    AiCollapsibleActivityLogWidget log(logInput(QStringLiteral("streaming"), true, {logThinking(QStringLiteral("x"), 2000)}),
                                       nullptr);
    ASSERT_FALSE(log.isCollapsed());
    log.setInput(logInput(QStringLiteral("a1"), false, {logThinking(QStringLiteral("x"), 2000)}), nullptr);
    EXPECT_TRUE(log.isCollapsed());
    EXPECT_EQ(log.objectName(), QStringLiteral("worklog-v3-a1"));
}

TEST_F(WorkLogViewTest, ActivitiesWithoutAGroupInTheTimelineFollowTheFirstThinking)
{
    AiWorkLogBlockInput input = logInput(QStringLiteral("a1"), false,
                                         {logCommentary(QStringLiteral("First I look.")),
                                          logThinking(QStringLiteral("Where is the cart?"), 2000),
                                          logCommentary(QStringLiteral("Then I change it.")),
                                          logThinking(QStringLiteral("Now the header."), 3000)});
    input.activities = {logCommand(QStringLiteral("cmd-1"), false)};
    const QList<AiChatTimelineKind> expected{AiChatTimelineKind::commentary, AiChatTimelineKind::thinking,
                                             AiChatTimelineKind::activities, AiChatTimelineKind::commentary,
                                             AiChatTimelineKind::thinking};
    EXPECT_EQ(logKinds(AiAgentActivityLogWidget::_assembleTimeline(input, std::nullopt)), expected);

    // Without any thinking the group goes last; with a group of its own the
    // timeline is left as it is.
    input.timeline = {logCommentary(QStringLiteral("Only prose."))};
    EXPECT_EQ(logKinds(AiAgentActivityLogWidget::_assembleTimeline(input, std::nullopt)),
              (QList<AiChatTimelineKind>{AiChatTimelineKind::commentary, AiChatTimelineKind::activities}));
    input.timeline = {logThinking(QStringLiteral("Plan"), 2000), logGroup({logRead(QStringLiteral("lib/a.dart"))})};
    const AiChatTimeline kept = AiAgentActivityLogWidget::_assembleTimeline(input, std::nullopt);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.at(1)->as<AiChatTimelineActivities>()->items.size(), 1);

    // An empty timeline falls back to the thinking text and the activities.
    input.timeline = {};
    input.combinedThinking = QStringLiteral("All my thoughts");
    EXPECT_EQ(logKinds(AiAgentActivityLogWidget::_assembleTimeline(input, std::nullopt)),
              (QList<AiChatTimelineKind>{AiChatTimelineKind::thinking, AiChatTimelineKind::activities}));
    EXPECT_EQ(AiAgentActivityLogWidget::segmentKeys(AiAgentActivityLogWidget::_assembleTimeline(input, std::nullopt)),
              (QList<QString>{QStringLiteral("thinking-0"), QString()}));
}

TEST_F(WorkLogViewTest, SegmentsAreShownByKindInSealedHostsWithTheirKeys)
{
    AiWorkLogBlockInput input = logInput(QStringLiteral("a1"), false,
                                         {logThinking(QStringLiteral("Where is the cart?"), 12'000),
                                          logGroup({logCommand(QStringLiteral("cmd-1"), false)}),
                                          logCommentary(QStringLiteral("Then I change it.")),
                                          logThinking(QStringLiteral("Now the header."), 3000),
                                          makeTimelineItem(AiChatTimelineMermaid{QStringLiteral("graph TD; A-->B")})});
    QWidget parent;
    parent.resize(400, 2000);
    auto *timeline = new AiAgentActivityLogWidget(input, &parent);
    timeline->resize(400, 1800);
    parent.show();
    logFrames();
    ASSERT_EQ(timeline->shownTimeline().size(), 5);
    AiTimelineSegment *first = timeline->segmentAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("a1-thinking-0"));
    ASSERT_NE(first->thinkingBlock(), nullptr);
    EXPECT_EQ(first->thinkingBlock()->headerText(), QStringLiteral("Thought for 12 seconds"));
    EXPECT_TRUE(first->host()->isSealed());
    EXPECT_NE(timeline->segmentAt(1)->feed(), nullptr);
    EXPECT_EQ(timeline->segmentAt(2)->objectName(), QStringLiteral("commentary-2"));
    ASSERT_NE(timeline->segmentAt(2)->commentaryBlock(), nullptr);
    EXPECT_EQ(timeline->segmentAt(2)->commentaryBlock()->shownText(), QStringLiteral("Then I change it."));
    EXPECT_EQ(timeline->segmentAt(3)->objectName(), QStringLiteral("a1-thinking-1"));
    EXPECT_EQ(timeline->segmentAt(4)->kind(), AiChatTimelineKind::mermaid);
    // Segments stand 4 pixels apart.
    const auto bottom = [&](int i) {
        QWidget *probe = timeline->column()->viewAt(i)->parentWidget();
        return probe->geometry().bottom() + 1;
    };
    EXPECT_EQ(timeline->column()->viewAt(1)->parentWidget()->y(), bottom(0) + 4);

    // Nothing to show, no segments.
    AiAgentActivityLogWidget empty(logInput(QStringLiteral("a1"), false));
    EXPECT_EQ(empty.column()->itemCount(), 0);
}

// Thoughts and activity rows start on one line, inset the same from the
// log's edge.
TEST_F(WorkLogViewTest, ThoughtsStartOnTheLineOfTheActivityRows)
{
    AiWorkLogBlockInput input = logInput(QStringLiteral("a1"), false,
                                         {logThinking(QStringLiteral("Where is the cart?"), 12'000),
                                          logGroup({logCommand(QStringLiteral("cmd-1"), false)}),
                                          logCommentary(QStringLiteral("Then I change it.")),
                                          logThinking(QStringLiteral("Now the header."), 3000)});
    QWidget parent;
    parent.resize(400, 2000);
    auto *timeline = new AiAgentActivityLogWidget(input, &parent);
    timeline->resize(400, 1800);
    parent.show();
    logFrames();
    const auto left = [&](QWidget *widget) { return widget->mapTo(timeline, QPoint(0, 0)).x(); };
    ASSERT_NE(timeline->segmentAt(1)->feed(), nullptr);
    const int feed = left(timeline->segmentAt(1)->feed());
    ASSERT_NE(timeline->segmentAt(0)->thinkingBlock(), nullptr);
    EXPECT_EQ(left(timeline->segmentAt(0)->thinkingBlock()), feed);
    ASSERT_NE(timeline->segmentAt(3)->thinkingBlock(), nullptr);
    EXPECT_EQ(left(timeline->segmentAt(3)->thinkingBlock()), feed);
}

// A growing reply is handed to the same log: its finished thinking, the
// feed's earlier slots and their cards keep their widgets; the thinking that
// stops without a recorded duration keeps the time it was seen running.
TEST_F(WorkLogViewTest, AGrowingReplyKeepsTheViewsOfItsFinishedParts)
{
    AiWorkLogBlockInput input = logInput(QStringLiteral("streaming"), true,
                                         {logThinking(QStringLiteral("Plan the cart"), 4000),
                                          logGroup({logCommand(QStringLiteral("cmd-1"), false),
                                                    logRead(QStringLiteral("lib/a.dart"))}),
                                          logThinking(QStringLiteral("Which file next?"), std::nullopt, true)});
    input.streamStartedAt = clock.nowMs();
    QWidget parent;
    parent.resize(400, 3000);
    AiMessageBlockFactory &factory = AiMessageBlockFactory::standard();
    QWidget *view = factory.workLog(input, nullptr, &parent);
    auto *log = qobject_cast<AiCollapsibleActivityLogWidget *>(view);
    ASSERT_NE(log, nullptr);
    view->resize(400, 2800);
    parent.show();
    logFrames();
    AiAgentActivityLogWidget *timeline = log->timeline();
    ASSERT_NE(timeline, nullptr);
    AiTimelineSegment *firstThinking = timeline->segmentAt(0);
    AiThinkingBlockWidget *firstBlock = firstThinking->thinkingBlock();
    AiTimelineSegment *feedSegment = timeline->segmentAt(1);
    QWidget *commandSlot = feedSegment->feed()->slotView(0);
    QWidget *commandCard = qobject_cast<AiSealedActivityHostWidget *>(commandSlot)->subtree();
    AiTimelineSegment *liveThinking = timeline->segmentAt(2);
    ASSERT_TRUE(firstThinking && firstBlock && commandSlot && commandCard && liveThinking);
    ASSERT_TRUE(liveThinking->isLive());
    EXPECT_EQ(liveThinking->thinkingBlock()->headerText(), QStringLiteral("Thinking"));
    clock.advance(75'000);
    EXPECT_EQ(liveThinking->thinkingBlock()->headerText(), QStringLiteral("Thinking for 1 minute"));

    // The thinking closed (no duration came with it), more work followed.
    input.timeline = {logThinking(QStringLiteral("Plan the cart"), 4000),
                      logGroup({logCommand(QStringLiteral("cmd-1"), false), logRead(QStringLiteral("lib/a.dart"))}),
                      logThinking(QStringLiteral("Which file next?"), std::nullopt, false),
                      logGroup({logRead(QStringLiteral("lib/b.dart")), logCommand(QStringLiteral("cmd-2"), true)}),
                      logCommentary(QStringLiteral("Running the analyzer."), true)};
    ASSERT_TRUE(factory.updateWorkLog(view, input, nullptr));
    logFrames();
    EXPECT_EQ(log->timeline(), timeline);
    ASSERT_EQ(timeline->shownTimeline().size(), 5);
    EXPECT_EQ(timeline->segmentAt(0), firstThinking);
    EXPECT_EQ(firstThinking->thinkingBlock(), firstBlock);
    EXPECT_EQ(timeline->segmentAt(1), feedSegment);
    EXPECT_EQ(feedSegment->feed()->slotView(0), commandSlot);
    EXPECT_EQ(qobject_cast<AiSealedActivityHostWidget *>(commandSlot)->subtree(), commandCard);
    EXPECT_EQ(timeline->segmentAt(2), liveThinking);
    EXPECT_FALSE(liveThinking->isLive());
    EXPECT_EQ(liveThinking->thinkingBlock()->headerText(), QStringLiteral("Thought for 1 minute"));
    ASSERT_NE(timeline->segmentAt(3), nullptr);
    ASSERT_NE(timeline->segmentAt(4), nullptr);
    EXPECT_TRUE(timeline->segmentAt(4)->isLive());

    // A view the factory did not make is not updated.
    QWidget stranger;
    EXPECT_FALSE(factory.updateWorkLog(&stranger, input, nullptr));
    delete view;
}

// The text after the last block grows tick by tick: the log shows what a
// fresh assembly of the new input shows, and keeps the views of everything
// before the tail. Two commentaries in a row are assembled into one.
TEST_F(WorkLogViewTest, TextGrowingAfterTheLastBlockShowsAsAFreshLogWouldAndKeepsTheViewsBeforeIt)
{
    const AiChatTimelineItemPtr thinking = logThinking(QStringLiteral("Plan the cart"), 4000);
    const AiChatTimelineItemPtr group = logGroup({logCommand(QStringLiteral("cmd-1"), false)});
    const AiChatTimelineItemPtr done = logCommentary(QStringLiteral("The cart is in place."));
    const struct {
        const char *name;
        AiChatTimeline before;
        AiChatTimeline after;
    } cases[] = {
        {"AfterAnActivityGroup", {thinking, group, logCommentary(QStringLiteral("Now the"), true)},
         {thinking, group, logCommentary(QStringLiteral("Now the checkout"), true)}},
        {"AfterAFinishedCommentary", {thinking, done, logCommentary(QStringLiteral("Next"), true)},
         {thinking, done, logCommentary(QStringLiteral("Next the totals"), true)}},
    };
    const auto texts = [](const AiChatTimeline &timeline) {
        QStringList out;
        for (const AiChatTimelineItemPtr &item : timeline) {
            const auto *commentary = item->as<AiChatTimelineCommentary>();
            out << (commentary ? commentary->text + (commentary->isLive ? QStringLiteral(" (live)") : QString())
                               : QString::number(int(item->kind())));
        }
        return out;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShownLog shown(logInput(QStringLiteral("streaming"), true, c.before));
        AiAgentActivityLogWidget *timeline = shown.log;
        const int tail = int(timeline->shownTimeline().size()) - 1;
        QList<AiTimelineSegment *> earlier;
        for (int i = 0; i < tail; ++i)
            earlier << timeline->segmentAt(i);

        const AiWorkLogBlockInput grown = logInput(QStringLiteral("streaming"), true, c.after);
        timeline->setInput(grown);
        logFrames();
        const AiChatTimeline fresh = AiAgentActivityLogWidget::_assembleTimeline(grown, std::nullopt);
        EXPECT_EQ(texts(timeline->shownTimeline()), texts(fresh));
        ASSERT_EQ(timeline->shownTimeline().size(), tail + 1);
        for (int i = 0; i < tail; ++i)
            EXPECT_EQ(timeline->segmentAt(i), earlier.at(i));
        AiTimelineSegment *last = timeline->segmentAt(tail);
        ASSERT_NE(last, nullptr);
        ASSERT_NE(last->commentaryBlock(), nullptr);
        EXPECT_TRUE(last->commentaryBlock()->shownText().endsWith(fresh.last()->as<AiChatTimelineCommentary>()->text));
    }
}

// A streaming log takes one addition at a time: an activity joining the last
// group, a live text after it, that text growing. Each update touches the one
// segment that changed; every other keeps its view and is not handed anything.
TEST_F(WorkLogViewTest, EachAdditionToAStreamingLogTouchesOnlyTheSegmentItChanges)
{
    AiChatTimeline finished;
    // Few enough segments that the column builds them all without a viewport.
    for (int round = 0; round < 3; ++round) {
        const QString n = QString::number(round);
        finished << logThinking(QStringLiteral("Plan step ") + n, 1200)
                 << logGroup({logCommand(QStringLiteral("cmd-") + n, false)})
                 << logCommentary(QStringLiteral("Step ") + n + QStringLiteral(" is done."));
    }
    const AiActivityItemPtr analyze = logCommand(QStringLiteral("cmd-analyze"), false);
    const AiChatTimeline base = finished + AiChatTimeline{logGroup({analyze})};
    const AiChatTimeline joined =
        finished + AiChatTimeline{logGroup({analyze, logCommand(QStringLiteral("cmd-test"), true)})};
    const struct {
        const char *name;
        AiChatTimeline timeline;
        qsizetype changedAt;
        bool group;
    } steps[] = {
        {"AnActivityJoinsTheLastGroup", joined, joined.size() - 1, true},
        {"ALiveTextFollows", joined + AiChatTimeline{logCommentary(QStringLiteral("Now the"), true)}, joined.size(),
         false},
        {"TheLiveTextGrows", joined + AiChatTimeline{logCommentary(QStringLiteral("Now the checkout"), true)},
         joined.size(), false},
    };

    QWidget parent;
    parent.resize(400, 3000);
    auto *log = new AiAgentActivityLogWidget(logInput(QStringLiteral("streaming"), true, base), &parent);
    log->resize(400, 2800);
    parent.show();
    logFrames();
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        QList<AiTimelineSegment *> before;
        for (qsizetype i = 0; i < log->shownTimeline().size(); ++i)
            before << log->segmentAt(int(i));
        const AiActivityFeedWidget *lastFeed = before.last() ? before.last()->feed() : nullptr;
        QWidget *firstSlot = lastFeed ? lastFeed->slotView(0) : nullptr;

        log->setInput(logInput(QStringLiteral("streaming"), true, step.timeline));
        logFrames();
        EXPECT_EQ(logKinds(log->shownTimeline()), logKinds(step.timeline));
        EXPECT_EQ(log->segmentsChangedSinceUpdate(), 1);
        for (qsizetype i = 0; i < step.changedAt; ++i) {
            ASSERT_NE(before.at(i), nullptr);
            EXPECT_EQ(log->segmentAt(int(i)), before.at(i)) << "segment " << i;
        }
        AiTimelineSegment *changed = log->segmentAt(int(step.changedAt));
        ASSERT_NE(changed, nullptr);
        if (step.group) {
            // The group that took an activity keeps the tile it had.
            ASSERT_NE(changed->feed(), nullptr);
            EXPECT_EQ(changed->feed()->slotView(0), firstSlot);
            EXPECT_NE(changed->feed()->slotView(1), nullptr);
        } else {
            ASSERT_NE(changed->commentaryBlock(), nullptr);
            const auto *tail = step.timeline.last()->as<AiChatTimelineCommentary>();
            EXPECT_TRUE(changed->commentaryBlock()->shownText().endsWith(tail->text));
        }
    }
}

// A full parse of a streaming reply makes every item of its timeline anew.
// The items equal to the ones shown keep their segments untouched; only the
// one that changed is handed its new item.
TEST_F(WorkLogViewTest, AFullParseThatMakesEveryItemAnewTouchesOnlyTheChangedSegment)
{
    const auto timeline = [](const QString &lastText) {
        AiChatTimeline items;
        for (int round = 0; round < 3; ++round) {
            const QString n = QString::number(round);
            items << logThinking(QStringLiteral("Plan step ") + n, 1200)
                  << logGroup({logCommand(QStringLiteral("cmd-") + n, false), logRead(QStringLiteral("lib/") + n)})
                  << logCommentary(QStringLiteral("Step ") + n + QStringLiteral(" is done."));
        }
        items << logCommentary(lastText, true);
        return items;
    };
    ShownLog shown(logInput(QStringLiteral("m1"), true, timeline(QStringLiteral("Now"))));
    AiAgentActivityLogWidget *log = shown.log;
    QList<AiTimelineSegment *> before;
    for (qsizetype i = 0; i < log->shownTimeline().size(); ++i)
        before << log->segmentAt(int(i));
    const AiChatTimeline first = log->shownTimeline();

    const AiWorkLogBlockInput parsed = logInput(QStringLiteral("m1"), true, timeline(QStringLiteral("Now the cart")));
    log->setInput(parsed);
    logFrames();
    const AiChatTimeline fresh = AiAgentActivityLogWidget::_assembleTimeline(parsed, std::nullopt);
    ASSERT_EQ(log->shownTimeline().size(), fresh.size());
    EXPECT_EQ(log->segmentsChangedSinceUpdate(), 1);
    const qsizetype last = fresh.size() - 1;
    for (qsizetype i = 0; i < last; ++i) {
        EXPECT_EQ(log->shownTimeline().at(i), first.at(i)) << "item " << i;
        EXPECT_EQ(log->segmentAt(int(i)), before.at(i)) << "segment " << i;
    }
    ASSERT_NE(log->segmentAt(int(last)), nullptr);
    ASSERT_NE(log->segmentAt(int(last))->commentaryBlock(), nullptr);
    EXPECT_TRUE(log->segmentAt(int(last))->commentaryBlock()->shownText().endsWith(QStringLiteral("Now the cart")));
}

// What follows the last block changes tick by tick: thinking grows or
// closes, a live text is sealed when thinking opens, a diagram arrives. The
// log shows what a fresh assembly of the new input shows, with the same
// thinking keys, and keeps the segments of everything before the change;
// where the change joins the text before it, or an activity or file change
// is in it, the whole log is assembled again and still shows the same.
TEST_F(WorkLogViewTest, AChangingTailShowsAsAFreshLogWouldAndKeepsTheSegmentsBeforeIt)
{
    const AiChatTimelineItemPtr plan = logThinking(QStringLiteral("Plan the cart"), 4000);
    const AiChatTimelineItemPtr group = logGroup({logCommand(QStringLiteral("cmd-1"), false)});
    const AiChatTimelineItemPtr note = logCommentary(QStringLiteral("The cart is in place."));
    const AiChatTimelineItemPtr liveNote = logCommentary(QStringLiteral("Now the"), true);
    const AiChatTimelineItemPtr diagram = makeTimelineItem(AiChatTimelineMermaid{QStringLiteral("graph TD\n  A --> B")});
    const AiChatTimeline head{plan, group};
    const struct {
        const char *name;
        AiChatTimeline before;
        AiChatTimeline after;
        // Segments before it keep their views.
        qsizetype keptBefore;
    } cases[] = {
        {"OpenThinkingGrows", head + AiChatTimeline{logThinking(QStringLiteral("Which"), std::nullopt, true)},
         head + AiChatTimeline{logThinking(QStringLiteral("Which file next?"), std::nullopt, true)}, 2},
        {"ThinkingCloses", head + AiChatTimeline{logThinking(QStringLiteral("Which file?"), std::nullopt, true)},
         head + AiChatTimeline{logThinking(QStringLiteral("Which file?"), 900, false)}, 2},
        {"ALiveTextIsSealedAsThinkingOpens", head + AiChatTimeline{liveNote},
         head + AiChatTimeline{logCommentary(QStringLiteral("Now the cart."), false),
                               logThinking(QString(), std::nullopt, true)}, 2},
        {"ADiagramFollowsText", head + AiChatTimeline{note},
         head + AiChatTimeline{note, diagram, logCommentary(QStringLiteral("Drawn"), true)}, 3},
        {"ThinkingAfterThinkingIsJoined", AiChatTimeline{group, plan},
         AiChatTimeline{group, plan, logThinking(QStringLiteral("More"), std::nullopt, true)}, 1},
        {"TextAfterTextIsJoined", head + AiChatTimeline{note},
         head + AiChatTimeline{note, logCommentary(QStringLiteral("And the totals."), true)}, 2},
        {"AnActivityInTheTail", head + AiChatTimeline{liveNote},
         head + AiChatTimeline{logCommentary(QStringLiteral("Now the"), false),
                               logGroup({logCommand(QStringLiteral("cmd-2"), true)})}, 2},
        {"TheTextShrinksAway", head + AiChatTimeline{note, liveNote}, head + AiChatTimeline{note}, 2},
    };
    const auto shape = [](const AiChatTimeline &timeline) {
        QStringList out;
        for (const AiChatTimelineItemPtr &item : timeline) {
            if (const auto *t = item->as<AiChatTimelineThinking>())
                out << QStringLiteral("thinking:") + t->text + (t->isOpen ? QStringLiteral(" (open)") : QString());
            else if (const auto *c = item->as<AiChatTimelineCommentary>())
                out << QStringLiteral("text:") + c->text + (c->isLive ? QStringLiteral(" (live)") : QString());
            else if (const auto *m = item->as<AiChatTimelineMermaid>())
                out << QStringLiteral("diagram:") + m->source;
            else
                out << QStringLiteral("activities:") + QString::number(item->as<AiChatTimelineActivities>()->items.size());
        }
        return out;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ShownLog shown(logInput(QStringLiteral("m1"), true, c.before));
        AiAgentActivityLogWidget *log = shown.log;
        QList<AiTimelineSegment *> earlier;
        for (qsizetype i = 0; i < c.keptBefore; ++i)
            earlier << log->segmentAt(int(i));

        const AiWorkLogBlockInput next = logInput(QStringLiteral("m1"), true, c.after);
        log->setInput(next);
        logFrames();
        const AiChatTimeline fresh = AiAgentActivityLogWidget::_assembleTimeline(next, std::nullopt);
        EXPECT_EQ(shape(log->shownTimeline()), shape(fresh));
        const QList<QString> keys = AiAgentActivityLogWidget::segmentKeys(fresh);
        for (qsizetype i = 0; i < fresh.size(); ++i) {
            AiTimelineSegment *segment = log->segmentAt(int(i));
            ASSERT_NE(segment, nullptr) << "segment " << i;
            if (fresh.at(i)->as<AiChatTimelineThinking>()) {
                EXPECT_EQ(segment->objectName(), QStringLiteral("m1-") + keys.at(i)) << "segment " << i;
            }
        }
        for (qsizetype i = 0; i < c.keptBefore; ++i) {
            ASSERT_NE(earlier.at(i), nullptr);
            EXPECT_EQ(log->segmentAt(int(i)), earlier.at(i)) << "segment " << i;
        }
    }
}

namespace {

class LiveThinkingLogTest : public test::AssistantFixture {
public:
    LiveThinkingLogTest()
    {
        AiWorkLogExpansionStore::instance().clear();
        session = assistant().core().ensureTurnSession(QStringLiteral("A"));
        selectChat(assistant(), QStringLiteral("A"));
        session->setStreaming(true);
        session->setActiveTurn(true);
    }
    ~LiveThinkingLogTest() override { AiWorkLogExpansionStore::instance().clear(); }

    // The live display of the turn, with the thinking still open.
    void publishOpenThinking(const QString &open)
    {
        ParsedAiChatDisplay display = ParsedAiChatDisplay::empty(true);
        display.openThinking = open;
        display.isThinkingOpen = true;
        session->replaceStreamDisplay(display);
        assistant().streamSurface().notifyListeners();
    }

    std::shared_ptr<TurnSession> session;
};

} // namespace

// An open thinking segment shows the item's text with the open text of the
// running turn, and its clock runs from when the turn started thinking.
TEST_F(LiveThinkingLogTest, AnOpenThinkingSegmentFollowsTheLiveReply)
{
    session->noteThinkingStartedAt(clock.nowMs() - 5000);
    publishOpenThinking(QStringLiteral("Checking the routes"));
    AiWorkLogBlockInput input = logInput(QStringLiteral("streaming"), true,
                                         {logThinking(QStringLiteral("Looking at the cart."), std::nullopt, true)});
    input.thinkingOpen = true;
    input.assistant = &assistant();
    AiCollapsibleActivityLogWidget log(input, nullptr);
    ASSERT_NE(log.timeline(), nullptr);
    AiTimelineSegment *segment = log.timeline()->segmentAt(0);
    ASSERT_NE(segment, nullptr);
    ASSERT_TRUE(segment->isLive());
    AiThinkingBlockWidget *block = segment->thinkingBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->prose(), QStringLiteral("Looking at the cart.\n\nChecking the routes"));
    EXPECT_EQ(block->headerText(), QStringLiteral("Thinking for 5 seconds"));

    // Each refresh of the live reply reaches the same block.
    publishOpenThinking(QStringLiteral("Checking the routes and the cart screen"));
    EXPECT_EQ(segment->thinkingBlock(), block);
    EXPECT_EQ(block->prose(), QStringLiteral("Looking at the cart.\n\nChecking the routes and the cart screen"));
    // Open text the item already ends with is not added twice.
    publishOpenThinking(QStringLiteral("the cart."));
    EXPECT_EQ(block->prose(), QStringLiteral("Looking at the cart."));
    clock.advance(1000);
    EXPECT_EQ(block->headerText(), QStringLiteral("Thinking for 6 seconds"));
}
