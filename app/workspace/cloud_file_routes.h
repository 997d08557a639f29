#pragma once

#include "app/workspace/workspace_gateway_client.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

// The file routes of a project's cloud workspace as the file cache and the
// project file access use them. By default they are the process's gateway
// client; tests install their own.
struct CloudFileRoutes {
    std::function<QCoro::Task<QStringList>(QString projectId)> listFiles;
    std::function<QCoro::Task<WorkspaceFileReadResult>(QString projectId, QString path)> readFileResult;
    std::function<QCoro::Task<void>(QString projectId, QString path, QString content, QString encoding)> writeFile;
    std::function<QCoro::Task<void>(QString projectId, QString path)> deletePath;
    std::function<QCoro::Task<void>(QString projectId, QString from, QString to)> renamePath;
    std::function<QCoro::Task<void>(QString projectId, QString path)> mkdir;

    static CloudFileRoutes forClient(WorkspaceGatewayClient &client);
    static const CloudFileRoutes &current();
    // Returns the routes that were installed (empty ones for the default);
    // installing empty routes restores the default.
    static CloudFileRoutes install(CloudFileRoutes routes);
};

} // namespace orvane
