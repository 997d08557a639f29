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
    // Runs everything queued so far (and what those callbacks queue), in order.
    static void pump();
    static int pendingCount();
};

inline void afterFrame(const QObject *context, std::function<void()> fn)
{
    AfterFrame::schedule(context, std::move(fn));
}

} // namespace orvane
