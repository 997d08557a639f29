#include "app/core/log.h"

#include "app/core/log_masking.h"
#include "app/core/secret_redaction.h"

#include <QMutex>

#include <atomic>
#include <cstdio>
#include <utility>

namespace orvane {

Q_LOGGING_CATEGORY(orvaneLog, "orvane")

namespace {

// Set while log() hands over a line it has masked, so that the handler does
// not mask it a second time.
thread_local bool logLineMasked = false;

// The handler below the masking. Plain atomics: Qt may still write a
// message while the program's statics are being destroyed.
std::atomic<QtMessageHandler> logMaskingNext{nullptr};
constinit QBasicMutex logMaskingInstalling;

void logMaskingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString masked = logLineMasked ? message : SecretRedaction::redact(message);
    if (const QtMessageHandler next = logMaskingNext.load()) {
        next(type, context, masked);
        return;
    }
    // Only while the masking is being put in place on another thread.
    std::fputs(qPrintable(qFormatLogMessage(type, context, masked) + QLatin1Char('\n')), stderr);
}

} // namespace

// Credentials in a line are masked here, whether or not the caller masked
// them.
void log(const QString &line)
{
    const QString masked = SecretRedaction::redact(line);
    const bool outer = std::exchange(logLineMasked, true);
    qCInfo(orvaneLog).noquote() << masked;
    logLineMasked = outer;
}

void installLogMasking()
{
    const QMutexLocker lock(&logMaskingInstalling);
    const QtMessageHandler previous = qInstallMessageHandler(logMaskingHandler);
    if (previous != logMaskingHandler)
        logMaskingNext.store(previous);
}

QString errorWithStack(const QString &error)
{
    // C++ exceptions carry no stack; the line break keeps the log format that
    // readers of the log expect after an error.
    return error + QStringLiteral("\n");
}

} // namespace orvane
