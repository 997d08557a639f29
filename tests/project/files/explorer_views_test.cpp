/*
 * Tests the explorer's context menu and its new-file dialog as a user would meet them. The menu
 * opens as a modal route over a real window and finishes a task with the chosen id, or with no
 * value when dismissed. The dialog is driven through its own methods without being shown, and
 * passes each accepted name to a callback.
 */
#include "app/project/files/project_explorer_context_menu_widget.h"
#include "app/project/files/project_new_file_dialog.h"

#include "app/platform/project_new_file_types_helper.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "tests/fixtures/task_runner.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The check in the constructor is EXPECT because ASSERT returns from the function, which a
// constructor does not allow. route() gives null while no modal is open over the window.
struct ExplorerViewWindow {
    QWidget window;
    ExplorerViewWindow()
    {
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    OrvaneModalRoute *route() const { return OrvaneModalRoutes::instance().topFor(&window); }
};

// The tests click rows by position: 0 is open, 1 the divider, 2 the disabled paste and 3 delete.
QList<ProjectExplorerContextMenuItem> explorerViewItems()
{
    ProjectExplorerContextMenuItem open{QStringLiteral("open"), QStringLiteral("Open"), std::nullopt, true, false, false};
    ProjectExplorerContextMenuItem paste{QStringLiteral("paste"), QStringLiteral("Paste"), QStringLiteral("Ctrl+V"),
                                         false, false, false};
    ProjectExplorerContextMenuItem del{QStringLiteral("delete"), QStringLiteral("<b>Delete</b>"),
                                       QStringLiteral("Del"), true, true, false};
    return {open, ProjectExplorerContextMenuItem::divider(), paste, del};
}

} // namespace

TEST(ExplorerContextMenuWidgetTest, ChoosesEnabledRowsOnlyAndEscapeDismisses)
{
    // Near the lower right corner the menu moves left to keep 8 pixels free, 800 - 280 - 8 = 512,
    // and opens above the pointer, 590 - 200 = 390.
    EXPECT_EQ(ProjectExplorerContextMenuWidget::placement(QPoint(790, 590), QSize(800, 600), QSize(280, 200)),
              QRect(512, 390, 280, 200));
    // At the upper left the height is pushed down from 3 to 8, while the horizontal position stays
    // at 2.
    EXPECT_EQ(ProjectExplorerContextMenuWidget::placement(QPoint(2, 3), QSize(800, 600), QSize(280, 200)),
              QRect(2, 8, 280, 200));

    ExplorerViewWindow w;
    auto chosen = test::observe(
        ProjectExplorerContextMenuWidget::show(&w.window, w.window.mapToGlobal(QPoint(100, 100)), explorerViewItems()));
    ASSERT_TRUE(test::pumpUntil([&] { return w.route() != nullptr; }));
    auto *menu = w.route()->findChild<ProjectExplorerContextMenuWidget *>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->width(), 280);
    ASSERT_EQ(menu->rows().size(), 4);
    QTest::mouseClick(menu->rows().at(2), Qt::LeftButton);
    // Gives a wrongly accepted click the chance to finish the task before it is checked.
    test::processEvents();
    EXPECT_FALSE(chosen->done);
    QTest::mouseClick(menu->rows().at(3), Qt::LeftButton);
    ASSERT_TRUE(test::pumpUntil([&] { return chosen->done; }));
    EXPECT_EQ(*chosen->value, std::optional<QString>("delete"));

    // The first menu has to be gone, or route() would return it and the wait for the second would
    // end too soon.
    ASSERT_TRUE(test::pumpUntil([&] { return w.route() == nullptr; }));
    auto dismissed = test::observe(
        ProjectExplorerContextMenuWidget::show(&w.window, w.window.mapToGlobal(QPoint(10, 10)), explorerViewItems()));
    ASSERT_TRUE(test::pumpUntil([&] { return w.route() != nullptr; }));
    QWidget *focused = QApplication::focusWidget();
    // Without a focused widget the key goes to the route itself, so the test does not depend on
    // the window being active.
    QTest::keyClick(focused ? focused : static_cast<QWidget *>(w.route()), Qt::Key_Escape);
    ASSERT_TRUE(test::pumpUntil([&] { return dismissed->done; }));
    EXPECT_EQ(*dismissed->value, std::nullopt);
    // Lets the route close before the window it lies over is destroyed.
    test::pumpUntil([&] { return w.route() == nullptr; });
}

TEST(ProjectNewFileDialogTest, ResolvesNamesAndRefusesSlashes)
{
    QList<NewFileDialogResult> created;
    ProjectNewFileDialog dialog(QStringLiteral("lib"), [&created](const NewFileDialogResult &r) { created << r; });
    ASSERT_TRUE(dialog.selectedType());
    EXPECT_EQ(dialog.selectedType()->label, QStringLiteral("Dart"));
    // Nothing has been typed: the preselected Dart type supplies the name home_view.dart.
    EXPECT_TRUE(dialog.submit());
    EXPECT_EQ(created.last().fileName, QStringLiteral("home_view.dart"));

    dialog.setName(QStringLiteral("a/b"));
    EXPECT_FALSE(dialog.submit());
    // isHidden is used because the dialog is never shown, and isVisible would be false whatever
    // the label's state.
    EXPECT_FALSE(dialog.errorLabel()->isHidden());
    // The custom type takes the name as typed, without adding an extension, but still refuses a
    // blank one.
    ASSERT_TRUE(dialog.selectType(QStringLiteral("custom")));
    dialog.setName(QStringLiteral("  "));
    EXPECT_FALSE(dialog.submit());
    dialog.setName(QStringLiteral("Makefile"));
    EXPECT_TRUE(dialog.submit());
    EXPECT_EQ(created.last().fileName, QStringLiteral("Makefile"));
    // Four submits, two results: the refused ones never reach the callback.
    EXPECT_EQ(created.size(), 2);

    dialog.setFilter(QStringLiteral("webp"));
    int shown = 0;
    // Filtering hides rows without removing them, so the visible ones have to be counted.
    for (int row = 0; row < dialog.typeList()->count(); ++row)
        shown += dialog.typeList()->item(row)->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 2); // the "Images" heading and "WebP Image"
}
