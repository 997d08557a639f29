#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvane {

// Which project paths belong to the synchronised copy (cloud workspace and
// version history), which a text walk skips, and how a Flutter or web
// project root is recognised. Paths are relative with forward slashes;
// nothing here fails.
class ProjectDiskSyncHelper {
public:
    static QString normalizePath(const QString &path);
    static bool shouldIgnorePath(const QString &path);
    static bool shouldIncludeInCloudSync(const QString &path);
    static bool shouldSkipWalkDirectory(const QString &path);

    // Local folders only: false for a "cloud://" root.
    static bool isFlutterProjectRoot(const QString &folder);
    static bool isWebProjectRoot(const QString &folder);
    static bool isSupportedProjectRoot(const QString &folder);
    // The folder itself, or its first direct sub-folder that is a project.
    static std::optional<QString> resolveSupportedProjectRoot(const QString &folder);

    // The changed paths and, when a root is given, those of `others` that
    // `fileExists(root, path)` still finds; synchronised paths only, once
    // each, sorted.
    static QStringList userVisiblePendingPaths(const QStringList &changed, const std::optional<QString> &projectRoot,
                                               const QStringList &others,
                                               const std::function<bool(const QString &, const QString &)> &fileExists);

    static bool isSecretOrPlatformCache(const QString &path);
};

} // namespace orvane
