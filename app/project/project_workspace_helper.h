#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

class WorkspaceGatewayClient;

class ProjectWorkspaceHelper {
public:
    // Writes bytes to a project-relative path: through the gateway (base64)
    // for a cloud root, which throws on failure; on disk under a local root,
    // which gives false on failure. Empty bytes, and paths that would leave
    // the project, give false.
    static QCoro::Task<bool> writeBinaryFile(QByteArray bytes, QString projectRoot, QString relativePath);
    static QCoro::Task<bool> writeBinaryFile(WorkspaceGatewayClient &client, QByteArray bytes, QString projectRoot,
                                             QString relativePath);

    static bool isImageAssetPath(const QString &path);
    static bool isVideoAssetPath(const QString &path);
    static bool isAudioAssetPath(const QString &path);
};

} // namespace orvane
