/*
 * Translates Qt's application states into lifecycle events and runs the resume or pause callbacks
 * for them. The constructor feeds the event broadcast, but the callbacks are reached only after
 * checkAppLifeCycle() has subscribed dispatch() to it.
 */
#include "app/platform/app_lifecycle_helper.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>

namespace orvane {

AppLifecycleHelper &AppLifecycleHelper::instance()
{
    static AppLifecycleHelper helper;
    return helper;
}

AppLifecycleHelper::AppLifecycleHelper() : m_observer(std::make_unique<QObject>())
{
    // Needs the application object to exist already: without it neither connection is made, and
    // with a non-GUI application only the quit event arrives.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::applicationStateChanged, m_observer.get(),
                         [this](Qt::ApplicationState state) { m_lifecycleEvents.add(fromApplicationState(state)); });
    }
    if (auto *app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_observer.get(),
                         [this] { m_lifecycleEvents.add(AppLifecycleState::detached); });
    }
}

// The observer is the last member and so is destroyed first, which cuts the connections before the
// broadcast they feed goes away.
AppLifecycleHelper::~AppLifecycleHelper() = default;

AppLifecycleState AppLifecycleHelper::fromApplicationState(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive: return AppLifecycleState::resumed;
    case Qt::ApplicationInactive: return AppLifecycleState::inactive;
    case Qt::ApplicationHidden: return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended: return AppLifecycleState::paused;
    }
    return AppLifecycleState::inactive;
}

void AppLifecycleHelper::checkAppLifeCycle()
{
    if (m_listening)
        return;
    m_listening = true;
    m_subscription = m_lifecycleEvents.subscribe([this](const AppLifecycleState &state) { dispatch(state); });
}

void AppLifecycleHelper::removeOnPauseListener(const LifecycleCallback &callback)
{
    // Equality means shared identity: a second LifecycleCallback built from the same function does
    // not match. An unknown callback is ignored.
    auto it = std::find(m_onPauseListeners.begin(), m_onPauseListeners.end(), callback);
    if (it != m_onPauseListeners.end())
        m_onPauseListeners.erase(it);
}

void AppLifecycleHelper::dispatch(AppLifecycleState state)
{
    // Each run works on a copy, so callbacks may add or remove callbacks.
    switch (state) {
    case AppLifecycleState::resumed: {
        // A callback removed during the run is still called in it, and one added waits for the
        // next.
        const auto run = m_onResumeListeners;
        for (const auto &callback : run)
            callback();
        break;
    }
    case AppLifecycleState::inactive:
        break;
    // These three share one list, so an application that is hidden and then quits runs the pause
    // callbacks twice. They must tolerate repeated calls.
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
    case AppLifecycleState::detached: {
        const auto run = m_onPauseListeners;
        for (const auto &callback : run)
            callback();
        break;
    }
    }
}

} // namespace orvane
