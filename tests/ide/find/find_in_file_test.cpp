/*
 * Tests the search within one editor on two sides: the app-wide controller that is bound to the
 * find controller of the current editor, and the bar that shows and steps through that editor's
 * matches. Opening and closing live in the bound find controller, and the app-wide one reports
 * them. Changes made by binding or by the bound controller are announced after the frame, so the
 * tests pump before they count, while reveal announces at once.
 */
#include "app/core/after_frame.h"
#include "app/ide/find/controller_find_in_file.h"
#include "app/ide/find/find_in_file_ruruv_bar_widget.h"

#include "scrivet/core/scrivet_controller.h"
#include "scrivet/find/find_controller.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/scrivet/scrivet_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;

namespace {

// Two editors with a find controller each, so a test can switch the binding between them as
// changing tabs would.
class FindInFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureScrivetCore();
        editorA = std::make_unique<ScrivetController>();
        editorB = std::make_unique<ScrivetController>();
        findA = std::make_unique<FindController>(editorA.get());
        findB = std::make_unique<FindController>(editorB.get());
    }
    // Pumps first, so that put-off notifications run while what they refer to is alive. The find
    // controllers go before the editors, whose raw pointers they were given.
    void TearDown() override
    {
        AfterFrame::pump();
        findA.reset();
        findB.reset();
        editorA.reset();
        editorB.reset();
    }

    test::FakeClock clock;
    std::unique_ptr<ScrivetController> editorA;
    std::unique_ptr<ScrivetController> editorB;
    std::unique_ptr<FindController> findA;
    std::unique_ptr<FindController> findB;
};

} // namespace

TEST_F(FindInFileTest, BindingFollowsTheLastEditorAndNotifiesAfterTheFrame)
{
    ControllerFindInFile find;
    QSignalSpy changes(&find, &ChangeNotifier::changed);

    // Nothing bound: reveal notifies at once and opens nothing.
    find.reveal();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(find.isActive());

    // Two bindings within one frame: neither is announced yet, and the pump below sends one
    // notification for both, with the last editor bound.
    find.bindRuruv(findA.get());
    find.bindRuruv(findB.get());
    EXPECT_EQ(changes.count(), 1);
    AfterFrame::pump();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(find.findController(), findB.get());

    find.reveal();
    EXPECT_EQ(changes.count(), 3);
    EXPECT_TRUE(find.isActive());
    EXPECT_TRUE(findB->isActive());
    EXPECT_FALSE(findA->isActive());

    // Binding the same one again adds no second listener: one close, one
    // deferred notification.
    find.bindRuruv(findB.get());
    AfterFrame::pump();
    // Read after the pump, so anything the repeated binding had put off is already in the count.
    const int before = int(changes.count());
    findB->setActive(false);
    // The state is read from the bound controller and is right at once; just the notification
    // waits for the frame.
    EXPECT_FALSE(find.isActive());
    AfterFrame::pump();
    EXPECT_EQ(changes.count(), before + 1);

    // The other editor going changes nothing; the bound one closes the bar.
    find.reveal();
    // Closing a tab in the background must not take the bar away from the editor in use.
    find.unbindRuruv(findA.get());
    EXPECT_EQ(find.findController(), findB.get());
    EXPECT_TRUE(find.isActive());
    find.unbindRuruv(findB.get());
    EXPECT_EQ(find.findController(), nullptr);
    EXPECT_FALSE(find.isActive());

    // A newly opened editor's controller brings its own (inactive) state.
    FindController fresh(editorB.get());
    find.bindRuruv(findA.get());
    find.reveal();
    // The bar was open for the first editor, yet the new controller's own closed state decides.
    find.bindRuruv(&fresh);
    EXPECT_FALSE(find.isActive());
    // Called while the bound controller still exists: fresh is declared after find and is
    // therefore destroyed before it.
    find.dispose();
}

TEST_F(FindInFileTest, TheBarCountsStepsTogglesCaseAndClosesOnEscape)
{
    QString text;
    // Even lines begin with "item" and odd ones with "Item": 12 matches when case is ignored, 6
    // when it counts.
    for (int i = 0; i < 12; ++i)
        text += (i % 2 ? QStringLiteral("Item %1\n") : QStringLiteral("item %1\n")).arg(i);
    editorA->setText(text);
    ControllerFindInFile find;
    find.bindRuruv(findA.get());
    find.reveal();
    // The bar is given the editor's find controller directly, so both it and the app-wide
    // controller follow the same one.
    FindInFileRuruvBarWidget bar(findA.get());
    bar.resize(500, 40);
    bar.show();

    EXPECT_EQ(bar.findField()->placeholderText(), QStringLiteral("Find in file"));
    EXPECT_EQ(bar.closeButton()->toolTip(), QStringLiteral("Close (Esc)"));
    EXPECT_EQ(bar.counter()->text(), QStringLiteral("No results"));
    QTest::keyClicks(bar.findField(), QStringLiteral("item"));
    EXPECT_EQ(findA->findInputController().text(), QStringLiteral("item"));
    ASSERT_EQ(findA->matches().size(), 12u);
    EXPECT_EQ(bar.counter()->text(), QStringLiteral("1 of 12"));
    // Typing has selected the first match, so two steps forward give 3 and one back gives 2.
    QTest::mouseClick(bar.nextButton(), Qt::LeftButton);
    QTest::mouseClick(bar.nextButton(), Qt::LeftButton);
    EXPECT_EQ(bar.counter()->text(), QStringLiteral("3 of 12"));
    QTest::mouseClick(bar.previousButton(), Qt::LeftButton);
    EXPECT_EQ(bar.counter()->text(), QStringLiteral("2 of 12"));

    // "Aa" re-runs the search each time and returns to where it began.
    QTest::mouseClick(bar.caseChip(), Qt::LeftButton);
    EXPECT_TRUE(findA->caseSensitive());
    EXPECT_TRUE(bar.caseChip()->isChecked());
    EXPECT_EQ(findA->matches().size(), 6u);
    QTest::mouseClick(bar.caseChip(), Qt::LeftButton);
    EXPECT_FALSE(findA->caseSensitive());
    EXPECT_EQ(findA->matches().size(), 12u);

    // The caret is still behind "item", so the field now holds "itemzzz", which no line contains.
    QTest::keyClicks(bar.findField(), QStringLiteral("zzz"));
    EXPECT_EQ(bar.counter()->text(), QStringLiteral("No results"));

    // Escape in the field closes the bar and keeps the query.
    QTest::keyClick(bar.findField(), Qt::Key_Escape);
    EXPECT_FALSE(findA->isActive());
    EXPECT_FALSE(find.isActive());
    EXPECT_EQ(findA->findInputController().text(), QStringLiteral("itemzzz"));
    find.dispose();
}

// The field's keys step through the matches as the arrows do, wrapping at
// both ends; other modifiers leave the keys to the field.
TEST_F(FindInFileTest, EnterAndF3InTheFieldStepWithShiftBackwards)
{
    editorA->setText(QStringLiteral("a\na\na\n"));
    ControllerFindInFile find;
    find.bindRuruv(findA.get());
    find.reveal();
    FindInFileRuruvBarWidget bar(findA.get());
    bar.resize(500, 40);
    bar.show();
    QTest::keyClicks(bar.findField(), QStringLiteral("a"));
    ASSERT_EQ(bar.counter()->text(), QStringLiteral("1 of 3"));

    // Each step starts where the one before it ended: 1 goes to 2, 3, round to 1, back round to 3,
    // to 2, and stays at 2 for Ctrl. Reordering the rows changes the expected counters. Qt reports
    // the numeric pad's Enter with the keypad modifier, so that one must not count as a foreign
    // modifier.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString counter;
    } steps[] = {
        {Qt::Key_Return, Qt::NoModifier, QStringLiteral("2 of 3")},
        {Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("3 of 3")},
        {Qt::Key_F3, Qt::NoModifier, QStringLiteral("1 of 3")},
        {Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("3 of 3")},
        {Qt::Key_F3, Qt::ShiftModifier, QStringLiteral("2 of 3")},
        {Qt::Key_Return, Qt::ControlModifier, QStringLiteral("2 of 3")},
    };
    for (const auto &step : steps) {
        // Names the key in a failure message, since all rows share the same check.
        SCOPED_TRACE(QKeySequence(int(step.key) | int(step.modifiers)).toString().toStdString());
        QTest::keyClick(bar.findField(), step.key, step.modifiers);
        EXPECT_EQ(bar.counter()->text(), step.counter);
    }
    // The keys have stepped without writing anything into the query.
    EXPECT_EQ(findA->findInputController().text(), QStringLiteral("a"));
    find.dispose();
}
