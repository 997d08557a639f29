#pragma once

#include <QString>

namespace orvane {

// Which project files take part in cloud synchronisation.
class ProjectDiskSyncHelper {
public:
    // False for external-editor paths and ignored paths (hidden folders, the
    // metadata folder, build output, lock files, IDE files and caches); true
    // for every other project-relative path. Never fails.
    static bool shouldIncludeInCloudSync(const QString &path);
};

} // namespace orvane
