/*
 * Checks the command block card: the state mark in its header, the text of its body, how it opens
 * and closes, and where a long log scrolls to. Each test builds an activity, gives it to a card,
 * alone or inside a CommandBlockHost, and reads the card's accessors. Whether a card starts open
 * comes from AiWorkLogExpansionStore, a shared instance keyed by message id and block id. A test
 * that wants an open body therefore writes to the store before it builds the card, or clicks the
 * header afterwards.
 */
#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"
#include "app/ai/blocks/ai_command_block_widget.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/core/after_frame.h"
#include "app/ui/ide_log_output_view.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_paragraph.h"
#include "app/ui/orvane_shimmer.h"
#include "tests/fixtures/fake_clock.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;
using Mark = AiCommandBlockWidget::StateMark;

namespace {

// Both outcome flags default to false, which means no outcome was reported. Whether the command is
// running, and for how long it ran, is left to the caller to set on the result.
AiCommandActivity commandBlockActivity(QStringList outputLines, bool succeeded = false, bool failed = false,
                                       QStringList commands = {QStringLiteral("flutter pub get")})
{
    AiCommandActivity activity;
    activity.id = QStringLiteral("c1");
    activity.title = QStringLiteral("Install dependencies");
    activity.commands = std::move(commands);
    activity.outputLines = std::move(outputLines);
    activity.succeeded = succeeded;
    activity.failed = failed;
    return activity;
}

// Stands in for the transcript around a card and counts the layout notifications that reach it
// from below.
class CommandLayoutCatcher : public QWidget {
public:
    int notifications = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == AiChatUserLayoutChangeNotification::eventType()) {
            ++notifications;
            // Accepting the event and returning true ends its journey here, so one toggle adds one
            // to the count.
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
};

// Puts a card in a visible window of fixed size, so that clicks and scroll ranges work on real
// geometry. The window owns the card as its parent; `card` is only a pointer to it and must not be
// deleted.
struct CommandBlockHost {
    CommandLayoutCatcher window;
    AiCommandBlockWidget *card = nullptr;

    // The default ids give the store key "m1::cmd:c1", which the tests use to open a card in
    // advance or to read back what it remembered.
    CommandBlockHost(const AiCommandActivity &activity, bool live, const QString &messageId = QStringLiteral("m1"),
                     const QString &blockId = QStringLiteral("cmd:c1"))
    {
        auto *layout = new QVBoxLayout(&window);
        card = new AiCommandBlockWidget(activity, live, messageId, blockId, &window);
        layout->addWidget(card);
        window.resize(480, 600);
        window.show();
    }

    void clickHeader() const
    {
        QTest::mouseClick(card->headerRow(), Qt::LeftButton, {}, card->headerRow()->rect().center());
    }
};

class CommandBlockTest : public ::testing::Test {
protected:
    // Nearly all cards here share one key, so an entry left by one test would open the card of the
    // next.
    void SetUp() override { AiWorkLogExpansionStore::instance().clear(); }
    void TearDown() override { AiWorkLogExpansionStore::instance().clear(); }

    test::FakeClock clock;
};

} // namespace

TEST_F(CommandBlockTest, OutcomeComesFromTheExitCodeThenTheOutputThenTheFlags)
{
    struct Case {
        const char *name;
        AiCommandActivity activity;
        bool live;
        Mark mark;
    };
    AiCommandActivity running = commandBlockActivity({QStringLiteral("Resolving dependencies...")});
    // Running is a claim of the activity, while `live` says whether the reply is still streaming.
    // The table pairs each running activity with both values.
    running.isRunning = true;
    AiCommandActivity runningToZero = commandBlockActivity({QStringLiteral("exit code: 0")});
    runningToZero.isRunning = true;
    // An exit code in the output outranks an error line and both flags, and its letter case does
    // not matter. An error text such as "command not found" outranks the flags. A running activity
    // is busy only while live, and then even "exit code: 0" does not end it. With no outcome the
    // mark is the chevron if there is something to open, and none if there are neither commands
    // nor output.
    const Case cases[] = {
        {"exit code 0 beats an error line",
         commandBlockActivity({QStringLiteral("error: missing file"), QStringLiteral("exit code: 0")}, false, true), false,
         Mark::succeeded},
        {"exit code 2 beats the agent's success",
         commandBlockActivity({QStringLiteral("building"), QStringLiteral("Exit Code: 2")}, true), false, Mark::failed},
        {"negative exit code", commandBlockActivity({QStringLiteral("exit code: -1")}, true), false, Mark::failed},
        {"command not found beats the agent's success",
         commandBlockActivity({QStringLiteral("bash: foo: command not found")}, true), false, Mark::failed},
        {"failed flag alone", commandBlockActivity({QStringLiteral("done")}, false, true), false, Mark::failed},
        {"succeeded flag alone", commandBlockActivity({QStringLiteral("done")}, true), false, Mark::succeeded},
        {"neither flag", commandBlockActivity({QStringLiteral("done")}), false, Mark::chevron},
        {"neither flag nor anything to open", commandBlockActivity({}, false, false, {}), false, Mark::none},
        {"running while streaming", running, true, Mark::busy},
        {"running flag in a finished reply", running, false, Mark::chevron},
        {"running with an exit code while streaming", runningToZero, true, Mark::busy},
        {"running with an exit code in a finished reply", runningToZero, false, Mark::succeeded},
    };
    for (const Case &c : cases) {
        AiCommandBlockWidget card(c.activity, c.live, QStringLiteral("m1"), QStringLiteral("cmd:c1"));
        EXPECT_EQ(card.stateMark(), c.mark) << c.name;
        // The busy widget must exist exactly when the mark is busy, so a finished card is not left
        // with an animation.
        EXPECT_EQ(card.findChild<OrvaneBusyMark *>() != nullptr, c.mark == Mark::busy) << c.name;
    }
}

TEST_F(CommandBlockTest, RunningBodyEndsWithRunningAndTheFinishedOneShowsItsOutput)
{
    // The second line is two spaces. A live log keeps it, and a finished log drops it as trailing
    // blank output.
    AiCommandActivity activity = commandBlockActivity({QStringLiteral("Resolving dependencies..."), QStringLiteral("  ")});
    activity.isRunning = true;
    // Must come before the card is built, since the card takes its initial state from the store.
    AiWorkLogExpansionStore::instance().setExpanded(QStringLiteral("m1::cmd:c1"), true);

    CommandBlockHost live(activity, true);
    ASSERT_TRUE(live.card->isExpanded());
    ASSERT_NE(live.card->outputView(), nullptr);
    EXPECT_TRUE(live.card->outputView()->text().endsWith(QStringLiteral("Running…")));
    EXPECT_EQ(live.card->outputView()->text(), QStringLiteral("Resolving dependencies...\n  \nRunning…"));

    // The same activity in a finished reply: the running flag no longer counts, so the closing
    // line is gone and the blank end is trimmed.
    CommandBlockHost sealed(activity, false);
    ASSERT_NE(sealed.card->outputView(), nullptr);
    EXPECT_EQ(sealed.card->outputView()->text(), QStringLiteral("Resolving dependencies..."));
    EXPECT_NE(sealed.card->stateMark(), Mark::busy);

    // No output yet: the log holds only the running line, or nothing.
    AiCommandActivity silent = commandBlockActivity({});
    silent.isRunning = true;
    CommandBlockHost waiting(silent, true);
    ASSERT_NE(waiting.card->outputView(), nullptr);
    EXPECT_EQ(waiting.card->outputView()->text(), QStringLiteral("Running…"));
    CommandBlockHost finished(silent, false);
    // The card is open, but without output it builds no log view, so its body is just the command
    // line.
    EXPECT_EQ(finished.card->outputView(), nullptr);
    EXPECT_EQ(finished.card->shownCommandLines(), QStringList{QStringLiteral("$ flutter pub get")});
    EXPECT_EQ(AiCommandBlockWidget::_outputLogText(false, {}), QString());
}

TEST_F(CommandBlockTest, TitleSummaryAndDurationOfTheHeader)
{
    struct Case {
        const char *name;
        QString title;
        QStringList commands;
        std::optional<qint64> durationMs;
        QString shownTitle;
        QString summary;
        QString duration;
    };
    // Durations are cut to whole seconds: 12'400 ms reads 12s and 65'000 ms reads 1m 5s, while 900
    // ms is under a second and shows nothing. The command count appears for three commands but not
    // for one.
    const Case cases[] = {
        {"own title, three run lines", QStringLiteral("Set up the project"),
         {QStringLiteral("cd app"), QStringLiteral("flutter pub get"), QStringLiteral("flutter test")}, 12'400,
         QStringLiteral("Set up the project"), QStringLiteral("3 commands"), QStringLiteral("12s")},
        {"one run line", QStringLiteral("Run tests"), {QStringLiteral("flutter test")}, 65'000,
         QStringLiteral("Run tests"), QString(), QStringLiteral("1m 5s")},
        {"generic title", QStringLiteral("ran shell command"), {QStringLiteral("flutter test")}, 900, QString(), QString(),
         QString()},
    };
    for (const Case &c : cases) {
        AiCommandActivity activity = commandBlockActivity({}, true, false, c.commands);
        activity.title = c.title;
        activity.durationMs = c.durationMs;
        AiCommandBlockWidget card(activity, false, QStringLiteral("m1"), QStringLiteral("cmd:c1"));
        // An empty expected title marks the generic case, where the test asks only that some
        // other, non-blank title is shown.
        if (c.shownTitle.isEmpty()) {
            // A generic title gives way to what the commands did.
            EXPECT_NE(card.titleView()->text(), c.title) << c.name;
            EXPECT_FALSE(card.titleView()->text().trimmed().isEmpty()) << c.name;
        } else {
            EXPECT_EQ(card.titleView()->text(), c.shownTitle) << c.name;
        }
        // A missing label is read as empty text, so one comparison covers both a shown summary and
        // none.
        EXPECT_EQ(card.summaryLabel() ? card.summaryLabel()->text() : QString(), c.summary) << c.name;
        EXPECT_EQ(card.durationLabel() ? card.durationLabel()->text() : QString(), c.duration) << c.name;
        EXPECT_EQ(AiCommandBlockWidget::_commandSummary(c.commands), c.summary) << c.name;
    }
}

TEST_F(CommandBlockTest, HeaderTapTogglesRemembersAndTellsTheTranscript)
{
    AiCommandActivity activity = commandBlockActivity({QStringLiteral("ok")}, true, false,
                                                      {QStringLiteral("npm ci"), QStringLiteral("npm test")});
    CommandBlockHost host(activity, false);
    EXPECT_FALSE(host.card->isExpanded());
    // A closed card has no log view at all, so the accessor gives null until the first click
    // builds the body.
    EXPECT_EQ(host.card->outputView(), nullptr);
    EXPECT_EQ(host.card->headerRow()->cursor().shape(), Qt::PointingHandCursor);

    host.clickHeader();
    EXPECT_TRUE(host.card->isExpanded());
    EXPECT_EQ(host.card->shownCommandLines(), (QStringList{QStringLiteral("$ npm ci"), QStringLiteral("$ npm test")}));
    ASSERT_NE(host.card->outputView(), nullptr);
    EXPECT_EQ(host.card->outputView()->text(), QStringLiteral("ok"));
    // The store answers with an optional, so this also demands that an entry exists. A key never
    // written would not equal true.
    EXPECT_EQ(AiWorkLogExpansionStore::instance().expandedOrNull(QStringLiteral("m1::cmd:c1")), true);
    EXPECT_EQ(host.window.notifications, 1);

    host.clickHeader();
    EXPECT_FALSE(host.card->isExpanded());
    EXPECT_TRUE(host.card->shownCommandLines().isEmpty());
    // Closing writes false instead of removing the entry, so a closed card is told apart from one
    // never touched.
    EXPECT_EQ(AiWorkLogExpansionStore::instance().expandedOrNull(QStringLiteral("m1::cmd:c1")), false);
    EXPECT_EQ(host.window.notifications, 2);

    // Nothing to open: the header is no control at all.
    CommandBlockHost bare(commandBlockActivity({}, true, false, {}), false);
    // A succeeded activity with no commands and no output has no body, so the click neither opens
    // the card nor notifies anyone.
    bare.clickHeader();
    EXPECT_FALSE(bare.card->isExpanded());
    EXPECT_EQ(bare.window.notifications, 0);
    EXPECT_EQ(bare.card->headerRow()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CommandBlockTest, OpenedOutputFollowsItsEndAfterTheFrame)
{
    // Two hundred lines are more than the output area can show, which gives the scroll bar a
    // range.
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1").arg(i);
    AiCommandActivity activity = commandBlockActivity(lines);
    activity.isRunning = true;
    AiWorkLogExpansionStore::instance().setExpanded(QStringLiteral("m1::cmd:c1"), true);
    CommandBlockHost host(activity, true);
    QScrollArea *scroll = host.card->outputScroll();
    ASSERT_NE(scroll, nullptr);
    // Lays the window out, so that the bar has its range before it is read.
    QCoreApplication::processEvents();
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Still at the top: the jump to the end waits for the after-frame step, when the content
    // height is known.
    EXPECT_EQ(bar->value(), 0);
    // Runs the work put off until after the frame, by hand, so the test needs no real frame.
    AfterFrame::pump();
    EXPECT_EQ(bar->value(), bar->maximum());
}
