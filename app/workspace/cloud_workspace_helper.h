#pragma once

#include <QString>

namespace orvane {

// Paths of the cloud workspace: "cloud://<project id>" virtual roots and the
// project machine's "data/<share>/code/" folder. Pure text operations.
class CloudWorkspaceHelper {
public:
    // Trimmed, with every backslash made "/".
    static QString posixPath(const QString &path);
    static bool isVirtualRoot(const QString &path);
    // Relative to the project root, forward slashes, no leading slash and no
    // trailing ":<line>[:<column>]"; the empty text is the root itself.
    static QString toProjectRelativePath(const QString &path);
};

} // namespace orvane
