#pragma once

#include "app/core/clock.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace orvane {

// Calls back once per frame (about 60 per second of clock time) with the time
// elapsed since it was started. Runs on the Clock, so tests step it with the
// fake clock.
class FrameTicker {
public:
    static constexpr qint64 frameMs = 16;

    // `context` drops the ticks once it is gone.
    FrameTicker(const QObject *context, std::function<void(qint64 elapsedUs)> onTick);
    ~FrameTicker();
    FrameTicker(const FrameTicker &) = delete;
    FrameTicker &operator=(const FrameTicker &) = delete;

    void start();
    void stop();
    bool isTicking() const { return m_timer.isActive(); }

private:
    const QObject *m_context;
    std::function<void(qint64)> m_onTick;
    TimerHandle m_timer;
    qint64 m_startMs = 0;
};

} // namespace orvane
