#include "app/workspace/embedded_workspace_transport.h"

#include "app/core/async.h"
#include "app/core/path_confinement.h"
#include "app/workspace/workspace_gateway_rules.h"

#include <QDir>
#include <QStandardPaths>

#include <memory>

namespace orvane {

namespace {

// A route reads its request after its waits; when the limit runs out first,
// send() returns and its request goes, while the route goes on. The route's
// request therefore lives in this frame, which lasts until the route ends.
QCoro::Task<WorkspaceTransportReply> runHolding(std::shared_ptr<const WorkspaceTransportRequest> held,
                                                QCoro::Task<WorkspaceTransportReply> route)
{
    co_return co_await std::move(route);
}

} // namespace

void EmbeddedWorkspaceTransport::registerRoute(const QString &method, const QString &path, RouteHandler handler)
{
    m_routes.insert(method.toUpper() + QLatin1Char(' ') + path, std::move(handler));
}

QCoro::Task<WorkspaceTransportReply> EmbeddedWorkspaceTransport::send(WorkspaceTransportRequest request)
{
    const QString key = request.method.toUpper() + QLatin1Char(' ') + WorkspaceGatewayRules::pathOnly(request.pathWithQuery);
    const auto handler = m_routes.constFind(key);
    // The same bound as over the network: a route that outlives its limit
    // fails with a TimeoutException.
    if (handler != m_routes.constEnd()) {
        const qint64 timeoutMs = request.timeoutMs;
        auto held = std::make_shared<const WorkspaceTransportRequest>(std::move(request));
        QCoro::Task<WorkspaceTransportReply> route = (*handler)(*held);
        QCoro::Task<WorkspaceTransportReply> holding = runHolding(std::move(held), std::move(route));
        co_return co_await withTimeout(std::move(holding), timeoutMs);
    }
    // A 501 carrying the code: not a booting or busy reply, so nothing
    // retries it, and callers read the code from the status error.
    co_return WorkspaceTransportReply{
        501, QByteArrayLiteral("{\"error\":\"") + notConfiguredCode.toUtf8() + QByteArrayLiteral("\"}"),
        QByteArrayLiteral("application/json")};
}

QString EmbeddedWorkspaceTransport::projectFolder(const QString &projectId)
{
    const QString root =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("workspaces"));
    if (!PathConfinement::isSafeName(projectId.trimmed()))
        return QString();
    return PathConfinement::resolve(root, projectId.trimmed()).value_or(QString());
}

} // namespace orvane
