#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace orvane {

// What the file-diff rules need of the projects subsystem, which sits above
// this folder: reading a project's files (local disk or the cloud file
// cache) and shortening a path to its project-relative form. The shell
// installs the real ones at start-up; until then reads find nothing and
// paths stay as given.
//
// Paths reach these rules from the agent and from stored messages, so every
// read is confined to the project root here, before the hook is asked: a
// path that is absolute, climbs out with "..", or leads out through a link
// counts as unreadable.
struct AiFileDiffWorkspaceHooks {
    std::function<std::optional<QString>(const QString &projectRoot, const QString &relativePath)> readFileSync;
    std::function<bool(const QString &projectRoot, const QString &relativePath)> projectRelativeFileExists;
    std::function<std::optional<QString>(const QString &path, const std::optional<QString> &projectRoot)>
        resolveProjectRelativePath;

    static void install(AiFileDiffWorkspaceHooks hooks);

    // Confined first; none when refused or when no hook is installed.
    static std::optional<QString> callReadFileSync(const QString &projectRoot, const QString &relativePath);
    static bool callProjectRelativeFileExists(const QString &projectRoot, const QString &relativePath);
    static std::optional<QString> callResolveProjectRelativePath(const QString &path,
                                                                 const std::optional<QString> &projectRoot);
    // Whether a project-relative path may be read under the root: relative,
    // no ".." left after normalising, and (for a local root) its canonical
    // form under the canonical root.
    static bool isConfined(const QString &projectRoot, const QString &relativePath);
};

} // namespace orvane
