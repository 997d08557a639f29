#pragma once

#include <QObject>

#include <functional>

namespace orvane {

// "After the current frame": the callback runs once the event loop has
// finished what it is doing now (painting included). Tests call
// AfterFrame::pump() to run the queue explicitly.
class AfterFrame {
public:
    static void schedule(const QObject *context, std::function<void()> fn);
    static void schedule(std::function<void()> fn) { schedule(nullptr, std::move(fn)); }
    // "On the next frame": queued from inside a frame's callbacks it waits for
    // the frame after, where schedule() would run it in the same pump.
    static void scheduleNextFrame(const QObject *context, std::function<void()> fn);
    // Runs everything queued so far, in order, with what those callbacks
    // queue through schedule(); what they queue for the next frame waits for
    // the next pump.
    static void pump();
    static int pendingCount();
};

inline void afterFrame(const QObject *context, std::function<void()> fn)
{
    AfterFrame::schedule(context, std::move(fn));
}

} // namespace orvane
