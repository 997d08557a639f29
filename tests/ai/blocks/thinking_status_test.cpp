/*
 * Exercises the blocks that show an assistant's thinking, commentary, to-do steps and status line.
 * Small builders make the inputs; the tests then construct a widget, move a fake clock, click a
 * header or pass in new inputs, and read the visible result back. Thinking blocks keep their fold
 * state in the singleton AiWorkLogExpansionStore under message id and block id, so their fixture
 * empties it around each test. The clock drives both the elapsed seconds in headers and the typing
 * out of live prose, so no test waits in real time.
 */
#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"
#include "app/ai/blocks/ai_block_header_widget.h"
#include "app/ai/blocks/ai_commentary_block_widget.h"
#include "app/ai/blocks/ai_status_line_widget.h"
#include "app/ai/blocks/ai_status_step_rows_widget.h"
#include "app/ai/blocks/ai_status_steps_widget.h"
#include "app/ai/blocks/ai_tap_row_widget.h"
#include "app/ai/blocks/ai_thinking_block_widget.h"
#include "app/ai/blocks/ai_work_log_colors.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/core/after_frame.h"
#include "app/ui/orvane_shimmer.h"
#include "tests/fixtures/fake_clock.h"

#include <QTest>

#include <memory>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The ids are fixed, so the blocks made here share the store key "a1::thinking-0". A choice saved
// for one would therefore apply to the next one built in the same test.
AiThinkingBlockInputs thinkInputs(const QString &text, bool live, std::optional<qint64> durationMs = std::nullopt,
                                  std::optional<qint64> startTime = std::nullopt)
{
    AiThinkingBlockInputs inputs;
    inputs.text = text;
    inputs.live = live;
    inputs.durationMs = durationMs;
    inputs.startTime = startTime;
    inputs.messageId = QStringLiteral("a1");
    inputs.blockId = QStringLiteral("thinking-0");
    return inputs;
}

QList<AiStatusStep> thinkSteps(std::initializer_list<const char *> looks)
{
    // 'd' done, 's' skipped, 'a' active, 'p' pending.
    QList<AiStatusStep> steps;
    int n = 0;
    for (const char *look : looks) {
        AiStatusStep step;
        // Counting starts at 1, so the label names the position in the list: the fourth entry is
        // "Step 4".
        step.label = QStringLiteral("Step %1").arg(++n);
        step.isDone = *look == 'd';
        step.isSkipped = *look == 's';
        // A pending step is one with none of the three flags set; 'p' matches no comparison and
        // ends up there.
        step.isActive = *look == 'a';
        steps << step;
    }
    return steps;
}

// Stands in as the parent of the blocks and counts the layout change notifications that reach it.
class ThinkLayoutChangeCatcher : public QWidget {
public:
    int changes = 0;

protected:
    bool event(QEvent *event) override
    {
        // The notification is a custom event without a QWidget handler of its own, so it has to be
        // picked out here. Other events must go on to QWidget, or the widget would stop handling
        // things such as show and resize.
        if (event->type() == AiChatUserLayoutChangeNotification::eventType()) {
            ++changes;
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
};

class ThinkingBlockTest : public ::testing::Test {
protected:
    // The store is one instance for the whole process, so a fold choice left by another test would
    // change how a block opens here.
    void SetUp() override { AiWorkLogExpansionStore::instance().clear(); }
    void TearDown() override { AiWorkLogExpansionStore::instance().clear(); }
    test::FakeClock clock;
};

} // namespace

TEST_F(ThinkingBlockTest, ALiveBlockAddsTheRunningTimeToItsStoredDuration)
{
    // The stored 5000 ms and the 3000 ms since the start time add up to 8 seconds.
    AiThinkingBlockWidget block(thinkInputs(QStringLiteral("Looking at the cart"), true, 5000, clock.nowMs() - 3000));
    EXPECT_EQ(block.headerText(), QStringLiteral("Thinking for 8 seconds"));
    EXPECT_TRUE(block.isTicking());
    clock.advance(1000);
    EXPECT_EQ(block.headerText(), QStringLiteral("Thinking for 9 seconds"));
    clock.advance(1000);
    EXPECT_EQ(block.headerText(), QStringLiteral("Thinking for 10 seconds"));

    // Under a second of thinking: no number yet; sealed without any, briefly.
    AiThinkingBlockWidget fresh(thinkInputs(QStringLiteral("x"), true));
    EXPECT_EQ(fresh.headerText(), QStringLiteral("Thinking"));
    AiThinkingBlockWidget brief(thinkInputs(QStringLiteral("x"), false));
    EXPECT_EQ(brief.headerText(), QStringLiteral("Thought briefly"));
    EXPECT_FALSE(brief.isTicking());
}

TEST_F(ThinkingBlockTest, ABlockThatStopsWithoutADurationKeepsItsTimeAndText)
{
    // Neither a duration nor a start time is given, so the block has to measure from its own
    // creation: 75 seconds, shown as 1 minute.
    AiThinkingBlockWidget block(thinkInputs(QStringLiteral("First idea"), true));
    clock.advance(75'000);
    // Text and live flag change in the same call. The block was still live before it, so the
    // refined text is accepted as the last one.
    block.setInputs(thinkInputs(QStringLiteral("First idea, refined"), false));
    EXPECT_EQ(block.headerText(), QStringLiteral("Thought for 1 minute"));
    EXPECT_FALSE(block.isTicking());
    EXPECT_EQ(block.prose(), QStringLiteral("First idea, refined"));

    // Once sealed, the block ignores both the clock and new text. Had it kept counting, 135
    // seconds would read as 2 minutes.
    clock.advance(60'000);
    block.setInputs(thinkInputs(QStringLiteral("Something else entirely"), false));
    EXPECT_EQ(block.headerText(), QStringLiteral("Thought for 1 minute"));
    EXPECT_EQ(block.prose(), QStringLiteral("First idea, refined"));

    // A block that takes the place of this one goes on from it.
    AiThinkingBlockWidget next(thinkInputs(QStringLiteral("Another text"), false), &block);
    EXPECT_EQ(next.headerText(), QStringLiteral("Thought for 1 minute"));
    EXPECT_EQ(next.prose(), QStringLiteral("First idea, refined"));

    // A recorded duration wins over the time seen running.
    AiThinkingBlockWidget timed(thinkInputs(QStringLiteral("x"), true));
    clock.advance(75'000);
    // The measured 75 seconds would give 1 minute, so "2 minutes" can only come from the recorded
    // 130 seconds.
    timed.setInputs(thinkInputs(QStringLiteral("x"), false, 130'000));
    EXPECT_EQ(timed.headerText(), QStringLiteral("Thought for 2 minutes"));
}

TEST_F(ThinkingBlockTest, LongThinkingIsCutAt32000Characters)
{
    const QString text = QString(40'000, QLatin1Char('a'));
    const QString expected = QString(32'000, QLatin1Char('a')) + QStringLiteral("…");
    EXPECT_EQ(AiThinkingBlockWidget::_trimmedProse(text), expected);
    // Trailing blanks go before the length is checked: 32,003 characters shrink to 32,000 and get
    // no ellipsis. Cutting first would add one.
    EXPECT_EQ(AiThinkingBlockWidget::_trimmedProse(QString(32'000, QLatin1Char('b')) + QStringLiteral("   ")),
              QString(32'000, QLatin1Char('b')));

    // Has to be set before the block is built, since the block takes its initial fold state from
    // the store and a folded one shows no text.
    AiWorkLogExpansionStore::instance().setExpanded(QStringLiteral("a1::thinking-0"), true);
    AiThinkingBlockWidget block(thinkInputs(text, false, 4000));
    ASSERT_TRUE(block.isExpanded());
    EXPECT_EQ(block.shownText(), expected);
}

TEST_F(ThinkingBlockTest, OnlyABlockWithProseOpensOnATap)
{
    ThinkLayoutChangeCatcher list;
    // Both blocks are owned by the list through Qt's parent link and are deleted with it.
    auto *blank = new AiThinkingBlockWidget(thinkInputs(QStringLiteral("  \n "), false, 4000), &list);
    auto *prose = new AiThinkingBlockWidget(thinkInputs(QStringLiteral("Para one.\n\n\n  \nPara two."), false, 4000), &list);
    prose->move(0, 100);
    list.resize(400, 400);
    list.show();

    EXPECT_FALSE(blank->hasProse());
    EXPECT_EQ(blank->header()->chevron(), AiBlockHeaderWidget::Chevron::none);
    EXPECT_FALSE(blank->header()->isTappable());
    // A click on a header without prose must leave no trace: no expansion and no layout
    // notification to the list.
    QTest::mouseClick(blank->header(), Qt::LeftButton);
    EXPECT_FALSE(blank->isExpanded());
    EXPECT_EQ(list.changes, 0);

    EXPECT_EQ(prose->header()->chevron(), AiBlockHeaderWidget::Chevron::right);
    EXPECT_EQ(prose->shownText(), QString());
    QTest::mouseClick(prose->header(), Qt::LeftButton);
    EXPECT_TRUE(prose->isExpanded());
    EXPECT_EQ(prose->header()->chevron(), AiBlockHeaderWidget::Chevron::down);
    // Paragraphs stand exactly one blank line apart.
    EXPECT_EQ(prose->shownText(), QStringLiteral("Para one.\n\nPara two."));
    // The key matches the ids set in thinkInputs, so a block rebuilt for the same message opens in
    // the chosen state.
    EXPECT_EQ(AiWorkLogExpansionStore::instance().expandedOrNull(QStringLiteral("a1::thinking-0")), true);
    // One toggle sends exactly one notification; the earlier click on the blank block added none.
    EXPECT_EQ(list.changes, 1);
    EXPECT_NE(prose->findChild<QWidget *>(QStringLiteral("thinking-prose-panel")), nullptr);
}

TEST(CommentaryBlockTest, ProseIsCappedAt4000AndBlankProseShowsNothing)
{
    test::FakeClock clock;
    EXPECT_EQ(AiCommentaryBlockWidget::_trim(QString(4500, QLatin1Char('c'))), QString(4000, QLatin1Char('c')) + QStringLiteral("…"));
    EXPECT_EQ(AiCommentaryBlockWidget::_trim(QStringLiteral("  short  ")), QStringLiteral("short"));

    AiCommentaryBlockWidget blank(QStringLiteral(" \n "), false);
    // Blank prose builds no reveal at all and asks for zero height, so the block takes up no room
    // in the list.
    EXPECT_EQ(blank.reveal(), nullptr);
    EXPECT_EQ(blank.sizeHint().height(), 0);

    // Sealed prose shows at once; live prose is typed out.
    AiCommentaryBlockWidget sealed(QStringLiteral("Updated the card."), false);
    EXPECT_EQ(sealed.visibleText(), QStringLiteral("Updated the card."));
    const QString longText = QString(200, QLatin1Char('w'));
    AiCommentaryBlockWidget live(longText, true);
    // Live typing does not begin from nothing: of 200 characters, 104 are visible at once, and two
    // seconds of clock time bring out the rest.
    EXPECT_EQ(live.visibleText().size(), 104);
    clock.advance(2000);
    EXPECT_EQ(live.visibleText(), longText);
}

TEST(StatusStepsCardTest, TitleCountsFinishedStepsAndTheFoldedCardNamesTheLastActiveOne)
{
    test::FakeClock clock;
    // While nothing is finished the title gives only the total, without a "0/5".
    EXPECT_EQ(AiStatusStepsWidget::titleFor(thinkSteps({"p", "a", "p", "a", "p"})), QStringLiteral("To-do · 5"));
    // Skipped steps count as finished, so two done and one skipped out of five give 3/5. Steps 2
    // and 4 are both active, which lets the folded subtitle prove that it picks the later one.
    AiStatusStepsWidget card(thinkSteps({"d", "a", "s", "a", "d"}), true);
    EXPECT_EQ(card.titleText(), QStringLiteral("To-do · 3/5"));
    EXPECT_TRUE(card.isExpanded());
    EXPECT_EQ(card.subtitleText(), QString());
    // The card itself is not shown in this test, so isVisible() would be false either way.
    // isHidden() reports whether the rows were hidden themselves.
    EXPECT_FALSE(card.rows()->isHidden());

    EXPECT_EQ(card.header()->chevron(), AiBlockHeaderWidget::Chevron::up);
    QTest::mouseClick(card.header(), Qt::LeftButton);
    EXPECT_FALSE(card.isExpanded());
    EXPECT_EQ(card.header()->chevron(), AiBlockHeaderWidget::Chevron::down);
    EXPECT_TRUE(card.rows()->isHidden());
    EXPECT_EQ(card.subtitleText(), QStringLiteral("Step 4"));
    // Other steps: the state stays folded.
    card.setSteps(thinkSteps({"d", "d", "a", "p", "p"}), true);
    EXPECT_FALSE(card.isExpanded());
    EXPECT_EQ(card.subtitleText(), QStringLiteral("Step 3"));
    // With no active step the subtitle is empty even though the card is still folded.
    card.setSteps(thinkSteps({"d", "d", "p"}), true);
    EXPECT_EQ(card.subtitleText(), QString());
    QTest::mouseClick(card.header(), Qt::LeftButton);
    EXPECT_TRUE(card.isExpanded());

    // No steps, no card.
    QWidget parent;
    // The parent matters: a top-level widget that was not shown reports isHidden() anyway, while a
    // child of an unshown parent does so only when it was hidden explicitly.
    auto *empty = new AiStatusStepsWidget({}, true, &parent);
    EXPECT_TRUE(empty->isHidden());
}

TEST(StatusStepsCardTest, EachStepShowsItsMarkAndLook)
{
    test::FakeClock clock;
    const QList<AiStatusStep> steps = thinkSteps({"d", "s", "a", "p"});
    AiStatusStepRowsWidget streaming(steps, true);
    const QList<AiStatusStepRowsWidget::ShownRow> rows = streaming.shownRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(0).icon, AiStepIconKind::done);
    EXPECT_EQ(rows.at(0).color, AiWorkLogColors::mutedText);
    EXPECT_EQ(rows.at(1).icon, AiStepIconKind::skipped);
    EXPECT_EQ(rows.at(1).text, QStringLiteral("Step 2 (skipped)"));
    EXPECT_TRUE(rows.at(1).struckThrough);
    EXPECT_EQ(rows.at(2).icon, AiStepIconKind::busy);
    EXPECT_EQ(rows.at(2).color, AiWorkLogColors::primaryText);
    EXPECT_EQ(rows.at(3).icon, AiStepIconKind::pending);
    EXPECT_EQ(rows.at(3).color, AiWorkLogColors::secondaryText);
    // Only the active step has a moving mark, and only while streaming; the same steps give a
    // count of 0 below.
    EXPECT_EQ(streaming.busyMarkCount(), 1);

    // Once the reply stops streaming an active step is an empty circle.
    AiStatusStepRowsWidget finished(steps, false);
    EXPECT_EQ(finished.shownRows().at(2).icon, AiStepIconKind::pending);
    EXPECT_EQ(finished.busyMarkCount(), 0);
    EXPECT_TRUE(finished.findChildren<OrvaneBusyMark *>().isEmpty());

    // Rows stand 6 pixels apart; a long label wraps onto more lines.
    const int oneLine = AiStatusStepRowsWidget(thinkSteps({"p"}), false).heightForWidth(400);
    // Two rows are two single heights plus one gap. The tolerance of 1 pixel leaves room for
    // rounding.
    EXPECT_NEAR(AiStatusStepRowsWidget(thinkSteps({"p", "p"}), false).heightForWidth(400), 2 * oneLine + 6, 1);
    QList<AiStatusStep> wordy = thinkSteps({"p"});
    // Turns 40 letters into 40 separate words, so the label has spaces to break at when only 120
    // pixels are given.
    wordy.first().label = QStringLiteral("Read ") + QString(40, QLatin1Char('x')).replace(QLatin1String("x"), QLatin1String("word "));
    EXPECT_GT(AiStatusStepRowsWidget(wordy, false).heightForWidth(120), oneLine);
}

// A plan's step is laid out without shaping its text where it surely fits
// on one line. The same text followed by a zero-width space is always
// shaped; at every width both cards stand equally tall, so the short road
// never keeps on one line a text that wraps.
TEST(StatusStepsCardTest, AStepLaidOutWithoutShapingStandsAsTallAsItsShapedText)
{
    // The samples mix wide and narrow letters, accented letters and pairs that fonts usually kern,
    // since a width estimated without shaping could go wrong on these.
    const QStringList texts{QStringLiteral("Update lib/cart/cart_473.dart"), QStringLiteral("WWWW MMMM wwww mmmm"),
                            QStringLiteral("R\u00e9glage \u00c6\u00d8\u00c5 \u00f1 \u00df"),
                            QStringLiteral("AVAVAV To Ty Wa Yo"), QStringLiteral("iiii llll .... ||||")};
    // Returns a pointer because a QWidget cannot be copied. The two cards of a pair differ only in
    // their label.
    const auto card = [](const QString &label) {
        QList<AiStatusStep> steps = thinkSteps({"p"});
        steps.first().label = label;
        return std::make_unique<AiStatusStepRowsWidget>(steps, false);
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto plain = card(text);
        const auto shaped = card(text + QChar(0x200B));
        // At 2000 pixels these short texts fit on one line, which gives the height that marks a
        // wrap below.
        const int oneLine = plain->heightForWidth(2000);
        bool wrapped = false;
        for (int width = 40; width <= 400; ++width) {
            ASSERT_EQ(plain->heightForWidth(width), shaped->heightForWidth(width)) << "width " << width;
            // Equal heights would prove little if the text never wrapped, so at least one width
            // must break it, while 400 pixels must hold it on one line. The range thus crosses the
            // point where the two ways could disagree.
            wrapped = wrapped || plain->heightForWidth(width) > oneLine;
        }
        EXPECT_TRUE(wrapped);
        EXPECT_EQ(plain->heightForWidth(400), oneLine);
    }
}

TEST(StatusLineTest, MarkAndLabelFollowTheStatus)
{
    test::FakeClock clock;
    AiStatusLineWidget line(AiStatusActivity{QStringLiteral("Verifying"), true, false}, true);
    EXPECT_EQ(line.labelText(), QStringLiteral("Verifying"));
    EXPECT_EQ(line.iconKind(), AiStepIconKind::busy);
    EXPECT_NE(line.busyMark(), nullptr);
    // The same widget is reused, so the change of status has to take away the busy mark it already
    // had.
    line.setStatus(AiStatusActivity{QStringLiteral("Verified"), false, true}, true);
    EXPECT_EQ(line.iconKind(), AiStepIconKind::statusDone);
    EXPECT_EQ(line.busyMark(), nullptr);
    // The same status as at the start, but with the second argument false, gives the idle mark in
    // place of the busy one.
    line.setStatus(AiStatusActivity{QStringLiteral("Verifying"), true, false}, false);
    EXPECT_EQ(line.iconKind(), AiStepIconKind::statusIdle);
}
