#include "app/core/after_frame.h"

#include "app/core/guarded_zone.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <deque>

namespace orvane {
namespace {

struct FrameCallback {
    bool hasContext = false;
    QPointer<const QObject> context;
    std::function<void()> fn;
};

struct FrameQueue {
    std::deque<FrameCallback> queue;
    bool timerPending = false;
};

FrameQueue &frameQueue()
{
    static FrameQueue q;
    return q;
}

} // namespace

void AfterFrame::schedule(const QObject *context, std::function<void()> fn)
{
    auto &q = frameQueue();
    q.queue.push_back(FrameCallback{context != nullptr, QPointer<const QObject>(context), std::move(fn)});
    if (!q.timerPending && QCoreApplication::instance()) {
        q.timerPending = true;
        // A zero timer runs after pending paint events have been handled.
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            frameQueue().timerPending = false;
            AfterFrame::pump();
        });
    }
}

void AfterFrame::pump()
{
    auto &q = frameQueue();
    while (!q.queue.empty()) {
        FrameCallback cb = std::move(q.queue.front());
        q.queue.pop_front();
        if (cb.hasContext && !cb.context)
            continue;
        GuardedZone::guard(cb.fn, QStringLiteral("afterFrame"));
    }
}

int AfterFrame::pendingCount() { return int(frameQueue().queue.size()); }

} // namespace orvane
