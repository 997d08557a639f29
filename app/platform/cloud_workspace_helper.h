#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace orvane {

// Paths of the cloud workspace: "cloud://<project id>" virtual roots and the
// project machine's "data/<share>/code/" folder. Pure text operations.
class CloudWorkspaceHelper {
public:
    // Trimmed, with every backslash made "/".
    static QString posixPath(const QString &path);
    static QString virtualRoot(const QString &projectId);
    static std::optional<QString> projectIdFromRoot(const QString &path);
    static bool isVirtualRoot(const QString &path);
    // Relative to the project root, forward slashes, no leading slash and no
    // trailing ":<line>[:<column>]"; the empty text is the root itself.
    static QString toProjectRelativePath(const QString &path);
    // The sentence a listing failure shows.
    static QString friendlyGatewayError(const QString &errorText);
    static QString friendlyGatewayError(const std::exception_ptr &error);
};

// Share of the runner wait bar after `elapsedMs`: 18 % at once, 72 % after
// four minutes, 94 % from twelve minutes on.
class RunnerWaitCopy {
public:
    static double openFraction(qint64 elapsedMs);
};

} // namespace orvane
