#pragma once

#include <QString>

#include <optional>

namespace orvane {

// What the file-diff rules read of a project's files (local disk or the cloud
// file cache), through the ProjectFiles port.
//
// Paths reach these rules from the agent and from stored messages, so every
// read is confined to the project root here, before the port is asked: a
// path that is absolute, climbs out with "..", or leads out through a link
// counts as unreadable.
class AiFileDiffProjectFiles {
public:
    // Confined first; none when refused.
    static std::optional<QString> readFileSync(const QString &projectRoot, const QString &relativePath);
    static bool fileExists(const QString &projectRoot, const QString &relativePath);
    static std::optional<QString> resolveProjectRelativePath(const QString &path,
                                                             const std::optional<QString> &projectRoot);
    // Whether a project-relative path may be read under the root: relative,
    // no ".." left after normalising, and (for a local root) its canonical
    // form under the canonical root.
    static bool isConfined(const QString &projectRoot, const QString &relativePath);
};

} // namespace orvane
