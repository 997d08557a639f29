#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

// The process-wide exit state that the close gate, the project page, the
// signal handling and the preview stops share. The two marks are never
// cleared once set (only tests reset them).
class AppExitState {
public:
    // Saves and hands over the open workspace before the process ends.
    using QuitHandler = std::function<QCoro::Task<void>()>;

    // The user confirmed quitting: exit requests are answered with exit and
    // new close requests are ignored.
    static bool appExitConfirmed();
    static void markAppExitConfirmed();
    // The application is going away: its child processes end with it, so
    // nobody stops them one by one.
    static bool appExiting();
    static void markAppExiting();

    static const QuitHandler &workspaceQuitHandler();
    // The owner tags the handler, so that a page going away after its
    // successor registered does not clear the successor's.
    static void setWorkspaceQuitHandler(QuitHandler handler, const void *owner = nullptr);
    static void clearWorkspaceQuitHandler(const void *owner = nullptr);

    static void resetForTest();
};

} // namespace orvane
