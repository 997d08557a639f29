/*
 * Checks that the box keeps its child at the old size while a divider is dragged and lays it out a
 * single time when the drag ends. The probe counts resize events, so a layout that later returns
 * to the old size would be noticed too.
 */
#include "app/core/after_frame.h"
#include "app/ide/workbench/ide_drag_stable_box.h"
#include "app/ide/workbench/ide_pane_resize_bus.h"
#include "app/ide/workbench/ide_two_pane_split.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Counts how often it is laid out at a new size.
class DragStableProbe : public QWidget {
public:
    int resizes = 0;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ++resizes;
        QWidget::resizeEvent(event);
    }
};

} // namespace

TEST(IdeDragStableBox, DisabledItTakesItsSizeAndShowsNothing)
{
    auto *child = new DragStableProbe;
    IdeDragStableBox box(child, false);
    box.resize(300, 200);
    box.show();
    EXPECT_EQ(box.size(), QSize(300, 200));
    // Disabled, the box takes its own size but leaves the child at nothing; enabling it lays the
    // child out at once.
    EXPECT_EQ(child->size(), QSize(0, 0));
    EXPECT_EQ(child->parentWidget(), &box);
    box.setEnabledFlag(true);
    EXPECT_EQ(child->size(), QSize(300, 200));
}

TEST(IdeDragStableBox, DuringADividerDragTheChildKeepsItsSizeAndIsLaidOutOnceAfter)
{
    auto *child = new DragStableProbe;
    auto *box = new IdeDragStableBox(child);
    IdeTwoPaneSplit split(new QWidget, box);
    split.resize(1000, 400);
    split.setLeadingWidth(400);
    split.show();
    AfterFrame::pump();
    const QSize before = child->size();
    // Of 1000 pixels the leading pane takes 400 and the divider 6, which leaves 594.
    ASSERT_EQ(before, QSize(594, 400));
    const int resizesBefore = child->resizes;

    QWidget *handle = split.divider();
    const QPoint start = handle->rect().center();
    const QPoint global = handle->mapToGlobal(start);
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    for (int x : {20, 60, 100}) {
        // The divider moves along with the drag, so its local position is worked out again from
        // the global one.
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(QPointF(global.x() + x, global.y())),
                         QPointF(global.x() + x, global.y()), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        AfterFrame::pump();
    }
    EXPECT_TRUE(IdePaneResizeBus::instance().isDragging());
    // 100 pixels less than 594: the box follows the drag while the child does not.
    EXPECT_EQ(box->width(), 494);
    EXPECT_EQ(child->size(), before);
    EXPECT_EQ(child->resizes, resizesBefore);

    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(QPoint(global.x() + 100, global.y())));
    AfterFrame::pump();
    EXPECT_FALSE(IdePaneResizeBus::instance().isDragging());
    EXPECT_EQ(child->size(), QSize(494, 400));
    EXPECT_EQ(child->resizes, resizesBefore + 1);
}
