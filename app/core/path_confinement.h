#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Confines a path that came from outside (the agent, a message, a document,
// a typed name) to its root folder. "." and ".." are resolved; the result
// must lie strictly below the root, also after following the links of the
// part that exists; segments made only of three or more dots, empty paths
// and absolute paths outside the root are refused.
class PathConfinement {
public:
    // The absolute, cleaned path inside root, or none.
    static std::optional<QString> resolve(const QString &root, const QString &path);
    // Where a file may be written: resolve's answer, unless the path names a
    // link (which would carry the write wherever it points).
    static std::optional<QString> resolveWriteTarget(const QString &root, const QString &path);
    // True when path (absolute) lies strictly below root.
    static bool isInside(const QString &root, const QString &path);
    // True when the name is empty or made only of dots ("", ".", "..", "...").
    static bool isDotsOnly(const QString &segment);
    // A single file or folder name: not empty, no separator, not only dots.
    static bool isSafeName(const QString &name);
};

} // namespace orvane
