#pragma once

#include "app/core/cancel_signal.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

// One route call as it leaves the client: the real verb and path travel in
// headers of a POST to the gateway.
struct WorkspaceTransportRequest {
    QString method;
    QString pathWithQuery;
    QString projectId;
    QString token;
    std::optional<QByteArray> body;
    qint64 timeoutMs = 30000;
    // Closes the connection of a call in flight (a long poll nobody listens
    // to any more).
    std::shared_ptr<CancelSignal> cancel;
};

struct WorkspaceTransportReply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

// Where route calls go: the configured HTTPS gateway, or the embedded
// workspace in process when none is configured.
class WorkspaceGatewayTransport {
public:
    virtual ~WorkspaceGatewayTransport() = default;
    // Fails with a state error when the transport cannot be used as
    // configured ("workspace_https_required").
    virtual void checkReady() const {}
    // A reply of any status; failures below HTTP throw. The whole exchange
    // is bounded by the request's time limit.
    virtual QCoro::Task<WorkspaceTransportReply> send(WorkspaceTransportRequest request) = 0;
};

} // namespace orvane
