#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

class AppTerminator;
class WindowManager;

// Exit and teardown sequences run each step on its own: a step that fails
// or overruns its limit is logged or dropped and the next step runs, so
// that a quit always reaches its end.
class IdeExitSteps {
public:
    // Runs the step; a failure is logged under "<owner>.<what>".
    static void run(const std::function<void()> &step, const QString &owner, const char *what);
    // Awaits the step, at most limitMs of clock time when given; failures
    // and time-outs are swallowed. Gives whether it finished in time.
    static QCoro::Task<bool> await(std::function<QCoro::Task<void>()> step, std::optional<qint64> limitMs);
    static constexpr qint64 sessionStopLimitMs = 500;
    // The end of every confirmed quit: the edit-lock and presence sessions
    // stop (500 ms each at most), then the window goes and the process ends.
    static QCoro::Task<void> stopSessionsAndEnd(std::function<QCoro::Task<void>()> stopEditorLock,
                                                std::function<QCoro::Task<void>()> stopPresence,
                                                AppTerminator &terminator, WindowManager *window);
    // Completes once queued "after the frame" work has run.
    static QCoro::Task<void> nextFrame();
};

} // namespace orvane
