#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvane {

// Turns an interrupt or termination signal into an orderly exit: running
// cloud turns stay alive on the project machine, queued prompts are handed
// over for at most 2 s, then the process exits with code 0. A second signal
// exits at once.
class AppProcessExitHelper {
public:
    static constexpr qint64 kHandOverLimitMs = 2000;
    // How much longer than the limit a UI thread that stopped answering
    // (stuck in a loop, blocked) gets before the process is ended anyway.
    static constexpr qint64 kWatchdogGraceMs = 1000;

    using ExitAction = std::function<void(int code)>;
    using HandOver = std::function<QCoro::Task<void>()>;

    // Starts listening for SIGINT and SIGTERM. Needs the application object;
    // later calls do nothing.
    static void install();
    // What is handed over before the exit (the assistant's work, which lives
    // above this layer); the start-up sets it. Without one the exit follows
    // the signal at once.
    static void setHandOver(HandOver handOver);
    static bool hasHandOver();
    // What either signal runs.
    static void keepAgentAndExit();
    static bool exitUnderWay();

    // Tests observe the exit instead of ending the process, and stand in for
    // the hand-over. Null restores the one the start-up set.
    static void setExitActionForTest(ExitAction action);
    static void setHandOverForTest(HandOver handOver);
    // Restores the original signal dispositions, clears the exit flag and
    // both stand-ins.
    static void resetForTest();
};

} // namespace orvane
