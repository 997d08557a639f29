/*
 * Builds the keys that mark a user message or a retry of it, and sorts transport error texts into
 * transient and lasting. A process slot holds the shared client, which install can replace.
 */
#include "app/workspace/cursor_agent_client.h"

#include "app/core/clock.h"
#include "app/platform/process_slot.h"

namespace orvane {

namespace {
// Starts at zero in each process, so the retry key adds the clock to tell runs of the program
// apart.
int cursorRetryCounter = 0;
using CursorAgentClientSlot = ProcessSlot<CursorAgentClient, CursorAgentClient>;
} // namespace

CursorAgentClient &CursorAgentClient::instance() { return *CursorAgentClientSlot::shared(); }

void CursorAgentClient::install(std::shared_ptr<CursorAgentClient> client)
{
    CursorAgentClientSlot::install(std::move(client));
}

std::optional<QString> CursorAgentClient::idempotencyKeyForUserMessage(const std::optional<QString> &messageId)
{
    // Absent and blank ids are treated alike and give no key; " 42 " gives "orvane-msg-42".
    const QString id = messageId.value_or(QString()).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return QStringLiteral("orvane-msg-") + id;
}

QString CursorAgentClient::idempotencyKeyForRetry(const std::optional<QString> &messageId)
{
    // Each retry gets a new key: for message "42", a first retry at clock 5 ms ends as
    // "orvane-msg-42-r1-5000".
    ++cursorRetryCounter;
    return idempotencyKeyForUserMessage(messageId).value_or(QStringLiteral("orvane-retry")) +
           QStringLiteral("-r%1-%2").arg(cursorRetryCounter).arg(Clock::instance().nowMs() * 1000);
}

bool CursorAgentClient::isTransientTransportFailure(const QString &errorText)
{
    const QString t = errorText.toLower();
    // Tested first, so a text holding both "tlsv1" and "connection failed" is not transient.
    for (const char *fatal : {"workspace_gateway_unreachable", "handshakeexception", "certificate_verify_failed", "tlsv1"}) {
        if (t.contains(QLatin1String(fatal)))
            return false;
    }
    // Markers are matched against lowercased text and must be lowercase themselves.
    for (const char *marker :
         {"connection closed", "connection reset", "broken pipe", "socketexception", "unavailable", "connection refused",
          "timeoutexception", "forcefully terminated", "http/2 error", "connection is being", "errorcode: 10",
          "no such file or directory", "connection failed", "sidecar exited", "ai runtime is not responding",
          "workspace_http_502", "workspace_http_503", "workspace_http_504"}) {
        if (t.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

QCoro::Task<std::optional<QString>> CursorAgentClient::validateApiKey() { co_return std::nullopt; }

} // namespace orvane
