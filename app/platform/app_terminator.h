#pragma once

namespace orvane {

class WindowManager;

// How the program ends itself once quitting is settled. The program's own
// leaves the event loop; tests record the calls instead.
class AppTerminator {
public:
    virtual ~AppTerminator() = default;
    // The exit that nothing may cancel any more.
    virtual void requestExit() = 0;
    virtual void endProcess(int code) = 0;

    // The last steps of a confirmed quit: the window may close, the exit is
    // requested, the window goes and the process ends with code 0. Each
    // step is tried whatever the one before did.
    void releaseWindowAndEnd(WindowManager *window);

    // The process's terminator unless a test installed another.
    static AppTerminator &current();
    // Null restores the program's own.
    static void setCurrentForTest(AppTerminator *terminator);
};

} // namespace orvane
