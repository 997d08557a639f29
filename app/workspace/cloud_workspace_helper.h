#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace orvane {

// Cloud roots ("cloud://<project id>") and the forms of paths the workspace
// uses.
class CloudWorkspaceHelper {
public:
    static QString virtualRoot(const QString &projectId);
    static std::optional<QString> projectIdFromRoot(const QString &path);
    static bool isVirtualRoot(const QString &path);
    // A file URI, a cloud path, a path in the workspace machine's code folder
    // or a plain relative path, made relative to the project root: forward
    // slashes, no leading slash, no ":line" or ":line:column" suffix.
    static QString toProjectRelativePath(const QString &path);
    // The sentence a listing failure shows.
    static QString friendlyGatewayError(const QString &errorText);
    static QString friendlyGatewayError(const std::exception_ptr &error);

    // Where the workspace machine keeps the project's code.
    static inline const QString machineCodeFolder = QStringLiteral("/workspace/code/");
};

// Share of the runner wait bar after `elapsedMs`: 18 % at once, 72 % after
// four minutes, 94 % from twelve minutes on.
class RunnerWaitCopy {
public:
    static double openFraction(qint64 elapsedMs);
};

} // namespace orvane
