/*
 * Delivers values to registered listeners and ties each registration to a move-only handle.
 * subscribe() stores the listener under a fresh id and returns a handle whose callback erases that
 * id; add() calls the listeners in id order, which is the order they subscribed in. Nothing here
 * locks, so subscribing, cancelling and adding belong on one thread.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>
#include <memory>
#include <utility>

namespace orvane {

// Handle of a stream subscription: destroying or cancelling it stops delivery.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    // A moved-from std::function has an unspecified value, so the source is emptied explicitly;
    // otherwise its destructor could cancel the subscription that has just moved.
    Subscription(Subscription &&other) noexcept : m_cancel(std::exchange(other.m_cancel, nullptr)) {}
    Subscription &operator=(Subscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel()
    {
        // Emptying the member before the call makes a second cancel, or one made from inside the
        // callback, do nothing.
        if (auto c = std::exchange(m_cancel, nullptr))
            c();
    }
    bool isActive() const { return static_cast<bool>(m_cancel); }

private:
    std::function<void()> m_cancel;
};

// A broadcast stream of values. Listeners added during delivery see the next
// value; listeners removed during delivery are not called again.
template<typename T>
class Broadcast {
public:
    using Listener = std::function<void(const T &)>;

    Subscription subscribe(Listener listener)
    {
        const std::uint64_t id = ++m_state->nextId;
        m_state->listeners.emplace(id, std::make_shared<Listener>(std::move(listener)));
        // A weak reference lets the handle outlive the stream: cancelling then finds no state and
        // does nothing.
        std::weak_ptr<State> weak = m_state;
        return Subscription([weak, id] {
            if (auto state = weak.lock())
                state->listeners.erase(id);
        });
    }

    void add(const T &value)
    {
        auto state = m_state; // keeps the listeners alive if the owner goes away mid-delivery
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Listener>>> snapshot(state->listeners.begin(),
                                                                            state->listeners.end());
        for (auto &[id, listener] : snapshot) {
            // With ids 1, 2 and 3 in the snapshot, a listener 1 that cancels 3 leaves count(3) at
            // 0, so 3 is skipped. The snapshot's shared pointer keeps a listener that cancels
            // itself alive until its call returns.
            if (state->listeners.count(id))
                (*listener)(value);
        }
    }

    bool hasListeners() const { return !m_state->listeners.empty(); }
    int listenerCount() const { return int(m_state->listeners.size()); }

private:
    struct State {
        std::uint64_t nextId = 0;
        std::map<std::uint64_t, std::shared_ptr<Listener>> listeners;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace orvane
