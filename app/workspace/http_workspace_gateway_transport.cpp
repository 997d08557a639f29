/*
 * Wraps each workspace call in a POST to the gateway base, with the real verb and route in
 * headers. The base is asked for anew and checked before it is used, and the reply goes back with
 * its status unjudged, so the caller has to tell success from failure.
 */
#include "app/workspace/http_workspace_gateway_transport.h"

#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/remote/windows_firebase_callable_helper.h"

namespace orvane {

HttpWorkspaceGatewayTransport::HttpWorkspaceGatewayTransport(std::function<QString()> base) : m_base(std::move(base))
{
}

bool HttpWorkspaceGatewayTransport::isAllowedBase(const QString &base)
{
    return WindowsFirebaseCallableHelper::isAllowedEndpoint(QUrl(base.trimmed()));
}

void HttpWorkspaceGatewayTransport::checkReady() const
{
    if (!isAllowedBase(m_base()))
        throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("workspace_https_required"));
}

QCoro::Task<WorkspaceTransportReply> HttpWorkspaceGatewayTransport::send(WorkspaceTransportRequest request)
{
    // The caller may have waited since its own check, and the setting can change meanwhile, so the
    // base is checked again before the token is sent.
    checkReady();
    HttpRequest http;
    http.method = "POST";
    http.url = QUrl(m_base().trimmed());
    http.timeoutMs = request.timeoutMs;
    http.cancel = request.cancel;
    http.header("Authorization", "Bearer " + request.token.toUtf8());
    http.header("Content-Type", "application/json");
    http.header("X-Orvane-Workspace-Path", request.pathWithQuery.toUtf8());
    http.header("X-Orvane-Workspace-Method", request.method.toUtf8());
    if (request.body)
        http.body = *request.body;
    const HttpResponse response = co_await HttpClient::send(std::move(http));
    // The content type goes along because the client reads the charset of the body from it.
    co_return WorkspaceTransportReply{response.status, response.body, response.header("Content-Type")};
}

} // namespace orvane
