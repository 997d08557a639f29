/*
 * Passes events on to Qt and turns an exception from a handler into a report and a false result,
 * so it never unwinds into the event loop. The report path is chosen at the time of the failure.
 */
#include "app/shell/guarded_application.h"

#include "app/core/errors.h"
#include "app/core/frame_phase.h"
#include "app/core/guarded_zone.h"
#include "app/platform/app_crash_report_helper.h"

namespace orvane {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        if (event && FramePhase::isFrameEvent(event->type())) {
            // Lives until the handler returns or throws, so it is already closed when the catch
            // block below reports the error.
            FramePhase::Scope frame;
            return QApplication::notify(receiver, event);
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        auto error = std::current_exception();
        if (AppCrashReportHelper::isInstalled()) {
            QString description = errorText(error);
            if (receiver)
                description += QStringLiteral("\nwhile dispatching to ") +
                               QString::fromLatin1(receiver->metaObject()->className());
            AppCrashReportHelper::reportFrameworkError(description);
        } else {
            GuardedZone::report(error, QStringLiteral("event handler"));
        }
        return false;
    }
}

} // namespace orvane
