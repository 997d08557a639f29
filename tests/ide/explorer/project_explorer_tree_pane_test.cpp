#include "app/core/after_frame.h"
#include "app/ide/explorer/explorer_file_row_state.h"
#include "app/ide/explorer/project_explorer_tree_flatten.h"
#include "app/ide/explorer/project_explorer_tree_pane.h"

#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

ProjectFileNode fileNode(const QString &path)
{
    return ProjectFileNode{path.section(QLatin1Char('/'), -1), path, true, {}};
}

ProjectFileNode folderNode(const QString &path, QList<ProjectFileNode> children)
{
    return ProjectFileNode{path.section(QLatin1Char('/'), -1), path, false, std::move(children)};
}

// root / lib / src / app.dart, lib / main.dart, README.md
ProjectFileNode smallTree()
{
    return folderNode(QString(), {folderNode("lib", {folderNode("lib/src", {fileNode("lib/src/app.dart")}),
                                                     fileNode("lib/main.dart")}),
                                  fileNode("README.md")});
}

// The root row, "lib" and then lib/f000 … at row index 2 onwards.
ProjectFileNode longTree(int files)
{
    QList<ProjectFileNode> children;
    for (int i = 0; i < files; ++i)
        children.append(fileNode(QStringLiteral("lib/f%1.dart").arg(i, 3, 10, QLatin1Char('0'))));
    return folderNode(QString(), {folderNode("lib", children)});
}

QStringList rowPaths(const QList<ProjectExplorerVisibleRow> &rows)
{
    QStringList paths;
    for (const auto &row : rows)
        paths.append(QString::number(row.depth) + ":" + row.node.path);
    return paths;
}

const QSet<QString> kNewSessionExpanded{ProjectExplorerTreeFlatten::kRootFolderKey, QStringLiteral("lib")};

} // namespace

TEST(ProjectExplorerTreeFlatten, OnlyExpandedFoldersShowTheirChildren)
{
    const auto tree = smallTree();
    EXPECT_EQ(rowPaths(ProjectExplorerTreeFlatten::flatten({}, tree)), QStringList{"0:"});
    EXPECT_EQ(rowPaths(ProjectExplorerTreeFlatten::flatten({ProjectExplorerTreeFlatten::kRootFolderKey}, tree)),
              (QStringList{"0:", "1:lib", "1:README.md"}));
    EXPECT_EQ(rowPaths(ProjectExplorerTreeFlatten::flatten(kNewSessionExpanded, tree)),
              (QStringList{"0:", "1:lib", "2:lib/src", "2:lib/main.dart", "1:README.md"}));

    const auto rows = ProjectExplorerTreeFlatten::flatten(kNewSessionExpanded, tree);
    EXPECT_EQ(rows[0].folderKey, ProjectExplorerTreeFlatten::kRootFolderKey);
    EXPECT_EQ(rows[2].folderKey, QStringLiteral("lib/src"));
    EXPECT_FALSE(rows[3].folderKey.has_value());

    // A folder with no path is keyed by its name.
    const auto unnamed = folderNode(QString(), {ProjectFileNode{"gen", QString(), false, {fileNode("gen/a")}}});
    const auto keyed = ProjectExplorerTreeFlatten::flatten({ProjectExplorerTreeFlatten::kRootFolderKey, "gen"}, unnamed);
    ASSERT_EQ(keyed.size(), 3);
    EXPECT_EQ(keyed[1].folderKey, QStringLiteral("gen"));
}

TEST(ProjectExplorerTreePane, SelectedFileOpensItsFoldersAtTheStartWithEitherSeparator)
{
    for (const QString &selected : {QStringLiteral("lib/src/app.dart"), QStringLiteral("lib\\src\\app.dart")}) {
        ProjectExplorerTreePane pane(smallTree(), {ProjectExplorerTreeFlatten::kRootFolderKey}, selected);
        EXPECT_TRUE(pane.expandedPaths().contains("lib")) << selected.toStdString();
        EXPECT_TRUE(pane.expandedPaths().contains("lib/src"));
        EXPECT_EQ(pane.fileSelection().selectedPath(), QStringLiteral("lib/src/app.dart"));
        EXPECT_EQ(rowPaths(pane.viewState().rows),
                  (QStringList{"0:", "1:lib", "2:lib/src", "3:lib/src/app.dart", "2:lib/main.dart", "1:README.md"}));
        EXPECT_EQ(pane.folderRowIndex().value("lib/src"), 2);
        EXPECT_EQ(pane.viewState().expandedPaths, pane.expandedPaths());
    }
}

TEST(ProjectExplorerTreePane, SelectedRowIsScrolledFullyIntoView)
{
    struct Case {
        int files;
        int startOffset;
        int expectedOffset;
    };
    // Row 40 spans [1,040, 1,066) under a 400 px viewport.
    const Case cases[] = {
        {80, 0, 1040},  // jumps so the row is at the top
        {45, 0, 822},   // 47 rows: the extent ends at 1,222 − 400
        {80, 700, 700}, // already fully visible
    };
    for (const auto &c : cases) {
        ProjectExplorerTreePane pane(longTree(c.files), kNewSessionExpanded, std::nullopt);
        pane.resize(240, 400);
        pane.show();
        AfterFrame::pump();
        ASSERT_EQ(pane.viewport()->height(), 400);
        pane.verticalScrollBar()->setValue(c.startOffset);
        pane.setSelectedFilePath(QStringLiteral("lib/f038.dart"));
        EXPECT_EQ(pane.verticalScrollBar()->value(), c.expectedOffset) << c.files << " " << c.startOffset;
    }
}

TEST(ProjectExplorerTreePane, AClickedRowDoesNotScrollAndAHiddenFileWaitsForItsRow)
{
    ProjectExplorerTreePane pane(longTree(80), kNewSessionExpanded, std::nullopt);
    pane.resize(240, 400);
    pane.show();
    AfterFrame::pump();
    pane.suppressNextScroll();
    pane.setSelectedFilePath(QStringLiteral("lib/f038.dart"));
    AfterFrame::pump();
    EXPECT_EQ(pane.verticalScrollBar()->value(), 0);

    // A selection from a tab does scroll.
    pane.setSelectedFilePath(QStringLiteral("lib/f060.dart"));
    EXPECT_EQ(pane.verticalScrollBar()->value(), 62 * 26);

    // A file the tree does not have yet stays pending until a tree that has it.
    pane.setSelectedFilePath(QStringLiteral("lib/f090.dart"));
    AfterFrame::pump();
    EXPECT_EQ(pane.pendingScrollPath(), QStringLiteral("lib/f090.dart"));
    pane.setRoot(longTree(100));
    AfterFrame::pump();
    EXPECT_FALSE(pane.pendingScrollPath().has_value());
    EXPECT_EQ(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
}

TEST(ExplorerFileSelectionController, ASelectionChangeTouchesTheTwoRowsOnly)
{
    ExplorerFileSelectionController selection(QStringLiteral("lib\\a.dart"));
    ExplorerFileRowState a, b, c;
    QSignalSpy aSpy(&a, &ExplorerFileRowState::selectedChanged);
    QSignalSpy bSpy(&b, &ExplorerFileRowState::selectedChanged);
    QSignalSpy cSpy(&c, &ExplorerFileRowState::selectedChanged);
    selection.registerRow("lib/a.dart", &a);
    selection.registerRow("lib/b.dart", &b);
    selection.registerRow("lib/c.dart", &c);
    EXPECT_TRUE(a.selected());
    selection.setSelected(QStringLiteral("lib\\b.dart"));
    EXPECT_FALSE(a.selected());
    EXPECT_TRUE(b.selected());
    EXPECT_EQ(aSpy.count(), 2); // on registering, then off
    EXPECT_EQ(bSpy.count(), 1);
    EXPECT_EQ(cSpy.count(), 0);
    selection.setSelected(QStringLiteral("lib/b.dart"));
    EXPECT_EQ(bSpy.count(), 1);
    selection.setSelected(std::nullopt);
    EXPECT_FALSE(b.selected());
}
