/*
 * Runs the steps of a shutdown so that one failing or slow step does not hold up those after it.
 * The plain steps go through run, and the asynchronous ones through await, which turns a failure
 * into false. stopSessionsAndEnd chains two such waits and then ends the app.
 */
#include "app/ide/workbench/ide_exit_steps.h"

#include "app/core/after_frame.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/app_terminator.h"
#include "app/platform/window_manager.h"

#include <QPointer>

namespace orvane {

void IdeExitSteps::run(const std::function<void()> &step, const QString &owner, const char *what)
{
    if (!step)
        return;
    try {
        step();
    } catch (...) {
        log(QStringLiteral("%1.%2: %3").arg(owner, QString::fromLatin1(what), errorText(std::current_exception())));
    }
}

QCoro::Task<bool> IdeExitSteps::await(std::function<QCoro::Task<void>()> step, std::optional<qint64> limitMs)
{
    if (!step)
        co_return true;
    bool finished = false;
    try {
        // The call sits inside the try as well, so a step that throws before giving back a task is
        // also swallowed.
        QCoro::Task<void> running = step();
        if (limitMs) {
            QCoro::Task<bool> bounded = waitAtMost(std::move(running), *limitMs);
            finished = co_await std::move(bounded);
        } else {
            co_await std::move(running);
            finished = true;
        }
    } catch (...) {
        finished = false;
    }
    co_return finished;
}

QCoro::Task<void> IdeExitSteps::stopSessionsAndEnd(std::function<QCoro::Task<void>()> stopEditorLock,
                                                   std::function<QCoro::Task<void>()> stopPresence,
                                                   AppTerminator &terminator, WindowManager *window)
{
    // The window may be destroyed during the waits below; the terminator then gets a null pointer
    // instead of a dangling one.
    const QPointer<WindowManager> guardedWindow(window);
    QCoro::Task<bool> lock = await(std::move(stopEditorLock), sessionStopLimitMs);
    co_await std::move(lock);
    // Starts only after the first wait has ended, so the two limits add up: 500 + 500 = 1000 ms at
    // most.
    QCoro::Task<bool> presence = await(std::move(stopPresence), sessionStopLimitMs);
    co_await std::move(presence);
    terminator.releaseWindowAndEnd(guardedWindow.data());
}

QCoro::Task<void> IdeExitSteps::nextFrame()
{
    // Owned by both the scheduled callback and this coroutine, so the outcome outlives whichever
    // goes first.
    auto frame = std::make_shared<detail::SharedOutcome<void>>();
    AfterFrame::schedule([frame] { frame->finish(); });
    detail::SharedOutcomeAwaiter<void> waiting(frame);
    co_await waiting;
}

} // namespace orvane
