#pragma once

#include <QStringList>

namespace orvane {

// The path list the explorer draws its tree from.
class ProjectExplorerPaths {
public:
    // The listing normalised to "/" and filtered; when that leaves nothing
    // and the project is not disk-backed, the file records' paths instead.
    static QStringList explorerPaths(const QStringList &filePaths, bool diskBacked, const QStringList &diskPaths);
    // Drops what cannot name a place inside the project: empty entries,
    // absolute paths, ".." segments and NUL characters.
    static QStringList filtered(const QStringList &paths);
    // Entries that do not end in "/" (folders do).
    static int fileCount(const QStringList &paths);
};

} // namespace orvane
