#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class WorkspaceGatewayClient;

struct ProjectWriteFileOptions {
    bool allowCreate = true;
    bool allowCreateEmpty = false;
    bool flushToDisk = true;
};

class ProjectWorkspaceHelper {
public:
    // Writes bytes to a project-relative path: through the gateway (base64)
    // for a cloud root, which throws on failure; on disk under a local root,
    // which gives false on failure. Empty bytes, and paths that would leave
    // the project, give false.
    static QCoro::Task<bool> writeBinaryFile(QByteArray bytes, QString projectRoot, QString relativePath);
    static QCoro::Task<bool> writeBinaryFile(WorkspaceGatewayClient &client, QByteArray bytes, QString projectRoot,
                                             QString relativePath);

    using WriteFileOptions = ProjectWriteFileOptions;

    // Text files under a local root (cloud roots are served by the cloud
    // workspace: none here). None when missing, unreadable or outside.
    static std::optional<QString> readFileSync(const QString &projectRoot, const QString &relativePath);
    static QCoro::Task<std::optional<QString>> readFile(QString projectRoot, QString relativePath);
    // True when written. A missing file is created only when allowCreate or
    // allowCreateEmpty holds, and empty content creates nothing unless
    // allowCreateEmpty. Failures are logged and answer false.
    static QCoro::Task<bool> writeFile(QString content, QString projectRoot, QString relativePath,
                                       WriteFileOptions options = {});

    static bool isImageAssetPath(const QString &path);
    static bool isVideoAssetPath(const QString &path);
    static bool isAudioAssetPath(const QString &path);
};

} // namespace orvane
