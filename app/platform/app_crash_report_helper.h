#pragma once

#include "app/core/slot_table.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace orvane {

// Where every error that no code handled ends up: drops the harmless ones,
// lets memory and disk monitors react, and writes the rest to the error log
// under a numeric code (only a log line until the back end is initialised).
class AppCrashReportHelper {
public:
    // Collaborators that live in other areas (error log, memory and disk
    // monitors); unset ones are skipped.
    struct Hooks {
        std::function<bool()> isBackendInitialized;
        std::function<QCoro::Task<void>(QString code, QString label, QString text, QString stack)> writeErrorLog;
        std::function<bool(const QString &text)> isDiskFull;
        std::function<void()> notifyDiskFull;
        std::function<bool(const QString &text)> isOutOfMemory;
        std::function<void(const QString &text)> handleOutOfMemory;

        ORVANE_SLOTS("AppCrashReportHelper.Hooks", isBackendInitialized, writeErrorLog, isDiskFull, notifyDiskFull,
                     isOutOfMemory, handleOutOfMemory)
    };

    static inline const QString kZoneLabel = QStringLiteral("Uncaught async error");
    static inline const QString kFrameworkLabel = QStringLiteral("UI framework error");
    static inline const QString kErrorViewLabel = QStringLiteral("View build error");
    static inline const QString kDispatcherLabel = QStringLiteral("Platform dispatcher error");
    static inline const QString kErrorViewText =
        QStringLiteral("Something went wrong. You can keep working — this was reported automatically.");

    static void setHooks(Hooks hooks);
    static const Hooks &hooks();
    static void install();
    static bool isInstalled();
    static void resetForTest();

    static QCoro::Task<void> report(QString code, QString label, QString text, QString stack = QString());
    // The guarded zone's handler; never fails.
    static void reportZoneError(std::exception_ptr error, const QString &stack = QString());
    // Error escaping a Qt event handler (the framework hook once installed).
    static void reportFrameworkError(const QString &description, const QString &stack = QString());
    // Error that reached the event dispatcher outside the zone; counts as handled.
    static bool reportDispatcherError(std::exception_ptr error, const QString &stack = QString());

    static bool isIgnorableTelemetry(const QString &error, const QString &stack);
    static bool isIgnorableExceptionText(const QString &text, const std::optional<QString> &stack);
    static QString clipLoggedText(const QString &text);
};

} // namespace orvane
