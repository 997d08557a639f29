#include "app/platform/app_process_exit_helper.h"

#include "app/platform/app_exit_state.h"

#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/get_storage_helper.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace orvane {

namespace {

constexpr int kExitSignals[] = {SIGINT, SIGTERM};

// Shared with the signal handler, hence plain sig_atomic_t and fds.
volatile std::sig_atomic_t g_exitUnderWay = 0;
// Off while a test observes the exit: the handler must then never end the process.
volatile std::sig_atomic_t g_handlerMayExit = 1;
int g_signalPipe[2] = {-1, -1};
// Wakes the watchdog on the first signal; posting is safe in a handler.
sem_t g_watchdogWake;

struct ExitHelperState {
    bool installed = false;
    QSocketNotifier *notifier = nullptr;
    struct sigaction previous[2] = {};
    AppProcessExitHelper::ExitAction exitAction;
    AppProcessExitHelper::HandOver handOver;
    AppProcessExitHelper::HandOver handOverForTest;
};

ExitHelperState &exitHelperState()
{
    static ExitHelperState state;
    return state;
}

extern "C" void orvaneExitSignalHandler(int signal)
{
    // A second signal while the hand-over runs ends the process here, even
    // when the UI thread is too busy to read the pipe.
    if (g_exitUnderWay && g_handlerMayExit)
        ::_exit(0);
    const int savedErrno = errno;
    if (g_handlerMayExit)
        ::sem_post(&g_watchdogWake);
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// The hand-over's limit runs on the UI thread's clock: a UI thread that never
// comes back to its event loop would keep the process alive for good. This
// thread ends it a little after that limit, whatever the UI thread does.
void runExitWatchdog()
{
    while (::sem_wait(&g_watchdogWake) != 0) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(AppProcessExitHelper::kHandOverLimitMs +
                                                          AppProcessExitHelper::kWatchdogGraceMs));
    if (g_handlerMayExit)
        ::_exit(0);
}

void startExitWatchdogOnce()
{
    static const bool started = [] {
        if (::sem_init(&g_watchdogWake, 0, 0) != 0)
            return false;
        std::thread(runExitWatchdog).detach();
        return true;
    }();
    (void)started;
}

void endProcessOnSignal(int code)
{
    auto &state = exitHelperState();
    if (state.exitAction) {
        state.exitAction(code);
        return;
    }
    // Like the runtime's own exit: no destructors of live objects, no waiting
    // for workers or children; only buffered output is flushed.
    std::fflush(nullptr);
    std::_Exit(code);
}

// Exits as soon as the hand-over ends (however it ends) or its time is up,
// whichever comes first.
QCoro::Task<void> handOverThenEndProcess()
{
    auto exited = std::make_shared<bool>(false);
    auto exitOnce = [exited] {
        if (std::exchange(*exited, true))
            return;
        endProcessOnSignal(0);
    };
    TimerHandle limit = Clock::instance().singleShot(AppProcessExitHelper::kHandOverLimitMs, exitOnce);
    try {
        auto &state = exitHelperState();
        const AppProcessExitHelper::HandOver &handOver = state.handOverForTest ? state.handOverForTest
                                                                               : state.handOver;
        if (handOver) {
            QCoro::Task<void> running = handOver();
            co_await std::move(running);
        }
    } catch (...) {
        // A failed hand-over must not keep the process alive.
    }
    // The process ends without returning to the event loop, so a value
    // written just before the signal is saved here, under the same limit.
    (void)co_await GetStorageHelper::instance().flush();
    limit.cancel();
    exitOnce();
}

void drainExitSignalPipe()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(g_signalPipe[0], bytes, sizeof bytes);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            AppProcessExitHelper::keepAgentAndExit();
    }
}

} // namespace

void AppProcessExitHelper::install()
{
    auto &state = exitHelperState();
    if (state.installed)
        return;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        log(QStringLiteral("AppProcessExitHelper.install: pipe failed: %1")
                .arg(QString::fromLocal8Bit(strerror(errno))));
        return;
    }
    state.installed = true;
    startExitWatchdogOnce();
    state.notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(state.notifier, &QSocketNotifier::activated, state.notifier, [] { drainExitSignalPipe(); });

    struct sigaction action = {};
    action.sa_handler = orvaneExitSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        ::sigaction(kExitSignals[i], &action, &state.previous[i]);
}

void AppProcessExitHelper::setHandOver(HandOver handOver) { exitHelperState().handOver = std::move(handOver); }

bool AppProcessExitHelper::hasHandOver() { return bool(exitHelperState().handOver); }

void AppProcessExitHelper::keepAgentAndExit()
{
    if (g_exitUnderWay) {
        endProcessOnSignal(0);
        return;
    }
    g_exitUnderWay = 1;
    // A signal is a confirmed quit: the close gate asks nothing more and
    // the preview stops leave the children to end with the process.
    AppExitState::markAppExiting();
    AppExitState::markAppExitConfirmed();
    spawn(handOverThenEndProcess(), QStringLiteral("AppProcessExitHelper.keepAgentAndExit"));
}

bool AppProcessExitHelper::exitUnderWay() { return g_exitUnderWay != 0; }

void AppProcessExitHelper::setExitActionForTest(ExitAction action)
{
    g_handlerMayExit = action ? 0 : 1;
    exitHelperState().exitAction = std::move(action);
}

void AppProcessExitHelper::setHandOverForTest(HandOver handOver)
{
    exitHelperState().handOverForTest = std::move(handOver);
}

void AppProcessExitHelper::resetForTest()
{
    auto &state = exitHelperState();
    if (state.installed) {
        for (int i = 0; i < 2; ++i)
            ::sigaction(kExitSignals[i], &state.previous[i], nullptr);
        delete state.notifier;
        state.notifier = nullptr;
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
        state.installed = false;
    }
    g_exitUnderWay = 0;
    g_handlerMayExit = 1;
    AppExitState::resetForTest();
    state.exitAction = nullptr;
    state.handOverForTest = nullptr;
}

} // namespace orvane
