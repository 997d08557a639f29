#pragma once

#include <QString>

namespace orvane {

// Which project paths the explorer shows.
class ProjectExplorerPathFilter {
public:
    // False for an empty path, the system's confidential asset paths and
    // everything under ".orvane/" except the folder itself and its
    // brand-identity file.
    static bool isVisibleToExplorer(const QString &path);
};

} // namespace orvane
