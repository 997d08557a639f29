/*
 * Holds one process-wide set of file routes, built from the gateway client on first use unless
 * install has put another set in place.
 */
#include "app/workspace/cloud_file_routes.h"

namespace orvane {

namespace {

std::optional<CloudFileRoutes> &installedRoutes()
{
    static std::optional<CloudFileRoutes> routes;
    return routes;
}

} // namespace

CloudFileRoutes CloudFileRoutes::forClient(WorkspaceGatewayClient &client)
{
    // The lambdas keep this plain pointer and do not own the client, so it must outlive the routes
    // and their copies.
    WorkspaceGatewayClient *c = &client;
    CloudFileRoutes routes;
    routes.listFiles = [c](QString projectId) { return c->listFiles(std::move(projectId)); };
    routes.readFileResult = [c](QString projectId, QString path) {
        return c->readFileResult(std::move(projectId), std::move(path));
    };
    routes.writeFile = [c](QString projectId, QString path, QString content, QString encoding) {
        return c->writeFile(std::move(projectId), std::move(path), std::move(content), std::move(encoding));
    };
    routes.deletePath = [c](QString projectId, QString path) {
        return c->deletePath(std::move(projectId), std::move(path));
    };
    routes.renamePath = [c](QString projectId, QString from, QString to) {
        return c->renamePath(std::move(projectId), std::move(from), std::move(to));
    };
    routes.mkdir = [c](QString projectId, QString path) { return c->mkdir(std::move(projectId), std::move(path)); };
    return routes;
}

// The reference points into the shared slot, which install overwrites or empties; a caller that
// suspends should hold a copy.
const CloudFileRoutes &CloudFileRoutes::current()
{
    if (!installedRoutes())
        installedRoutes() = forClient(WorkspaceGatewayClient::instance());
    return *installedRoutes();
}

CloudFileRoutes CloudFileRoutes::install(CloudFileRoutes routes)
{
    CloudFileRoutes previous = installedRoutes().value_or(CloudFileRoutes{});
    // The presence of listFiles alone decides whether routes count as installed. Without it the
    // slot is emptied, and the next current() builds the gateway routes again.
    if (routes.listFiles)
        installedRoutes() = std::move(routes);
    else
        installedRoutes().reset();
    return previous;
}

} // namespace orvane
