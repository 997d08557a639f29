#include "app/core/after_frame.h"

#include "tests/fixtures/task_runner.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Notes each frame it paints in a shared journal.
class FrameJournalWidget final : public QWidget {
public:
    FrameJournalWidget(QString name, QStringList *journal) : m_name(std::move(name)), m_journal(journal)
    {
        setMinimumSize(40, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override { *m_journal << QStringLiteral("paint ") + m_name; }

private:
    QString m_name;
    QStringList *m_journal;
};

} // namespace

class AfterFrameTest : public ::testing::Test {
protected:
    void SetUp() override { AfterFrame::pump(); }
    void TearDown() override { AfterFrame::pump(); }
};

// Work queued for after the frame must see the frame that the changes made
// in the same turn asked for, whichever came first.
TEST_F(AfterFrameTest, RunsOnceTheEventLoopHasPaintedTheNextFrame)
{
    struct Case {
        const char *name;
        std::function<void(QWidget *window, FrameJournalWidget *panel, QStringList *journal)> changeAndQueue;
        QStringList expected;
    };
    const auto queueNote = [](QWidget *context, QStringList *journal) {
        afterFrame(context, [journal] { *journal << QStringLiteral("after frame"); });
    };
    const Case cases[] = {
        {"repaint asked before",
         [&](QWidget *, FrameJournalWidget *panel, QStringList *journal) {
             panel->update();
             queueNote(panel, journal);
         },
         {"paint panel", "after frame"}},
        {"repaint asked after",
         [&](QWidget *, FrameJournalWidget *panel, QStringList *journal) {
             queueNote(panel, journal);
             panel->update();
         },
         {"paint panel", "after frame"}},
        {"new widget laid out",
         [&](QWidget *window, FrameJournalWidget *, QStringList *journal) {
             window->layout()->addWidget(new FrameJournalWidget(QStringLiteral("added"), journal));
             queueNote(window, journal);
         },
         {"paint panel", "paint added", "after frame"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList journal;
        QWidget window;
        new QVBoxLayout(&window);
        auto *panel = new FrameJournalWidget(QStringLiteral("panel"), &journal);
        window.layout()->addWidget(panel);
        window.resize(160, 120);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(pumpUntil([&] { return journal.contains(QStringLiteral("paint panel")); }));
        journal.clear();

        c.changeAndQueue(&window, panel, &journal);
        EXPECT_TRUE(journal.isEmpty()) << "ran before the frame";
        EXPECT_EQ(AfterFrame::pendingCount(), 1);

        ASSERT_TRUE(pumpUntil([&] { return journal.contains(QStringLiteral("after frame")); }));
        EXPECT_EQ(journal, c.expected) << journal.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(AfterFrame::pendingCount(), 0);
    }
}

TEST_F(AfterFrameTest, RunsInOrderAndDropsCallbacksWhoseWidgetIsGone)
{
    QStringList ran;
    auto *closed = new QWidget;
    QWidget kept;
    afterFrame(closed, [&] { ran << "closed widget"; });
    afterFrame(&kept, [&] {
        ran << "kept widget";
        // Queued from inside the frame's work: runs in the same pump.
        afterFrame(&kept, [&] { ran << "queued by a callback"; });
    });
    afterFrame(nullptr, [&] { ran << "no widget"; });
    auto *closedLater = new QWidget;
    afterFrame(closedLater, [&] { ran << "closed later"; });
    delete closed;
    delete closedLater;
    EXPECT_EQ(AfterFrame::pendingCount(), 4);

    AfterFrame::pump();
    EXPECT_EQ(ran, (QStringList{"kept widget", "no widget", "queued by a callback"}));
    EXPECT_EQ(AfterFrame::pendingCount(), 0);

    // A widget that goes while the frame's work runs drops what it queued
    // after the callback that closed it.
    ran.clear();
    auto *dialog = new QWidget;
    afterFrame(nullptr, [&] { delete dialog; });
    afterFrame(dialog, [&] { ran << "dialog"; });
    afterFrame(nullptr, [&] { ran << "after dialog"; });
    ASSERT_TRUE(pumpUntil([&] { return AfterFrame::pendingCount() == 0 && !ran.isEmpty(); }));
    EXPECT_EQ(ran, QStringList{"after dialog"});
}

// A callback queued for the next frame from inside a frame waits for the
// frame after; one queued for after the frame runs in the same pump.
TEST_F(AfterFrameTest, NextFrameCallbacksQueuedInsideAFrameRunOnePumpLater)
{
    QStringList journal;
    AfterFrame::schedule([&journal] {
        journal << QStringLiteral("frame 1");
        AfterFrame::scheduleNextFrame(nullptr, [&journal] { journal << QStringLiteral("next frame"); });
        AfterFrame::schedule([&journal] { journal << QStringLiteral("same frame"); });
    });
    AfterFrame::pump();
    EXPECT_EQ(journal, (QStringList{"frame 1", "same frame"}));
    EXPECT_EQ(AfterFrame::pendingCount(), 1);
    AfterFrame::pump();
    EXPECT_EQ(journal, (QStringList{"frame 1", "same frame", "next frame"}));

    // Outside a frame the next frame is simply the next pump; on the event
    // loop it comes without anyone pumping by hand.
    AfterFrame::scheduleNextFrame(nullptr, [&journal] { journal << QStringLiteral("looped"); });
    ASSERT_TRUE(pumpUntil([&journal] { return journal.size() == 4; }));
    EXPECT_EQ(journal.last(), QStringLiteral("looped"));
}
