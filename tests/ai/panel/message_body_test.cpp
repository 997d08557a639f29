/*
 * Tests how an assistant reply is shown, from the body widget up to the cached row of a stored
 * reply and the live row of a running turn. The body cases build inputs by hand, count the blocks
 * asked of a factory and compare widget addresses to tell an update in place from a rebuild. The
 * cached row cases give the display cache a parse runner whose results stay open until the test
 * ends them, so the test sets the order of arrival. The live row cases change a turn session and
 * then notify. Deferred work waits for frames the test pumps by hand.
 */
#include "app/ai/blocks/ai_agent_activity_log_widget.h"
#include "app/ai/blocks/ai_collapsible_activity_log_widget.h"
#include "app/ai/blocks/ai_commentary_block_widget.h"
#include "app/ai/blocks/ai_markdown_style_sheet.h"
#include "app/ai/blocks/ai_markdown_summary_widget.h"
#include "app/ai/blocks/ai_message_block_factory.h"
#include "app/ai/blocks/ai_block_header_widget.h"
#include "app/ai/blocks/ai_status_steps_widget.h"
#include "app/ai/blocks/ai_stream_subtree_cache_widget.h"
#include "app/ai/blocks/ai_timeline_segment.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/markup/ai_stream_display_parse.h"
#include "app/ai/panel/ai_assistant_message_body.h"
#include "app/ai/panel/ai_assistant_message_shell.h"
#include "app/ai/panel/ai_cached_message_content_widget.h"
#include "app/ai/panel/ai_streaming_message_content_widget.h"
#include "app/ai/panel/ai_turn_progress_strip.h"
#include "app/ai/sessions/turn_session.h"
#include "app/core/after_frame.h"
#include "app/core/errors.h"
#include "app/ui/orvane_rich_text_view.h"
#include "tests/fixtures/assistant_fixture.h"
#include "tests/fixtures/fake_clock.h"

#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPromise>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <qcoro/qcorofuture.h>

#include <functional>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The standard views, with a count of every block the body asked for.
class CountingBlockFactory : public AiMessageBlockFactory {
public:
    // Keyed by a short block name. A kind that was never asked for has no entry, so value() reads
    // 0 for it, while a comparison of the whole map also catches a kind that should not be there.
    QMap<QString, int> made;

    // Like the other overrides, this counts the request and then hands it to the base class, so
    // the body under test still gets real widgets that can be searched, clicked and measured.
    QWidget *statusSteps(const QList<AiStatusStep> &steps, bool isStreaming, QWidget *parent) override
    {
        ++made[QStringLiteral("status")];
        return AiMessageBlockFactory::statusSteps(steps, isStreaming, parent);
    }
    QWidget *workLog(const AiWorkLogBlockInput &input, QWidget *trailing, QWidget *parent) override
    {
        ++made[QStringLiteral("workLog")];
        return AiMessageBlockFactory::workLog(input, trailing, parent);
    }
    QWidget *summary(const QString &summary, bool isStreaming, QWidget *parent) override
    {
        ++made[QStringLiteral("summary")];
        return AiMessageBlockFactory::summary(summary, isStreaming, parent);
    }
    QWidget *question(const QString &messageId, const AiQuestionPrompt &question, QWidget *parent,
                      ControllerAiAssistant *assistant) override
    {
        ++made[QStringLiteral("question")];
        return AiMessageBlockFactory::question(messageId, question, parent, assistant);
    }
    QWidget *diagram(const QString &source, QWidget *parent) override
    {
        ++made[QStringLiteral("diagram")];
        return AiMessageBlockFactory::diagram(source, parent);
    }
    QWidget *planCanvas(const QString &messageId, QWidget *parent, ControllerAiAssistant *assistant) override
    {
        ++made[QStringLiteral("plan")];
        return AiMessageBlockFactory::planCanvas(messageId, parent, assistant);
    }
};

const QString kBodySummary = QStringLiteral("Added a login screen with email and password fields.");

// The path follows the index, so a longer list begins with the same items as a shorter one: a
// count of 2 gives screen_0 and screen_1, and raising 1 to 2 adds an activity without changing the
// first. Zero gives an empty list.
AiActivityItemList bodyTestFileDiffs(int count)
{
    AiActivityItemList items;
    for (int i = 0; i < count; ++i) {
        AiFileDiffActivity diff;
        diff.pathHint = QStringLiteral("lib/screen_%1.dart").arg(i);
        items << AiActivityItem::ofFileDiff(diff);
    }
    return items;
}

// The id is fixed because the question's widget is later looked up by a key made of the message id
// and this id.
AiQuestionPrompt bodyTestQuestion()
{
    AiQuestionPrompt question;
    question.id = QStringLiteral("q1");
    question.prompt = QStringLiteral("Which colour?");
    return question;
}

// Each call wraps the display in a new shared record. Two calls with equal arguments therefore
// give equal content at different addresses, which is what the cases about the same reply rely on.
// The streaming flag is left for the caller to set.
AiAssistantMessageBodyInputs storedReply(const QString &id, const QString &content, ParsedAiChatDisplay display)
{
    AiAssistantMessageBodyInputs inputs;
    inputs.message.uid = id;
    inputs.message.role = MessageRole::assistant;
    inputs.message.content = content;
    inputs.display = std::make_shared<const ParsedAiChatDisplay>(std::move(display));
    return inputs;
}

// Asks for visibility relative to root, so it also works for a body that was never shown on
// screen. A summary that is hidden inside root is passed over, and null means that none is
// visible.
AiMarkdownSummaryWidget *shownSummary(QWidget *root)
{
    const QList<AiMarkdownSummaryWidget *> all = root->findChildren<AiMarkdownSummaryWidget *>();
    for (AiMarkdownSummaryWidget *summary : all) {
        if (summary->isVisibleTo(root))
            return summary;
    }
    return nullptr;
}

} // namespace

// A large reply is first shown without its heavy blocks (questions, diagrams,
// cards, plan) and gets them two frames later; a reply just under every
// threshold gets them at once.
TEST(AssistantMessageBodyTest, HeavyBlocksOfALargeReplyWaitTwoFrames)
{
    // Each limit is tried on both sides: 8,000 against 7,999 characters, 1,200 against 1,199 for
    // the summary, 9 against 8 activities. The other values of a row stay low, so only the one it
    // names can cause the wait. With 10 characters and no summary, for example, the ninth activity
    // decides.
    struct Case {
        const char *what;
        qsizetype contentLength;
        qsizetype summaryLength;
        int activities;
        bool diagram;
        bool defers;
    } cases[] = {
        {"8,000 characters", 8000, 0, 0, false, true},
        {"7,999 characters", 7999, 0, 0, false, false},
        {"a diagram", 10, 0, 0, true, true},
        {"a summary of 1,200", 10, 1200, 0, false, true},
        {"a summary of 1,199", 10, 1199, 0, false, false},
        {"9 activities", 10, 0, 9, false, true},
        {"8 activities", 10, 0, 8, false, false},
    };
    for (const Case &c : cases) {
        // Runs what earlier cases may have left queued for a frame, so the two pumps below are
        // counted from this body alone.
        AfterFrame::pump();
        ParsedAiChatDisplay display;
        display.questions << bodyTestQuestion();
        display.activities = bodyTestFileDiffs(c.activities);
        display.summaryText = QString(c.summaryLength, QLatin1Char('s'));
        if (c.diagram)
            display.mermaidDiagrams << QStringLiteral("graph TD; A-->B");
        // Declared before the body, so it is destroyed after it; the body asks this factory again
        // when the deferred blocks are due.
        CountingBlockFactory factory;
        AiAssistantMessageBody body(storedReply(QStringLiteral("a1"), QString(c.contentLength, QLatin1Char('x')), display),
                                    factory);
        const int expectedDiagrams = c.diagram ? 1 : 0;
        // No frame is pumped on this path: the blocks must already be there when the constructor
        // returns.
        if (!c.defers) {
            EXPECT_TRUE(body.heavyChromeReady()) << c.what;
            EXPECT_EQ(factory.made.value(QStringLiteral("question")), 1) << c.what;
            // The display sets no plan, and still the canvas is asked for once, so the count is 1
            // on both paths.
            EXPECT_EQ(factory.made.value(QStringLiteral("plan")), 1) << c.what;
            continue;
        }
        EXPECT_FALSE(body.heavyChromeReady()) << c.what;
        EXPECT_EQ(factory.made.value(QStringLiteral("question")), 0) << c.what;
        AfterFrame::pump();
        // The first of the two frames must change nothing; a wait of a single frame would fail
        // here.
        EXPECT_FALSE(body.heavyChromeReady()) << c.what << " after one frame";
        EXPECT_EQ(factory.made.value(QStringLiteral("question")), 0) << c.what;
        AfterFrame::pump();
        EXPECT_TRUE(body.heavyChromeReady()) << c.what << " after two frames";
        EXPECT_EQ(factory.made.value(QStringLiteral("question")), 1) << c.what;
        EXPECT_EQ(factory.made.value(QStringLiteral("diagram")), expectedDiagrams) << c.what;
        EXPECT_EQ(factory.made.value(QStringLiteral("plan")), 1) << c.what;
    }
}

TEST(AssistantMessageBodyTest, TheSameReplyKeepsItsHeavyBlocksAndAnotherOneWaitsAgain)
{
    // 8,000 characters are enough to defer the heavy blocks, so a restart shows as
    // heavyChromeReady() going back to false.
    const QString big(8000, QLatin1Char('x'));
    ParsedAiChatDisplay display;
    display.summaryText = kBodySummary;
    display.questions << bodyTestQuestion();
    CountingBlockFactory factory;
    AiAssistantMessageBody body(storedReply(QStringLiteral("a1"), big, display), factory);
    AfterFrame::pump();
    AfterFrame::pump();
    ASSERT_TRUE(body.heavyChromeReady());

    // A fresh copy of the same record, as the cache hands out: same reply.
    body.setInputs(storedReply(QStringLiteral("a1"), big, display));
    EXPECT_TRUE(body.heavyChromeReady());

    // Another reply in the same row starts over.
    body.setInputs(storedReply(QStringLiteral("a2"), big, display));
    EXPECT_FALSE(body.heavyChromeReady());
    // Read after the new reply is set and before its frames. Had the question been made at once,
    // it would already be counted here and the sum below would be one short.
    const int questionsBefore = factory.made.value(QStringLiteral("question"));
    AfterFrame::pump();
    AfterFrame::pump();
    EXPECT_TRUE(body.heavyChromeReady());
    EXPECT_EQ(factory.made.value(QStringLiteral("question")), questionsBefore + 1);

    // A changed summary is a different body, too.
    display.summaryText = kBodySummary + QStringLiteral(" And a sign-up link.");
    body.setInputs(storedReply(QStringLiteral("a2"), big, display));
    // Message id and content are as before, so the summary text alone makes the body start over.
    EXPECT_FALSE(body.heavyChromeReady());
}

TEST(AssistantMessageBodyTest, FinishedStatusStepsShowOnlyWhileStreaming)
{
    ParsedAiChatDisplay display;
    // Neither step has its first flag set, the one that marks the current step in the live cases,
    // so there is no step in progress for a stored reply to show.
    display.statusSteps = {{QStringLiteral("Plan"), false, true, false}, {QStringLiteral("Build"), false, false, true}};
    display.summaryText = kBodySummary;
    for (bool streaming : {false, true}) {
        // A new factory in each round lets the count start from zero.
        CountingBlockFactory factory;
        AiAssistantMessageBodyInputs inputs = storedReply(QStringLiteral("a1"), QStringLiteral("Done."), display);
        inputs.isStreaming = streaming;
        AiAssistantMessageBody body(inputs, factory);
        EXPECT_EQ(factory.made.value(QStringLiteral("status")), streaming ? 1 : 0) << "streaming " << streaming;
        ASSERT_NE(shownSummary(&body), nullptr);
        EXPECT_EQ(shownSummary(&body)->markdown(), kBodySummary);
    }
}

// With a work log the summary is the log's trailing view, never a block of
// its own; without one it stands alone.
TEST(AssistantMessageBodyTest, TheSummaryTrailsTheWorkLogOrStandsAlone)
{
    // The four rows cross two independent conditions, work log and streaming, so a rule that held
    // for stored replies alone would show.
    struct Case {
        const char *what;
        bool withWorkLog;
        bool streaming;
    } cases[] = {{"stored, work log", true, false},
                 {"stored, no work log", false, false},
                 {"live, work log", true, true},
                 {"live, no work log", false, true}};
    for (const Case &c : cases) {
        ParsedAiChatDisplay display;
        display.summaryText = kBodySummary;
        if (c.withWorkLog)
            display.activities = bodyTestFileDiffs(2);
        AiAssistantMessageBodyInputs inputs = storedReply(QStringLiteral("a1"), QStringLiteral("Done."), display);
        inputs.isStreaming = c.streaming;
        CountingBlockFactory factory;
        AiAssistantMessageBody body(inputs, factory);
        // In both layouts the summary comes from the factory exactly once; what differs is the
        // parent it ends up under. A count of 2 would mean that the log and the body had each made
        // one.
        EXPECT_EQ(factory.made.value(QStringLiteral("summary")), 1) << c.what;
        AiMarkdownSummaryWidget *summary = shownSummary(&body);
        ASSERT_NE(summary, nullptr) << c.what;
        // The lookup goes by object name: workLogKey() gives the name the log's widget carries for
        // this message id.
        QWidget *workLog = body.findChild<QWidget *>(AiMessageBlockFactory::workLogKey(QStringLiteral("a1")));
        EXPECT_EQ(workLog != nullptr, c.withWorkLog) << c.what;
        if (workLog) {
            EXPECT_TRUE(workLog->isAncestorOf(summary)) << c.what;
        }
    }
}

TEST(AssistantMessageBodyTest, AReplyWaitingForAnAnswerSaysSoWithoutShimmer)
{
    ParsedAiChatDisplay display;
    display.summaryText = kBodySummary;
    AiAssistantMessageBodyInputs inputs = storedReply(QStringLiteral("a1"), QStringLiteral("Done."), display);
    inputs.waitingForQuestionAnswer = true;
    // No factory is passed here, since the case reads the widgets and counts nothing.
    AiAssistantMessageBody body(inputs);
    const QList<AiTurnProgressStrip *> strips = body.findChildren<AiTurnProgressStrip *>();
    ASSERT_EQ(strips.size(), 1);
    EXPECT_EQ(strips.front()->label(), QStringLiteral("Waiting for your answer…"));
    EXPECT_FALSE(strips.front()->shimmer());

    inputs.waitingForQuestionAnswer = false;
    // Only the waiting flag differs from the inputs already set, so this fails if the body takes
    // equal message and display data for no change.
    body.setInputs(inputs);
    // findChildren also returns hidden widgets, so an empty list means the strip has left the body
    // and was not merely hidden.
    EXPECT_TRUE(body.findChildren<AiTurnProgressStrip *>().isEmpty());
}

// The live row: a refresh remakes only the blocks whose fingerprint changed,
// and the work log is brought up to date in place; a new summary alone
// reaches the work log's trailing view at once.
TEST(AssistantMessageBodyTest, TheLiveRowRemakesOnlyWhatChanged)
{
    ParsedAiChatDisplay display;
    display.statusSteps = {{QStringLiteral("Plan"), false, true, false}, {QStringLiteral("Build"), true, false, false}};
    display.activities = bodyTestFileDiffs(1);
    display.summaryText = kBodySummary;
    display.isStreaming = true;
    // Builds the inputs anew from the display at each call. The content stays empty and the id
    // stays the same, so the display is the one thing that can tell two refreshes apart.
    auto live = [](const ParsedAiChatDisplay &d) {
        AiAssistantMessageBodyInputs inputs = storedReply(QStringLiteral("streaming"), QString(), d);
        inputs.isStreaming = true;
        inputs.streamingLabelOverride = QStringLiteral("Executing…");
        return inputs;
    };
    CountingBlockFactory factory;
    AiAssistantMessageBody body(live(display), factory);
    // This address is the reference for the rest of the case: finding the same one after a
    // refresh, with the count still at 1, shows that the log was updated and not replaced.
    QWidget *workLog = body.findChild<QWidget *>(AiMessageBlockFactory::workLogKey(QStringLiteral("streaming")));
    ASSERT_NE(workLog, nullptr);
    ASSERT_EQ(factory.made.value(QStringLiteral("status")), 1);

    // The same record again: nothing is made.
    body.setInputs(live(display));
    // The whole map is compared, so an unexpected kind fails too. It also shows that a live reply
    // asks for no plan canvas, unlike the stored replies above.
    EXPECT_EQ(factory.made, (QMap<QString, int>{{QStringLiteral("status"), 1},
                                                 {QStringLiteral("workLog"), 1},
                                                 {QStringLiteral("summary"), 1}}));

    // Only the summary grew: the log stays, its trailing summary shows the new text.
    display.summaryText = kBodySummary + QStringLiteral(" Also a sign-up link.");
    body.setInputs(live(display));
    EXPECT_EQ(body.findChild<QWidget *>(AiMessageBlockFactory::workLogKey(QStringLiteral("streaming"))), workLog);
    EXPECT_EQ(factory.made.value(QStringLiteral("workLog")), 1);
    EXPECT_EQ(factory.made.value(QStringLiteral("status")), 1);
    ASSERT_NE(shownSummary(&body), nullptr);
    EXPECT_EQ(shownSummary(&body)->markdown(), display.summaryText);
    EXPECT_TRUE(workLog->isAncestorOf(shownSummary(&body)));

    // A new activity updates the log in place; the summary stays in it.
    display.activities = bodyTestFileDiffs(2);
    body.setInputs(live(display));
    EXPECT_EQ(factory.made.value(QStringLiteral("workLog")), 1);
    EXPECT_EQ(factory.made.value(QStringLiteral("status")), 1);
    // One for the first build and one more over the two refreshes since. The new activity and the
    // longer summary together may not cost more than that.
    EXPECT_EQ(factory.made.value(QStringLiteral("summary")), 2);
    EXPECT_EQ(body.findChild<QWidget *>(AiMessageBlockFactory::workLogKey(QStringLiteral("streaming"))), workLog);
    ASSERT_NE(shownSummary(&body), nullptr);
    EXPECT_TRUE(workLog->isAncestorOf(shownSummary(&body)));
    EXPECT_EQ(shownSummary(&body)->markdown(), display.summaryText);

    // The summary goes: the log lets go of it and stays.
    display.summaryText.clear();
    body.setInputs(live(display));
    EXPECT_EQ(factory.made.value(QStringLiteral("workLog")), 1);
    // With the text cleared no summary is visible, while the log is still the widget from the
    // beginning.
    EXPECT_EQ(shownSummary(&body), nullptr);
    EXPECT_EQ(body.findChild<QWidget *>(AiMessageBlockFactory::workLogKey(QStringLiteral("streaming"))), workLog);
}

// The live reply's to-do card takes new steps in place: a long run's card is
// not made again at each refresh, and a card the user folded stays folded.
TEST(AssistantMessageBodyTest, TheLiveToDoCardTakesNewStepsInPlace)
{
    ParsedAiChatDisplay display;
    display.isStreaming = true;
    // A single step, marked as current by its first flag. The refresh below marks it done through
    // the second flag and makes the added step the current one.
    display.statusSteps = {{QStringLiteral("Plan"), true, false, false}};
    const auto live = [](const ParsedAiChatDisplay &d) {
        AiAssistantMessageBodyInputs inputs = storedReply(QStringLiteral("streaming"), QString(), d);
        inputs.isStreaming = true;
        return inputs;
    };
    CountingBlockFactory factory;
    AiAssistantMessageBody body(live(display), factory);
    auto *card = body.findChild<AiStatusStepsWidget *>();
    ASSERT_NE(card, nullptr);
    // The card starts open and this click folds it. The fold lives in the widget and not in the
    // inputs, so a card made again would come back open and give itself away.
    QTest::mouseClick(card->header(), Qt::LeftButton);
    ASSERT_FALSE(card->isExpanded());

    display.statusSteps = {{QStringLiteral("Plan"), false, true, false}, {QStringLiteral("Build"), true, false, false}};
    body.setInputs(live(display));
    EXPECT_EQ(body.findChild<AiStatusStepsWidget *>(), card);
    EXPECT_EQ(factory.made.value(QStringLiteral("status")), 1);
    EXPECT_FALSE(card->isExpanded());
    // Counts the finished steps against the total: Plan is done and Build is not, which gives 1/2.
    // The subtitle names the current step.
    EXPECT_EQ(card->titleText(), QStringLiteral("To-do · 1/2"));
    EXPECT_EQ(card->subtitleText(), QStringLiteral("Build"));
}

// Diagrams of a live reply arrive one by one; the ones shown stay.
TEST(AssistantMessageBodyTest, ANewDiagramOfTheLiveReplyLeavesTheShownOnes)
{
    ParsedAiChatDisplay display;
    display.isStreaming = true;
    display.mermaidDiagrams << QStringLiteral("graph TD; A-->B") << QStringLiteral("graph TD; B-->C");
    // The inputs hold a const copy of the display. Later edits to the local variable do not reach
    // the body until a new record is made from it and set.
    AiAssistantMessageBodyInputs inputs = storedReply(QStringLiteral("streaming"), QString(), display);
    inputs.isStreaming = true;
    CountingBlockFactory factory;
    AiAssistantMessageBody body(inputs, factory);
    const QList<QWidget *> shown = body.findChildren<QWidget *>(QStringLiteral("diagram"));
    ASSERT_EQ(shown.size(), 2);
    ASSERT_EQ(factory.made.value(QStringLiteral("diagram")), 2);

    display.mermaidDiagrams << QStringLiteral("graph TD; C-->D");
    inputs.display = std::make_shared<const ParsedAiChatDisplay>(display);
    body.setInputs(inputs);
    // The two from the first build and one for the added source; remaking the whole list would
    // give 5 at this point.
    EXPECT_EQ(factory.made.value(QStringLiteral("diagram")), 3);
    const QList<QWidget *> now = body.findChildren<QWidget *>(QStringLiteral("diagram"));
    EXPECT_EQ(now.size(), 3);
    for (QWidget *kept : shown)
        EXPECT_TRUE(now.contains(kept));

    // A diagram whose source changed is made again, and so is every one after it.
    // Its old view is watched, not its address: a new view may take that over.
    const QPointer<QWidget> oldSecond = shown.last();
    display.mermaidDiagrams[1] = QStringLiteral("graph TD; B-->X");
    inputs.display = std::make_shared<const ParsedAiChatDisplay>(display);
    body.setInputs(inputs);
    // Three were made so far. The change at index 1 remakes that one and the one at index 2, so
    // the total is 3 + 2 = 5, and the first view stays.
    EXPECT_EQ(factory.made.value(QStringLiteral("diagram")), 5);
    const QList<QWidget *> rewritten = body.findChildren<QWidget *>(QStringLiteral("diagram"));
    EXPECT_EQ(rewritten.size(), 3);
    EXPECT_TRUE(rewritten.contains(shown.first()));
    // Either outcome is accepted: the old view may be deleted already, or still be waiting for
    // deletion outside the body.
    EXPECT_TRUE(oldSecond.isNull() || !rewritten.contains(oldSecond.data()));
}

// The blocks a large reply defers join the ones already shown, in their
// place above the waiting strip, without the light blocks being made again.
TEST(AssistantMessageBodyTest, DeferredBlocksJoinTheShownOnesInTheirPlace)
{
    AfterFrame::pump();
    ParsedAiChatDisplay display;
    // Nine activities reach the limit, and a diagram defers on its own as well, so the heavy
    // blocks wait although the text is short.
    display.activities = bodyTestFileDiffs(9);
    display.summaryText = kBodySummary;
    display.questions << bodyTestQuestion();
    display.mermaidDiagrams << QStringLiteral("graph TD; A-->B");
    AiAssistantMessageBodyInputs inputs = storedReply(QStringLiteral("a1"), QStringLiteral("Done."), display);
    inputs.waitingForQuestionAnswer = true;
    CountingBlockFactory factory;
    AiAssistantMessageBody body(inputs, factory);
    // The positions compared below need a real layout, so the body gets a size and is shown, with
    // enough height for the blocks to stand one under another.
    body.resize(420, 1200);
    body.show();
    ASSERT_FALSE(body.heavyChromeReady());
    QWidget *workLog = body.findChild<QWidget *>(AiMessageBlockFactory::workLogKey(QStringLiteral("a1")));
    ASSERT_NE(workLog, nullptr);

    AfterFrame::pump();
    AfterFrame::pump();
    ASSERT_TRUE(body.heavyChromeReady());
    // Lets the layout requests posted for the new blocks run before their positions are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(factory.made.value(QStringLiteral("workLog")), 1);
    EXPECT_EQ(factory.made.value(QStringLiteral("summary")), 1);
    EXPECT_EQ(body.findChild<QWidget *>(AiMessageBlockFactory::workLogKey(QStringLiteral("a1"))), workLog);

    // Maps the widget's upper edge into the body's coordinates, so blocks with different parents
    // can be compared. A null widget gives -1, which lies above the rest.
    auto top = [&body](QWidget *widget) { return widget ? widget->mapTo(&body, QPoint()).y() : -1; };
    QWidget *diagram = body.findChild<QWidget *>(QStringLiteral("diagram"));
    QWidget *question =
        body.findChild<QWidget *>(AiMessageBlockFactory::questionKey(QStringLiteral("a1"), QStringLiteral("q1")));
    // Found by name but left out of the visibility check, and its neighbours are compared with
    // "not below" instead of "above", because a canvas without a plan may take no height. The
    // strict order of question and strip is checked on its own at the end.
    QWidget *plan = body.findChild<QWidget *>(QStringLiteral("plan-canvas-a1"));
    QWidget *strip = body.findChild<AiTurnProgressStrip *>();
    ASSERT_TRUE(diagram && question && plan && strip);
    for (QWidget *shown : {diagram, question, strip})
        EXPECT_TRUE(shown->isVisibleTo(&body)) << shown->objectName().toStdString();
    EXPECT_LT(top(workLog), top(diagram));
    EXPECT_LT(top(diagram), top(question));
    EXPECT_LE(top(question), top(plan));
    EXPECT_LE(top(plan), top(strip));
    EXPECT_LT(top(question), top(strip));
}

// A list lays out its rows in the frame a reply's record lands: the body, and
// later its deferred blocks, count in the row's height from the moment they
// come, not from the next pass of the event loop.
TEST(AssistantMessageShellTest, ABodyComingIntoAShownRowCountsInItsHeightAtOnce)
{
    AfterFrame::pump();
    ParsedAiChatDisplay display;
    display.summaryText = kBodySummary;
    display.mermaidDiagrams << QStringLiteral("graph TD; A-->B");
    CountingBlockFactory factory;
    AiAssistantMessageShell shell(new QLabel(QStringLiteral("Loading message")), false);
    shell.resize(420, 600);
    shell.show();
    // Asks the row the way a layout would: by its height for the width of 420 set above if it
    // supports that, otherwise by its size hint.
    const auto measured = [&shell] {
        return shell.hasHeightForWidth() ? shell.heightForWidth(420) : shell.sizeHint().height();
    };

    auto *body = new AiAssistantMessageBody(storedReply(QStringLiteral("a1"), QStringLiteral("Done."), display),
                                            factory, nullptr);
    // Replaces the loading label given to the constructor. From here to the measurement the event
    // loop does not run, so a body whose height counted only after a later layout pass would fail.
    shell.setChild(body);
    ASSERT_FALSE(body->heavyChromeReady());
    EXPECT_TRUE(body->isVisibleTo(&shell));
    QWidget *summary = shownSummary(body);
    ASSERT_NE(summary, nullptr);
    // Taken while the diagram is still deferred. It must cover at least the summary, and it is the
    // base for the second measurement.
    const int light = measured();
    EXPECT_GE(light, summary->sizeHint().height());

    AfterFrame::pump();
    AfterFrame::pump();
    ASSERT_TRUE(body->heavyChromeReady());
    QWidget *diagram = body->findChild<QWidget *>(QStringLiteral("diagram"));
    ASSERT_NE(diagram, nullptr);
    EXPECT_TRUE(diagram->isVisibleTo(body));
    // Frames were pumped but no events processed in between, so the diagram has to count as soon
    // as it is added.
    EXPECT_GT(measured(), light);
}

TEST(AssistantMessageShellTest, AReplyLeftOutOfTheContextIsDimmed)
{
    AiAssistantMessageShell shell(new QLabel(QStringLiteral("reply")), true);
    EXPECT_DOUBLE_EQ(shell.opacity(), 0.55);
    EXPECT_NE(shell.graphicsEffect(), nullptr);
    shell.setDimmed(false);
    EXPECT_DOUBLE_EQ(shell.opacity(), 1.0);
    // The effect is removed and not just set to full opacity; a widget with a graphics effect is
    // drawn through an extra pixmap even when nothing looks different.
    EXPECT_EQ(shell.graphicsEffect(), nullptr);
}

TEST(TurnProgressStripTest, ALongLabelIsCutWithAnEllipsisOnOneLine)
{
    test::FakeClock clock;
    // Far wider than 140 pixels and far narrower than 2,000, the two widths tried, so the exact
    // font does not matter.
    const QString label = QStringLiteral("Executing a very long command that does not fit in the strip at all");
    AiTurnProgressStrip strip(label, true);
    strip.resize(140, 30);
    strip.show();
    // label() keeps the full text whatever the width; shownText() is the part that is cut to fit.
    EXPECT_EQ(strip.label(), label);
    EXPECT_TRUE(strip.shownText().endsWith(QChar(0x2026))) << strip.shownText().toStdString();
    EXPECT_LT(strip.shownText().size(), label.size());
    // The strip is visible, so the resize event is delivered within this call and the text can be
    // read right away without running the event loop.
    strip.resize(2000, 30);
    EXPECT_EQ(strip.shownText(), label);
}

namespace {

// Parses of the display cache that the test ends by hand, in any order.
class HeldBodyParses {
public:
    // One parse that was asked for and waits for its end.
    struct Held {
        AiStreamDisplayParseRequest request;
        // Shared, because a QPromise cannot be copied while the entry goes into a QList, and
        // because the list and the runner both use it.
        std::shared_ptr<QPromise<AiStreamDisplayParseResult>> promise;
        // Set once the parse has ended, so the destructor does not end the same promise a second
        // time.
        bool done = false;
    };

    HeldBodyParses() = default;
    // The runner keeps a pointer to this object, so a copy would leave it adding to the list of
    // the original.
    HeldBodyParses(const HeldBodyParses &) = delete;
    // Ends what the test left open, so that no coroutine stays waiting. The size is read again in
    // each turn because fail() runs the event loop, and a parse asked for meanwhile is appended
    // and then ended as well.
    ~HeldBodyParses()
    {
        for (qsizetype i = 0; i < held.size(); ++i) {
            if (!held[i].done)
                fail(int(i), OrvaneError(QStringLiteral("test_ended")));
        }
    }

    // The returned function captures this object and may be called only while it lives. It parses
    // nothing: each call files the request under the next index and hands back a task that waits
    // for finish() or fail().
    AiMessageDisplayCache::ParseRunner runner()
    {
        return [this](AiStreamDisplayParseRequest request) {
            auto promise = std::make_shared<QPromise<AiStreamDisplayParseResult>>();
            promise->start();
            held.append({request, promise, false});
            return waitForHeldParse(promise->future());
        };
    }

    // index follows the order in which the parses were asked for, starting at 0. The request's
    // text plays no part; the given summary becomes the result. Events run before the return, so
    // the caller can check at once what the row made of it. End each index once.
    void finish(int index, const QString &summary)
    {
        AiStreamDisplayParseResult result;
        result.display.summaryText = summary;
        held[index].promise->addResult(result);
        held[index].promise->finish();
        held[index].done = true;
        test::processEvents(6);
    }

    // The future stores the error and throws it again at the co_await, from where it reaches the
    // cache as the failure of the parse. Like finish(), it runs the events before it returns.
    void fail(int index, const OrvaneError &error)
    {
        held[index].promise->setException(std::make_exception_ptr(error));
        held[index].promise->finish();
        held[index].done = true;
        test::processEvents(6);
    }

    // Entries are appended and never removed, so an index stays valid and the size is the number
    // of parses asked for so far.
    QList<Held> held;

private:
    // The future is taken by value and so lives in the coroutine's frame. The lambda that calls
    // this has returned long before the parse ends, and a reference to its locals would dangle by
    // then.
    static QCoro::Task<AiStreamDisplayParseResult> waitForHeldParse(QFuture<AiStreamDisplayParseResult> future)
    {
        AiStreamDisplayParseResult result = co_await future;
        co_return result;
    }
};

// One drawn frame and what it posts.
void bodyTestFrame()
{
    AfterFrame::pump();
    test::processEvents(6);
}

// The texts shown: labels, and rich text views (the summary's).
QStringList shownLabelTexts(QWidget *root)
{
    // Lists the labels first and then the rich text views, which is not their order on screen.
    // Cases therefore look for a text with contains(), or compare the whole list where a single
    // text is expected.
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root))
            texts << label->text();
    }
    for (OrvaneRichTextView *view : root->findChildren<OrvaneRichTextView *>()) {
        if (view->isVisibleTo(root))
            texts << view->plainText();
    }
    return texts;
}

// Gives each case an empty cache whose parses are under the test's control. The runner is put in
// before a row exists, so no row can start a real parse.
class CachedMessageContentTest : public test::AssistantFixture {
public:
    CachedMessageContentTest() { cache.setParseRunner(parses.runner()); }

    // Message text and display text are the same here, and the id is fixed to a1; a case that
    // needs several replies at once changes the id itself.
    AiCachedMessageContentInputs reply(const QString &content)
    {
        AiCachedMessageContentInputs inputs;
        inputs.message.uid = QStringLiteral("a1");
        inputs.message.role = MessageRole::assistant;
        inputs.message.content = content;
        inputs.displayContent = content;
        return inputs;
    }

    std::unique_ptr<AiCachedMessageContentWidget> makeRow(const QString &content)
    {
        return std::make_unique<AiCachedMessageContentWidget>(assistant(), cache,
                                                               AiMessageBlockFactory::standard(), reply(content));
    }

    // Declared before the cache and therefore destroyed after it, since the runner stored in the
    // cache points to this object.
    HeldBodyParses parses;
    AiMessageDisplayCache cache;
};

} // namespace

TEST_F(CachedMessageContentTest, ACachedRecordShowsOnTheFirstFrameWithoutThePlaceholder)
{
    const QString content = QStringLiteral("Did the work.");
    ParsedAiChatDisplay display;
    display.summaryText = kBodySummary;
    // Seeded with the very id and text that reply() gives the row, so the row's first lookup finds
    // it.
    cache.seed(display, QStringLiteral("a1"), content);
    auto row = makeRow(content);
    ASSERT_NE(row->body(), nullptr);
    EXPECT_FALSE(row->isLoading());
    EXPECT_TRUE(shownLabelTexts(row.get()).contains(kBodySummary));
    EXPECT_FALSE(shownLabelTexts(row.get()).contains(AiCachedMessageContentWidget::loadingText));
    // A miss asks for its parse after a frame, so the empty list means something only once a frame
    // has passed.
    bodyTestFrame();
    EXPECT_TRUE(parses.held.isEmpty()) << "a hit needs no parse";
}

TEST_F(CachedMessageContentTest, ADroppedResolveIsAskedAgainAfterAFrameAndAnotherFailureShowsUnavailable)
{
    auto row = makeRow(QStringLiteral("Did the work."));
    EXPECT_EQ(row->body(), nullptr);
    // Loading from the start, before its resolve is asked after the frame.
    EXPECT_TRUE(row->isLoading());
    EXPECT_TRUE(shownLabelTexts(row.get()).contains(AiCachedMessageContentWidget::loadingText));
    EXPECT_FALSE(shownLabelTexts(row.get()).contains(AiCachedMessageContentWidget::unavailableText));
    bodyTestFrame();
    ASSERT_EQ(parses.held.size(), 1);
    EXPECT_TRUE(shownLabelTexts(row.get()).contains(QStringLiteral("Loading message…")));

    // This kind and message say that the cache let the request go, not that the text could not be
    // parsed. The row keeps its loading text and tries again.
    parses.fail(0, OrvaneError(OrvaneError::Kind::State, AiMessageDisplayCache::droppedMessage()));
    EXPECT_TRUE(shownLabelTexts(row.get()).contains(QStringLiteral("Loading message…")));
    EXPECT_EQ(row->body(), nullptr);
    bodyTestFrame();
    ASSERT_EQ(parses.held.size(), 2) << "asked again after the frame";
    EXPECT_TRUE(shownLabelTexts(row.get()).contains(QStringLiteral("Loading message…")));

    // A failure of another kind is final for the row.
    parses.fail(1, OrvaneError(QStringLiteral("parse_failed")));
    // The whole list is compared, so the loading text must be gone as well.
    EXPECT_EQ(shownLabelTexts(row.get()), QStringList{QStringLiteral("Message unavailable")});
    EXPECT_EQ(row->body(), nullptr);
    // A wrong retry would be asked after a frame, so one is run to give it the chance to appear.
    bodyTestFrame();
    EXPECT_EQ(parses.held.size(), 2) << "no retry after a plain failure";
}

// The cache's notice and the row's own resolve bring the same record: the
// reply is built once, not once for each.
TEST_F(CachedMessageContentTest, AResolvedRecordIsBuiltOnceThoughItArrivesTwice)
{
    CountingBlockFactory factory;
    AiCachedMessageContentWidget row(assistant(), cache, factory, reply(QStringLiteral("Did the work.")));
    bodyTestFrame();
    ASSERT_EQ(parses.held.size(), 1);
    // Both ways of arrival start from this one parse: the cache announces the record and the row's
    // own request returns it.
    parses.finish(0, kBodySummary);
    bodyTestFrame();
    ASSERT_NE(row.body(), nullptr);
    EXPECT_TRUE(shownLabelTexts(&row).contains(kBodySummary));
    // Each built body asks for one summary, so this count is the number of bodies built.
    EXPECT_EQ(factory.made.value(QStringLiteral("summary")), 1);
}

// Records of several replies land in one frame: the reply in view builds its
// body at once, those out of view one a frame, showing what they showed.
TEST_F(CachedMessageContentTest, RecordsArrivingTogetherBuildTheBodiesOutOfViewOneAFrame)
{
    // Parent of the rows, which it deletes at its end; the vector holds plain pointers. At 300
    // pixels high it shows the first row at 0, while the others start at 1,000 and 2,000.
    QWidget window;
    window.resize(400, 300);
    std::vector<AiCachedMessageContentWidget *> rows;
    for (int i = 0; i < 3; ++i) {
        AiCachedMessageContentInputs inputs = reply(QStringLiteral("Reply %1.").arg(i));
        // Distinct ids make these three separate replies, each with its own parse.
        inputs.message.uid = QStringLiteral("a%1").arg(i);
        auto *row = new AiCachedMessageContentWidget(assistant(), cache, AiMessageBlockFactory::standard(), inputs,
                                                     &window);
        // The first stands in the window, the others far below its end.
        row->setGeometry(0, i == 0 ? 0 : 1000 * i, 400, 100);
        rows.push_back(row);
    }
    window.show();
    bodyTestFrame();
    ASSERT_EQ(parses.held.size(), 3);

    const auto withBodies = [&] {
        // Walks the rows in their order of creation, so the list says which bodies exist and not
        // in which order they were built.
        QStringList ids;
        for (AiCachedMessageContentWidget *row : rows) {
            if (row->body())
                ids << row->inputs().message.uid;
        }
        return ids;
    };
    // What each frame found built, each change once.
    QList<QStringList> frames;
    // Looks once a frame and schedules itself again until three bodies stand. It records a state
    // only if it differs from the last one, so a frame in which nothing was built adds no entry.
    // The function is captured by reference and must outlive its queued call.
    std::function<void()> note = [&] {
        const QStringList built = withBodies();
        if (frames.isEmpty() || frames.last() != built)
            frames << built;
        if (built.size() < 3)
            AfterFrame::scheduleNextFrame(nullptr, note);
    };
    // Queued before the results exist, so its first look finds no body and the expected list
    // begins with an empty entry.
    AfterFrame::scheduleNextFrame(nullptr, note);
    // All three land before the frame's end.
    for (int i = 2; i >= 0; --i) {
        // The promises are ended here directly because finish() would run the event loop after
        // each and the records would land apart. They end in reverse, a2 first, so building a0,
        // a1, a2 cannot simply follow the order of arrival.
        AiStreamDisplayParseResult result;
        result.display.summaryText = QStringLiteral("Summary %1").arg(i);
        parses.held[i].promise->addResult(result);
        parses.held[i].promise->finish();
        parses.held[i].done = true;
    }
    // Limited to six frames, so a row that never builds its body fails the comparison below
    // instead of hanging the test.
    for (int frame = 0; frame < 6 && withBodies().size() < 3; ++frame)
        bodyTestFrame();
    const QList<QStringList> expected{
        {},
        {QStringLiteral("a0")},
        {QStringLiteral("a0"), QStringLiteral("a1")},
        {QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2")},
    };
    // Each state has exactly one body more than the one before; two hidden bodies built in the
    // same frame would skip a state.
    EXPECT_EQ(frames, expected);
    EXPECT_TRUE(shownLabelTexts(rows[2]).contains(QStringLiteral("Summary 2")));
}

TEST_F(CachedMessageContentTest, OfTwoQuickResolvesOnlyTheSecondShows)
{
    auto row = makeRow(QStringLiteral("First text."));
    bodyTestFrame();
    ASSERT_EQ(parses.held.size(), 1);
    AiCachedMessageContentInputs second = reply(QStringLiteral("Second text."));
    row->setInputs(second);
    AiCachedMessageContentInputs third = reply(QStringLiteral("Third text."));
    row->setInputs(third);
    // Events run but no frame is pumped: a changed text asks for its parse without the wait for a
    // frame that the first one had.
    test::processEvents(6);
    ASSERT_EQ(parses.held.size(), 3);

    // Index 2 belongs to the third text, which is the current one, so its record shows although
    // two older parses are still open.
    parses.finish(2, QStringLiteral("Third summary, the one to keep."));
    ASSERT_NE(row->display(), nullptr);
    EXPECT_EQ(row->display()->summaryText, QStringLiteral("Third summary, the one to keep."));
    // The older resolves end later; neither replaces what is shown.
    parses.finish(1, QStringLiteral("Second summary, superseded."));
    parses.finish(0, QStringLiteral("First summary, superseded."));
    // Checked after both late results, one newer and one older than the other, so neither order of
    // the leftovers can bring an old text back.
    EXPECT_EQ(row->display()->summaryText, QStringLiteral("Third summary, the one to keep."));
    EXPECT_TRUE(shownLabelTexts(row.get()).contains(QStringLiteral("Third summary, the one to keep.")));
}

TEST_F(CachedMessageContentTest, AReplyLeftOutOfTheContextIsDimmed)
{
    AiCachedMessageContentInputs inputs = reply(QStringLiteral("Did the work."));
    inputs.excludedFromContext = true;
    AiCachedMessageContentWidget row(assistant(), cache, AiMessageBlockFactory::standard(), inputs);
    ASSERT_NE(row.shell(), nullptr);
    // No parse has ended and no frame was run: the dimming belongs to the shell and already holds
    // for the loading text.
    EXPECT_TRUE(row.shell()->isDimmed());
    inputs.excludedFromContext = false;
    // The message is unchanged, so this also shows that the flag is taken over without a new text.
    row.setInputs(inputs);
    EXPECT_FALSE(row.shell()->isDimmed());
}

namespace {

// Gives the live row a selected chat with a turn session that the cases switch by hand; no real
// turn runs behind it.
class LiveRowTest : public test::AssistantFixture {
public:
    LiveRowTest()
    {
        session = assistant().core().ensureTurnSession(QStringLiteral("A"));
        selectChat(assistant(), QStringLiteral("A"));
    }

    // The session is changed first and the listeners are told second, because the row reads the
    // session when it is notified. In the other order it would show the previous display.
    void publish(const ParsedAiChatDisplay &display)
    {
        session->replaceStreamDisplay(display);
        assistant().streamSurface().notifyListeners();
    }

    std::shared_ptr<TurnSession> session;
};

} // namespace

TEST_F(LiveRowTest, TheLiveRowShowsTheRunningTurnOnlyWhileItIsBusyOrFinishing)
{
    CountingBlockFactory factory;
    // Made before the turn starts, so the row has to pick up the turn from a notification and not
    // from its constructor.
    AiStreamingMessageContentWidget row(assistant(), factory);
    EXPECT_EQ(row.body(), nullptr) << "no turn runs";

    // Two flags decide: with both set the turn is busy, with only the active turn left it is
    // finishing, and with neither the row is empty. The setters are followed by a notification
    // each time.
    session->setStreaming(true);
    session->setActiveTurn(true);
    assistant().notifyListeners();
    ASSERT_NE(row.body(), nullptr);
    EXPECT_EQ(row.body()->inputs().message.uid, QStringLiteral("streaming"));
    EXPECT_TRUE(row.body()->inputs().isStreaming);

    ParsedAiChatDisplay display = ParsedAiChatDisplay::empty(true);
    display.activities = bodyTestFileDiffs(1);
    display.summaryText = kBodySummary;
    publish(display);
    EXPECT_TRUE(shownLabelTexts(&row).contains(kBodySummary));
    // Kept as a base instead of expecting 1, since only a rise after the next publish would mean
    // that the log was made again.
    const int workLogs = factory.made.value(QStringLiteral("workLog"));

    // The same reply refreshed with a longer summary: the work log stays.
    display.summaryText = kBodySummary + QStringLiteral(" And a sign-up link.");
    publish(display);
    EXPECT_TRUE(shownLabelTexts(&row).contains(display.summaryText));
    EXPECT_EQ(factory.made.value(QStringLiteral("workLog")), workLogs);

    // Finishing: still shown.
    session->setStreaming(false);
    assistant().notifyListeners();
    EXPECT_NE(row.body(), nullptr);

    session->setActiveTurn(false);
    assistant().notifyListeners();
    EXPECT_EQ(row.body(), nullptr);
    // The texts must go as well, so nothing of the finished turn stays visible beside the stored
    // reply.
    EXPECT_TRUE(shownLabelTexts(&row).isEmpty());
}

// Full parses of the growing reply land on the live row one after another,
// each made of new records: the row's work log keeps the view of every block
// that was finished before and is handed only the grown tail.
TEST_F(LiveRowTest, EachParseOfTheGrowingReplyReachesTheLiveRowAsItsNewTail)
{
    session->setStreaming(true);
    session->setActiveTurn(true);
    QWidget window;
    // Tall enough for the row at its full height of 2,900, so none of its segments lies outside
    // the window.
    window.resize(420, 3000);
    auto *row = new AiStreamingMessageContentWidget(assistant(), &window);
    row->resize(420, 2900);
    window.show();
    assistant().notifyListeners();
    // Plays one parse of the stream from end to end: the text goes into the session, the request
    // is built from that session and its file diff cache, and the result is accepted together with
    // the text it was made from. Then the listeners are told, and three frames let the row settle.
    const auto land = [this](const QString &reply) {
        session->showStreamText(reply);
        const AiStreamDisplayParseRequest request = AiStreamDisplayParseSequencer::streamingRequest(
            *session, std::nullopt, session->record().streamFileDiffCache);
        AiStreamDisplayParseSequencer::accept(*session, parseAiChatDisplayForStream(request), request.content);
        assistant().streamSurface().notifyListeners();
        for (int i = 0; i < 3; ++i)
            bodyTestFrame();
    };
    // Thinking, prose, a command and thinking again, each fence closed. The text added after it is
    // the one part that can still grow.
    const QString head = QStringLiteral(
        "```orvane-thinking\nPlan the cart.\n```\nThe cart goes on the left.\n"
        "```orvane-command\n<!-- orvane-cursor-shell -->\nid: c1\n$ ls\nexit code: 0\n```\n"
        "```orvane-thinking\nNow the totals.\n```\n");
    // The first landing builds the log; the views and items read after it are the reference for
    // the two that follow.
    land(head + QStringLiteral("Adding the"));
    auto *log = window.findChild<AiAgentActivityLogWidget *>();
    ASSERT_NE(log, nullptr);
    // The number of segments must not change later: longer text belongs in the last segment and
    // does not open another.
    const qsizetype shown = log->shownTimeline().size();
    ASSERT_GE(shown, 3);
    QList<AiTimelineSegment *> before;
    for (qsizetype i = 0; i < shown; ++i)
        before << log->segmentAt(int(i));
    const AiChatTimeline records = log->shownTimeline();

    for (const QString &grown : {QStringLiteral("Adding the totals"), QStringLiteral("Adding the totals row.")}) {
        SCOPED_TRACE(grown.toStdString());
        // The head is repeated unchanged, as a full parse always sees the whole reply, so the
        // words after it are the sole difference.
        land(head + grown);
        ASSERT_EQ(log->shownTimeline().size(), shown);
        // One changed segment is the tail; a higher number would mean that finished blocks were
        // handed over again.
        EXPECT_EQ(log->segmentsChangedSinceUpdate(), 1);
        // Stops before the last segment, which is meant to change: with 5 shown, segments 0 to 3
        // are compared.
        for (qsizetype i = 0; i + 1 < shown; ++i) {
            EXPECT_EQ(log->segmentAt(int(i)), before.at(i)) << "segment " << i;
            EXPECT_EQ(log->shownTimeline().at(i), records.at(i)) << "item " << i;
        }
        AiTimelineSegment *tail = log->segmentAt(int(shown - 1));
        ASSERT_NE(tail, nullptr);
        ASSERT_NE(tail->commentaryBlock(), nullptr);
        EXPECT_TRUE(tail->commentaryBlock()->shownText().endsWith(grown));
    }
}

namespace {

// What a reply's commentary shows once its work log is open, with the
// format of the first character of a shown phrase.
struct ShownCommentary {
    QString text;
    // Returns a default format if the phrase is not shown. It keeps plain pointers to the views,
    // so it may be called only while the body and its views exist.
    std::function<QTextCharFormat(const QString &)> formatOf;
};

// A commentary block can hold several rich text views, so their texts are joined with line breaks
// in the order found. Hidden views are not left out, so the log has to be open and laid out before
// the call.
ShownCommentary shownCommentary(QWidget *root)
{
    QList<OrvaneRichTextView *> views;
    for (AiCommentaryBlockWidget *block : root->findChildren<AiCommentaryBlockWidget *>())
        views << block->findChildren<OrvaneRichTextView *>();
    QStringList parts;
    for (OrvaneRichTextView *view : views)
        parts << view->plainText();
    return {parts.join(QLatin1Char('\n')), [views](const QString &needle) {
                for (OrvaneRichTextView *view : views) {
                    const QTextCursor found = view->document()->find(needle);
                    if (found.isNull())
                        continue;
                    QTextCursor at(view->document());
                    // A text cursor reports the format of the character before it, hence the one
                    // step past the start: for a phrase at position 10 the cursor goes to 11 and
                    // reads the character at 10. At the start itself it would read the character
                    // in front of the phrase.
                    at.setPosition(found.selectionStart() + 1);
                    return at.charFormat();
                }
                return QTextCharFormat();
            }};
}

} // namespace

// The agent's prose between its actions is markdown like the rest of the
// reply: the opened work log draws its headings, lists and emphasis, live
// and finished, and shows none of the marks.
TEST(AssistantMessageBodyTest, TheWorkLogDrawsTheAgentsProseAsMarkdown)
{
    test::FakeClock clock;
    // Holds one of each mark that is judged below: a heading, list items, strong text and inline
    // code.
    const QString prose = QStringLiteral("Here is how the login screen fits into the page.\n\n## Layout\n\n"
                                         "- A centred card below the header, 360 px wide.\n\n"
                                         "- One primary button, **Sign in**, and a quiet link.\n\n"
                                         "Run `npm test` after.");
    for (const bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "live" : "finished");
        ParsedAiChatDisplay display;
        display.activities = bodyTestFileDiffs(1);
        // The commentary follows the activities as an item of its own, and its flag says whether
        // the prose is still being written.
        display.timeline = {makeTimelineItem(AiChatTimelineActivities{display.activities}),
                            makeTimelineItem(AiChatTimelineCommentary{prose, streaming})};
        display.summaryText = kBodySummary;
        display.isStreaming = streaming;
        // Each round has its own id, so whatever is kept under the first reply's id cannot reach
        // the second.
        const QString id = streaming ? QStringLiteral("live-prose") : QStringLiteral("stored-prose");
        AiAssistantMessageBodyInputs inputs = storedReply(id, prose, display);
        inputs.isStreaming = streaming;
        QWidget window;
        window.resize(480, 2400);
        auto *body = new AiAssistantMessageBody(inputs, &window);
        body->resize(480, 2400);
        window.show();
        auto *log = body->findChild<AiCollapsibleActivityLogWidget *>();
        ASSERT_NE(log, nullptr);
        // Clicked only if folded, because the same click would close a log that is already open.
        if (log->isCollapsed())
            QTest::mouseClick(log->header(), Qt::LeftButton);
        ASSERT_FALSE(log->isCollapsed());
        for (int i = 0; i < 3; ++i) {
            test::processEvents();
            AfterFrame::pump();
        }
        // The live prose is typed out; once it is all there it is judged.
        clock.advance(5000);
        test::processEvents();

        const ShownCommentary shown = shownCommentary(body);
        EXPECT_TRUE(shown.text.contains(QLatin1String("Sign in"))) << shown.text.toStdString();
        EXPECT_FALSE(shown.text.contains(QLatin1String("## "))) << shown.text.toStdString();
        EXPECT_FALSE(shown.text.contains(QLatin1String("**"))) << shown.text.toStdString();
        EXPECT_FALSE(shown.text.contains(QLatin1Char('`'))) << shown.text.toStdString();
        // A dash can stand inside a sentence, so it is looked for only at the start of a line,
        // where it would be a list mark left undrawn.
        for (const QString &line : shown.text.split(QLatin1Char('\n')))
            EXPECT_FALSE(line.trimmed().startsWith(QLatin1String("- "))) << line.toStdString();
        // Taken from the same body, so the expected heading size and weight come from the style
        // the chat uses for it and not from fixed numbers.
        const AiMarkdownStyleSheet style = AiMarkdownStyleSheet::forChat(body);
        EXPECT_DOUBLE_EQ(shown.formatOf(QStringLiteral("Layout")).font().pointSizeF(), style.h2.font().pointSizeF());
        EXPECT_EQ(shown.formatOf(QStringLiteral("Sign in")).fontWeight(), style.strongWeight);
        EXPECT_TRUE(shown.formatOf(QStringLiteral("npm test")).font().fixedPitch());
        // The bullet is part of the view's plain text, which is why it can be found as a character
        // in front of the item.
        EXPECT_TRUE(shown.text.contains(QStringLiteral("• A centred card"))) << shown.text.toStdString();
    }
}
