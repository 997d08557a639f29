#pragma once

#include "app/platform/runner_wait_copy.h"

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
    // The root for an empty relative form, else root + "/" + relative path
    // (a project id inside the path is replaced by this one).
    static QString virtualFilePath(const QString &projectId, const QString &path);
    static std::optional<QString> projectIdFromRoot(const QString &path);
    static bool isVirtualRoot(const QString &path);
    // Relative to the project root, forward slashes, no leading slash and no
    // trailing ":<line>[:<column>]"; the empty text is the root itself.
    static QString toProjectRelativePath(const QString &path);
    // "https://<site>.<hosted domain>/?v=<version>"; empty for a blank site.
    static QString hostedPreviewUrl(qint64 version, const QString &siteName);
    // The preview address with "v" (kept when present) and "r" (the revision,
    // when above 0) query parameters. Only http and https addresses load in
    // the embedded web view; anything else is none.
    static std::optional<QString> previewWebViewUri(const QString &url, qint64 revision);
    // The sentence a listing failure shows.
    static QString friendlyGatewayError(const QString &errorText);
    static QString friendlyGatewayError(const std::exception_ptr &error);
};

} // namespace orvane
