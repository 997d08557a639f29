/*
 * Checks the explorer's tree pane with real mouse events against a real session, in a view ten
 * rows high. The fixture plays the owner's part: its callbacks log what the pane asks for and set
 * or clear the rename path in reply. Clicks, renames and opened files end up in one event list, so
 * their order can be compared. The fake clock sets the gap between clicks, and AfterFrame::pump()
 * runs the work the pane puts off, such as scrolling.
 */
#include "app/core/after_frame.h"
#include "app/ide/explorer/project_explorer_tree_flatten.h"
#include "app/ide/explorer/project_explorer_tree_model.h"
#include "app/ide/explorer/project_explorer_tree_pane.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ui/orvane_inline_rename_field.h"
#include "tests/fixtures/fake_clock.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

ProjectFileNode treeViewFile(const QString &path)
{
    return ProjectFileNode{path.section(QLatin1Char('/'), -1), path, true, {}};
}

// root / lib / f000.dart … f0NN.dart, README.md
std::shared_ptr<const ProjectFileNode> treeViewTree(int files)
{
    QList<ProjectFileNode> children;
    for (int i = 0; i < files; ++i)
        children.append(treeViewFile(QStringLiteral("lib/f%1.dart").arg(i, 3, 10, QLatin1Char('0'))));
    return std::make_shared<const ProjectFileNode>(ProjectFileNode{
        "demo", QString(), false, {ProjectFileNode{"lib", "lib", false, children}, treeViewFile("README.md")}});
}

struct TreeViewFixture {
    test::FakeClock clock;
    ControllerIdeSession session;
    QStringList events;
    // Declared last, so the pane is destroyed before the session it watches and the event list its
    // callbacks write to. Those callbacks capture this, so the fixture must stay where it was
    // built.
    std::unique_ptr<ProjectExplorerTreePane> view;

    explicit TreeViewFixture(int files = 3)
    {
        // Done before the pane exists, so that it starts with lib open.
        session.expandAllFolders({"lib"});
        ProjectExplorerTreeCallbacks callbacks;
        // Asking for a rename does not open the field; that takes setRenamePath(), here called by
        // the fixture.
        callbacks.startRename = [this](const ProjectExplorerTarget &t) {
            events.append("rename:" + t.path);
            view->setRenamePath(t.path);
        };
        callbacks.commitRename = [this](const ProjectExplorerTarget &t, const QString &name) {
            events.append("commit:" + t.path + "=" + name);
            view->setRenamePath(std::nullopt);
        };
        callbacks.cancelRename = [this] {
            events.append("cancel");
            view->setRenamePath(std::nullopt);
        };
        callbacks.showContextMenu = [this](const ProjectExplorerTarget &t, QPoint) { events.append("menu:" + t.path); };
        view = std::make_unique<ProjectExplorerTreePane>(session, callbacks);
        // The session can signal more than once while the same file is active, so an "open" equal
        // to the last event is not logged again.
        QObject::connect(&session, &ChangeNotifier::changed, view.get(), [this] {
            if (session.activeFilePath() && (events.isEmpty() || events.last() != "open:" + *session.activeFilePath()))
                events.append("open:" + *session.activeFilePath());
        });
        view->setTree(treeViewTree(files), nullptr);
        view->resize(240, 10 * ProjectExplorerTreePane::kRowHeight);
        view->show();
        AfterFrame::pump();
    }

    // Looks for a file first, then for a folder. A path in neither gets row -1, so the row must be
    // listed before it can be clicked.
    QPoint rowCentre(const QString &path) const
    {
        const auto *model = view->treeModel();
        int row = model->fileRow(path);
        if (row < 0)
            row = model->folderRowIndex().value(path, -1);
        return view->visualRect(model->index(row)).center();
    }
    void click(const QString &path) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCentre(path)); }
};

} // namespace

TEST(ProjectExplorerTreePane, ASecondClickOnTheSameRowWithinThreeHundredMillisecondsRenames)
{
    struct Case {
        const char *name;
        QString first;
        QString second;
        qint64 gapMs;
        bool renames;
    };
    const QString root = ProjectExplorerTreeFlatten::kRootFolderKey;
    const Case cases[] = {
        {"300 ms", "lib/f001.dart", "lib/f001.dart", 300, true},
        {"301 ms", "lib/f001.dart", "lib/f001.dart", 301, false},
        {"other row", "lib/f001.dart", "lib/f002.dart", 10, false},
        {"folder", "lib", "lib", 100, true},
        {"root", root, root, 100, false},
    };
    for (const Case &c : cases) {
        // A new fixture per case, so that no click of one case counts as the first tap of the
        // next.
        TreeViewFixture f;
        c.first == root ? QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {},
                                            f.view->visualRect(f.view->treeModel()->index(0)).center())
                        : f.click(c.first);
        f.clock.advance(c.gapMs);
        c.second == root ? QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {},
                                             f.view->visualRect(f.view->treeModel()->index(0)).center())
                         : f.click(c.second);
        EXPECT_EQ(f.events.contains("rename:" + c.second), c.renames) << c.name << ": " << f.events.join(", ").toStdString();
        if (c.renames) {
            // The rename field is the row's editor, in place of its label.
            ASSERT_NE(f.view->renameField(), nullptr) << c.name;
            EXPECT_TRUE(f.view->renameField()->isVisible()) << c.name;
        }
    }
}

TEST(ProjectExplorerTreePane, AClickOnAnotherFileCommitsTheRenameThenOpensTheFile)
{
    TreeViewFixture f;
    f.view->setRenamePath(QStringLiteral("lib/f000.dart"));
    AfterFrame::pump();
    ASSERT_NE(f.view->renameField(), nullptr);
    f.events.clear();
    // A click on the row being renamed is the field's, not the row's.
    f.click("lib/f000.dart");
    EXPECT_TRUE(f.events.isEmpty()) << f.events.join(", ").toStdString();

    f.click("README.md");
    // The commit has to come first, and it carries the field's text, here the unchanged name.
    EXPECT_EQ(f.events, (QStringList{"commit:lib/f000.dart=f000.dart", "open:README.md"}));
    EXPECT_EQ(f.view->renameField(), nullptr);
}

TEST(ProjectExplorerTreePane, TheSelectedFileComesIntoViewAtTheTopOnlyWhenItIsNotFullyVisible)
{
    TreeViewFixture f(60);
    QScrollBar *bar = f.view->verticalScrollBar();
    // Row 5, already in view, so nothing may move.
    f.session.openEditorFile("lib/f003.dart");
    AfterFrame::pump();
    EXPECT_EQ(bar->value(), 0);

    f.session.openEditorFile("lib/f040.dart");
    AfterFrame::pump();
    const int row = f.view->treeModel()->fileRow("lib/f040.dart");
    // f040 is row 42, far below the ten visible rows, and goes to the top. There are 63 rows, so
    // enough follow it for the bar to reach that value.
    EXPECT_EQ(bar->value(), row * ProjectExplorerTreePane::kRowHeight);

    // The last row is reached with 12 px to spare below it.
    const int rows = f.view->treeModel()->rowCount();
    EXPECT_EQ(bar->maximum(), rows * ProjectExplorerTreePane::kRowHeight + 12 - f.view->viewport()->height());

    // A file clicked in the tree is already where the user looks.
    f.click("lib/f045.dart");
    AfterFrame::pump();
    EXPECT_EQ(f.session.activeFilePath(), QStringLiteral("lib/f045.dart"));
    // f045 is row 47, in view below row 42; opening it by click leaves the bar alone.
    EXPECT_EQ(bar->value(), row * ProjectExplorerTreePane::kRowHeight);
}

TEST(ProjectExplorerTreePane, FolderClicksPatchRowsAndTellTheSessionAfterwards)
{
    TreeViewFixture f;
    QSignalSpy reset(f.view->treeModel(), &QAbstractItemModel::modelReset);
    f.click("lib");
    EXPECT_EQ(f.view->treeModel()->rowCount(), 3); // root, lib, README.md
    // The rows are patched during the click, but the session hears of it once events run. The
    // reset count is read after that, so it also covers the pane's answer to the session's change.
    EXPECT_TRUE(f.session.expandedExplorerFolders().contains("lib"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.session.expandedExplorerFolders().contains("lib"));
    EXPECT_EQ(reset.count(), 0);

    QTest::mouseClick(f.view->viewport(), Qt::RightButton, {}, f.rowCentre("README.md"));
    EXPECT_EQ(f.events.last(), "menu:README.md");
}

TEST(ProjectExplorerTreePane, AFileBehindAClosedFolderIsScrolledToOnceItsRowIsListed)
{
    TreeViewFixture f(60);
    f.click("lib"); // closes lib
    // Lets the session learn that lib is closed before the file is opened; until then it still
    // counts lib as open.
    QCoreApplication::processEvents();
    f.session.openEditorFile("lib/f050.dart");
    AfterFrame::pump();
    // The file has no row to scroll to, so its path is kept and the bar stays put.
    EXPECT_EQ(f.view->pendingScrollPath(), QStringLiteral("lib/f050.dart"));
    EXPECT_EQ(f.view->verticalScrollBar()->value(), 0);

    f.session.expandAllFolders({"lib"});
    AfterFrame::pump();
    // Once lib is open the file gets row 52; the path must be cleared after the scroll, or a later
    // listing could move the view again.
    EXPECT_EQ(f.view->pendingScrollPath(), std::nullopt);
    EXPECT_EQ(f.view->verticalScrollBar()->value(),
              f.view->treeModel()->fileRow("lib/f050.dart") * ProjectExplorerTreePane::kRowHeight);
}
