#pragma once

#include "app/core/subscription.h"

#include <functional>
#include <utility>

namespace orvane {

// Lets whoever owns work in flight stop it: the owner cancels, the work
// listens (and hears it at once when it starts after the cancel). One
// thread, like the work it stops.
class CancelSignal {
public:
    void cancel()
    {
        if (std::exchange(m_cancelled, true))
            return;
        m_fired.add(true);
    }
    bool isCancelled() const { return m_cancelled; }

    Subscription onCancel(std::function<void()> listener)
    {
        if (m_cancelled) {
            listener();
            return Subscription();
        }
        return m_fired.subscribe([listener = std::move(listener)](bool) { listener(); });
    }

private:
    bool m_cancelled = false;
    Broadcast<bool> m_fired;
};

} // namespace orvane
