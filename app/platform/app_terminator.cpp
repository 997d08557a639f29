/*
 * Runs the last steps of quitting through a terminator that tests can replace. Each step before
 * the final one is guarded, so a failure is logged under the step's name and the sequence goes on.
 */
#include "app/platform/app_terminator.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/window_manager.h"

#include <QCoreApplication>

#include <functional>

namespace orvane {
namespace {

// Leaving the event loop ends the process: main() returns the code.
class QtAppTerminator final : public AppTerminator {
public:
    void requestExit() override { QCoreApplication::exit(0); }
    void endProcess(int code) override { QCoreApplication::exit(code); }
};

void appTerminatorTry(const std::function<void()> &step, const char *what)
{
    try {
        step();
    } catch (...) {
        log(QStringLiteral("AppTerminator.%1: %2").arg(QString::fromLatin1(what), errorText(std::current_exception())));
    }
}

// Returns a reference to the pointer, so the same function serves for reading and for setting it.
// The pointer is not owned: whoever installs a terminator must keep it alive until it is replaced.
AppTerminator *&appTerminatorOverride()
{
    static AppTerminator *terminator = nullptr;
    return terminator;
}

} // namespace

AppTerminator &AppTerminator::current()
{
    static QtAppTerminator own;
    AppTerminator *override = appTerminatorOverride();
    return override ? *override : own;
}

void AppTerminator::releaseWindowAndEnd(WindowManager *window)
{
    appTerminatorTry(
        [window] {
            if (window)
                window->setPreventClose(false);
        },
        "setPreventClose");
    // With the program's own terminator this only tells the event loop to leave and then returns,
    // so the window step below still runs.
    appTerminatorTry([this] { requestExit(); }, "requestExit");
    appTerminatorTry(
        [window] {
            if (window)
                window->destroyWindow();
        },
        "destroyWindow");
    endProcess(0);
}

void AppTerminator::setCurrentForTest(AppTerminator *terminator) { appTerminatorOverride() = terminator; }

} // namespace orvane
