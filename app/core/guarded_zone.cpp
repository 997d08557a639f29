/*
 * Hands errors that reach the zone to one process-wide handler, and logs them instead when no
 * handler is set or when it is already at work.
 */
#include "app/core/guarded_zone.h"

#include "app/core/errors.h"
#include "app/core/log.h"

namespace orvane {
namespace {

GuardedZone::Handler &zoneHandler()
{
    static GuardedZone::Handler handler;
    return handler;
}

bool &zoneReporting()
{
    static bool reporting = false;
    return reporting;
}

} // namespace

void GuardedZone::setHandler(Handler handler) { zoneHandler() = std::move(handler); }

bool GuardedZone::hasHandler() { return bool(zoneHandler()); }

void GuardedZone::resetHandler() { zoneHandler() = nullptr; }

void GuardedZone::report(std::exception_ptr error, const QString &label)
{
    // A handler that throws while reporting must not recurse forever.
    if (zoneReporting() || !zoneHandler()) {
        log(QStringLiteral("Uncaught error%1: %2")
                .arg(label.isEmpty() ? QString() : QStringLiteral(" in ") + label,
                     errorText(error)));
        return;
    }
    // Has to be cleared again after a failing handler too, which is why its exception is caught
    // here; left true, later errors would only be logged.
    zoneReporting() = true;
    try {
        zoneHandler()(error, label);
    } catch (...) {
        log(QStringLiteral("Zone handler failed: %1").arg(errorText(std::current_exception())));
    }
    zoneReporting() = false;
}

} // namespace orvane
