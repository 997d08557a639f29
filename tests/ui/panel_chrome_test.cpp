/*
 * Checks the small parts around the panels: header bar and buttons, sidebar toggle, divider, logo,
 * and the strip whose items are reordered by dragging. Most tests put the widget in a PanelHost,
 * which shows it at its own size, then compare geometry and colours or count callbacks. Drags are
 * built from single mouse events, because the buttons held in each event decide what the strip and
 * the release helper do. That helper is one shared instance, so a drag has to end with it no
 * longer watching, or its state would reach the next case.
 */
#include "app/ui/ide_panel_header.h"
#include "app/ui/ide_reorder_drag_release_helper.h"
#include "app/ui/ide_reorderable_horizontal_strip.h"
#include "app/ui/ide_rounded_divider.h"
#include "app/ui/ide_sidebar_toggle.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_logo_placeholder.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_scroll_controller.h"
#include "tests/ui/ui_test_helpers.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

struct PanelHost {
    // Takes over the content: adding it to the layout makes it a child of the window, which
    // deletes it. The host must therefore outlive every use of the content pointer.
    explicit PanelHost(QWidget *content, QSize size = QSize(400, 120))
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The top-left alignment lets the content keep its preferred size; without it the layout
        // would stretch it to the window's width and the size checks would measure the host.
        layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch(1);
        window.resize(size);
        showAndActivate(&window);
    }
    QWidget window;
};

// Sent straight to the widget: the buttons held are the event's own.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The local position is worked out from the global one, so the two agree even when a drag is
    // dropped far outside the widget that receives the event.
    const QPointF local = widget->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, local, QPointF(global), button, buttons, Qt::NoModifier);
    // Delivery is immediate: the handlers have run when this returns, so the caller can check the
    // state at once, and the event can live on the stack.
    QCoreApplication::sendEvent(widget, &event);
}

// The fixed size keeps font metrics out of the numbers that the tests expect.
QLabel *fixedLabel(const QString &text, int width)
{
    auto *label = new QLabel(text);
    label->setFixedSize(width, 20);
    return label;
}

} // namespace

TEST(PanelChromeTest, HeaderBarIsContentPlusSixteenWhenNotExpanded)
{
    auto *bar = new IdePanelHeaderBar(fixedLabel(QStringLiteral("Explorer"), 100), Qt::AlignLeft, false);
    PanelHost host(bar);
    // The label is 100 wide and the bar adds 16, giving 116. The height is 36 although the label
    // is only 20 high.
    EXPECT_EQ(bar->size(), QSize(116, 36));
}

TEST(PanelChromeTest, HeaderIconButtonEnabledAndDisabled)
{
    int presses = 0;
    auto *enabled = new IdePanelHeaderIconButton({QStringLiteral("Refresh"), QStringLiteral("search"), nullptr,
                                                  QColor::fromRgba(0xFFF26623), 1.0},
                                                 [&presses] { ++presses; });
    // Passing no callback is what makes the button disabled.
    auto *disabled = new IdePanelHeaderIconButton({QStringLiteral("Zoom <in>"), QStringLiteral("add"), nullptr,
                                                   std::nullopt, 0.9},
                                                  nullptr);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->addWidget(enabled);
    layout->addWidget(disabled);
    PanelHost host(row);

    EXPECT_EQ(enabled->size(), QSize(28, 28));
    EXPECT_EQ(enabled->iconColor().rgba(), 0xFFF26623u);
    EXPECT_EQ(enabled->inkWell()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(enabled->inkWell(), Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // The keyboard reaches an enabled button and presses it; a disabled one is passed over.
    EXPECT_TRUE(enabled->inkWell()->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(disabled->inkWell()->focusPolicy() & Qt::TabFocus);
    QTest::keyClick(enabled->inkWell(), Qt::Key_Space);
    EXPECT_EQ(presses, 2);

    QColor faded = QColor::fromRgba(OrvaneColors::mutedText);
    // The opacity is scaled, not replaced: a colour that already had an alpha of 0.5 would end at
    // 0.19.
    faded.setAlphaF(faded.alphaF() * 0.38);
    EXPECT_EQ(disabled->iconColor(), faded);
    EXPECT_EQ(disabled->inkWell()->cursor().shape(), Qt::ForbiddenCursor);
    QTest::mouseClick(disabled->inkWell(), Qt::LeftButton);
    EXPECT_EQ(presses, 2);
    // The tooltip still shows, as typed.
    EXPECT_EQ(disabled->toolTip(), orvanePlainToolTip(QStringLiteral("Zoom <in>")));
}

TEST(PanelChromeTest, SidebarToggleGlyphsMirrorEachOther)
{
    const QSizeF box(14, 14);
    const QRectF left = IdeSidebarToggleIcon::panelBarRect(IdeSidebarToggleSide::left, box);
    const QRectF right = IdeSidebarToggleIcon::panelBarRect(IdeSidebarToggleSide::right, box);
    // In a box of 14 the inset is 2.52, and so is the bar's width: the left bar runs from 2.52 to
    // 5.04, and the right one ends at 14 - 2.52 = 11.48.
    EXPECT_DOUBLE_EQ(left.left(), 0.18 * 14);
    EXPECT_DOUBLE_EQ(box.width() - right.right(), 0.18 * 14);
    EXPECT_DOUBLE_EQ(left.width(), 0.18 * 14);
    EXPECT_DOUBLE_EQ(left.top(), right.top());
    EXPECT_EQ(IdeSidebarToggleIcon::frameRect(box), QRectF(QPointF(0.12 * 14, 0.12 * 14), QPointF(14 - 0.12 * 14, 14 - 0.12 * 14)));

    int toggles = 0;
    IdeSidebarToggleButton toggle(IdeSidebarToggleSide::right, QStringLiteral("Hide AI assistant"),
                                  [&toggles] { ++toggles; });
    showAndActivate(&toggle);
    EXPECT_EQ(toggle.size(), QSize(28, 28));
    QTest::mouseClick(toggle.button()->inkWell(), Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
}

TEST(PanelChromeTest, DividerAndLogoFallback)
{
    auto *divider = new IdeRoundedDivider(QColor::fromRgba(0x33242736));
    PanelHost host(divider);
    divider->setFixedWidth(200);
    EXPECT_EQ(divider->height(), 10);
    // With a width of 200 the bar leaves 10 at each end, so it is 180 long. It is 2 high with 4
    // above and 4 below, which fills the divider's height of 10.
    EXPECT_EQ(divider->barRect(), QRectF(10, 4, 180, 2));

    OrvaneLogoPlaceholder missing(36, std::nullopt, QStringLiteral(":/assets/logo/no_such_logo.png"));
    EXPECT_TRUE(missing.showsFallback());
    // For a size of 36 the icon is 25.92 and the corner radius 7.92. The radius follows from the
    // size here because none was passed.
    EXPECT_DOUBLE_EQ(missing.fallbackIconSize(), 0.72 * 36);
    EXPECT_DOUBLE_EQ(missing.borderRadius(), 0.22 * 36);
    // The fallback glyph is orange.
    const QImage picture = missing.grab().toImage();
    bool orange = false;
    // One pixel of exactly the accent colour is enough, since smoothed edges blend with what lies
    // behind them. Alpha is left out of the comparison, and both loops stop at the first hit.
    for (int y = 0; y < picture.height() && !orange; ++y)
        for (int x = 0; x < picture.width() && !orange; ++x)
            orange = picture.pixelColor(x, y).rgb() == QColor::fromRgba(OrvaneColors::accent).rgb();
    EXPECT_TRUE(orange);

    OrvaneLogoPlaceholder present(36, 4.0, QStringLiteral(":/assets/logo/splash_logo.png"));
    EXPECT_FALSE(present.showsFallback());
}

TEST(PanelChromeTest, StripReportsInsertionIndexBeforeRemoval)
{
    struct Case {
        int from;
        int toItem;    // dropped on the right half of this item, or past the end when -1
        std::optional<std::pair<int, int>> reported;
    };
    // The target index counts gaps while the dragged item is still in the list. Item 0 dropped
    // past the end of four reports 4, not 3, and item 1 dropped on the right half of item 2
    // reports 3. Item 2 dropped on itself stays where it is, so nothing is reported.
    const Case cases[] = {
        {0, -1, std::pair{0, 4}},
        {3, 0, std::pair{3, 1}},
        {1, 2, std::pair{1, 3}},
        {2, 2, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        OrvaneScrollController controller;
        std::optional<std::pair<int, int>> reported;
        auto *strip = new IdeReorderableHorizontalStrip(
            4, [](int i) { return QVariant(QStringLiteral("tab%1").arg(i)); },
            [](QWidget *, int i) { return fixedLabel(QStringLiteral("Tab %1").arg(i), 60); },
            [&reported](int from, int to) { reported = std::pair{from, to}; }, &controller);
        PanelHost host(strip, QSize(600, 80));
        // The strip is wider than its four tabs of 60, which leaves room for the drop 20 pixels
        // past the last one.
        strip->setFixedSize(400, 24);
        // Lets pending layout work finish before positions are read from the items.
        QCoreApplication::processEvents();
        EXPECT_EQ(strip->trailingSpacingAt(0), 4);
        EXPECT_EQ(strip->trailingSpacingAt(3), 0);
        EXPECT_EQ(strip->keyAt(2), QVariant(QStringLiteral("tab2")));

        QWidget *item = strip->itemWidget(c.from);
        const QPoint start = item->mapToGlobal(QPoint(10, 10));
        QWidget *target = c.toItem < 0 ? strip->itemWidget(3) : strip->itemWidget(c.toItem);
        // Five pixels inside the right edge is well within the right half, so the drop means the
        // gap after that item and not the one before it.
        const QPoint dropGlobal = c.toItem < 0 ? target->mapToGlobal(QPoint(target->width() + 20, 10))
                                               : target->mapToGlobal(QPoint(target->width() - 5, 10));
        sendMouse(item, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        EXPECT_FALSE(strip->isDragging());
        // The first move starts the drag: no slop, no long press.
        sendMouse(item, QEvent::MouseMove, start + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
        EXPECT_TRUE(strip->isDragging());
        EXPECT_TRUE(IdeReorderDragReleaseHelper::instance().isWatching());
        sendMouse(item, QEvent::MouseMove, dropGlobal, Qt::NoButton, Qt::LeftButton);
        // A release event lists the buttons still held afterwards, so the left button is its cause
        // but no longer among them.
        sendMouse(item, QEvent::MouseButtonRelease, dropGlobal, Qt::LeftButton, Qt::NoButton);
        EXPECT_FALSE(strip->isDragging());
        EXPECT_FALSE(IdeReorderDragReleaseHelper::instance().isWatching());
        // The callback's result starts out empty, so for the drop in place this shows that no
        // callback came.
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(PanelChromeTest, StripWithOneOrNoItems)
{
    OrvaneScrollController controller;
    IdeReorderableHorizontalStrip strip(
        1, [](int i) { return QVariant(i); }, [](QWidget *, int) { return fixedLabel(QStringLiteral("Only"), 50); },
        [](int, int) {}, &controller);
    // A single item is also the last one, and the last item has no spacing after it.
    EXPECT_EQ(strip.trailingSpacingAt(0), 0);
    strip.setItemCount(0);
    // An index that is no longer in range gives null, so callers have to check before using the
    // item.
    EXPECT_EQ(strip.itemWidget(0), nullptr);
    EXPECT_EQ(strip.itemCount(), 0);
}

TEST(PanelChromeTest, ReleaseHelperSendsAMissingRelease)
{
    auto &helper = IdeReorderDragReleaseHelper::instance();
    // Clears whatever an earlier test may have left in the shared helper, so the check below
    // starts with no pointer armed.
    helper.end();
    // Without an armed pointer nothing is watched.
    helper.begin();
    EXPECT_FALSE(helper.isWatching());

    struct ReleaseCounter : QWidget {
        int releases = 0;
        void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
    };
    ReleaseCounter target;
    target.resize(50, 50);
    showAndActivate(&target);
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), target.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    // Arming records the press and its target, and only then does begin() start to watch. The
    // press is handed to the helper alone and never sent to the target.
    helper.arm(&down, &target);
    helper.begin();
    ASSERT_TRUE(helper.isWatching());
    // A move with the button already up: the release never came.
    QMouseEvent move(QEvent::MouseMove, QPointF(9, 9), target.mapToGlobal(QPointF(9, 9)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &move);
    // Runs the event loop once before counting, so a release that was queued instead of sent
    // directly is counted too.
    QCoreApplication::processEvents();
    EXPECT_EQ(target.releases, 1);
    EXPECT_FALSE(helper.isWatching());
    // The armed press is gone as well, so a later begin() would watch nothing until another press
    // is armed.
    EXPECT_FALSE(helper.hasArmedPointer());
}
