/*
 * Takes uncaught errors as text, drops the known harmless ones and passes the rest to an error log
 * supplied through hooks. The three entry points for zone, framework and dispatcher errors differ
 * in what they do first, but each ends by spawning report(), which filters the text and picks its
 * destination. The hooks and the installed flag sit in one process-wide state object. An error
 * that arrives before setHooks() meets no monitors and ends up as a plain log line.
 */
#include "app/platform/app_crash_report_helper.h"

#include "app/core/errors.h"
#include "app/core/guarded_zone.h"
#include "app/core/log.h"
#include "app/core/spawn.h"

namespace orvane {
namespace {

struct CrashReportState {
    bool installed = false;
    AppCrashReportHelper::Hooks hooks;
};

CrashReportState &crashReportState()
{
    // Built on first use, so an error raised early in start-up still finds a valid, empty state.
    static CrashReportState state;
    return state;
}

bool isMissingProcessListingTool(const QString &text)
{
    // All three conditions must hold: a process exception, a "file not found" wording and the name
    // of a listing tool. A missing program of another name is still reported.
    if (!text.contains(QLatin1String("ProcessException")))
        return false;
    if (!text.contains(QLatin1String("The system cannot find the file specified")) &&
        !text.contains(QLatin1String("No such file or directory")))
        return false;
    // Only the tool names are matched without regard to case, so "PowerShell" and
    // "Get-CimInstance" both match the lower-case fragments below.
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("wmic")) || lower.contains(QLatin1String("powershell")) ||
           lower.contains(QLatin1String("get-ciminstance"));
}

bool isExpectedStorageMiss(const QString &text)
{
    return text.contains(QLatin1String("firebase_storage/object-not-found")) ||
           text.contains(QLatin1String("firebase_storage/retry-limit-exceeded")) ||
           text.contains(QLatin1String("maximum size of data"));
}

// Selection layout races come from the selection widgets while a layout is
// still pending; they are recognised by the selection code in the stack.
bool isFrameworkSelectionLayoutRace(const QString &text, const QString &stack)
{
    // The layout message alone is not enough. With an empty stack this returns false and the error
    // is reported.
    if (!text.contains(QLatin1String("RenderBox was not laid out")))
        return false;
    return stack.contains(QLatin1String("selection_container")) ||
           stack.contains(QLatin1String("selectable_region")) ||
           stack.contains(QLatin1String("orvane_selection_area"));
}

} // namespace

// Replaces the whole set: a hook left empty in the new set is unset afterwards, even if the old
// set had it.
void AppCrashReportHelper::setHooks(Hooks hooks) { crashReportState().hooks = std::move(hooks); }

const AppCrashReportHelper::Hooks &AppCrashReportHelper::hooks() { return crashReportState().hooks; }

void AppCrashReportHelper::install()
{
    // The framework and dispatcher paths check this flag; until it is set
    // their errors take Qt's default path through the zone.
    crashReportState().installed = true;
}

bool AppCrashReportHelper::isInstalled() { return crashReportState().installed; }

void AppCrashReportHelper::resetForTest() { crashReportState() = CrashReportState{}; }

QString AppCrashReportHelper::clipLoggedText(const QString &text)
{
    // Trimming comes first, so outer whitespace does not use up the limit: 9000 characters with
    // 2000 of them trailing blanks become 7000 and are not cut.
    const QString trimmed = text.trimmed();
    return trimmed.size() > 8000 ? trimmed.left(8000) : trimmed;
}

bool AppCrashReportHelper::isIgnorableExceptionText(const QString &text, const std::optional<QString> &stack)
{
    // An empty text matches no known harmless case, so it still gets reported.
    if (text.isEmpty())
        return false;
    auto has = [&text](const char *fragment) { return text.contains(QLatin1String(fragment)); };
    if (has("FileSystemException: Exists failed") && has("cloud://"))
        return true;
    if (has("LSP connection closed") || has("No response for request"))
        return true;
    if (has("SocketException: Write failed") || has("Broken pipe") || has("The pipe is being closed"))
        return true;
    if (has("UndoRedoController was used after being disposed"))
        return true;
    if (has("HTTP/2 error: Connection error"))
        return true;
    if (isMissingProcessListingTool(text))
        return true;
    if (isExpectedStorageMiss(text))
        return true;
    return isFrameworkSelectionLayoutRace(text, stack.value_or(QString()));
}

bool AppCrashReportHelper::isIgnorableTelemetry(const QString &error, const QString &stack)
{
    // An empty stack behaves like an absent one, since the check falls back to an empty string
    // anyway.
    return isIgnorableExceptionText(error, stack);
}

QCoro::Task<void> AppCrashReportHelper::report(QString code, QString label, QString text, QString stack)
{
    if (isIgnorableExceptionText(text, stack))
        co_return;
    // Refers to the static state, not to a caller's object, so it stays valid across the co_await
    // below. The strings are taken by value for the same reason: the caller's copies may be gone
    // by then.
    const auto &hooks = crashReportState().hooks;
    bool backendReady = false;
    try {
        // An unset or throwing readiness check counts as "not ready", which sends the error to the
        // log line below instead of losing it.
        backendReady = hooks.isBackendInitialized && hooks.isBackendInitialized();
    } catch (...) {
        backendReady = false;
    }
    if (backendReady && hooks.writeErrorLog) {
        try {
            co_await hooks.writeErrorLog(code, label, text, stack);
        } catch (...) {
            // A failing error log ends here as a log line, so the failure does not leave the task
            // as a new uncaught error.
            log(QStringLiteral("AppCrashReportHelper.report failed: ") + errorText(std::current_exception()));
        }
        co_return;
    }
    // The three-argument arg() fills all places in one pass, so a "%1" inside the error text is
    // kept as it is.
    QString line = QStringLiteral("[%1] %2 (Firebase not ready): %3").arg(code, label, text);
    if (!stack.trimmed().isEmpty())
        line += QLatin1Char('\n') + stack;
    log(line);
}

void AppCrashReportHelper::reportZoneError(std::exception_ptr error, const QString &stack)
{
    try {
        const QString text = errorText(error);
        // Harmless errors stop here, before the disk and memory monitors see them. The framework
        // and dispatcher paths ask the memory monitor first and leave the filtering to report().
        if (isIgnorableTelemetry(text, stack))
            return;
        const auto &hooks = crashReportState().hooks;
        if (hooks.isDiskFull && hooks.isDiskFull(text) && hooks.notifyDiskFull)
            hooks.notifyDiskFull();
        if (hooks.isOutOfMemory && hooks.isOutOfMemory(text) && hooks.handleOutOfMemory)
            hooks.handleOutOfMemory(text);
        spawn(report(QStringLiteral("44991"), kZoneLabel, text, stack), QStringLiteral("crash report"));
    } catch (...) {
        // Covers a throwing hook as well as a failing text conversion: the zone's handler has to
        // end normally.
        log(QStringLiteral("AppCrashReportHelper.reportZoneError failed: ") +
            errorText(std::current_exception()));
    }
}

void AppCrashReportHelper::reportFrameworkError(const QString &description, const QString &stack)
{
    const auto &hooks = crashReportState().hooks;
    // The memory monitor, the console and the report all get this same clipped text.
    const QString text = clipLoggedText(description);
    if (hooks.isOutOfMemory && hooks.isOutOfMemory(text) && hooks.handleOutOfMemory)
        hooks.handleOutOfMemory(text);
    // The kept hook of the framework is its console dump.
    qWarning().noquote() << "UI framework error:" << text;
    spawn(report(QStringLiteral("44990"), kFrameworkLabel, text, stack), QStringLiteral("crash report"));
}

bool AppCrashReportHelper::reportDispatcherError(std::exception_ptr error, const QString &stack)
{
    const QString text = errorText(error);
    const auto &hooks = crashReportState().hooks;
    // Runs before report() filters, so the memory monitor also sees texts that are then dropped.
    if (hooks.isOutOfMemory && hooks.isOutOfMemory(text) && hooks.handleOutOfMemory)
        hooks.handleOutOfMemory(text);
    spawn(report(QStringLiteral("44992"), kDispatcherLabel, text, stack), QStringLiteral("crash report"));
    return true;
}

} // namespace orvane
