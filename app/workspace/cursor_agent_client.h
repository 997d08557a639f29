#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// Idempotency keys of turn starts and the test for transient transport
// failures.
class CursorAgentClient {
public:
    static std::optional<QString> idempotencyKeyForUserMessage(const std::optional<QString> &messageId);
    static QString idempotencyKeyForRetry(const std::optional<QString> &messageId);
    static bool isTransientTransportFailure(const QString &errorText);
    // The client makes no check of its own: no error text.
    static QCoro::Task<std::optional<QString>> validateApiKey();
};

} // namespace orvane
