/*
 * Checks where the explorer's context menu appears and how it ends. The first test calls the
 * placement arithmetic directly; the other two show a real menu in an 800 × 600 window and drive
 * it with mouse and keyboard. show() returns a task that is observed while events are pumped: it
 * finishes with the id of a chosen row, or with no value when the menu is dismissed.
 */
#include "app/project/files/project_explorer_context_menu_widget.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

struct ContextMenuWindow {
    QWidget window;
    ContextMenuWindow()
    {
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Null while no modal is up, which is how the tests wait for the menu to appear and to go.
    OrvaneModalRoute *route() const { return OrvaneModalRoutes::instance().topFor(&window); }
};

ProjectExplorerContextMenuItem contextMenuTestRow(const QString &id, bool enabled)
{
    return ProjectExplorerContextMenuItem{id, id, std::nullopt, enabled, false, false};
}

} // namespace

TEST(ProjectExplorerContextMenuPlacement, OpensUpwardsNearTheBottomAndStaysInsideTheTop)
{
    struct Case {
        QPoint at;
        int menuHeight;
        QPoint expected;
    };
    // The lower limit is 600 - 8 = 592. At y 392 a 200 px menu ends on it and stays; at 393 it
    // would end at 593, so it flips to 393 - 200 = 193. With 500 px, flipping from 300 would give
    // -200, so the top is held at 8. On the right, x is at most 800 - 8 - 280 = 512. The last case
    // shows that the left edge has no such margin: x stays 2.
    const Case cases[] = {
        {{790, 590}, 200, {512, 390}}, // right edge and bottom: flush 8 px, upwards
        {{100, 100}, 200, {100, 100}},
        {{100, 392}, 200, {100, 392}}, // ends exactly 8 px above the bottom
        {{100, 393}, 200, {100, 193}},
        {{100, 300}, 500, {100, 8}}, // no room above either
        {{2, 3}, 200, {2, 8}},
    };
    for (const Case &c : cases) {
        const QRect box =
            ProjectExplorerContextMenuWidget::placement(c.at, QSize(800, 600), QSize(280, c.menuHeight));
        EXPECT_EQ(box.topLeft(), c.expected) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(box.size(), QSize(280, c.menuHeight));
    }
}

TEST(ProjectExplorerContextMenuPlacement, AnOutsideClickLeavesItOpenAndOnlyEscapeClosesADeadMenu)
{
    ContextMenuWindow w;
    const QList<ProjectExplorerContextMenuItem> items = {contextMenuTestRow(QStringLiteral("a"), false),
                                                         ProjectExplorerContextMenuItem::divider(),
                                                         contextMenuTestRow(QStringLiteral("b"), false)};
    auto chosen =
        test::observe(ProjectExplorerContextMenuWidget::show(&w.window, w.window.mapToGlobal(QPoint(400, 590)), items));
    ASSERT_TRUE(test::pumpUntil([&] { return w.route() != nullptr; }));
    auto *menu = w.route()->findChild<ProjectExplorerContextMenuWidget *>();
    ASSERT_NE(menu, nullptr);
    // 32 + 9 + 32 of rows and 4 px above and below them.
    EXPECT_EQ(menu->sizeHint().height(), 32 + 9 + 32 + 8);
    // Opened upwards: the menu ends above the click.
    EXPECT_LE(menu->mapTo(&w.window, QPoint(0, menu->height())).y(), 590);

    // Neither a click beside the menu nor one on its disabled rows may finish the task.
    QTest::mouseClick(w.route(), Qt::LeftButton, {}, QPoint(20, 20));
    for (QWidget *row : menu->rows())
        QTest::mouseClick(row, Qt::LeftButton);
    test::processEvents();
    EXPECT_FALSE(chosen->done);
    EXPECT_NE(w.route(), nullptr);

    // Key events go to the focused widget; the route stands in when nothing has focus.
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : static_cast<QWidget *>(w.route()), Qt::Key_Escape);
    ASSERT_TRUE(test::pumpUntil([&] { return chosen->done; }));
    EXPECT_EQ(*chosen->value, std::nullopt);
    // The route can outlast the result, so it gets time to go before the window it covers is
    // destroyed.
    test::pumpUntil([&] { return w.route() == nullptr; });
}

TEST(ProjectExplorerContextMenuPlacement, AShownMenuOpensUpwardsFromTheCornerAndStartsBelowTheTopMargin)
{
    struct Case {
        QPoint click;
        int rows;
        QPoint expected;
    };
    // Six rows: 6 × 32 + 8 = 200 px high; twenty rows: 648 px, taller than the window.
    const Case cases[] = {{{790, 590}, 6, {512, 390}}, {{300, 300}, 20, {300, 8}}};
    // In the second case 300 + 648 passes the lower limit and 300 - 648 is negative, so the top is
    // 8 while x stays 300.
    for (const Case &c : cases) {
        ContextMenuWindow w;
        QList<ProjectExplorerContextMenuItem> items;
        for (int i = 0; i < c.rows; ++i)
            items.append(contextMenuTestRow(QString::number(i), true));
        auto chosen =
            test::observe(ProjectExplorerContextMenuWidget::show(&w.window, w.window.mapToGlobal(c.click), items));
        ASSERT_TRUE(test::pumpUntil([&] { return w.route() != nullptr; }));
        auto *menu = w.route()->findChild<ProjectExplorerContextMenuWidget *>();
        ASSERT_NE(menu, nullptr);
        test::processEvents();
        QWidget *panel = menu->parentWidget();
        EXPECT_EQ(panel->mapTo(&w.window, QPoint(0, 0)).x(), c.expected.x()) << c.click.x();
        EXPECT_EQ(menu->mapTo(&w.window, QPoint(0, 0)).y(), c.expected.y()) << c.click.y();
        EXPECT_EQ(panel->width(), ProjectExplorerContextMenuWidget::menuWidth);
        // A chosen row closes it with the row's id.
        QTest::mouseClick(menu->rows().first(), Qt::LeftButton);
        ASSERT_TRUE(test::pumpUntil([&] { return chosen->done; }));
        EXPECT_EQ(*chosen->value, std::optional<QString>(QStringLiteral("0")));
        test::pumpUntil([&] { return w.route() == nullptr; });
    }
}
