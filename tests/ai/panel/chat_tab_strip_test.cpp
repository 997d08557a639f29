/*
 * Exercises the tab strip by itself, with no assistant behind it: entries go in through make() and
 * setEntries(), and what the user does comes out as lines in `calls`. The operations only record,
 * so the strip's entries change solely when a test hands it new ones, which separates what the
 * strip does on its own from what it is told. Closes and scroll animations run on the fake clock
 * and stay unfinished until a test advances it. After each input settle() has to run before layout
 * or scroll offsets are read.
 */
#include "app/ai/panel/ai_chat_tab.h"
#include "app/ai/panel/ai_chat_tab_strip.h"
#include "app/core/after_frame.h"
#include "app/core/clock.h"
#include "app/ui/ide_panel_header.h"
#include "app/ui/ide_reorderable_horizontal_strip.h"
#include "app/ui/orvane_inline_rename_field.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_position.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "tests/ai/qstring_printer.h"
#include "tests/fixtures/fake_clock.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kStripLongTitle = QStringLiteral("A title that is a good deal longer than thirty-six characters");

AiChatTabStripEntry stripEntry(const QString &id, const QString &stored)
{
    AiChatTabStripEntry entry;
    entry.id = id;
    entry.storedTitle = stored;
    // Mirrors the display rule: 36 characters or fewer stay whole, longer titles are cut, trimmed
    // and given an ellipsis. The long title above becomes "A title that is a good deal longer t…",
    // 37 characters, while storedTitle keeps all of it for the rename field.
    entry.title = stored.size() > 36 ? stored.left(36).trimmed() + QStringLiteral("…") : stored;
    entry.showDone = true;
    return entry;
}

// A strip in a window of its own whose operations only record what they
// were asked; closes wait until the test lets them finish.
class ChatTabStripTest : public ::testing::Test {
public:
    ChatTabStripTest()
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 60);
    }

    ~ChatTabStripTest() override
    {
        // Closes still waiting on the clock end first, so none is left
        // suspended when the test ends.
        clock.advance(1000);
        // Lets the ended closes be handled while the strip still exists; the window is destroyed
        // only after that.
        processEvents();
        window.reset();
        processEvents();
    }

    AiChatTabStrip &make(const QList<AiChatTabStripEntry> &entries, const std::optional<QString> &selected)
    {
        AiChatTabStrip::Operations ops;
        ops.select = [this](const QString &id) { calls << QStringLiteral("select ") + id; };
        // The operations capture the fixture, which outlives the strip because the destructor
        // resets the window. Their lines in `calls` share one list, so tests can check the order
        // across different operations.
        ops.close = [this](QString id) { return closeTask(this, id); };
        ops.rename = [this](QString id, QString title) { return renameTask(this, id, title); };
        ops.reorder = [this](int from, int to) { calls << QStringLiteral("reorder %1 %2").arg(from).arg(to); };
        // The window is the strip's parent and deletes it, so this plain pointer is valid only as
        // long as the current window. Calling make() again needs a new window first, as the commit
        // test does, or two strips would lie on top of each other.
        strip = new AiChatTabStrip(entries, selected, std::move(ops), window.get());
        strip->setGeometry(0, 10, width, AiChatTab::tabHeight);
        window->show();
        QApplication::setActiveWindow(window.get());
        settle();
        return *strip;
    }

    // A static coroutine with parameters by value: they are copied into the coroutine's frame and
    // survive the wait. Captures of a lambda coroutine would live in the lambda object and could
    // be gone when it resumes.
    static QCoro::Task<void> closeTask(ChatTabStripTest *test, QString id)
    {
        // Recorded before the first suspension, so the line is there as soon as the close button
        // has been clicked, without the clock moving.
        test->calls << QStringLiteral("close ") + id;
        // The assistant takes a second of the fake clock to close it.
        QCoro::Task<void> waiting = Clock::delay(1000);
        co_await std::move(waiting);
    }
    static QCoro::Task<void> renameTask(ChatTabStripTest *test, QString id, QString title)
    {
        // Finishes without waiting, so a rename is over as soon as it is recorded.
        test->calls << QStringLiteral("rename ") + id + QStringLiteral(" ") + title;
        co_return;
    }

    void settle()
    {
        // Events first, so that pending layout and input are handled, then the callbacks waiting
        // for the frame to end, then whatever events those callbacks posted.
        processEvents();
        AfterFrame::pump();
        processEvents();
    }

    AiChatTab *tab(const QString &id) { return strip->tabFor(id); }
    QPoint centreOf(QWidget *w) { return w->rect().center(); }

    void doubleTap(const QString &id)
    {
        // Needs a tab that is currently shown, since tabFor() gives null for one that is closing.
        // A double click also contains an ordinary click, which is why tests see a "select" line
        // from it.
        QTest::mouseDClick(tab(id), Qt::LeftButton, Qt::NoModifier, centreOf(tab(id)));
        settle();
    }
    void tap(const QString &id)
    {
        QTest::mouseClick(tab(id), Qt::LeftButton, Qt::NoModifier, centreOf(tab(id)));
        settle();
    }
    // Valid only while that tab is being renamed, so a double tap has to come first.
    QPlainTextEdit *editorOf(const QString &id) { return tab(id)->renameField()->field()->editor(); }

    static constexpr int width = 420;
    // Declared before the window, so the clock is already in place when the strip is made and is
    // destroyed after the window.
    FakeClock clock;
    std::unique_ptr<QWidget> window;
    AiChatTabStrip *strip = nullptr;
    QStringList calls;
};

TEST_F(ChatTabStripTest, WithoutAVisibleTabItSaysSo)
{
    make({}, std::nullopt);
    ASSERT_NE(strip->emptyLabel(), nullptr);
    EXPECT_TRUE(strip->emptyLabel()->isVisible());
    EXPECT_EQ(strip->emptyLabel()->text(), QStringLiteral("No open conversations"));
    EXPECT_EQ(strip->emptyLabel()->textFormat(), Qt::PlainText);

    // The last tab closing shows the same before the assistant drops it.
    strip->setEntries({stripEntry(QStringLiteral("A"), QStringLiteral("Alpha"))}, QStringLiteral("A"));
    settle();
    EXPECT_FALSE(strip->emptyLabel()->isVisible());
    // The clock is not advanced, so this close is still running and the entries still list A. The
    // empty label has to appear from the strip's own hiding of the tab.
    QTest::mouseClick(tab(QStringLiteral("A"))->closeButton()->inkWell(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(strip->emptyLabel()->isVisible());
}

TEST_F(ChatTabStripTest, ADoubleTapSelectsAndOpensTheRenameWithTheWholeStoredTitle)
{
    make({stripEntry(QStringLiteral("A"), QStringLiteral("Alpha")), stripEntry(QStringLiteral("B"), kStripLongTitle)},
         QStringLiteral("A"));
    EXPECT_EQ(tab(QStringLiteral("B"))->shownTitle().startsWith(QStringLiteral("A title")), true);
    doubleTap(QStringLiteral("B"));
    EXPECT_EQ(calls.first(), QStringLiteral("select B"));
    ASSERT_TRUE(tab(QStringLiteral("B"))->isRenaming());
    EXPECT_FALSE(tab(QStringLiteral("B"))->closeButton()->isVisible());
    QPlainTextEdit *editor = editorOf(QStringLiteral("B"));
    EXPECT_TRUE(editor->hasFocus());
    // The field holds and selects the full stored title, not the 37 characters shown on the tab,
    // so that Return without typing changes nothing.
    EXPECT_EQ(editor->textCursor().selectedText(), kStripLongTitle);
}

TEST_F(ChatTabStripTest, ATapOnAnotherTabCommitsTheRenameFirst)
{
    make({stripEntry(QStringLiteral("A"), QStringLiteral("Alpha")), stripEntry(QStringLiteral("B"), QStringLiteral("Beta"))},
         QStringLiteral("A"));
    doubleTap(QStringLiteral("A"));
    QTest::keyClicks(editorOf(QStringLiteral("A")), QStringLiteral("Plan"));
    // Drops the "select A" left by the double tap, so the comparison below sees just what the tap
    // on B caused.
    calls.clear();
    tap(QStringLiteral("B"));
    // The order is the point: the rename of A must go out before the selection moves to B, or the
    // text typed so far could be lost with the field.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("rename A Plan"), QStringLiteral("select B")}));
    EXPECT_EQ(strip->renamingChatId(), std::nullopt);
}

TEST_F(ChatTabStripTest, CommitsThatChangeNothingCallNothing)
{
    struct Case {
        const char *what;
        QString stored;
        QString typed; // replaces the selected title; empty keeps it
        int key;
    };
    const QList<Case> cases = {
        {"blank", QStringLiteral("Alpha"), QStringLiteral("   "), Qt::Key_Return},
        {"unchanged", QStringLiteral("Alpha"), QString(), Qt::Key_Return},
        {"unchanged with blanks", QStringLiteral("Alpha"), QStringLiteral("  Alpha "), Qt::Key_Return},
        // The tab shows the title cut short; the field holds all of it.
        {"a cut title left as it was", kStripLongTitle, QString(), Qt::Key_Return},
        {"escape", QStringLiteral("Alpha"), QStringLiteral("Other"), Qt::Key_Escape},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        // Replacing the window destroys the previous case's strip along with any rename state, so
        // every case starts with a fresh one.
        window = std::make_unique<QWidget>();
        window->resize(width, 60);
        make({stripEntry(QStringLiteral("A"), c.stored)}, QStringLiteral("A"));
        doubleTap(QStringLiteral("A"));
        if (!c.typed.isEmpty())
            QTest::keyClicks(editorOf(QStringLiteral("A")), c.typed);
        QTest::keyClick(editorOf(QStringLiteral("A")), Qt::Key(c.key));
        settle();
        EXPECT_EQ(calls.filter(QStringLiteral("rename")), QStringList());
        // Shows that the recorder was working: the double tap left its selection, so the empty
        // rename list above is not merely an empty log.
        EXPECT_TRUE(calls.contains(QStringLiteral("select A")));
        EXPECT_FALSE(tab(QStringLiteral("A"))->isRenaming());
        EXPECT_EQ(strip->renamingChatId(), std::nullopt);
    }
}

TEST_F(ChatTabStripTest, AClosedTabHidesAtOnceUntilItsCloseEnds)
{
    QList<AiChatTabStripEntry> entries = {stripEntry(QStringLiteral("A"), QStringLiteral("Alpha")),
                                          stripEntry(QStringLiteral("B"), QStringLiteral("Beta"))};
    make(entries, QStringLiteral("A"));
    AiChatTab *beta = tab(QStringLiteral("B"));
    QTest::mouseClick(beta->closeButton()->inkWell(), Qt::LeftButton);
    // Checked before settle(), because the tab has to vanish within the click itself and not on a
    // later layout.
    EXPECT_FALSE(beta->isVisibleTo(window.get()));
    EXPECT_EQ(calls, QStringList{QStringLiteral("close B")});
    settle();
    EXPECT_EQ(strip->visibleEntries().size(), 1);
    EXPECT_TRUE(strip->isClosing(QStringLiteral("B")));
    // New entries that still list it keep it hidden while it closes.
    strip->setEntries(entries, QStringLiteral("A"));
    settle();
    EXPECT_EQ(tab(QStringLiteral("B")), nullptr);
    // The close ends without the assistant dropping the tab: it shows again.
    clock.advance(1000);
    settle();
    EXPECT_FALSE(strip->isClosing(QStringLiteral("B")));
    ASSERT_NE(tab(QStringLiteral("B")), nullptr);
    EXPECT_EQ(calls, QStringList{QStringLiteral("close B")});
    // The assistant drops the tab while a second close runs.
    QTest::mouseClick(tab(QStringLiteral("B"))->closeButton()->inkWell(), Qt::LeftButton);
    // Here the entry goes while the close is still waiting. The strip forgets that B is closing as
    // soon as the new entries arrive, with no need for the clock to move.
    entries.removeLast();
    strip->setEntries(entries, QStringLiteral("A"));
    settle();
    EXPECT_FALSE(strip->isClosing(QStringLiteral("B")));
    EXPECT_EQ(tab(QStringLiteral("B")), nullptr);
    // Ends the second close after its tab has gone, so the strip also goes through the end of a
    // close for an id it no longer lists.
    clock.advance(1000);
}

QList<AiChatTabStripEntry> manyStripEntries(int count)
{
    QList<AiChatTabStripEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append(stripEntry(QStringLiteral("T%1").arg(i), QStringLiteral("Conversation number %1").arg(i)));
    return entries;
}

TEST_F(ChatTabStripTest, ANewTabIsRevealedIn200MsTheOneSelectedAfterACloseAtOnce)
{
    QList<AiChatTabStripEntry> entries = manyStripEntries(6);
    make(entries, QStringLiteral("T0"));
    // Null until the strip has been laid out, so it is asked for after make() has settled.
    OrvaneScrollPosition *position = OrvaneScrollControllerX::laidOutPositionOrNull(strip->scrollController());
    ASSERT_NE(position, nullptr);
    // The six tabs must overflow the 420-wide strip by a clear margin, or the reveal below would
    // have no distance to animate over.
    ASSERT_GT(*position->maxScrollExtent(), 100.0);
    EXPECT_EQ(*position->pixels(), 0.0);

    entries.append(stripEntry(QStringLiteral("T6"), QStringLiteral("The newest conversation")));
    strip->setEntries(entries, QStringLiteral("T6"));
    settle();
    EXPECT_EQ(position->activity(), OrvaneScrollPosition::Activity::Animation);
    // Half of the 200 ms: the offset must have left 0 by now, and the larger final offset checked
    // below shows that it was still moving.
    clock.advance(100);
    const double halfway = *position->pixels();
    EXPECT_GT(halfway, 0.0);
    clock.advance(100);
    settle();
    EXPECT_NEAR(*position->pixels(), *position->maxScrollExtent(), 0.5);
    EXPECT_GT(*position->pixels(), halfway);

    // Closing the selected last tab selects another: no animation.
    entries.removeLast();
    entries.removeLast();
    strip->setEntries(entries, QStringLiteral("T0"));
    settle();
    EXPECT_NE(position->activity(), OrvaneScrollPosition::Activity::Animation);
    EXPECT_LE(*position->pixels(), *position->maxScrollExtent());
}

TEST_F(ChatTabStripTest, ClosingTheLastTabOfAScrolledStripSnapsTheOffsetBack)
{
    QList<AiChatTabStripEntry> entries = manyStripEntries(6);
    make(entries, QStringLiteral("T5"));
    OrvaneScrollPosition *position = OrvaneScrollControllerX::laidOutPositionOrNull(strip->scrollController());
    ASSERT_NE(position, nullptr);
    const double before = *position->maxScrollExtent();
    // With T5 selected from the start, the strip opens already scrolled to its end, and that is
    // the position from which a shrinking range forces a correction.
    ASSERT_DOUBLE_EQ(*position->pixels(), before);
    QTest::mouseClick(tab(QStringLiteral("T5"))->closeButton()->inkWell(), Qt::LeftButton);
    settle();
    settle();
    // The close has not finished, as the clock stands still; hiding T5 alone has made the range
    // shorter.
    ASSERT_LT(*position->maxScrollExtent(), before);
    // Half a unit of overshoot is accepted because the strip leaves it alone: with a limit of 250,
    // an offset of 250.4 stays and 400 goes back to 250.
    EXPECT_LE(*position->pixels(), *position->maxScrollExtent() + 0.5);
    EXPECT_GE(*position->pixels(), 0.0);
}

TEST_F(ChatTabStripTest, ADragToTheEndMovesTheTabLast)
{
    make(manyStripEntries(3), QStringLiteral("T0"));
    AiChatTab *first = tab(QStringLiteral("T0"));
    AiChatTab *last = tab(QStringLiteral("T2"));
    // Two pixels inside the right edge of T2, in window coordinates. For a tab 100 wide the centre
    // is at 49, and adding 48 gives 97 of 0 to 99, well past the middle.
    const QPoint end = last->mapTo(window.get(), last->rect().center() + QPoint(last->width() / 2 - 2, 0));
    QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, centreOf(first));
    // The event names no changed button but holds the left one down, which is how Qt describes a
    // drag. Its local position is in the dragged tab's coordinates and its global one comes from
    // the same window point.
    QMouseEvent move(QEvent::MouseMove, QPointF(first->mapFrom(window.get(), end)), QPointF(window->mapToGlobal(end)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(first, &move);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, end);
    settle();
    // Dropping behind the last of three tabs is insertion point 3, counted with T0 still in place;
    // taking T0 out shifts it to the final index 2.
    EXPECT_EQ(calls, QStringList{QStringLiteral("reorder 0 2")});
}

} // namespace
