/*
 * Routes the editor's clock, logging, error reports and frame callbacks to one process-wide set of
 * hooks, with a built-in substitute where a hook is unset. The hooks are looked up on each call,
 * so a later install() takes effect from the next call on. Nothing here locks, so install the
 * hooks before other threads use them.
 */
#include "scrivet/core/scrivet_host.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace orvane {

namespace {

ScrivetHost::Hooks &scrivetHostHooks()
{
    static ScrivetHost::Hooks hooks;
    return hooks;
}

} // namespace

void ScrivetHost::install(Hooks hooks) { scrivetHostHooks() = std::move(hooks); }

const ScrivetHost::Hooks &ScrivetHost::hooks() { return scrivetHostHooks(); }

EditorClock &ScrivetHost::clock()
{
    EditorClock *clock = scrivetHostHooks().clock;
    return clock ? *clock : EditorClock::system();
}

void ScrivetHost::log(const QString &line)
{
    if (scrivetHostHooks().log)
        scrivetHostHooks().log(line);
    else
        qInfo().noquote() << line;
}

QCoro::Task<void> ScrivetHost::reportCrash(QString code, QString description, QString error, QString trace)
{
    // Copied out of the set, so the function object outlives the suspension even if install()
    // replaces the hooks meanwhile.
    if (auto report = scrivetHostHooks().reportCrash) {
        try {
            co_await report(std::move(code), std::move(description), std::move(error), std::move(trace));
        } catch (...) {
            // The report never fails its caller.
        }
    }
}

void ScrivetHost::reportUncaught(std::exception_ptr error, const QString &label)
{
    if (scrivetHostHooks().uncaughtError) {
        scrivetHostHooks().uncaughtError(error, label);
        return;
    }
    // Rethrowing is how an exception_ptr is read: label "save" and text "disk full" log "save:
    // disk full".
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        log(label + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (...) {
        log(label + QStringLiteral(": unknown error"));
    }
}

void ScrivetHost::afterFrame(const QObject *context, std::function<void()> fn)
{
    if (scrivetHostHooks().afterFrame) {
        scrivetHostHooks().afterFrame(context, std::move(fn));
        return;
    }
    // Without the app's frame queue: on the next turn of the event loop.
    const bool hasContext = context != nullptr;
    // A null guard could mean no context was given or that it was destroyed; hasContext tells the
    // two apart, and only the second drops fn.
    QPointer<const QObject> guard(context);
    QTimer::singleShot(0, QCoreApplication::instance(), [hasContext, guard, fn = std::move(fn)] {
        if (!hasContext || guard)
            fn();
    });
}

} // namespace orvane
