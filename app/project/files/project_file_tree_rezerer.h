#pragma once

#include "app/project/files/project_file_node.h"

#include <QStringList>

namespace orvane {

// Turns the explorer's flat path list into the tree it draws. A path that
// ends with "/" names a folder (empty folders, folders shown unexpanded).
class ProjectFileTreeRezerer {
public:
    static ProjectFileNode buildFromPaths(const QStringList &paths, const QString &rootName);

    // The rank of a file name among the pinned project files (pubspec.yaml
    // first); 100 for every other name.
    static int _rootFilePinOrder(const QString &lowerCaseName);
};

} // namespace orvane
