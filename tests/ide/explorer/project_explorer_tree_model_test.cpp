/*
 * Checks the explorer's tree model, which keeps a flat row list up to date by inserting and
 * removing rows instead of listing the tree again. The index supplies the rows of a folder in
 * advance, and the flatten function serves as the reference: after a change the model must equal a
 * fresh listing. Signal spies tell a patch from a full reset. The last test covers the double tap
 * rule, which stands apart from the model.
 */
#include "app/ide/explorer/ide_explorer_tap_helper.h"
#include "app/ide/explorer/project_explorer_tree_flatten.h"
#include "app/ide/explorer/project_explorer_tree_index.h"
#include "app/ide/explorer/project_explorer_tree_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

const QString kTreeModelRoot = ProjectExplorerTreeFlatten::kRootFolderKey;

ProjectFileNode treeModelFile(const QString &path)
{
    return ProjectFileNode{path.section(QLatin1Char('/'), -1), path, true, {}};
}

ProjectFileNode treeModelFolder(const QString &path, QList<ProjectFileNode> children)
{
    return ProjectFileNode{path.section(QLatin1Char('/'), -1), path, false, std::move(children)};
}

// root / a / b / c.dart; lib / src / app.dart; lib / main.dart; README.md
std::shared_ptr<const ProjectFileNode> treeModelSample()
{
    return std::make_shared<const ProjectFileNode>(treeModelFolder(
        QString(), {treeModelFolder("a", {treeModelFolder("a/b", {treeModelFile("a/b/c.dart")})}),
                    treeModelFolder("lib", {treeModelFolder("lib/src", {treeModelFile("lib/src/app.dart")}),
                                            treeModelFile("lib/main.dart")}),
                    treeModelFile("README.md")}));
}

QStringList treeModelRowKeys(const ProjectExplorerTreeModel &model)
{
    QStringList keys;
    for (const auto &row : model.rows())
        keys.append(ProjectExplorerTreeModel::listKey(row));
    return keys;
}

// The model's rows and folder index must equal what listing the whole tree
// from the same set gives.
void expectLikeFreshFlatten(const ProjectExplorerTreeModel &model, const char *step)
{
    const auto fresh = ProjectExplorerTreeFlatten::flatten(model.expandedPaths(), *model.tree());
    QStringList freshKeys;
    QHash<QString, int> freshIndex;
    for (int i = 0; i < fresh.size(); ++i) {
        freshKeys.append(ProjectExplorerTreeModel::listKey(fresh[i]));
        if (fresh[i].folderKey)
            freshIndex.insert(*fresh[i].folderKey, i);
    }
    EXPECT_EQ(treeModelRowKeys(model), freshKeys) << step;
    EXPECT_EQ(model.folderRowIndex(), freshIndex) << step;
    EXPECT_EQ(model.rowCount(), fresh.size()) << step;
}

} // namespace

TEST(ProjectExplorerTreeIndex, PrecomputesEachFolderWithItsSubfoldersClosed)
{
    const auto tree = treeModelSample();
    const auto index = ProjectExplorerTreeIndex::fromTree(*tree);
    EXPECT_EQ(index.nodesByFolder.size(), 5); // root, a, a/b, lib, lib/src
    QStringList lib;
    for (const auto &row : index.rowsByFolder.value("lib"))
        lib.append(QString::number(row.depth) + ProjectExplorerTreeModel::listKey(row));
    // The root is depth 0 and lib depth 1, so lib's children are at 2. In the keys, d: marks a
    // folder and f: a file. lib/src is listed closed, without app.dart, and lib's own row is not
    // part of its list.
    EXPECT_EQ(lib, (QStringList{"2d:lib/src", "2f:lib/main.dart"}));
    EXPECT_EQ(index.rowsByFolder.value(kTreeModelRoot).size(), 3);
    EXPECT_FALSE(index.nodesByFolder.contains("README.md"));
}

TEST(ProjectExplorerTreeModel, PatchesKeepTheRowsAndFolderIndexOfAFreshListing)
{
    ProjectExplorerTreeModel model;
    model.setExpandedPaths({"lib"});
    model.setTree(treeModelSample(), nullptr);
    // The root is not open: the root row alone, whatever else is open.
    EXPECT_EQ(treeModelRowKeys(model), QStringList{"d:" + kTreeModelRoot});

    // The spies start after setTree(), so what the first listing emits is not counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    struct Step {
        const char *name;
        bool expand;
        QString key;
    };
    // Each step works on the state left by the one before. Closing a folder also forgets the open
    // folders below it, which is why lib and root are closed and opened again.
    const Step steps[] = {
        {"open root", true, kTreeModelRoot},   {"open lib", true, "lib"},       {"open lib/src", true, "lib/src"},
        {"open a", true, "a"},                 {"close lib", false, "lib"},     {"open lib again", true, "lib"},
        {"open a/b", true, "a/b"},             {"close a", false, "a"},         {"close root", false, kTreeModelRoot},
        {"open root again", true, kTreeModelRoot},
    };
    for (const Step &step : steps) {
        if (step.expand)
            model.expandFolder(step.key);
        else
            model.collapseFolder(step.key);
        expectLikeFreshFlatten(model, step.name);
        if (QString(step.name) == "open lib again") {
            // lib/src was forgotten with lib: it shows closed.
            EXPECT_FALSE(model.expandedPaths().contains("lib/src"));
            // The row after lib is lib/src whether that is open or closed; the missing row of
            // app.dart is what shows it closed.
            EXPECT_EQ(model.folderRowIndex().value("lib/src"), model.folderRowIndex().value("lib") + 1);
            EXPECT_EQ(model.fileRow("lib/src/app.dart"), -1);
        }
    }
    // Closing the root forgets every open folder.
    EXPECT_EQ(model.expandedPaths(), QSet<QString>{kTreeModelRoot});
    // lib was open from the start, so opening the root listed it open and
    // "open lib" had nothing to insert.
    EXPECT_EQ(inserted.count(), 6);
    // One removal for each close step, however many rows vanish: closing a takes a/b and c.dart
    // out together.
    EXPECT_EQ(removed.count(), 3);
    EXPECT_EQ(reset.count(), 0);
}

TEST(ProjectExplorerTreeModel, FollowsTheSessionInPlaceParentsFirstElseListsAgain)
{
    ProjectExplorerTreeModel model;
    model.setExpandedPaths({kTreeModelRoot});
    model.setTree(treeModelSample(), nullptr);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // A reveal of a/b/c.dart: a, then a/b, each inserted under its row.
    model.applyExpandedFolderPathsFromSession({kTreeModelRoot, "a/b", "a"});
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted[0][1].toInt(), 2); // below a (row 1)
    EXPECT_EQ(inserted[1][1].toInt(), 3); // below a/b (row 2)
    EXPECT_EQ(reset.count(), 0);
    EXPECT_NE(model.fileRow("a/b/c.dart"), -1);
    expectLikeFreshFlatten(model, "reveal");

    // A removed key, or a folder with no row: everything listed again.
    struct Case {
        const char *name;
        QSet<QString> session;
    };
    // The cases build on each other. After the first, root and a are open, so the second only adds
    // lib/src; with lib closed it has no row, which alone forces the reset. The key is kept in the
    // set all the same.
    const Case cases[] = {
        {"removed", {kTreeModelRoot, "a"}},
        {"folder without a row", {kTreeModelRoot, "a", "lib/src"}},
    };
    for (const Case &c : cases) {
        const int resetsBefore = reset.count();
        model.applyExpandedFolderPathsFromSession(c.session);
        EXPECT_EQ(reset.count(), resetsBefore + 1) << c.name;
        EXPECT_EQ(model.expandedPaths(), c.session) << c.name;
        expectLikeFreshFlatten(model, c.name);
    }
    // The same set changes nothing.
    const int resets = reset.count();
    // Opening folders from the session can echo the model's own change, so an equal set must cost
    // nothing.
    model.applyExpandedFolderPathsFromSession(model.expandedPaths());
    EXPECT_EQ(reset.count(), resets);
}

TEST(ProjectExplorerTreeModel, ASelectionChangeRepaintsTheTwoRowsOnly)
{
    ProjectExplorerTreeModel model;
    model.setExpandedPaths({kTreeModelRoot, "lib"});
    model.setTree(treeModelSample(), nullptr);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Backslashes are accepted as separators: this has to select the row of lib/main.dart, or the
    // next call would have no old row to repaint.
    model.setSelectedPath(QStringLiteral("lib\\main.dart"));
    model.setSelectedPath(QStringLiteral("README.md"));
    model.setSelectedPath(QStringLiteral("README.md"));
    ASSERT_EQ(changed.count(), 3); // new; old and new; nothing
    const int readme = model.fileRow("README.md");
    // The old row is signalled before the new one, so the last signal belongs to README.md.
    EXPECT_EQ(changed[2][0].value<QModelIndex>().row(), readme);
    EXPECT_TRUE(model.index(readme).data(ProjectExplorerTreeModel::SelectedRole).toBool());
    EXPECT_FALSE(model.index(model.fileRow("lib/main.dart")).data(ProjectExplorerTreeModel::SelectedRole).toBool());
}

TEST(IdeExplorerTapHelper, SameKeyWithinThreeHundredMillisecondsIsADoubleTap)
{
    struct Case {
        qint64 now;
        QString key;
        std::optional<QString> lastKey;
        std::optional<qint64> last;
        bool expected;
    };
    // The limit is inclusive: a gap of 300 ms counts and 301 does not. A gap of 0 counts as well,
    // but a clock that went back by 1 ms does not. A different key, or no earlier key or time, is
    // never a double tap.
    const Case cases[] = {
        {1'300'000, "a", "a", 1'000'000, true},  {1'300'001, "a", "a", 1'000'000, false},
        {1'000'000, "a", "a", 1'000'000, true},  {999'999, "a", "a", 1'000'000, false},
        {1'100'000, "b", "a", 1'000'000, false}, {1'100'000, "a", std::nullopt, 1'000'000, false},
        {1'100'000, "a", "a", std::nullopt, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IdeExplorerTapHelper::isDoubleTap(c.now, c.key, c.lastKey, c.last), c.expected) << c.now;
}
