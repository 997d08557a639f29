/*
 * Builds the message text of the process errors at construction and keeps the raw values beside
 * it.
 */
#include "app/platform/process_result.h"

namespace orvane {

ProcessException::ProcessException(const QString &reason, const QString &executable)
    : OrvaneError(QStringLiteral("ProcessException: %1\n  Command: %2").arg(reason, executable)),
      m_reason(reason),
      m_executable(executable)
{
}

// The text shows whole seconds, rounded down: 1500 ms reads as "1s", while m_durationMs keeps
// 1500.
ProcessTimeoutException::ProcessTimeoutException(const QString &executable, qint64 timeoutMs)
    : OrvaneError(Kind::Timeout,
                  QStringLiteral("%1 timed out after %2s").arg(executable).arg(timeoutMs / 1000)),
      m_durationMs(timeoutMs)
{
}

} // namespace orvane
