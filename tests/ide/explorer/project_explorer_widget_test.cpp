/*
 * Drives the project explorer panel through its public calls and real mouse clicks, with the
 * session, settings and widget real and the cloud listing, menu and snack bar replaced by
 * recorders. The fixture builds the widget over a root of the chosen kind; a test then scripts the
 * listing's answers and calls settle, which moves the fake clock so that a 1 s listing ends.
 * Results are read back from labels, tree rows, the session's expanded folders and the recorded
 * menus and snacks. Listings on disk run outside the fake clock, so those tests poll with
 * pumpUntil before they check anything.
 */
#include "app/core/after_frame.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/explorer/project_explorer_tree_model.h"
#include "app/ide/explorer/project_explorer_tree_pane.h"
#include "app/ide/explorer/project_explorer_widget.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ui/ide_panel_header.h"
#include "app/ui/orvane_ink_well.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/render_if_asked.h"
#include "tests/fixtures/task_runner.h"
#include "tests/ide/explorer/scripted_explorer_listing.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvane;

namespace {

// A cloud listing whose answers the test hands out one at a time; each
// listing takes 1 s of the fake clock.
struct ExplorerFakeListing {
    // Answer n serves listing n, and the last one repeats: with two answers, calls 0, 1, 2 and 3
    // get answers 0, 1, 1 and 1. A test that needs one failure followed by successes scripts just
    // two.
    QList<std::function<QStringList()>> answers;
    // Goes up when a listing is asked for, not when it ends, so a test can see a listing that is
    // still waiting on the clock.
    int calls = 0;

    // Static with an explicit pointer, so the coroutine frame holds plain copies of its arguments
    // instead of leaning on a lambda's captures. The object pointed to must outlive the 1 s wait.
    static QCoro::Task<QStringList> answer(ExplorerFakeListing *self, int call)
    {
        // The answers are read after this wait, so a test may fill them in once the fixture is
        // built, as long as the clock has not moved yet.
        co_await Clock::delay(1000);
        // An empty list gives index -1, for which QList::value returns an empty function; calling
        // that throws std::bad_function_call, so the listing fails instead of coming back empty.
        const std::function<QStringList()> next = self->answers.value(qMin(call, int(self->answers.size()) - 1));
        co_return next();
    }
};

// Members are destroyed in reverse order: the window goes first and takes the explorer with it,
// while the session, settings, listing and clock it was built on still exist. Keep the window
// below them when adding members.
struct ExplorerWidgetFixture {
    test::FakeClock clock;
    ControllerIdeSession session;
    ControllerIdeSettings settings;
    QTemporaryDir dir;
    ExplorerFakeListing listing;
    // Stays null for a root on disk; tests that read its invalidation count need one of the other
    // roots.
    std::shared_ptr<test::ScriptedExplorerListing> scripted;
    QStringList snacks;
    QList<QList<ProjectExplorerContextMenuItem>> menus;
    // What the faked menu answers at once; no value stands for a menu closed without a choice. Set
    // it before the click that opens the menu.
    std::optional<QString> menuChoice;
    QWidget window;
    ProjectExplorerWidget *explorer = nullptr;

    enum class Root { none, cloud, disk };
    // A fake listing unless on disk: then the real walk of the temp folder.
    explicit ExplorerWidgetFixture(bool disk) : ExplorerWidgetFixture(disk ? Root::disk : Root::cloud) {}
    // Opens the root before the widget is built, because the widget receives the session's root as
    // a constructor argument.
    explicit ExplorerWidgetFixture(Root where)
    {
        ProjectExplorerWidget::Deps deps;
        if (where == Root::disk) {
            session.openLocalProjectRoot(dir.path());
        } else {
            // Without a root the scripted listing is still put in place, so that its call count
            // can prove that nothing was asked for.
            if (where == Root::cloud)
                session.enableCloudWorkspaceSource(QStringLiteral("cloud://p1"));
            // The count is raised while the arguments are evaluated, before the coroutine waits,
            // so each listing keeps its own number even if another starts in the meantime.
            scripted = std::make_shared<test::ScriptedExplorerListing>(
                session, [this](qint64, QString) { return ExplorerFakeListing::answer(&listing, listing.calls++); });
            deps.listing = scripted;
        }
        // Every slot is filled as the program fills it: the session's own
        // calls, and the assistant's and version history's parts doing
        // nothing here.
        ProjectExplorerServices services;
        services.canEditProject = [] { return true; };
        services.projectRoot = [this] { return session.projectRoot(); };
        // No list of paths and an empty list reach the session as the same thing.
        services.notifyProjectTreeChanged = [this](const std::optional<QStringList> &paths) {
            session.notifyProjectTreeChanged(paths.value_or(QStringList()));
        };
        services.collapseAllFolders = [this] { session.collapseAllFolders(); };
        services.setFolderExpanded = [this](const QString &path) { session.setFolderExpanded(path); };
        services.flushPendingDiskSavesUnder = [this](const QString &oldPath) {
            return session.flushPendingDiskSavesUnder(oldPath);
        };
        // The service is handed the new path first while the session takes the old one first, so
        // the two are swapped here. Both are strings, and a mix-up would compile.
        services.remapTrackedPathsWithPrefix = [this](const QString &newPath, const QString &oldPath) {
            session.remapTrackedPathsWithPrefix(oldPath, newPath);
        };
        services.closeDeletedPath = [this](const QString &path) { session.closeDeletedPath(path); };
        services.registerNewFileLocal = [](const QString &, const QString &) {};
        services.renameFileLocal = [](const QString &, const QString &) {};
        services.deleteFileLocal = [](const QString &) {};
        services.addExplorerTargetToPrompt = [](ProjectExplorerTargetKind, const QString &) {};
        services.noteLocalEdits = [] {};
        services.showSnackBar = [this](QWidget *, const QString &text) { snacks.append(text); };
        // Records the entries before it answers and never suspends, so the menu's task is already
        // finished when the caller awaits it.
        services.showContextMenu = [this](QWidget *, QPoint, QList<ProjectExplorerContextMenuItem> items)
            -> QCoro::Task<std::optional<QString>> {
            menus.append(items);
            co_return menuChoice;
        };
        deps.services = services;
        deps.projectName = QStringLiteral("demo");
        deps.projectRootChanged = [](const std::optional<QString> &) {};
        deps.settings = &settings;
        // The window's width matters: the header turns compact by a share of it, and the narrow
        // header test counts on 1000 px.
        window.resize(1000, 600);
        explorer = new ProjectExplorerWidget(session.projectRoot(), {}, false, session, deps, &window);
        explorer->setGeometry(0, 0, 300, 600);
        window.show();
    }

    // A listing still waiting on the fake clock ends while what it answers
    // to is still there.
    ~ExplorerWidgetFixture()
    {
        // Runs in the destructor's body, before any member goes. Several rounds are needed because
        // a listing that ends can start another, as a refresh during a listing does; each round
        // outlasts the 1 s that one takes.
        for (int round = 0; round < 3; ++round)
            settle(2000);
    }

    // Pumps before the clock moves, so that work put off to the end of the frame can start its
    // delay and have it counted in this step. The second pump runs what the clock and the events
    // have put off in turn.
    void settle(qint64 ms = 0)
    {
        AfterFrame::pump();
        clock.advance(ms);
        test::processEvents();
        AfterFrame::pump();
    }
    QString count() const { return explorer->countLabel()->text(); }
    // Asks whether the tree would show within the explorer, which does not depend on the state of
    // the window around it.
    bool showsTree() const { return explorer->tree()->isVisibleTo(explorer); }
    // Returns void because ASSERT_NE needs that. A missing button ends just this helper, and the
    // calling test runs on with the failure recorded.
    void press(const QString &tooltip)
    {
        IdePanelHeaderIconButton *button = explorer->headerButton(tooltip);
        ASSERT_NE(button, nullptr) << tooltip.toStdString();
        // Clicks the ink well where the button has one, since QTest sends the event straight to
        // the widget it is given and does not look for a child under the point.
        QWidget *target = button->inkWell() ? static_cast<QWidget *>(button->inkWell()) : button;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }
};

} // namespace

TEST(ProjectExplorerWidget, CountsFilesOfTheDiskListingNotItsFolders)
{
    ExplorerWidgetFixture f(true);
    QDir(f.dir.path()).mkpath("lib");
    QFile file(f.dir.filePath("lib/main.dart"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    f.settle();
    // The walk of the folder is real work that the fake clock cannot finish, so this polls. Not
    // loading is also true before the first walk starts, hence the second condition.
    ASSERT_TRUE(test::pumpUntil([&] { return !f.explorer->loader().isLoading() && f.explorer->loader().loadedRoot(); }));
    f.settle();
    // The listing holds the folder lib and the file in it; counting both would give 2.
    EXPECT_EQ(f.count(), "1 files");
    EXPECT_TRUE(f.showsTree());
}

TEST(ProjectExplorerWidget, RefreshesDuringASlowListingMakeExactlyOneMoreForced)
{
    ExplorerWidgetFixture f(false);
    f.listing.answers = {[] { return QStringList{"lib/", "lib/main.dart"}; }};
    f.settle();
    ASSERT_EQ(f.listing.calls, 1);
    EXPECT_EQ(f.explorer->messageLabel()->text(), QStringLiteral("Loading project files…"));
    // All three presses fall within the first listing's 1 s, as the clock stands still here.
    for (int i = 0; i < 3; ++i)
        f.press("Refresh");
    EXPECT_EQ(f.listing.calls, 1);
    // One step ends the first listing and lets the remembered refresh begin, which gives 2 calls.
    // The three presses have merged into one invalidation.
    f.settle(1000);
    EXPECT_EQ(f.listing.calls, 2);
    EXPECT_EQ(f.scripted->invalidations, 1);
    // Ends the forced listing as well; a third call here would mean that the presses were queued
    // one by one.
    f.settle(1000);
    EXPECT_EQ(f.listing.calls, 2);
    EXPECT_EQ(f.count(), "1 files");
}

TEST(ProjectExplorerWidget, AFailedCloudListingShowsWhyUntilASuccess)
{
    ExplorerWidgetFixture f(false);
    // The throw happens inside the coroutine, so it reaches the widget when the listing's task is
    // awaited, as a failed request would.
    f.listing.answers = {[]() -> QStringList { throw std::runtime_error("workspace_http_503"); },
                         [] { return QStringList{"a.dart"}; }};
    f.settle(1000);
    EXPECT_EQ(f.count(), "unavailable");
    EXPECT_FALSE(f.showsTree());
    EXPECT_EQ(f.explorer->messageLabel()->text(), QStringLiteral("Cloud workspace is not reachable. Try Refresh."));
    // Plain text keeps markup in a message from being rendered, as QLabel would otherwise guess
    // the format from the content.
    EXPECT_EQ(f.explorer->messageLabel()->textFormat(), Qt::PlainText);

    f.press("Refresh");
    f.settle(1000);
    EXPECT_EQ(f.count(), "1 files");
    EXPECT_TRUE(f.showsTree());
}

TEST(ProjectExplorerWidget, AnEmptyProjectShowsItsRootRowAndBadEntriesAreDropped)
{
    struct Case {
        const char *name;
        QStringList listing;
        QStringList rows;
    };
    // The bad entries are a step to the parent, an absolute path, a name with a null character and
    // a ".." in the middle of a path. One good entry among them shows that they are dropped singly
    // and the listing is not refused as a whole.
    const Case cases[] = {
        {"empty", {}, {"d:__project_root__"}},
        {"bad entries", {"../up.dart", "/etc/passwd", QString("a") + QChar(0) + "b", "lib/../x", "ok.dart"},
         {"d:__project_root__", "f:ok.dart"}},
    };
    for (const Case &c : cases) {
        // A fixture for each case starts the listing count at 0, so answer 0 is the one used.
        ExplorerWidgetFixture f(false);
        const QStringList answer = c.listing;
        f.listing.answers = {[answer] { return answer; }};
        f.settle(1000);
        EXPECT_TRUE(f.showsTree()) << c.name;
        // Rows inside a closed folder are not in the model, so the tree is opened before its rows
        // are read.
        f.session.expandAllFolders({});
        QStringList rows;
        for (const auto &row : f.explorer->tree()->treeModel()->rows())
            rows.append(ProjectExplorerTreeModel::listKey(row));
        EXPECT_EQ(rows, c.rows) << c.name;
        // The root row is no file: 1 row gives "0 files" and 2 rows give "1 files". The sum holds
        // because neither case leaves a folder in the tree.
        EXPECT_EQ(f.count(), QString::number(c.rows.size() - 1) + " files") << c.name;
    }
}

TEST(ProjectExplorerWidget, ANarrowHeaderHoldsOnlyTheProjectActionsMenu)
{
    ExplorerWidgetFixture f(false);
    f.settle();
    // The fixed parts take 46 px: a 196 px panel leaves 150, which still fits, and 195 leaves 149,
    // which is compact. The 300 px case comes last to show that the header also turns back.
    struct Case {
        int width;
        bool compact;
    };
    // The box is the panel less 6 + 28 + 6 + 6; 15 % of the 1000 px window is 150.
    for (const Case c : {Case{196, false}, Case{195, true}, Case{300, false}}) {
        // No settle follows, so the header has to choose its form during the resize itself.
        f.explorer->resize(c.width, 600);
        EXPECT_EQ(f.explorer->headerIsCompact(), c.compact) << c.width;
        EXPECT_EQ(f.explorer->headerButton("Project actions")->isVisibleTo(f.explorer), c.compact) << c.width;
        EXPECT_EQ(f.explorer->headerButton("Refresh")->isVisibleTo(f.explorer), !c.compact) << c.width;
    }
}

TEST(ProjectExplorerWidget, RenamesOnlyWhatCanBeRenamedAndSaysWhenItFails)
{
    ExplorerWidgetFixture f(true);
    QFile file(f.dir.filePath("a.dart"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    f.settle();
    ASSERT_TRUE(test::pumpUntil([&] { return f.explorer->loader().loadedRoot().has_value(); }));
    f.settle();

    // The root is refused at the start, so no rename path is ever set for it.
    f.explorer->startInlineRename({ProjectExplorerTargetKind::root, ProjectExplorerTarget::rootPath, "demo"});
    EXPECT_EQ(f.explorer->renamePath(), std::nullopt);

    const ProjectExplorerTarget target{ProjectExplorerTargetKind::file, "a.dart", "a.dart"};
    f.explorer->startInlineRename(target);
    EXPECT_EQ(f.explorer->renamePath(), QStringLiteral("a.dart"));
    EXPECT_EQ(f.session.activeFilePath(), QStringLiteral("a.dart")); // opened first
    // Unchanged or blank: the row leaves rename mode and nothing else happens.
    for (const QString &typed : {QStringLiteral("a.dart"), QStringLiteral("   ")}) {
        // Each commit leaves rename mode, so every round has to enter it again.
        f.explorer->startInlineRename(target);
        test::runTask(f.explorer->commitInlineRename(target, typed));
        EXPECT_EQ(f.explorer->renamePath(), std::nullopt);
        EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files), QStringList{"a.dart"});
        EXPECT_TRUE(f.snacks.isEmpty());
    }

    // A file that is not on disk can still enter rename mode; the failure shows at the commit, as
    // exactly one snack.
    const ProjectExplorerTarget missing{ProjectExplorerTargetKind::file, "gone.dart", "gone.dart"};
    f.explorer->startInlineRename(missing);
    test::runTask(f.explorer->commitInlineRename(missing, "b.dart"));
    EXPECT_EQ(f.snacks, QStringList{ProjectExplorerWidget::couldNotRename});
}

TEST(ProjectExplorerWidget, ARightClickRunsTheChosenEntryThroughTheMenuHelper)
{
    ExplorerWidgetFixture f(false);
    f.listing.answers = {[] { return QStringList{"a.dart"}; }};
    f.settle(1000);
    f.session.expandAllFolders({});
    f.menuChoice = QStringLiteral("rename");
    ProjectExplorerTreePane *tree = f.explorer->tree();
    const int row = tree->treeModel()->fileRow("a.dart");
    // fileRow gives -1 for a path without a row; going on with that would click on an invalid
    // index's empty rectangle.
    ASSERT_GE(row, 0);
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualRect(tree->treeModel()->index(row)).center());
    ASSERT_TRUE(test::pumpUntil([&] { return f.explorer->renamePath().has_value(); }));
    EXPECT_EQ(f.explorer->renamePath(), QStringLiteral("a.dart"));
    ASSERT_EQ(f.menus.size(), 1);

    // Below the last row: the project root's menu, which has no rename.
    f.explorer->cancelInlineRename();
    // Without this the second menu would answer "rename" for the root as well.
    f.menuChoice.reset();
    // Four pixels above the bottom of the viewport, far below the two rows there are, so the click
    // hits no row.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(20, tree->viewport()->height() - 4));
    ASSERT_TRUE(test::pumpUntil([&] { return f.menus.size() == 2; }));
    const auto &rootItems = f.menus[1];
    EXPECT_TRUE(std::none_of(rootItems.cbegin(), rootItems.cend(),
                             [](const ProjectExplorerContextMenuItem &i) { return i.id == "rename"; }));
}

TEST(ProjectExplorerWidget, WithoutARootNothingLoadsAndTheHeaderButtonsAreOff)
{
    ExplorerWidgetFixture f(ExplorerWidgetFixture::Root::none);
    f.settle(1000);
    EXPECT_EQ(f.listing.calls, 0);
    EXPECT_EQ(f.explorer->messageLabel()->text(), QStringLiteral("No files yet"));
    EXPECT_FALSE(f.showsTree());
    EXPECT_EQ(f.count(), "0 files");
    // Buttons hidden by the header's current form are checked too, so neither form offers an
    // action without a root.
    for (const char *tooltip : {"New File", "Refresh", "Expand All", "Collapse All", "Project actions"})
        EXPECT_FALSE(f.explorer->headerButton(tooltip)->isPressEnabled()) << tooltip;
}

TEST(ProjectExplorerWidget, ExpandAllOpensEveryFolderOfTheTreeAndCollapseAllOnlyTheRoot)
{
    ExplorerWidgetFixture f(false);
    f.listing.answers = {[] { return QStringList{"lib/src/a.dart", "test/", "README.md"}; }};
    f.settle(1000);
    ASSERT_TRUE(f.explorer->headerButton("Expand All")->isPressEnabled());
    f.press("Expand All");
    // The folders lib and lib/src have no entries of their own; they come from the path of a.dart.
    // The folder test comes from its entry with a trailing slash.
    EXPECT_EQ(f.session.expandedExplorerFolders(),
              (QSet<QString>{ProjectExplorerTarget::rootPath, "lib", "lib/src", "test"}));
    EXPECT_NE(f.explorer->tree()->treeModel()->fileRow("lib/src/a.dart"), -1);
    // An open file inside lib/src must not keep its folders open when everything is collapsed.
    f.session.openEditorFile("lib/src/a.dart");
    test::renderIfAsked(f.explorer, QStringLiteral("project_explorer_expanded"));
    f.press("Collapse All");
    EXPECT_EQ(f.session.expandedExplorerFolders(), QSet<QString>{ProjectExplorerTarget::rootPath});
    EXPECT_EQ(f.explorer->tree()->treeModel()->rowCount(), 4); // root, lib, test, README.md
}

TEST(ProjectExplorerWidget, TheCompactMenuOffersThePanelActionsAndShowsWhereThePanelsAre)
{
    ExplorerWidgetFixture f(false);
    f.listing.answers = {[] { return QStringList{"lib/a.dart"}; }};
    f.settle(1000);
    // Builds a new menu on each call, so the check marks come from the settings as they are at
    // that moment. The menu has no parent, so the unique_ptr deletes it.
    const auto entries = [&f] {
        std::unique_ptr<QMenu> menu(f.explorer->buildCompactMenu(nullptr));
        QStringList out;
        for (QAction *action : menu->actions())
            out.append(action->isSeparator() ? QStringLiteral("-")
                                             : action->text() + (action->isChecked() ? QStringLiteral(" *") : QString()));
        return out;
    };
    // The starting sides are read, not assumed, so the test holds whichever side is the default.
    const bool aiLeft = f.settings.aiPanelOnLeft();
    const bool explorerLeft = f.settings.explorerOnLeft();
    const auto mark = [](bool on) { return on ? QStringLiteral(" *") : QString(); };
    EXPECT_EQ(entries(), (QStringList{"New File", "New Dart File", "Refresh", "Expand All", "Collapse All", "-",
                                      "AI assistant on the left" + mark(aiLeft),
                                      "AI assistant on the right" + mark(!aiLeft), "-",
                                      "Project explorer on the left" + mark(explorerLeft),
                                      "Project explorer on the right" + mark(!explorerLeft)}));

    std::unique_ptr<QMenu> menu(f.explorer->buildCompactMenu(nullptr));
    for (QAction *action : menu->actions()) {
        // Picks the side the panel is not on, so the trigger has to change the setting. Taking the
        // current side would prove nothing.
        if (action->text() == (aiLeft ? "AI assistant on the right" : "AI assistant on the left"))
            action->trigger();
        if (action->text() == "Expand All")
            action->trigger();
    }
    EXPECT_EQ(f.settings.aiPanelOnLeft(), !aiLeft);
    EXPECT_TRUE(entries().contains((aiLeft ? "AI assistant on the right" : "AI assistant on the left") + QStringLiteral(" *")));
    EXPECT_TRUE(f.session.expandedExplorerFolders().contains("lib"));
}
