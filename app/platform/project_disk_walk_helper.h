#pragma once

#include <QFileInfo>
#include <QString>

#include <functional>

namespace orvane {

// The walk of a local project folder and the heavy generated folders that
// listings skip or show unexpanded. Links are never followed.
class ProjectDiskWalkHelper {
public:
    using FileCallback = std::function<void(const QString &relativePath, const QFileInfo &file)>;
    using FolderTest = std::function<bool(const QString &relativePath)>;

    // Depth-first with an explicit stack. `skipDirectory` decides only
    // whether a folder is entered; `onDirectory` sees skipped folders too.
    // Folders that cannot be listed are skipped silently.
    static void forEachFile(const FileCallback &onFile, const QString &root, const FolderTest &skipDirectory,
                            const FileCallback &onDirectory = {});
    static bool shouldSkipHeavyGeneratedDirectory(const QString &path);
    static bool isHeavyGeneratedPath(const QString &path);
    static bool shouldStubExplorerDirectory(const QString &path);
};

} // namespace orvane
