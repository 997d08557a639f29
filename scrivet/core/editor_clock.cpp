/*
 * Runs one-shot callbacks on Qt timers. The returned handle and the timeout handler share one
 * state, and whichever acts first clears its active flag, so a cancelled callback does not run and
 * a fired one cannot be cancelled.
 */
#include "scrivet/core/editor_clock.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace orvane {

namespace {

class SystemEditorClock final : public EditorClock {
public:
    qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

    EditorTimer singleShot(qint64 ms, const QObject *context, std::function<void()> fn) override
    {
        auto state = std::make_shared<EditorTimer::State>();
        auto *timer = new QTimer();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QPointer<QTimer> guard(timer);
        state->cancel = [guard] {
            if (guard)
                guard->deleteLater();
        };
        // Remembered apart from the guarded pointer, which is null both when no context was given
        // and when the context has been destroyed.
        const bool hasContext = context != nullptr;
        QPointer<const QObject> ctx(context);
        QObject::connect(timer, &QTimer::timeout, timer, [state, hasContext, ctx, fn, timer] {
            timer->deleteLater();
            if (!state->active || (hasContext && !ctx))
                return;
            // Cleared before the callback, so that code already sees its handle idle.
            state->active = false;
            state->cancel = nullptr;
            fn();
        });
        timer->start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
        return EditorTimer(state);
    }
};

} // namespace

EditorClock &EditorClock::system()
{
    static SystemEditorClock clock;
    return clock;
}

} // namespace orvane
