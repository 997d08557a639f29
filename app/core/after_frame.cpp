#include "app/core/after_frame.h"

#include "app/core/guarded_zone.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <deque>
#include <limits>

namespace orvane {
namespace {

struct FrameCallback {
    // The pump that may run it first; 0 for the pump that runs now.
    qint64 notBeforePump = 0;
    bool hasContext = false;
    QPointer<const QObject> context;
    std::function<void()> fn;
};

struct FrameQueue {
    std::deque<FrameCallback> queue;
    bool pumpPosted = false;
    bool layoutRoundDone = false;
    QPointer<QObject> pumpTarget;
    qint64 pumpsStarted = 0;
};

FrameQueue &frameQueue()
{
    static FrameQueue q;
    return q;
}

QEvent::Type framePumpEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Widgets post their repaint at low priority, and Qt turns a zero timer into
// a normal-priority posted call that would run before it: the lowest
// priority runs after every paint already asked for.
void postFramePump()
{
    auto &q = frameQueue();
    QCoreApplication::postEvent(q.pumpTarget, new QEvent(framePumpEventType()), std::numeric_limits<int>::min());
}

// Receives the event that runs the queue once the frame is done.
class FramePumpTarget final : public QObject {
public:
    using QObject::QObject;

    bool event(QEvent *event) override
    {
        if (event->type() != framePumpEventType())
            return QObject::event(event);
        auto &q = frameQueue();
        // A layout pass that ran just before asks for its repaint only now,
        // behind this event: go to the back of the queue once more.
        if (!q.layoutRoundDone) {
            q.layoutRoundDone = true;
            postFramePump();
            return true;
        }
        q.layoutRoundDone = false;
        q.pumpPosted = false;
        AfterFrame::pump();
        return true;
    }
};

void postFramePumpOnce()
{
    auto &q = frameQueue();
    auto *app = QCoreApplication::instance();
    if (q.pumpPosted || !app)
        return;
    if (!q.pumpTarget)
        q.pumpTarget = new FramePumpTarget(app);
    q.pumpPosted = true;
    postFramePump();
}

void enqueueFrameCallback(qint64 notBeforePump, const QObject *context, std::function<void()> fn)
{
    frameQueue().queue.push_back(
        FrameCallback{notBeforePump, context != nullptr, QPointer<const QObject>(context), std::move(fn)});
    postFramePumpOnce();
}

} // namespace

void AfterFrame::schedule(const QObject *context, std::function<void()> fn)
{
    enqueueFrameCallback(0, context, std::move(fn));
}

void AfterFrame::scheduleNextFrame(const QObject *context, std::function<void()> fn)
{
    // Inside a pump that is the one after it; outside, the next one.
    enqueueFrameCallback(frameQueue().pumpsStarted + 1, context, std::move(fn));
}

void AfterFrame::pump()
{
    auto &q = frameQueue();
    const qint64 current = ++q.pumpsStarted;
    std::deque<FrameCallback> later;
    while (!q.queue.empty()) {
        FrameCallback cb = std::move(q.queue.front());
        q.queue.pop_front();
        if (cb.notBeforePump > current) {
            later.push_back(std::move(cb));
            continue;
        }
        if (cb.hasContext && !cb.context)
            continue;
        GuardedZone::guard(cb.fn, QStringLiteral("afterFrame"));
    }
    q.queue = std::move(later);
    // Run by hand, the queue is empty while a pump may still be posted, half
    // way through its rounds: it would run the next callback before the frame
    // that callback waits for. The next callback posts a pump of its own.
    if (q.pumpPosted && q.pumpTarget)
        QCoreApplication::removePostedEvents(q.pumpTarget, framePumpEventType());
    q.pumpPosted = false;
    q.layoutRoundDone = false;
    // What waits for the next frame gets a frame of its own.
    if (!q.queue.empty())
        postFramePumpOnce();
}

int AfterFrame::pendingCount() { return int(frameQueue().queue.size()); }

} // namespace orvane
