#pragma once

#include "app/core/subscription.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace orvane {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// A callback of the resume or pause list. Copies share one identity, so the
// copy that was added is the one that removes it.
class LifecycleCallback {
public:
    LifecycleCallback() = default;
    explicit LifecycleCallback(std::function<void()> fn)
        : m_fn(std::make_shared<const std::function<void()>>(std::move(fn)))
    {
    }
    void operator()() const
    {
        if (m_fn && *m_fn)
            (*m_fn)();
    }
    bool operator==(const LifecycleCallback &other) const { return m_fn == other.m_fn; }

private:
    std::shared_ptr<const std::function<void()>> m_fn;
};

// Turns the application's foreground and background changes into two lists
// of callbacks: one run when the application becomes active again, one run
// when it leaves the foreground.
class AppLifecycleHelper {
public:
    static AppLifecycleHelper &instance();

    // The process uses instance(); tests build their own helper.
    AppLifecycleHelper();
    ~AppLifecycleHelper();
    AppLifecycleHelper(const AppLifecycleHelper &) = delete;
    AppLifecycleHelper &operator=(const AppLifecycleHelper &) = delete;

    // Subscribes once to the lifecycle events and dispatches them.
    void checkAppLifeCycle();
    bool listening() const { return m_listening; }

    void addOnResumeListener(const LifecycleCallback &callback) { m_onResumeListeners.push_back(callback); }
    void addOnPauseListener(const LifecycleCallback &callback) { m_onPauseListeners.push_back(callback); }
    // Removes the first occurrence only.
    void removeOnPauseListener(const LifecycleCallback &callback);

    // Fed by the application's state changes (and its end, as detached).
    Broadcast<AppLifecycleState> &lifecycleEvents() { return m_lifecycleEvents; }

    static AppLifecycleState fromApplicationState(Qt::ApplicationState state);

private:
    void dispatch(AppLifecycleState state);

    bool m_listening = false;
    Broadcast<AppLifecycleState> m_lifecycleEvents;
    Subscription m_subscription;
    std::vector<LifecycleCallback> m_onResumeListeners;
    std::vector<LifecycleCallback> m_onPauseListeners;
    std::unique_ptr<QObject> m_observer; // owns the connections to the application
};

} // namespace orvane
