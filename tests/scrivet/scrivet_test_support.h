#pragma once

#include "app/ide/scrivet_host_adapter.h"
#include "scrivet/native/editor_native_lib.h"
#include "tests/fixtures/task_runner.h"

namespace orvane::test {

// Installs the app's host services and brings the process-wide text core up
// once, as the app does before it builds an editor.
inline void ensureScrivetCore()
{
    installScrivetHost();
    if (!EditorNativeLib::instance().isInitialized())
        runTask(EditorNativeLib::instance().init());
}

} // namespace orvane::test
