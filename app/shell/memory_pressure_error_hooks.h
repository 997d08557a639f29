#pragma once

#include "app/platform/app_crash_report_helper.h"

#include <exception>

namespace orvane {

// Connects the error producers (the crash reporter, the local stores) to the
// memory-pressure monitor and the disk notice.
class MemoryPressureErrorHooks {
public:
    // Fills the crash reporter's disk and memory hooks; the other hooks are
    // left as they are.
    static void fillCrashReportHooks(AppCrashReportHelper::Hooks &hooks);

    // The handler for failed local-store writes (LocalStoreErrors): a full
    // disk shows the disk notice, exhausted memory forces the critical level.
    static void handleLocalStoreError(std::exception_ptr error);
};

} // namespace orvane
