/*
 * Checks how a folder tree becomes the flat list of rows the explorer shows, given the set of open
 * folder keys. The helpers build small trees and reduce rows to "depth:path" strings, so one
 * comparison covers order, nesting and content.
 */
#include "app/ide/explorer/project_explorer_tree_flatten.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The name is the last part of the path: "lib/src/app.dart" gives "app.dart", and a path without a
// slash is its own name.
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
    // The root row is listed even when nothing is open; its path is empty, hence "0:".
    EXPECT_EQ(rowPaths(ProjectExplorerTreeFlatten::flatten({}, tree)), QStringList{"0:"});
    EXPECT_EQ(rowPaths(ProjectExplorerTreeFlatten::flatten({ProjectExplorerTreeFlatten::kRootFolderKey}, tree)),
              (QStringList{"0:", "1:lib", "1:README.md"}));
    EXPECT_EQ(rowPaths(ProjectExplorerTreeFlatten::flatten(kNewSessionExpanded, tree)),
              (QStringList{"0:", "1:lib", "2:lib/src", "2:lib/main.dart", "1:README.md"}));

    const auto rows = ProjectExplorerTreeFlatten::flatten(kNewSessionExpanded, tree);
    EXPECT_EQ(rows[0].folderKey, ProjectExplorerTreeFlatten::kRootFolderKey);
    EXPECT_EQ(rows[2].folderKey, QStringLiteral("lib/src"));
    // File rows carry no folder key, which tells them from folders.
    EXPECT_FALSE(rows[3].folderKey.has_value());

    // A folder with no path is keyed by its name.
    const auto unnamed = folderNode(QString(), {ProjectFileNode{"gen", QString(), false, {fileNode("gen/a")}}});
    // The root's path is empty too, but it keeps its own reserved key; "gen" must be in the open
    // set for gen/a to become the third row.
    const auto keyed = ProjectExplorerTreeFlatten::flatten({ProjectExplorerTreeFlatten::kRootFolderKey, "gen"}, unnamed);
    ASSERT_EQ(keyed.size(), 3);
    EXPECT_EQ(keyed[1].folderKey, QStringLiteral("gen"));
}
