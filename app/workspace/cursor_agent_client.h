#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

// Idempotency keys of turn starts, the test for transient transport
// failures and the check of the agent credential.
class CursorAgentClient {
public:
    virtual ~CursorAgentClient() = default;

    // The process-wide client: this one unless another was installed.
    static CursorAgentClient &instance();
    // nullptr restores this one.
    static void install(std::shared_ptr<CursorAgentClient> client);

    static std::optional<QString> idempotencyKeyForUserMessage(const std::optional<QString> &messageId);
    static QString idempotencyKeyForRetry(const std::optional<QString> &messageId);
    static bool isTransientTransportFailure(const QString &errorText);
    // The error code of the agent credential, or none. The client makes no
    // check of its own: none, at once.
    virtual QCoro::Task<std::optional<QString>> validateApiKey();
};

} // namespace orvane
