#pragma once

#include "app/workspace/workspace_gateway_transport.h"

#include <QUrl>

#include <functional>

namespace orvane {

// Route calls over HTTP to the gateway base: every request is a POST to the
// base itself with the bearer session token and the route in headers.
class HttpWorkspaceGatewayTransport final : public WorkspaceGatewayTransport {
public:
    // `base` is read on every call, so a changed setting takes effect.
    explicit HttpWorkspaceGatewayTransport(std::function<QString()> base);

    // https, or http to a loopback address (local gateways and tests).
    static bool isAllowedBase(const QString &base);

    void checkReady() const override;
    QCoro::Task<WorkspaceTransportReply> send(WorkspaceTransportRequest request) override;

private:
    std::function<QString()> m_base;
};

} // namespace orvane
