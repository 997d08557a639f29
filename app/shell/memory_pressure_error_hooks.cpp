/*
 * Routes errors to the disk notice and the memory monitor. The crash reporter gets separate test
 * and action hooks that work on error text, while a failed store write arrives as an exception and
 * is tested and handled in one call.
 */
#include "app/shell/memory_pressure_error_hooks.h"

#include "app/shell/disk_space_exception_helper.h"
#include "app/shell/disk_space_notice_helper.h"
#include "app/shell/memory_pressure_exception_helper.h"
#include "app/shell/memory_pressure_helper.h"

namespace orvane {

void MemoryPressureErrorHooks::fillCrashReportHooks(AppCrashReportHelper::Hooks &hooks)
{
    hooks.isDiskFull = [](const QString &text) { return DiskSpaceExceptionHelper::isDiskFullText(text); };
    hooks.notifyDiskFull = [] { DiskSpaceNoticeHelper::maybeNotifyUser(); };
    hooks.isOutOfMemory = [](const QString &text) { return MemoryPressureExceptionHelper::isOutOfMemoryText(text); };
    hooks.handleOutOfMemory = [](const QString &text) { MemoryPressureHelper::handleException(text); };
}

void MemoryPressureErrorHooks::handleLocalStoreError(std::exception_ptr error)
{
    if (DiskSpaceExceptionHelper::isDiskFull(error))
        DiskSpaceNoticeHelper::maybeNotifyUser();
    // Needs no test here: handleException itself drops errors that are not about memory.
    MemoryPressureHelper::handleException(error);
}

} // namespace orvane
