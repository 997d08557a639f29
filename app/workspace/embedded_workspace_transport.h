#pragma once

#include "app/workspace/workspace_gateway_transport.h"

#include <QHash>

#include <functional>

namespace orvane {

// The workspace in process, for installations without a gateway: a folder
// per project under the application data. Route handlers are registered by
// the areas that own them (files, git, seed, machine); every other route, the
// agent turns above all, answers "workspace_gateway_not_configured".
class EmbeddedWorkspaceTransport final : public WorkspaceGatewayTransport {
public:
    using RouteHandler = std::function<QCoro::Task<WorkspaceTransportReply>(const WorkspaceTransportRequest &)>;

    static inline const QString notConfiguredCode = QStringLiteral("workspace_gateway_not_configured");

    // Key: verb + " " + path (without query), for example "POST /v1/seed".
    void registerRoute(const QString &method, const QString &path, RouteHandler handler);
    QCoro::Task<WorkspaceTransportReply> send(WorkspaceTransportRequest request) override;

    // The folder of one project's embedded workspace; empty for an id that
    // is not a plain name.
    static QString projectFolder(const QString &projectId);

private:
    QHash<QString, RouteHandler> m_routes;
};

} // namespace orvane
