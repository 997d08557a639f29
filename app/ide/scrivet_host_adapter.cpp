/*
 * Connects the editor package to the app's services by filling a set of hooks and installing them.
 * The clock hook is an object that wraps the app's timers in the editor's own timer type; the
 * others are plain forwards.
 */
#include "app/ide/scrivet_host_adapter.h"

#include "app/core/after_frame.h"
#include "app/core/clock.h"
#include "app/core/guarded_zone.h"
#include "app/core/log.h"
#include "app/platform/app_crash_report_helper.h"
#include "scrivet/core/scrivet_host.h"

namespace orvane {

namespace {

// Reads Clock::instance() at every call, so a clock installed later (the
// tests' fake) is the one the editor sees.
class AppEditorClock final : public EditorClock {
public:
    qint64 nowMs() const override { return Clock::instance().nowMs(); }

    EditorTimer singleShot(qint64 ms, const QObject *context, std::function<void()> fn) override
    {
        // Shared between the returned timer and the callback, so both see whether it is still
        // active.
        auto state = std::make_shared<EditorTimer::State>();
        TimerHandle handle = Clock::instance().singleShot(ms, context, [state, fn = std::move(fn)] {
            if (!state->active)
                return;
            // Marked as done before fn runs, so a callback that cancels its own timer finds
            // nothing left to cancel.
            state->active = false;
            state->cancel = nullptr;
            fn();
        });
        // Can only be set once singleShot has returned the handle.
        state->cancel = [handle]() mutable { handle.cancel(); };
        return EditorTimer(state);
    }
};

} // namespace

void installScrivetHost()
{
    // Static because the hooks take its address, which has to stay valid after this function
    // returns.
    static AppEditorClock clock;
    ScrivetHost::Hooks hooks;
    hooks.clock = &clock;
    hooks.log = [](const QString &line) { log(line); };
    hooks.reportCrash = &AppCrashReportHelper::report;
    hooks.uncaughtError = [](std::exception_ptr error, const QString &label) { GuardedZone::report(error, label); };
    hooks.afterFrame = [](const QObject *context, std::function<void()> fn) {
        AfterFrame::schedule(context, std::move(fn));
    };
    ScrivetHost::install(std::move(hooks));
}

} // namespace orvane
